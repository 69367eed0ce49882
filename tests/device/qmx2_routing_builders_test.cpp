// Crosspoint select entries and the routing builders, against tables of
// the routings each case must give.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "device/qmx2_routing_builders.h"

namespace {

// The crosspoint fields, as the hardware lays them out.
struct Sel {
  // The name serves only the failure messages; register, mask and shift are what gets compared.
  const char* name;
  uint32_t reg, mask, shift;
};
constexpr Sel CompressionMod{"CompressionMod", 136, 0xFF000000, 24};
constexpr Sel CSC1Vid{"CSC1Vid", 136, 0x0000FF00, 8};
constexpr Sel XptLUT{"XptLUT", 136, 0x000000FF, 0};
constexpr Sel DuallinkOut{"DuallinkOut", 137, 0xFF000000, 24};
constexpr Sel FB1{"FrameBuffer1", 137, 0x000000FF, 0};
constexpr Sel CSC1Key{"CSC1Key", 138, 0xFF000000, 24};
constexpr Sel SDIOut2{"SDIOut2", 138, 0x00FF0000, 16};
constexpr Sel SDIOut1{"SDIOut1", 138, 0x0000FF00, 8};
constexpr Sel AnalogOut{"AnalogOut", 138, 0x000000FF, 0};
constexpr Sel CSC2Vid{"CSC2Vid", 140, 0x00FF0000, 16};
constexpr Sel XptLUT2{"XptLUT2", 140, 0x0000FF00, 8};
constexpr Sel FB2{"FrameBuffer2", 140, 0x000000FF, 0};
constexpr Sel HDMIOut{"HDMIOut", 141, 0x00FF0000, 16};
// This is a single bit, 1 << 29, unlike the fields above, which are eight bits wide and start at
// bit 0, 8, 16 or 24. Its value is therefore a switch, 0 or 1, and not the number of an input.
constexpr Sel KeyFromInput2{"CSC1KeyFromInput2", 142, 0x20000000, 29};

struct Step {
  Sel sel;
  // The value stands unshifted, as in the entries themselves: HDMIOut taking input 23 is written
  // as 23 here, not as 23 << 16.
  uint32_t value;
};
using Route = std::vector<Step>;

// Writes the whole list in one line for failure messages, as register/shift and value:
// FrameBuffer1 taking input 1 becomes {137/0 <- 1}.
std::string Describe(const CPyra2Routing& r) {
  std::string s;
  for (uint32_t i = 0; i < r.numEntries; ++i) {
    const Pyra2RoutingEntry& e = r.entries[i];
    s += "{" + std::to_string(e.registerNumber) + "/" + std::to_string(e.shift) + " <- " +
         std::to_string(e.value) + "} ";
  }
  return s;
}

void ExpectRoute(const CPyra2Routing& r, const Route& expected, const std::string& what) {
  // A wrong length leaves this function at once, so the loop never looks at entries the list does
  // not have. The calling test carries on with its next case.
  ASSERT_EQ(r.numEntries, expected.size()) << what << ": " << Describe(r);
  for (size_t i = 0; i < expected.size(); ++i) {
    const Pyra2RoutingEntry& e = r.entries[i];
    const Step& x = expected[i];
    // Entries are compared by position, so the order of the selects is part of the expectation.
    // The four comparisons share one check, which lets a mismatch print the full list once.
    EXPECT_TRUE(e.registerNumber == x.sel.reg && e.mask == x.sel.mask && e.shift == x.sel.shift &&
                e.value == x.value)
        << what << ": entry " << i << " should be " << x.sel.name << " <- " << x.value << "; got "
        << Describe(r);
  }
}

// These conversions let the tables use plain numbers, including ones without an enumerator, such
// as format 21 or source 5, which the builders must also cope with.
constexpr auto F = [](uint32_t f) { return QMX2FrameBufferFormat(f); };
constexpr auto Ch = [](uint32_t c) { return QMX2Channel(c); };
constexpr auto Src = [](uint32_t s) { return QMX2InputSource(s); };

}  // namespace

// The entries are templates: a builder copies one and fills in the source. A wrong mask or shift
// here would send a select into a neighbouring field of the same register, so each is held against
// literal numbers.
TEST(CrosspointSelectEntries, NameTheirCrosspointFieldsWithValueZero) {
  struct Row {
    Pyra2RoutingEntry entry;
    uint32_t reg, mask, shift;
  };
  const Row rows[] = {
      {CompressionModInputSelectEntry, 136, 0xFF000000, 24},
      {ConversionModInputSelectEntry, 136, 0x00FF0000, 16},
      {CSC1VidInputSelectEntry, 136, 0x0000FF00, 8},
      {XptLUTInputSelectEntry, 136, 0x000000FF, 0},
      {DuallinkOutInputSelectEntry, 137, 0xFF000000, 24},
      {FrameSync2InputSelectEntry, 137, 0x00FF0000, 16},
      {FrameSync1InputSelectEntry, 137, 0x0000FF00, 8},
      {FrameBuffer1InputSelectEntry, 137, 0x000000FF, 0},
      {CSC1KeyInputSelectEntry, 138, 0xFF000000, 24},
      {SDIOut2InputSelectEntry, 138, 0x00FF0000, 16},
      {SDIOut1InputSelectEntry, 138, 0x0000FF00, 8},
      {AnalogOutInputSelectEntry, 138, 0x000000FF, 0},
      {MixerBGKeyInputSelectEntry, 139, 0xFF000000, 24},
      {MixerBGVidInputSelectEntry, 139, 0x00FF0000, 16},
      {MixerFGKeyInputSelectEntry, 139, 0x0000FF00, 8},
      {MixerFGVidInputSelectEntry, 139, 0x000000FF, 0},
      {CSC2KeyInputSelectEntry, 140, 0xFF000000, 24},
      {CSC2VidInputSelectEntry, 140, 0x00FF0000, 16},
      {XptLUT2InputSelectEntry, 140, 0x0000FF00, 8},
      {FrameBuffer2InputSelectEntry, 140, 0x000000FF, 0},
      {ConversionMod2InputSelectEntry, 141, 0xFF000000, 24},
      {HDMIOutInputSelectEntry, 141, 0x00FF0000, 16},
      {IICT1InputSelectEntry, 141, 0x0000FF00, 8},
      {WaterMarker1InputSelectEntry, 141, 0x000000FF, 0},
      {CSC1KeyFromInput2SelectEntry, 142, 0x20000000, 29},
      {DuallinkOut2InputSelectEntry, 163, 0x00FF0000, 16},
      {IICT2InputSelectEntry, 163, 0x0000FF00, 8},
      {WaterMarker2InputSelectEntry, 163, 0x000000FF, 0},
      {SDIOut4InputSelectEntry, 164, 0x0000FF00, 8},
      {SDIOut3InputSelectEntry, 164, 0x000000FF, 0},
      {Mixer2BGKeyInputSelectEntry, 250, 0xFF000000, 24},
      {Mixer2BGVidInputSelectEntry, 250, 0x00FF0000, 16},
      {Mixer2FGKeyInputSelectEntry, 250, 0x0000FF00, 8},
      {Mixer2FGVidInputSelectEntry, 250, 0x000000FF, 0},
      {SDIOut2InputDS2SelectEntry, 251, 0x0000FF00, 8},
      {SDIOut1InputDS2SelectEntry, 251, 0x000000FF, 0},
      {AnalogOutCompositeOutSelectEntry, 95, 0xFF000000, 24},
      {ProAmpInputSelectEntry, 95, 0x00FF0000, 16},
      {SDIOut1StandardSelectEntry, 129, 0x00000007, 0},
      {SDIOut2StandardSelectEntry, 130, 0x00000007, 0},
      {UpdateRegisterSelectEntry, 21, 0xFFFFFFFF, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.entry.registerNumber, r.reg);
    EXPECT_EQ(r.entry.mask, r.mask) << r.reg;
    EXPECT_EQ(r.entry.shift, r.shift) << r.reg;
    // The value must start at zero because the source is supplied only when the entry is added to
    // a list.
    EXPECT_EQ(r.entry.value, 0u) << r.reg;
  }
}

TEST(InputRouting, FromANamedSourceGivesThePathOfItsFormatGroup) {
  struct Case {
    const char* what;
    uint32_t source, channel, format;
    bool keyFromInput2, dualLink, loopThrough;
    // The result and the route are checked separately, because a builder that returns false may
    // already have added selects.
    bool result;
    Route route;
  };
  // Sources 0, 1, 2 and 3 become crosspoint inputs 1, 22, 2 and 23. A route reads as a chain: for
  // HDV on channel 2, input 23 feeds CompressionMod, whose output 7 feeds FrameBuffer2. A dual
  // link in YCbCr is refused for a named source, yet with loop-through its two output selects stay
  // in the list. An RGBA route without a key still enters KeyFromInput2 with 0, so that a 1 from
  // an earlier routing does not remain in the register.
  const Case cases[] = {
      {"HDMI looped through", 3, 1, 0, false, false, true, true, {{HDMIOut, 23}, {FB1, 23}}},
      {"no such source", 5, 1, 0, false, false, false, false, {}},
      {"no such source looped", 7, 1, 0, false, false, true, false, {}},
      {"YCbCr needs one input", 0, 1, 0, false, true, false, false, {}},
      {"YCbCr dual link looped", 0, 1, 0, false, true, true, false, {{SDIOut1, 1}, {SDIOut2, 2}}},
      {"8-bit YCbCr", 0, 1, 1, false, false, false, true, {{FB1, 1}}},
      {"analog to channel 2", 1, 2, 0, false, false, false, true, {{FB2, 22}}},
      {"analog looped", 1, 1, 5, false, false, true, true, {{AnalogOut, 22}, {FB1, 22}}},
      {"SDI 2 looped", 2, 1, 8, false, false, true, true, {{SDIOut2, 2}, {FB1, 2}}},
      {"48-bit RGB captures as YCbCr", 0, 1, 16, false, false, false, true, {{FB1, 1}}},
      {"an unnamed format captures as YCbCr", 0, 3, 21, false, false, false, true, {{FB2, 1}}},
      {"DVCPRO", 2, 1, 9, false, false, false, true, {{CompressionMod, 2}, {FB1, 7}}},
      {"HDV on channel 2", 3, 2, 11, false, false, false, true, {{CompressionMod, 23}, {FB2, 7}}},
      {"RGB", 0, 1, 4, false, false, false, true, {{CSC1Vid, 1}, {FB1, 133}}},
      {"RGB dual link looped",
       0,
       1,
       4,
       false,
       true,
       true,
       true,
       {{SDIOut1, 1}, {SDIOut2, 2}, {FB1, 131}}},
      {"RGB dual link on channel 2",
       0,
       2,
       12,
       false,
       true,
       false,
       true,
       {{CSC1Vid, 1}, {CSC1Vid, 2}, {FB2, 144}}},
      {"RGB on channel 2", 3, 2, 7, false, false, false, true, {{CSC2Vid, 23}, {FB2, 144}}},
      {"RGB from no source", 6, 2, 7, false, false, false, false, {}},
      {"RGBA keyed from input 2",
       0,
       1,
       2,
       true,
       false,
       false,
       true,
       {{CSC1Vid, 1}, {CSC1Key, 2}, {KeyFromInput2, 1}, {FB1, 133}}},
      // clang-format off
      {"RGBA", 1, 1, 3, false, false, false, true,
       {{CSC1Vid, 22}, {KeyFromInput2, 0}, {FB1, 133}}},
      {"RGBA keyed in dual link", 0, 1, 6, true, true, false, true,
       // clang-format on
       {{CSC1Vid, 1}, {CSC1Key, 2}, {KeyFromInput2, 1}, {FB1, 133}}},
      {"RGBA unkeyed in dual link", 0, 1, 6, false, true, false, false, {}},
      {"RGBA on channel 2", 2, 2, 6, true, false, false, true, {{CSC2Vid, 2}, {FB2, 144}}},
      {"quarter size", 0, 1, 10, false, false, true, false, {}},
  };
  for (const Case& c : cases) {
    // The builders append, so each case needs a list of its own.
    CPyra2Routing r;
    // Only the flags from the table vary. The two literal true arguments are the same in each
    // case, so the table says nothing about their effect.
    EXPECT_EQ(BuildRoutingTableForInput(r, Src(c.source), Ch(c.channel), F(c.format), true,
                                        c.keyFromInput2, true, c.dualLink, c.loopThrough),
              c.result)
        << c.what;
    ExpectRoute(r, c.route, c.what);
  }
}

TEST(InputRouting, FromTheChannelsOwnInputGivesThePathOfItsFormatGroup) {
  struct Case {
    const char* what;
    uint32_t channel, format;
    // On channel 2 the RGBA case sets keyFromInput2 and still expects no key select; the flag
    // matters only on channel 1.
    bool keyFromInput2, dualLink, loopThrough;
    bool result;
    Route route;
    Route bothBuffersForm;  // the form that fills both buffers in dual link
  };
  const Route same;  // marks cases where both forms agree
  // Here the channel picks the input, 1 for channel 1 and 2 for channel 2. Unlike with a named
  // source, a dual link in YCbCr succeeds: one form fills only the channel's own buffer, the other
  // selects {FB1, 1} and {FB2, 2}. RGB in a dual link reaches FrameBuffer1 directly as 131,
  // without a pass through CSC1.
  const Case cases[] = {
      {"channel 1 looped", 1, 0, false, false, true, true, {{SDIOut1, 1}, {FB1, 1}}, same},
      {"channel 2 looped", 2, 0, false, false, true, true, {{SDIOut2, 2}, {FB2, 2}}, same},
      {"dual link looped",
       2,
       0,
       false,
       true,
       true,
       true,
       {{SDIOut1, 1}, {SDIOut2, 2}, {FB2, 2}},
       {{SDIOut1, 1}, {SDIOut2, 2}, {FB1, 1}, {FB2, 2}}},
      {"dual link YCbCr", 1, 5, false, true, false, true, {{FB1, 1}}, {{FB1, 1}, {FB2, 2}}},
      {"RGB dual link", 1, 4, false, true, false, true, {{FB1, 131}}, same},
      {"RGB", 1, 15, false, false, false, true, {{CSC1Vid, 1}, {FB1, 133}}, same},
      {"RGB on channel 2", 2, 13, false, true, false, true, {{CSC2Vid, 2}, {FB2, 144}}, same},
      {"HDV on channel 2", 2, 11, false, false, false, true, {{CompressionMod, 2}, {FB2, 7}}, same},
      // clang-format off
      {"RGBA keyed", 1, 3, true, false, false, true,
       {{CSC1Vid, 1}, {CSC1Key, 2}, {KeyFromInput2, 1}, {FB1, 133}}, same},
      {"RGBA", 1, 6, false, false, false, true, {{CSC1Vid, 1}, {KeyFromInput2, 0}, {FB1, 133}},
       // clang-format on
       same},
      {"RGBA on channel 2", 2, 2, true, false, false, true, {{CSC2Vid, 2}, {FB2, 144}}, same},
      {"quarter size", 1, 10, false, false, true, false, {}, same},
  };
  for (const Case& c : cases) {
    CPyra2Routing own, both;
    // The number of flags chooses the overload: five flags call the form that fills the channel's
    // own buffer, four call the one that may fill both. Dropping or adding one flag would still
    // compile and test the other form.
    EXPECT_EQ(BuildRoutingTableForInput(own, Ch(c.channel), F(c.format), true, c.keyFromInput2,
                                        true, c.dualLink, c.loopThrough),
              c.result)
        << c.what;
    ExpectRoute(own, c.route, c.what);
    EXPECT_EQ(BuildRoutingTableForInput(both, Ch(c.channel), F(c.format), c.keyFromInput2, true,
                                        c.dualLink, c.loopThrough),
              c.result)
        << c.what;
    // An empty second route falls back to the first. A case where only this form should give an
    // empty list can therefore not be written in this table.
    ExpectRoute(both, c.bothBuffersForm.empty() ? c.route : c.bothBuffersForm, c.what);
  }
}

TEST(OutputRouting, GivesThePathOfTheChannelFormatGroupAndLUT) {
  // There is no result column, because each combination listed must succeed.
  struct Case {
    const char* what;
    uint32_t channel, format;
    bool useLUT, dualLink, keyOut;
    Route route;
  };
  // Frame store 1 is input 8 for YCbCr, and all four outputs take it directly. The order differs
  // from that of channel 2 below, and ExpectRoute insists on it.
  const Route yuvToAll = {{SDIOut2, 8}, {HDMIOut, 8}, {AnalogOut, 8}, {SDIOut1, 8}};
  const Route channel2Yuv = {{SDIOut1, 15}, {SDIOut2, 15}, {AnalogOut, 15}, {HDMIOut, 15}};
  const Route channel2Rgb = {
      {CSC2Vid, 143}, {SDIOut1, 144}, {HDMIOut, 144}, {AnalogOut, 144}, {SDIOut2, 144}};
  // Followed as a chain, the RGB picture 143 of frame store 2 enters the second LUT, its output
  // 141 enters CSC2, and CSC2 hands YCbCr to the outputs as 16.
  const Route channel2RgbLut = {{XptLUT2, 143}, {CSC2Vid, 141},  {SDIOut1, 16},
                                {HDMIOut, 16},  {AnalogOut, 16}, {SDIOut2, 16}};
  // The LUT works on RGB, so YCbCr is converted on both sides of it: 8 into CSC1, 133 into the
  // LUT, 132 into CSC2 and 16 to the outputs. In a dual link the LUT's 132 goes to DuallinkOut
  // instead, and both SDI outputs take 11. Asking for a key changes nothing for a format without
  // alpha. On channel 2 the dual link and key flags have no effect, and the LUT flag changes only
  // the RGB routes.
  const Case cases[] = {
      {"YCbCr", 1, 0, false, false, false, yuvToAll},
      {"YCbCr dual link", 1, 0, false, true, true, yuvToAll},
      // clang-format off
      {"YCbCr through the LUT", 1, 1, true, false, false,
       {{CSC1Vid, 8}, {XptLUT, 133}, {CSC2Vid, 132}, {SDIOut2, 16}, {HDMIOut, 16},
        {AnalogOut, 16}, {SDIOut1, 16}}},
      {"YCbCr through the LUT in dual link", 1, 0, true, true, false,
       {{CSC1Vid, 8}, {XptLUT, 133}, {DuallinkOut, 132}, {SDIOut1, 11}, {SDIOut2, 11}}},
      {"DVCPRO", 1, 9, false, false, false,
       {{CompressionMod, 8}, {SDIOut2, 7}, {HDMIOut, 7}, {AnalogOut, 7}, {SDIOut1, 7}}},
      {"HDV through the LUT", 1, 11, true, false, false,
       {{CompressionMod, 8}, {CSC1Vid, 7}, {XptLUT, 133}, {CSC2Vid, 132}, {SDIOut2, 16},
        {HDMIOut, 16}, {AnalogOut, 16}, {SDIOut1, 16}}},
      {"DVCPRO through the LUT in dual link", 1, 9, true, true, false,
       {{CompressionMod, 8}, {CSC1Vid, 7}, {XptLUT, 133}, {DuallinkOut, 132}, {SDIOut1, 11},
        // clang-format on
        {SDIOut2, 11}}},
      {"RGB", 1, 4, false, false, false, {{CSC1Vid, 136}, {SDIOut1, 5}}},
      {"RGB asked for its key", 1, 20, false, false, true, {{CSC1Vid, 136}, {SDIOut1, 5}}},
      {"48-bit RGB through the LUT",
       1,
       16,
       true,
       false,
       false,
       {{XptLUT, 136}, {CSC1Vid, 132}, {SDIOut1, 5}}},
      {"RGBA with its key",
       1,
       3,
       false,
       false,
       true,
       {{CSC1Vid, 136}, {SDIOut1, 5}, {SDIOut1, 14}}},
      {"RGBA through the LUT with its key",
       1,
       2,
       true,
       false,
       true,
       {{XptLUT, 136}, {CSC1Vid, 132}, {SDIOut1, 5}, {SDIOut1, 14}}},
      {"RGBA dual link with its key",
       1,
       6,
       false,
       true,
       true,
       {{DuallinkOut, 136}, {SDIOut1, 11}, {SDIOut2, 11}}},
      {"RGB dual link through the LUT",
       1,
       12,
       true,
       true,
       false,
       {{XptLUT, 136}, {DuallinkOut, 132}, {SDIOut1, 11}, {SDIOut2, 11}}},
      {"channel 2 YCbCr", 2, 0, false, false, false, channel2Yuv},
      {"channel 2 YCbCr through the LUT", 2, 19, true, true, true, channel2Yuv},
      {"channel 2 DVCPRO",
       2,
       9,
       true,
       false,
       false,
       {{CompressionMod, 8}, {SDIOut2, 15}, {HDMIOut, 15}, {AnalogOut, 15}, {SDIOut2, 15}}},
      {"channel 2 RGB", 2, 7, false, false, false, channel2Rgb},
      {"channel 3 RGBA", 3, 2, false, true, true, channel2Rgb},
      {"channel 2 RGBA through the LUT", 2, 2, true, false, false, channel2RgbLut},
      {"channel 2 48-bit RGB through the LUT", 2, 16, true, true, true, channel2RgbLut},
  };
  for (const Case& c : cases) {
    CPyra2Routing r;
    EXPECT_TRUE(BuildRoutingTableForOutput(r, Ch(c.channel), F(c.format), true, c.useLUT,
                                           c.dualLink, c.keyOut))
        << c.what;
    ExpectRoute(r, c.route, c.what);
  }
}

TEST(RoutingBuilders, AppendToTheListAndFailWhenItIsFull) {
  // One list is shared by all the calls in this test. The first route adds seven selects and the
  // second two, which fills nine places.
  CPyra2Routing r;
  ASSERT_TRUE(
      BuildRoutingTableForOutput(r, QMX2_CHANNEL1, QMX2_FBF_8BIT_YCBCR, false, true, false, false));
  ASSERT_TRUE(
      BuildRoutingTableForInput(r, QMX2_CHANNEL2, QMX2_FBF_10BIT_YCBCR, false, false, false, true));
  ExpectRoute(r,
              // clang-format off
              {{CSC1Vid, 8}, {XptLUT, 133}, {CSC2Vid, 132}, {SDIOut2, 16}, {HDMIOut, 16},
               {AnalogOut, 16}, {SDIOut1, 16}, {SDIOut2, 2}, {FB2, 2}},
              // clang-format on
              "two paths");

  // Eight more do not fit into the six slots left: the route is not made.
  EXPECT_FALSE(
      BuildRoutingTableForOutput(r, QMX2_CHANNEL1, QMX2_FBF_8BIT_HDV, false, true, false, false));
  // The failed call does not roll back: the selects that fitted stay in, and the list is full. A
  // caller that gets false here has to clear the list before using it again.
  EXPECT_EQ(r.numEntries, kPyra2RoutingMaxEntries);

  // The quarter-size frame buffer leaves every list as it was.
  r.clear();
  // One select is put in first, so that a list left alone can be told from one that was emptied.
  r.addWithValue(FrameBuffer1InputSelectEntry, 1);
  EXPECT_FALSE(
      BuildRoutingTableForOutput(r, QMX2_CHANNEL1, QMX2_FBF_8BIT_QREZ, false, false, false, false));
  EXPECT_FALSE(
      BuildRoutingTableForInput(r, QMX2_CHANNEL1, QMX2_FBF_8BIT_QREZ, false, false, false, false));
  // The fifth flag makes this the overload that fills only the channel's own buffer, so both forms
  // are covered.
  EXPECT_FALSE(BuildRoutingTableForInput(r, QMX2_CHANNEL1, QMX2_FBF_8BIT_QREZ, false, false, false,
                                         false, false));
  EXPECT_EQ(r.numEntries, 1u);
}

// The played picture's way out of its frame store, which the device's, the
// card descriptions' and the player's playback routings all take.
TEST(RoutingPath, TakesThePlayedPictureOutOfItsFrameStore) {
  struct Case {
    const char* what;
    // Flags a case does not name stay at their defaults, so each row shows only what sets its
    // picture apart.
    QMX2PlayedPicture picture;
    Route route;
    uint32_t source;  // what the outputs then take
  };
  // The returned source depends on the last block used and on the colour space: CSC1 gives Y'CbCr
  // as 5 and RGB as 133, and frame store 1 likewise 8 and 136. RGB needs one conversion after the
  // LUT, Y'CbCr one before and one after, and rgbOut drops the last. When compressed and converted
  // are both set, converted wins: the path starts at 6 and has no CompressionMod select.
  const Case cases[] = {
      {"Y'CbCr as it is", {}, {}, 8},
      {"Y'CbCr of frame store 2", {.secondStore = true}, {}, 15},
      {"compressed", {.compressed = true}, {{CompressionMod, 8}}, 7},
      {"Y'CbCr through the LUT and back",
       {.lut = true},
       {{CSC1Vid, 8}, {XptLUT, 133}, {CSC2Vid, 132}},
       16},
      {"compressed through the LUT",
       {.compressed = true, .lut = true},
       {{CompressionMod, 8}, {CSC1Vid, 7}, {XptLUT, 133}, {CSC2Vid, 132}},
       16},
      {"Y'CbCr as RGB for a dual link", {.rgbOut = true}, {{CSC1Vid, 8}}, 133},
      {"the converter's picture as RGB through the LUT",
       {.compressed = true, .converted = true, .lut = true, .rgbOut = true},
       {{CSC1Vid, 6}, {XptLUT, 133}},
       132},
      {"RGB to Y'CbCr", {.rgb = true}, {{CSC1Vid, 136}}, 5},
      {"RGB through the LUT", {.rgb = true, .lut = true}, {{XptLUT, 136}, {CSC1Vid, 132}}, 5},
      {"RGB of frame store 2 through LUT 2",
       {.secondStore = true, .rgb = true, .lut = true},
       {{XptLUT2, 143}, {CSC2Vid, 141}},
       16},
      {"RGB as it is for a dual link", {.rgb = true, .rgbOut = true}, {}, 136},
      {"RGB through the LUT for a dual link",
       {.rgb = true, .lut = true, .rgbOut = true},
       {{XptLUT, 136}},
       132},
  };
  for (const Case& c : cases) {
    CPyra2Routing r;
    QMX2RoutingPath path(r);
    // Picture adds only the selects up to the end of the picture's path. Connecting the outputs to
    // the returned source is left to the caller.
    EXPECT_EQ(path.Picture(c.picture), c.source) << c.what;
    ExpectRoute(r, c.route, c.what);
    // A path that needed no select at all counts as complete too.
    EXPECT_TRUE(path.Complete()) << c.what;
  }
}

TEST(RoutingPath, SeesOnlyItsOwnSelectsAndReportsOneThatDidNotFit) {
  CPyra2Routing r;
  r.addWithValue(CSC1VidInputSelectEntry, QMX2_XPT_SDI_IN1);  // a path before this one
  QMX2RoutingPath path(r);
  // The list already holds exactly this select, but it was added before the path was created, so
  // the path must not take it for its own.
  EXPECT_FALSE(path.Selects(CSC1VidInputSelectEntry, QMX2_XPT_SDI_IN1));
  // The call operator returns the path, which allows selects to be chained.
  path(CSC1VidInputSelectEntry, QMX2_XPT_SDI_IN2)(SDIOut1InputSelectEntry, QMX2_XPT_CSC1_VIDEO);
  EXPECT_TRUE(path.Selects(CSC1VidInputSelectEntry, QMX2_XPT_SDI_IN2));
  // The latest select of a field is the one the card ends up with.
  path(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER);
  EXPECT_FALSE(path.Selects(CSC1VidInputSelectEntry, QMX2_XPT_SDI_IN2));
  EXPECT_TRUE(path.Complete());

  while (r.numEntries < kPyra2RoutingMaxEntries) path(AnalogOutInputSelectEntry, QMX2_XPT_NONE);
  EXPECT_TRUE(path.Complete());
  // This select finds no room. It is dropped without touching the entries in the list, and
  // Complete is how the caller finds out.
  path(SDIOut2InputSelectEntry, QMX2_XPT_CSC1_VIDEO);
  EXPECT_FALSE(path.Complete());
  EXPECT_EQ(r.numEntries, kPyra2RoutingMaxEntries);
}
