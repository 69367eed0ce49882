/*
 * Checks conversions between picture frame numbers, time-code text and packed BCD labels. The main
 * test walks a whole day at each listed rate, stepping a simple label counter beside the frame
 * number and comparing both directions of conversion with it. The counter shares no arithmetic
 * with the tested code, so an error in the drop-frame formula cannot hide in the expected value.
 * Smaller table tests then cover what the sweep leaves out: negative frames, refused time bases,
 * cut-off or untidy text, comparison and rates given as a double.
 */
#include "foundation/pn_time_code.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A time-code label counted up one at a time, the way a reader of a
// time-code display would: frames, then seconds, minutes and hours, with
// labels 00 and 01 skipped at every minute but each tenth under drop frame.
struct LabelCounter {
  // Labels, not picture frames: 30 also for 60 fps material, where two pictures share a label.
  unsigned labelsPerSecond;
  bool drop;
  unsigned h = 0, m = 0, s = 0, f = 0;

  void Next() {
    // Each early return means no carry into the next field, so the code further down runs only
    // when that field rolls over.
    if (++f < labelsPerSecond) return;
    f = 0;
    if (++s < 60) return;
    s = 0;
    if (++m == 60) {
      m = 0;
      // The hour is not wrapped, so a full day ends at 24, which the sweep checks at its end.
      ++h;
    }
    // Reached only when a minute has just begun. After 00;00;59;29 the next label is 00;01;00;02,
    // while 00;09;59;29 is followed by 00;10;00;00.
    if (drop && m % 10 != 0) f = 2;
  }
  uint32_t Bcd() const {
    // Hours sit in the lowest byte, then minutes, seconds and frames, with the tens digit in the
    // high nibble of each. 01:02:03:04 becomes 0x04030201.
    return (h / 10) << 4 | (h % 10) | (m / 10) << 12 | (m % 10) << 8 | (s / 10) << 20 |
           (s % 10) << 16 | (f / 10) << 28 | (f % 10) << 24;
  }
  // Needs room for 12 chars: eight digits, three separators and the terminator. Drop frame uses
  // ';' in all three places.
  void Text(char* out) const {
    const char sep = drop ? ';' : ':';
    const unsigned v[4] = {h, m, s, f};
    for (int i = 0; i < 4; ++i) {
      out[i * 3] = static_cast<char>('0' + v[i] / 10);
      out[i * 3 + 1] = static_cast<char>('0' + v[i] % 10);
      if (i < 3) out[i * 3 + 2] = sep;
    }
    out[11] = '\0';
  }
};

struct SweepCase {
  PnTimeBase base;
  unsigned labelsPerSecond;
  unsigned picturesPerLabel;
  bool drop;
};

// Becomes part of the test name, so it keeps to letters, digits and underscores. The suffix
// separates cases that share a time base, such as 30000_1001 and 30000_1001_drop.
std::string Name(const SweepCase& c) {
  return std::to_string(c.base.timeScale) + "_" + std::to_string(c.base.timeRate) +
         (c.drop ? "_drop" : "");
}

class TimeCodeDaySweep : public ::testing::TestWithParam<SweepCase> {};

#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned kStride = 5;  // the sanitizer build checks a sample of each minute
#else
constexpr unsigned kStride = 1;
#endif

// Every picture frame of a whole day converts to the label the counter has
// reached, and every label (BCD word and text) converts back to the first
// picture frame it covers.
TEST_P(TimeCodeDaySweep, EveryFrameOfADayMatchesACountedLabel) {
  const SweepCase c = GetParam();
  LabelCounter counter{c.labelsPerSecond, c.drop};
  // Ten minutes of drop frame hold 18000 - 9 * 2 = 17982 labels, and a day has 24 * 6 such blocks.
  // This count is right only for 30 labels per second, which the drop cases below all use.
  const uint32_t labelsPerDay = c.drop ? 24u * 6u * 17982u : 24u * 3600u * c.labelsPerSecond;
  char expectText[12];
  char text[PnTimeCodeUtil::kTextSize];
  unsigned failures = 0;
  // The counter steps in the loop header so that a skipped label, which leaves the body by
  // continue, still moves it on. Stopping at ten failures keeps a broken formula from flooding the
  // log.
  for (uint32_t label = 0; label < labelsPerDay && failures < 10; ++label, counter.Next()) {
    // Always check around each minute boundary; elsewhere every kStride-th label.
    const bool nearMinute = (counter.s == 0 && counter.f < 4) ||
                            (counter.s == 59 && counter.f + 2 >= c.labelsPerSecond);
    if (!nearMinute && label % kStride != 0) continue;
    const uint32_t bcd = counter.Bcd();
    counter.Text(expectText);
    // With two pictures per label, label 30 starts at frame 60. The largest value, about 5.18
    // million, fits easily in 32 bits.
    const int32_t first = static_cast<int32_t>(label * c.picturesPerLabel);
    // Every picture under a label must give that same label, so the second of a 60 fps pair is
    // checked too.
    for (unsigned j = 0; j < c.picturesPerLabel; ++j) {
      const int32_t frame = first + static_cast<int32_t>(j);
      uint32_t gotBcd = 0;
      const PnErr toBcd = PnTimeCodeUtil::ConvertFrameToSMPTETC(frame, c.base, c.drop, gotBcd);
      const PnErr toText = PnTimeCodeUtil::ConvertFrameToTCText(frame, c.base, c.drop, text);
      if (toBcd != 0 || toText != 0 || gotBcd != bcd || std::strcmp(text, expectText) != 0) {
        ++failures;
        ADD_FAILURE() << "frame " << frame << ": expected " << expectText << " got " << text
                      << std::hex << " bcd " << gotBcd << " expected " << bcd;
      }
    }
    // The way back has one answer per label, its first picture. Starting from -1 makes an output
    // left unwritten fail even at frame 0.
    int32_t fromBcd = -1, fromText = -1;
    const PnErr bcdBack = PnTimeCodeUtil::ConvertSMPTETCToFrame(bcd, c.base, c.drop, fromBcd);
    const PnErr textBack =
        PnTimeCodeUtil::ConvertTCTextToFrame(expectText, c.base, c.drop, fromText);
    if (bcdBack != 0 || textBack != 0 || fromBcd != first || fromText != first) {
      ++failures;
      ADD_FAILURE() << expectText << ": expected frame " << first << " got " << fromBcd << " / "
                    << fromText;
    }
  }
  // The counter has gone round the clock exactly once.
  EXPECT_EQ(counter.h * 3600 + counter.m * 60 + counter.s, 24u * 3600u);
  // Minute 0 skips no labels, so the last step lands on label 00 under drop frame too.
  EXPECT_EQ(counter.f, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    // clang-format off
    AllRates, TimeCodeDaySweep,
    ::testing::Values(SweepCase{{15000, 1000}, 15, 1, false}, SweepCase{{15000, 1001}, 15, 1, false},
                      SweepCase{{24000, 1000}, 24, 1, false}, SweepCase{{24000, 1001}, 24, 1, false},
                      SweepCase{{25000, 1000}, 25, 1, false}, SweepCase{{30000, 1000}, 30, 1, false},
                      SweepCase{{30000, 1001}, 30, 1, false}, SweepCase{{30000, 1001}, 30, 1, true},
                      SweepCase{{30000, 1000}, 30, 1, true}, SweepCase{{50000, 1000}, 25, 2, false},
                      SweepCase{{60000, 1000}, 30, 2, false}, SweepCase{{60000, 1001}, 30, 2, false},
                      SweepCase{{60000, 1001}, 30, 2, true}, SweepCase{{60000, 1000}, 30, 2, true}),
    [](const auto& info) { return Name(info.param); });
// clang-format on

struct KnownCase {
  int32_t frame;
  PnTimeBase base;
  uint8_t drop;
  const char* text;
  // The same label packed: "00:59:56:12" is 0x12565900. It has no place for a sign or separator,
  // so frames -25 and 25 share one value.
  uint32_t bcd;
};

TEST(PnTimeCodeUtil, KnownFramesGiveTheirLabels) {
  // Frame 107892 is 6 * 17982, exactly an hour of drop frame. Counted without dropping it is 3596
  // seconds and 12 frames, hence 00:59:56:12.
  const KnownCase cases[] = {
      {107892, {30000, 1001}, 1, "01;00;00;00", 0x00000001},
      {107892, {30000, 1001}, 0, "00:59:56:12", 0x12565900},
      {1800, {30000, 1001}, 1, "00;01;00;02", 0x02000100},
      {17982, {30000, 1001}, 1, "00;10;00;00", 0x00001000},
      // 59.94 drop frame drops two labels, four picture frames, a minute.
      {3600, {60000, 1001}, 1, "00;01;00;02", 0x02000100},
      {35964, {60000, 1001}, 1, "00;10;00;00", 0x00001000},
      {215784, {60000, 1001}, 1, "01;00;00;00", 0x00000001},
      // Both picture frames of a 60 fps pair carry the pair's label.
      {2, {60000, 1000}, 0, "00:00:00:01", 0x01000000},
      {3, {60000, 1000}, 0, "00:00:00:01", 0x01000000},
      {59, {60000, 1000}, 0, "00:00:00:29", 0x29000000},
      {5183999, {60000, 1000}, 0, "23:59:59:29", 0x29595923},
      {14, {15000, 1000}, 0, "00:00:00:14", 0x14000000},
      {15, {15000, 1000}, 0, "00:00:01:00", 0x00010000},
      {-25, {25000, 1000}, 0, "-00:00:01:00", 0x00010000},
      // Drop frame exists only at 30 labels per second.
      {1800, {24000, 1001}, 1, "00:01:15:00", 0x00150100},
      // Past the end of a day the hour stays at 23.
      {24 * 3600 * 25 + 25, {25000, 1000}, 0, "23:00:01:00", 0x00010023},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.frame) + " " + c.text);
    char text[PnTimeCodeUtil::kTextSize];
    uint32_t bcd = 0;
    EXPECT_EQ(PnTimeCodeUtil::ConvertFrameToTCText(c.frame, c.base, c.drop, text), 0);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(PnTimeCodeUtil::ConvertFrameToSMPTETC(c.frame, c.base, c.drop, bcd), 0);
    EXPECT_EQ(bcd, c.bcd);
  }
}

TEST(PnTimeCodeUtil, BcdHoldsHoursInTheFirstByte) {
  uint32_t bcd = 0;
  ASSERT_EQ(PnTimeCodeUtil::ConvertFrameToSMPTETC(107892, {30000, 1001}, 1, bcd), 0);
  unsigned char bytes[4];
  // Looks at the word as it lies in memory, where hours must come first; with the hours in the low
  // bits this is so on a little-endian machine.
  std::memcpy(bytes, &bcd, 4);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
}

TEST(PnTimeCodeUtil, LabelsToFrames) {
  struct Case {
    const char* text;
    PnTimeBase base;
    uint8_t drop;
    int32_t frame;
  };
  // At 50 fps a label covers two pictures, so one second is 25 labels and 50 frames. For
  // 00;01;00;02 the plain count 1802 less the 2 skipped labels is 1800, doubled to 3600. "00:01"
  // is filled from the left: one minute, not one frame.
  const Case cases[] = {
      {"00:00:01:00", {50000, 1000}, 0, 50},
      {"00:00:00:01", {50000, 1000}, 0, 2},
      {"00;01;00;02", {60000, 1001}, 1, 3600},
      {"-00:00:01:00", {25000, 1000}, 0, -25},
      {"00:00:01:00", {15000, 1001}, 0, 15},
      // A text cut short reads the missing fields as 0.
      {"00:01", {25000, 1000}, 0, 1500},
      {"", {25000, 1000}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t frame = -1;
    EXPECT_EQ(PnTimeCodeUtil::ConvertTCTextToFrame(c.text, c.base, c.drop, frame), 0);
    EXPECT_EQ(frame, c.frame);
  }
  int32_t frame = -1;
  // The BCD route must double in the same way: second 1 is 25 labels, 50 frames.
  EXPECT_EQ(PnTimeCodeUtil::ConvertSMPTETCToFrame(0x00010000, {50000, 1000}, 0, frame), 0);
  EXPECT_EQ(frame, 50);
}

TEST(PnTimeCodeUtil, RefusedTimeBases) {
  struct Case {
    PnTimeBase base;
    // Whether each direction accepts the time base. The flags are separate because 25000/1001 and
    // 50000/1001 can be shown as text but neither packed nor turned back into frames.
    bool toBcd, toText, toFrame;
  };
  const Case cases[] = {
      {{25000, 1001}, false, true, false},  {{50000, 1001}, false, true, false},
      {{25000, 1000}, true, true, true},    {{12000, 1000}, false, false, false},
      {{30000, 1002}, false, false, false}, {{0, 0}, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.base.timeScale) + "/" + std::to_string(c.base.timeRate));
    // The outputs start at values no refusal should leave behind, so the checks below prove they
    // were reset.
    uint32_t bcd = 99;
    char text[PnTimeCodeUtil::kTextSize];
    int32_t a = 99, b = 99;
    EXPECT_EQ(PnTimeCodeUtil::ConvertFrameToSMPTETC(30, c.base, 0, bcd), c.toBcd ? 0 : 1);
    EXPECT_EQ(PnTimeCodeUtil::ConvertFrameToTCText(30, c.base, 0, text), c.toText ? 0 : 1);
    EXPECT_EQ(PnTimeCodeUtil::ConvertSMPTETCToFrame(0x01000000, c.base, 0, a), c.toFrame ? 0 : 1);
    EXPECT_EQ(PnTimeCodeUtil::ConvertTCTextToFrame("00:00:00:01", c.base, 0, b), c.toFrame ? 0 : 1);
    // A refused conversion still writes its output: zero for a label or frame number,
    // "00:00:00:00" for text. Callers that ignore the error get a defined value.
    if (!c.toBcd) {
      EXPECT_EQ(bcd, 0u);
    }
    if (!c.toText) {
      EXPECT_STREQ(text, "00:00:00:00");
    }
    if (!c.toFrame) {
      EXPECT_EQ(a + b, 0);
    }
  }
  EXPECT_EQ(PnTimeCodeUtil::ConvertFrameToTCText(0, {25000, 1000}, 0, nullptr), 1);
  int32_t frame;
  EXPECT_EQ(PnTimeCodeUtil::ConvertTCTextToFrame(nullptr, {25000, 1000}, 0, frame), 1);
}

TEST(PnTimeCodeUtil, BcdAndTextDigitByDigit) {
  struct Case {
    uint32_t bcd;
    PnTimeCodeFormat format;
    const char* text;
  };
  // These conversions move digits and count no frames. The separator is ';' only for the 30 type
  // with the drop flag set: the 25 type has the flag too and still gets ':'.
  const Case cases[] = {
      {0x23595923, {kPnTimeCodeType30, 1, 30000, 1001}, "23;59;59;23"},
      {0x23595923, {kPnTimeCodeType25, 1, 25000, 1000}, "23:59:59:23"},
      {0x02000100, {kPnTimeCodeType30, 0, 30000, 1001}, "00:01:00:02"},
  };
  for (const auto& c : cases) {
    char text[PnTimeCodeUtil::kTextSize];
    EXPECT_EQ(PnTimeCodeUtil::ConvertSMPTETCToTCText(c.bcd, text, c.format), 0);
    EXPECT_STREQ(text, c.text);
    uint32_t bcd = 0;
    EXPECT_EQ(PnTimeCodeUtil::ConvertTCTextToSMPTETC(c.text, bcd, c.format), 0);
    EXPECT_EQ(bcd, c.bcd);
  }
  // Nibbles that are no decimal digit never lengthen the text.
  char text[PnTimeCodeUtil::kTextSize];
  // The fill ensures that the terminator found by the comparison was written by the call.
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(PnTimeCodeUtil::ConvertSMPTETCToTCText(0xFFFFFFFF, text, {}), 0);
  // An F nibble comes out as 9, except the tens of frames, which comes out as 3.
  EXPECT_STREQ(text, "99:99:99:39");
  // Non-digits and a short text read as zero digits.
  uint32_t bcd = 1;
  // Characters are read by position: '1' is the tens of hours, 'x' the units and counts as 0, ':'
  // is passed over, '2' is the tens of minutes. That gives hour byte 0x10 and minute byte 0x20.
  EXPECT_EQ(PnTimeCodeUtil::ConvertTCTextToSMPTETC("1x:2", bcd, {}), 0);
  EXPECT_EQ(bcd, 0x00002010u);
}

TEST(PnTimeCodeUtil, TidiesTypedText) {
  struct Case {
    const char* in;
    PnTimeCodeType type;
    uint8_t drop;
    const char* out;
  };
  // Digits are gathered without their separators and filled from the right, so "1;2:3" is 123, one
  // second and 23 frames. At most eight are used: "123456789" loses its 9, and frames 78 are then
  // cut to 24. Fields above their range go to their highest value, and a label skipped by drop
  // frame moves up to 02.
  const Case cases[] = {
      {"1;2:3", kPnTimeCodeType30, 1, "00;00;01;23"},
      {"99999999", kPnTimeCodeType25, 0, "23:59:59:24"},
      {"99999999", kPnTimeCodeType24, 0, "23:59:59:23"},
      {"99999999", kPnTimeCodeType30, 0, "23:59:59:29"},
      {"00:01:00:00", kPnTimeCodeType30, 1, "00;01;00;02"},
      {"00:10:00:00", kPnTimeCodeType30, 1, "00;10;00;00"},
      {"00:01:00:00", kPnTimeCodeType30, 0, "00:01:00:00"},
      {"-1:02:03:04", kPnTimeCodeType25, 0, "-01:02:03:04"},
      {"123456789", kPnTimeCodeType25, 0, "12:34:56:24"},
      {"", kPnTimeCodeType25, 0, "00:00:00:00"},
  };
  for (const auto& c : cases) {
    char out[PnTimeCodeUtil::kTextSize];
    EXPECT_EQ(PnTimeCodeUtil::ConvertTCText(c.in, out, c.type, c.drop), 0);
    EXPECT_STREQ(out, c.out) << c.in;
  }
}

TEST(PnTimeCodeUtil, ComparesTexts) {
  struct Case {
    const char* a;
    const char* b;
    int32_t result;
  };
  // The result is 0 for equal, 1 when the first is later and 2 when the second is later, so its
  // sign says nothing. A short text compares as if its missing fields were 0.
  const Case cases[] = {
      {"01:00:00:00", "01;00;00;00", 0},  // separators are not compared
      {"01:00:00:01", "01:00:00:00", 1}, {"00:59:59:29", "01:00:00:00", 2},
      {"00:00", "00:00:00:01", 2},       {"", "", 0},
  };
  for (const auto& c : cases) {
    int32_t result = -1;
    EXPECT_EQ(PnTimeCodeUtil::CompareTCText(c.a, c.b, result), 0);
    EXPECT_EQ(result, c.result) << c.a << " vs " << c.b;
  }
}

TEST(PnTimeCodeUtil, DoubleToScaleAndRate) {
  struct Case {
    double fps;
    uint32_t scale, rate;
  };
  // Rounded figures such as 29.97 must find the exact 30000/1001. A negative or NaN rate gives
  // scale 0 while the call still returns 0, so a caller has to look at the scale.
  const Case cases[] = {
      // clang-format off
      {29.97, 30000, 1001}, {23.976, 24000, 1001}, {59.94, 60000, 1001},
      {25.0, 25000, 1000},  {12.5, 12500, 1000},   {15.0, 15000, 1000},
      {-1.0, 0, 1000},      {std::numeric_limits<double>::quiet_NaN(), 0, 1000},
      // clang-format on
  };
  for (const auto& c : cases) {
    uint32_t scale = 1, rate = 1;
    EXPECT_EQ(PnTimeCodeUtil::ConvertDoubleToScaleAndRate(c.fps, &scale, &rate), 0);
    EXPECT_EQ(scale, c.scale) << c.fps;
    EXPECT_EQ(rate, c.rate) << c.fps;
  }
}

}  // namespace
