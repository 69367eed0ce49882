// The figures of a play, from what each output vertical of the card showed,
// and whether a card stepped in real time kept its rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/play_report.h"

namespace {

using host::Cadence;
using host::CountPlay;
using host::OutputVertical;
using host::PlayFigures;

// Verticals from a picture of them: a number is the frame the card took,
// "-" a vertical that found the ring empty, a number after "p" a frame
// that came with part of its picture.
std::vector<OutputVertical> Verticals(const std::vector<std::string>& shown) {
  std::vector<OutputVertical> out;
  for (const std::string& s : shown) {
    if (s == "-")
      out.push_back({});
    else if (s[0] == 'p')
      out.push_back({true, uint32_t(std::stoul(s.substr(1))), true});
    else
      out.push_back({true, uint32_t(std::stoul(s)), false});
  }
  return out;
}

TEST(PlayReport, CountsTheCadenceByTheFramesTheCardTookWhateverVerticalsFoundItsRingEmpty) {
  struct Case {
    const char* name;
    Cadence cadence;
    int64_t frames;
    std::vector<std::string> shown;
    PlayFigures want;  // verticals, shown, cadence repeats, repeated, dropped, partial, underruns
  };
  const Cadence once{1, 1}, twice{2, 1}, threeTwo{5, 2};
  const Case cases[] = {
      {"three and two",
       threeTwo,
       4,
       {"0", "0", "0", "1", "1", "2", "2", "2", "3", "3"},
       {10, 4, 6, 0, 0, 0, 0}},
      // An underrun takes no turn of the cadence: the frames after it are
      // still the cadence's own repeats, not late ones.
      {"three and two, an underrun",
       threeTwo,
       4,
       {"0", "0", "0", "-", "1", "1", "2", "2", "2", "3", "3"},
       {11, 4, 6, 0, 0, 0, 1}},
      {"three and two, underruns in two turns",
       threeTwo,
       4,
       {"0", "-", "0", "0", "1", "-", "-", "1", "2", "2", "2", "3", "3"},
       {13, 4, 6, 0, 0, 0, 3}},
      // A frame the player sent again takes a turn of its own; the frame
      // it stood in for never went out.
      {"three and two, a frame sent again",
       threeTwo,
       4,
       {"0", "0", "0", "1", "1", "1", "1", "1", "3", "3"},
       {10, 3, 6, 1, 1, 0, 0}},
      {"twice", twice, 3, {"0", "0", "-", "1", "1", "2", "2"}, {7, 3, 3, 0, 0, 0, 1}},
      {"once, late", once, 5, {"0", "1", "2", "2", "4"}, {5, 4, 0, 1, 1, 0, 0}},
      {"once, in part", once, 3, {"0", "p1", "2"}, {3, 3, 0, 0, 0, 1, 0}},
      // The verticals after the last frame, while the player stops, show
      // it on: no underruns.
      {"once, the end shown on", once, 3, {"0", "1", "2", "-", "-"}, {3, 3, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlayFigures f = CountPlay(Verticals(c.shown), c.frames, c.cadence);
    EXPECT_EQ(f.verticals, c.want.verticals);
    EXPECT_EQ(f.shown, c.want.shown);
    EXPECT_EQ(f.cadenceRepeats, c.want.cadenceRepeats);
    EXPECT_EQ(f.lateRepeats, c.want.lateRepeats);
    EXPECT_EQ(f.dropped, c.want.dropped);
    EXPECT_EQ(f.lowBandwidth, c.want.lowBandwidth);
    EXPECT_EQ(f.underruns, c.want.underruns);
    EXPECT_EQ(f.Clean(), c.want.Clean());
  }
}

TEST(PlayReport, ACardSteppedInRealTimeKeepsItsRateUnlessItFallsBehindByMoreThanAVertical) {
  const double rate = 60000.0 / 1001.0;
  // 600 verticals on time, the last one half a period late, and one whose
  // stepping thread was starved (39.57 a second).
  EXPECT_TRUE(host::KeptRate(600, 600 / rate, rate));
  EXPECT_TRUE(host::KeptRate(600, 600 / rate + 0.5 / rate, rate));
  EXPECT_TRUE(host::KeptRate(10, 10 / rate + 0.9 / rate, rate));
  EXPECT_FALSE(host::KeptRate(600, 600 / 39.57, rate));
  EXPECT_FALSE(host::KeptRate(10, 10 / rate + 2.0 / rate, rate));
  // A long play may lag by half a percent, no more.
  EXPECT_TRUE(host::KeptRate(6000, 6000 / rate * 1.004, rate));
  EXPECT_FALSE(host::KeptRate(6000, 6000 / rate * 1.01, rate));
}

}  // namespace
