/*
 * Checks how time code converts between frame counts, hour-to-frame values, text and the packed
 * words of RP188_STRUCT, and how it is drawn into video frames. The counting tests compare CRP188
 * with figures from MinuteStart, PnTimeCodeUtil and literal tables. The word tests pin down which
 * bits hold which field, and updateCRC16 is held against a bitwise Xmodem. The drawing tests call
 * InitBurnIn before BurnTC, which refuses an unprepared object, then find pixels through XOffset,
 * YLine, GlyphRows and GlyphRowBytes. BurnFrame turns pixels back into glyph numbers by way of
 * GlyphLevel, so the shapes themselves rest on the glyph test.
 */
#include "device/crp188.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/qmx2_signal_utils.h"
#include "foundation/pn_time_code.h"

namespace {

// clang-format off
const TimecodeFormat kAllFormats[] = {TimecodeFormatUnknown, TimecodeFormat24,    TimecodeFormat25,
                                      TimecodeFormat30,      TimecodeFormat30Drop, TimecodeFormat50,
                                      TimecodeFormat60,      TimecodeFormat60Drop};
// clang-format on

std::string Text(const CRP188& tc) { return tc.GetRP188CString(); }

// ---------------------------------------------------------------------------
// Counting

// Frames of the minute that starts at minute index k of the day, worked out
// on its own: drop formats lose D labels in every minute not divisible by 10.
uint64_t MinuteStart(uint64_t k, unsigned fps, unsigned drop) {
  // The labels dropped at minute k itself are already taken off. At 30 fps with 2 drops, k = 1
  // gives 1800 - 2 = 1798, two short of frame 1800, which carries 00:01:00;02. For k = 10 the
  // result is 18000 - 2 * 9 = 17982, exactly 00:10:00;00. Callers cover the difference by walking
  // some frames on both sides.
  return k * 60 * fps - uint64_t(drop) * (k - k / 10);
}

// frames -> values -> words -> values -> frames over a whole day. Every
// minute boundary is walked frame by frame across its dropped labels; the
// rest of the day in steps of a second and seven frames, which land on every
// frame number of a second and every second of a minute.
TEST(RP188Count, WholeDayRoundTripsThroughWordsAtEveryFormat) {
  for (TimecodeFormat format : kAllFormats) {
    SCOPED_TRACE(format);
    CRP188 probe;
    const unsigned fps = probe.FramesPerSecond(format);
    // The drop count is spelled out here instead of being asked of CRP188, so the expected figures
    // do not depend on the class's own drop rule.
    const unsigned drop = format == TimecodeFormat30Drop   ? 2
                          : format == TimecodeFormat60Drop ? 4
                                                           : 0;
    const unsigned perDay = probe.MaxFramesPerDay(format);
    // Of the 1440 minutes in a day, 144 are divisible by 10 and drop nothing. At 30 drop that
    // leaves 2592000 - 2 * 1296 = 2589408 frames.
    ASSERT_EQ(perDay, MinuteStart(1440, fps, drop));

    std::vector<unsigned> counts;
    for (uint64_t k = 0; k < 1440; ++k) {
      const uint64_t start = MinuteStart(k, fps, drop);
      // The counts are unsigned, so the guard stops start - 2 from wrapping at minute 0. At 30
      // drop, minute 1 is walked from 1796 to 1802, which puts the label jump between 1799 and
      // 1800 inside the window.
      for (uint64_t n = start > 2 ? start - 2 : 0; n <= start + drop + 2; ++n)
        counts.push_back(unsigned(n));
    }
    for (uint64_t n = 0; n < perDay; n += fps + 7) counts.push_back(unsigned(n));

    for (unsigned n : counts) {
      CRP188 fromCount(n, format);
      RP188_STRUCT words;
      ASSERT_TRUE(fromCount.GetRP188Reg(words));
      // Only the words and the format pass to the second object, so a field lost in packing shows
      // up as a different count or text.
      CRP188 fromWords(words, format);
      unsigned back = 0;
      ASSERT_TRUE(fromWords.GetFrameCount(back));
      ASSERT_EQ(back, n) << Text(fromCount) << " read back as " << Text(fromWords);
      ASSERT_EQ(Text(fromWords), Text(fromCount));
      ASSERT_TRUE(fromWords == fromCount);
      unsigned h, m, s, f;
      // The getters write through references. The four outputs start uninitialised and are usable
      // because GetFrameCount has just shown that the object holds a value.
      fromWords.GetRP188Hrs(h), fromWords.GetRP188Mins(m), fromWords.GetRP188Secs(s),
          fromWords.GetRP188Frms(f);
      ASSERT_LT(h, 24u);
      ASSERT_LT(m, 60u);
      ASSERT_LT(s, 60u);
      ASSERT_LT(f, fps);
      // Labels that drop-frame counting skips must not appear. At 30 drop, 00:01:00;00 and ;01 are
      // forbidden while 00:10:00;00 is allowed; at 60 drop the forbidden frames are 0 to 3.
      ASSERT_FALSE(drop && s == 0 && m % 10 != 0 && f < drop) << Text(fromCount);
      // The text reads back to the same frame too.
      ASSERT_TRUE(CRP188(Text(fromCount), format) == fromCount) << Text(fromCount);
    }
  }
}

// Drop-frame text must agree with the foundation's converter, which counts
// 29.97 and (halving the frame number) 59.94 time code.
TEST(RP188Count, DropFrameTextAgreesWithTheFoundation) {
  // Drop-frame text may use a semicolon before the frames. Turning it into a colon leaves only the
  // digits to be compared, whichever separator either side prints.
  auto digits = [](std::string text) {
    for (char& c : text)
      if (c == ';') c = ':';
    return text;
  };
  char theirs[PnTimeCodeUtil::kTextSize];
  for (uint64_t k = 0; k < 1440; ++k) {
    const uint64_t start = MinuteStart(k, 30, 2);
    // The window reaches past the minute change and the next change of second. For minute 1 it
    // runs from 1796 to 1830, with 00:01:00;02 at 1800 and 00:01:01;00 at 1828.
    for (uint64_t n = start > 2 ? start - 2 : 0; n < start + 33; ++n) {
      ASSERT_EQ(
          PnTimeCodeUtil::ConvertFrameToTCText(int32_t(n), PnTimeBase{30000, 1001}, 1, theirs),
          kPnErrSuccess);
      const CRP188 ours(unsigned(n), TimecodeFormat30Drop);
      ASSERT_EQ(digits(Text(ours)), digits(theirs)) << n;

      // 59.94: an even frame number is the 29.97 label with its frame doubled.
      ASSERT_EQ(
          PnTimeCodeUtil::ConvertFrameToTCText(int32_t(2 * n), PnTimeBase{60000, 1001}, 1, theirs),
          kPnErrSuccess);
      const CRP188 ours60(unsigned(2 * n), TimecodeFormat60Drop);
      unsigned h, m, s, f;
      ours60.GetRP188Hrs(h), ours60.GetRP188Mins(m), ours60.GetRP188Secs(s), ours60.GetRP188Frms(f);
      char halved[64];
      // Count 3600 at 60 drop is 00:01:00;04, and 4 / 2 gives the 02 of the 29.97 label. Plain
      // colons are printed because digits() has removed the semicolon on the other side.
      std::snprintf(halved, sizeof halved, "%02u:%02u:%02u:%02u", h, m, s, f / 2);
      ASSERT_EQ(std::string(halved), digits(theirs)) << 2 * n;
    }
  }
}

TEST(RP188Count, DropFrameLabelsAndTheDayBoundary) {
  struct Case {
    unsigned count;
    const char* text;
  };
  // The counts follow from the drop rule: 59 * 30 + 29 = 1799 is the last frame before the first
  // gap, ten minutes hold 18000 - 18 = 17982 frames, an hour holds six times that, and the last
  // frame is one less than the day's 2589408.
  const Case cases[] = {{1799, "00:00:59;29"},
                        {1800, "00:01:00;02"},
                        {17982, "00:10:00;00"},
                        {107892, "01:00:00;00"},
                        {2589407, "23:59:59;29"}};
  for (const auto& c : cases) EXPECT_EQ(Text(CRP188(c.count, TimecodeFormat30Drop)), c.text);

  // One object is carried through the following steps, so each result is the starting point of the
  // next and reordering them changes the expected values.
  CRP188 last(2589407, TimecodeFormat30Drop);
  EXPECT_EQ(last.MaxFramesPerDay(), 2589408u);
  EXPECT_EQ(last.AddFrames(1), 0u);
  EXPECT_EQ(Text(last), "00:00:00;00");
  EXPECT_EQ(last.SubtractFrames(1), 2589407u);
  EXPECT_EQ(Text(last), "23:59:59;29");
  // Whole days cancel out. From 2589407 the first extra frame reaches 0 and the other 1800 reach
  // 1800; taking off a day and one frame then gives 1799.
  EXPECT_EQ(last.AddFrames(2589408u * 3 + 1801), 1800u);
  EXPECT_EQ(last.SubtractFrames(2589408u + 1), 1799u);
}

TEST(RP188Count, CentralStoreNormalisesValues) {
  struct Case {
    unsigned frames, seconds, minutes, hours;
    TimecodeFormat format;
    const char* text;
  };
  // Values are frames, seconds, minutes, hours. A dropped label moves forward to the first one
  // that exists, so frames 0 and 1 of minute 1 both become ;02. Excess carries upward: 125 seconds
  // become 2 minutes 5 seconds, hour 25 becomes 01, and frame 30 after 23:59:59 wraps to midnight.
  const Case cases[] = {
      {0, 0, 1, 0, TimecodeFormat30Drop, "00:01:00;02"},
      {1, 0, 1, 0, TimecodeFormat30Drop, "00:01:00;02"},
      {0, 0, 1, 0, TimecodeFormat60Drop, "00:01:00;04"},
      {0, 0, 10, 0, TimecodeFormat30Drop, "00:10:00;00"},
      {30, 59, 59, 23, TimecodeFormat30, "00:00:00:00"},
      {25, 0, 0, 0, TimecodeFormat25, "00:00:01:00"},
      {24, 59, 0, 0, TimecodeFormat24, "00:01:00:00"},
      {0, 125, 0, 25, TimecodeFormat24, "01:02:05:00"},
      {59, 0, 0, 0, TimecodeFormat60, "00:00:00:59"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(CRP188(c.frames, c.seconds, c.minutes, c.hours, c.format)), c.text) << c.text;
  }
  // Text in: pieces at 0, 3, 6 and 9; what is missing reads 0.
  EXPECT_EQ(Text(CRP188(std::string("01:02:03:04"), TimecodeFormat25)), "01:02:03:04");
  // Short text fills from the hours down, so two pieces are hours and minutes, not seconds and
  // frames.
  EXPECT_EQ(Text(CRP188(std::string("01:02"), TimecodeFormat25)), "01:02:00:00");
  EXPECT_EQ(Text(CRP188(std::string(""), TimecodeFormat25)), "00:00:00:00");
}

TEST(RP188Count, FormatQueries) {
  struct Case {
    TimecodeFormat format;
    unsigned fps, perDay;
    bool drop, doubled, pal;
    QMX2FrameRate rate;
  };
  // The day lengths are fps * 86400, less 2 * 1296 or 4 * 1296 labels for the drop formats. Drop
  // and non-drop formats share a frame rate, so the rate alone cannot tell them apart. The last
  // row is a value outside the named formats and must answer just like the unknown one.
  const Case cases[] = {
      {TimecodeFormatUnknown, 30, 2592000, false, false, false, QMX2_FRAMERATE_UNKNOWN},
      {TimecodeFormat24, 24, 2073600, false, false, false, QMX2_FRAMERATE_2400},
      {TimecodeFormat25, 25, 2160000, false, false, true, QMX2_FRAMERATE_2500},
      {TimecodeFormat30, 30, 2592000, false, false, false, QMX2_FRAMERATE_3000},
      {TimecodeFormat30Drop, 30, 2589408, true, false, false, QMX2_FRAMERATE_3000},
      {TimecodeFormat50, 50, 4320000, false, true, true, QMX2_FRAMERATE_5000},
      {TimecodeFormat60, 60, 5184000, false, true, false, QMX2_FRAMERATE_6000},
      {TimecodeFormat60Drop, 60, 5178816, true, true, false, QMX2_FRAMERATE_6000},
      {TimecodeFormat(9), 30, 2592000, false, false, false, QMX2_FRAMERATE_UNKNOWN},
  };
  for (const auto& c : cases) {
    CRP188 own(0, c.format);  // format 0 in a query means the object's own
    // This object is asked about a format passed in, while the other answers for the format it
    // holds, so both ways of querying are covered.
    const CRP188 other;
    EXPECT_EQ(other.FramesPerSecond(c.format), c.fps) << c.format;
    EXPECT_EQ(own.MaxFramesPerDay(), c.perDay) << c.format;
    EXPECT_EQ(own.FormatIsDropFrame(), c.drop) << c.format;
    EXPECT_EQ(own.FormatIs60_50fps(), c.doubled) << c.format;
    EXPECT_EQ(own.FormatIsPAL(), c.pal) << c.format;
    EXPECT_EQ(own.DefaultFrameRateForTimecodeFormat(), c.rate) << c.format;
  }
}

TEST(RP188Count, FormatFromTheCardRate) {
  struct Case {
    QMX2FrameRate rate;
    bool drop, doubled;
    TimecodeFormat format;
  };
  // The drop flag counts only for the 29.97 and 59.94 family: 23.98 with drop still gives the 24
  // format. The doubled flag turns 29.97 or 30 into a 60 format and 25 into 50. The 15 fps row
  // gives 30 drop although its drop flag is false.
  const Case cases[] = {
      {QMX2_FRAMERATE_5994, false, false, TimecodeFormat60},
      {QMX2_FRAMERATE_5994, true, false, TimecodeFormat60Drop},
      {QMX2_FRAMERATE_2997, false, false, TimecodeFormat30},
      {QMX2_FRAMERATE_2997, true, false, TimecodeFormat30Drop},
      {QMX2_FRAMERATE_2997, true, true, TimecodeFormat60Drop},
      {QMX2_FRAMERATE_3000, false, true, TimecodeFormat60},
      {QMX2_FRAMERATE_2500, false, false, TimecodeFormat25},
      {QMX2_FRAMERATE_2500, false, true, TimecodeFormat50},
      {QMX2_FRAMERATE_2398, true, false, TimecodeFormat24},
      {QMX2_FRAMERATE_5000, false, false, TimecodeFormat50},
      {QMX2_FRAMERATE_1500, false, false, TimecodeFormat30Drop},
  };
  for (const auto& c : cases) {
    CRP188 tc;
    // The four time values are arbitrary here; only the format derived from the rate and the two
    // flags is checked.
    tc.SetRP188(1, 2, 3, 4, c.rate, c.drop, c.doubled);
    EXPECT_EQ(tc.Format(), c.format) << c.rate << " " << c.drop << c.doubled;
  }
}

// ---------------------------------------------------------------------------
// The words

TEST(RP188Words, LayoutOfAStoredTimeCode) {
  RP188_STRUCT w;
  // In Bits0_31 frame 21 is 0x201, units in bits 0 to 3 and tens from bit 8, and second 56 is
  // 0x0506 in the upper half. Bits32_63 holds minute 34 and hour 12 in the same pattern. The
  // nibbles between the digits are the binary groups.
  CRP188(21, 56, 34, 12, TimecodeFormat30).GetRP188Reg(w);
  EXPECT_EQ(w.DBB, 0u);
  EXPECT_EQ(w.Bits0_31, 0x35060201u);  // rate digits 3, 0 in groups 4 and 3
  EXPECT_EQ(w.Bits32_63, 0x01020304u);

  // The label 00:01:00;02 exists, so it is stored unchanged and the frame digits stay 2 next to
  // the drop bit.
  CRP188(2, 0, 1, 0, TimecodeFormat30Drop).GetRP188Reg(w);
  EXPECT_EQ(w.Bits0_31, 0x30000402u);  // drop bit 10
  CRP188(12, 0, 0, 0, TimecodeFormat24).GetRP188Reg(w);
  EXPECT_EQ(w.Bits0_31, 0x20400102u);  // rate digits 2, 4

  // 50 and 60 frames: the frame halved in the digits, its odd bit in the
  // field bit (Bits32_63 bit 27 for 50, Bits0_31 bit 27 for 60).
  CRP188 sixty(59, 0, 0, 0, TimecodeFormat60);
  sixty.GetRP188Reg(w);
  // Frame 59 is stored as 29 with the odd bit set, and reading it back gives 29 * 2 + 1. The mask
  // keeps the frame digits and bits 24 to 27, which leaves the rate digits and the drop bit out of
  // the comparison.
  EXPECT_EQ(w.Bits0_31 & 0x0F0003FF, 0x08000209u);
  EXPECT_EQ(sixty.GetFieldID(), 1u);
  unsigned frames = 0;
  CRP188(w, TimecodeFormat60).GetRP188Frms(frames);
  EXPECT_EQ(frames, 59u);
  CRP188 fifty(49, 0, 0, 0, TimecodeFormat50);
  fifty.GetRP188Reg(w);
  // Frame 49 is stored as 24 with its odd bit in the other word, so bit 27 of Bits0_31 must stay
  // clear.
  EXPECT_EQ(w.Bits0_31 & 0x3FF, 0x204u);
  EXPECT_EQ(w.Bits32_63 >> 27 & 1, 1u);
  EXPECT_EQ(w.Bits0_31 >> 27 & 1, 0u);
  CRP188(w, TimecodeFormat50).GetRP188Frms(frames);
  EXPECT_EQ(frames, 49u);
}

TEST(RP188Words, FlagsAndGroupsReadFromTheCard) {
  RP188_STRUCT w;
  w.DBB = 0xA5020000;        // source 0xA5, bit 17
  w.Bits0_31 = 0x4B3C2A1F;   // groups 4..1; bit 27; colour bit; non-BCD units
  w.Bits32_63 = 0x8C7B6A5D;  // groups 8..5 = 8, 7, 6, 5; bits 11, 26, 27
  CRP188 tc(w, TimecodeFormat30);
  // Starting at 99, a value the expected results do not contain, shows up a getter that writes
  // nothing.
  unsigned frames = 99, hours = 99;
  tc.GetRP188Frms(frames);
  tc.GetRP188Hrs(hours);
  EXPECT_EQ(frames, 20u);  // tens 2, non-BCD units 0xF read as 0
  EXPECT_EQ(hours, 0u);    // hours digits 0 and non-BCD 0xB
  EXPECT_EQ(std::string(tc.GetRP188UserBitsCString()), "87 65 43 21");
  EXPECT_EQ(tc.BinaryGroup(1), 1u);
  EXPECT_EQ(tc.BinaryGroup(8), 8u);
  EXPECT_EQ(tc.BinaryGroup(0), 0u);
  EXPECT_EQ(tc.BinaryGroup(9), 0u);
  // UDW counts nibbles from 1, starting at the lowest nibble of Bits0_31 and going on through
  // Bits32_63. Odd numbers are time digits with their flag bits, even numbers are binary groups,
  // and an index outside 1 to 16 gives 0.
  EXPECT_EQ(tc.UDW(1), 0xFu);
  EXPECT_EQ(tc.UDW(2), 1u);
  EXPECT_EQ(tc.UDW(16), 8u);
  EXPECT_EQ(tc.UDW(0), 0u);
  EXPECT_EQ(tc.UDW(17), 0u);
  // Groups 4 and 3 are read as the tens and units of a decimal number, here 4 and 3.
  EXPECT_EQ(tc.VaricamFrameRate(), 43u);
  EXPECT_EQ(tc.GetSource(), 0xA5);
  EXPECT_EQ(tc.GetFieldID(), 1u);  // Bits0_31 bit 27 outside the 25 family
  CRP188 pal(w, TimecodeFormat25);
  EXPECT_EQ(pal.GetFieldID(), 1u);  // Bits32_63 bit 27
  RP188_STRUCT back;
  tc.GetRP188Reg(back);
  EXPECT_EQ(std::memcmp(&back, &w, sizeof w), 0);  // stored whole
  std::string ub;
  EXPECT_TRUE(tc.GetRP188UserBitsStr(ub));
  EXPECT_EQ(ub, "87 65 43 21");
}

TEST(RP188Words, Setters) {
  CRP188 tc(0u, TimecodeFormat30);
  RP188_STRUCT w;
  struct RateCase {
    QMX2FrameRate rate;
    unsigned value;
  };
  // Fractional rates are stored as the next whole number, and an unknown rate as 0. The same
  // object goes through the whole list, so each call must replace the digits left by the one
  // before.
  for (auto c : {RateCase{QMX2_FRAMERATE_5994, 60}, RateCase{QMX2_FRAMERATE_2997, 30},
                 RateCase{QMX2_FRAMERATE_2500, 25}, RateCase{QMX2_FRAMERATE_2398, 24},
                 RateCase{QMX2_FRAMERATE_5000, 50}, RateCase{QMX2_FRAMERATE_1498, 15},
                 RateCase{QMX2_FRAMERATE_UNKNOWN, 0}}) {
    tc.SetVaricamRate(c.rate);
    EXPECT_EQ(tc.VaricamFrameRate(), c.value) << c.rate;
  }
  tc.SetDropFrame(true);
  tc.SetColorFrame(true);
  tc.SetVaricamFrameActive(true, 0);
  tc.SetVaricamFrameActive(true, 1);
  tc.SetSource(0x42);
  tc.GetRP188Reg(w);
  // Bits 10 and 11 are drop and colour frame. Bits 4 and 5 lie in binary group 1 and come from the
  // two SetVaricamFrameActive calls, so the second call must keep the bit set by the first.
  EXPECT_EQ(w.Bits0_31 & 0xC30, 0xC30u);
  EXPECT_EQ(w.DBB, 0x42000000u);

  // Field bit and binary-group flags sit in different bits for the 25 family.
  struct FlagCase {
    TimecodeFormat format;
    uint32_t field0, field32, bfg0_0, bfg0_32, bfg2_32;
  };
  for (auto c : {FlagCase{TimecodeFormat30, 1u << 27, 0, 0, 1u << 11, 1u << 27},
                 FlagCase{TimecodeFormat25, 0, 1u << 27, 1u << 27, 0, 1u << 11}}) {
    CRP188 f(0u, c.format);
    f.SetFieldID(1);
    f.GetRP188Reg(w);
    EXPECT_EQ(w.Bits0_31 & (1u << 27), c.field0) << c.format;
    EXPECT_EQ(w.Bits32_63 & (1u << 27), c.field32) << c.format;
    // The field bit has to be cleared first. It shares bit 27 with a binary-group flag, in
    // Bits32_63 or Bits0_31, and a leftover bit would spoil the masks checked below.
    f.SetFieldID(0);
    f.SetBFGBits(true, false, false);
    f.GetRP188Reg(w);
    EXPECT_EQ(w.Bits0_31 & (1u << 27), c.bfg0_0) << c.format;
    EXPECT_EQ(w.Bits32_63 & ((1u << 11) | (1u << 27)), c.bfg0_32) << c.format;
    // SetBFGBits must also clear flags: the one set by the previous call is expected to be gone.
    // Bit 26 has the same place in both families, so it needs no column in the table.
    f.SetBFGBits(false, true, true);
    f.GetRP188Reg(w);
    EXPECT_EQ(w.Bits32_63 & ((1u << 11) | (1u << 27)), c.bfg2_32) << c.format;
    EXPECT_EQ(w.Bits32_63 & (1u << 26), 1u << 26);
  }

  EXPECT_TRUE(tc.IsValid());
  tc.Init();
  EXPECT_FALSE(tc.IsValid());
  // Left uninitialised on purpose of the check: after Init the getter reports failure, and the
  // variable is not read.
  unsigned frames;
  EXPECT_FALSE(tc.GetRP188Frms(frames));
  EXPECT_FALSE(tc == CRP188());
  // Equality goes by the time held and not by the format, so five frames at 24 and five frames at
  // 30 compare equal.
  EXPECT_TRUE(CRP188(5u, TimecodeFormat24) == CRP188(5, 0, 0, 0, TimecodeFormat30));
}

// An independent bitwise CRC-16/XMODEM: polynomial 0x1021, start 0, most
// significant bit first, no reflection, no final xor.
uint16_t Xmodem(const std::string& bytes) {
  // The byte enters at the top of the register, so no closing zero bytes are needed. The casts cut
  // off the bit shifted out of the 16, since the arithmetic itself is done in int.
  uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= uint16_t(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
  }
  return crc;
}

TEST(RP188Crc, AgreesWithXmodemOnceTwoZeroBytesCloseTheMessage) {
  // The message with an embedded zero byte is given its length, because the C string constructor
  // would stop at that zero.
  const std::string messages[] = {"", "123456789", std::string("\x00\xFF\x80\x01", 4), "time code",
                                  std::string(300, '\xA5')};
  // The reference is checked first, so a later mismatch points at updateCRC16 and not at Xmodem.
  EXPECT_EQ(Xmodem("123456789"), 0x31C3);  // the published check value
  for (const std::string& m : messages) {
    unsigned short crc = 0;
    // Reading the characters as unsigned char keeps bytes above 0x7F from turning negative. The
    // two zero bytes that follow supply the sixteen zero bits which Xmodem accounts for by xoring
    // at the top.
    for (unsigned char b : m) updateCRC16(crc, b);
    updateCRC16(crc, 0);
    updateCRC16(crc, 0);
    EXPECT_EQ(crc, Xmodem(m)) << m;
  }
}

// ---------------------------------------------------------------------------
// Burn-in

TEST(RP188Glyphs, FixedGlyphsAndDigitBounds) {
  // Writes a glyph row as 24 characters from 0 to 3, one per pixel level, so expected rows can be
  // given as readable strings.
  auto row = [](int g, int r) {
    std::string s;
    for (int c = 0; c < 24; ++c) s += char('0' + CRP188::GlyphLevel(g, r, c));
    return s;
  };
  const std::string empty(24, '0');
  for (int r = 0; r < 18; ++r) {
    const bool dotRow = r == 4 || r == 5 || r == 12 || r == 13;
    EXPECT_EQ(row(10, r), dotRow ? "000000000123321000000000" : empty) << r;
    // Glyph 11 has the same two dots as glyph 10 plus a tail in rows 14 and 15, which is what
    // tells the two apart.
    const std::string semi = dotRow    ? "000000000123321000000000"
                             : r == 14 ? "000000000012321000000000"
                             : r == 15 ? "000000000001221000000000"
                                       : empty;
    EXPECT_EQ(row(11, r), semi) << r;
    EXPECT_EQ(row(12, r), (r == 8 || r == 9) ? "000012333333333333210000" : empty) << r;
    EXPECT_EQ(row(13, r), empty) << r;
  }
  std::vector<std::string> shapes;
  for (int d = 0; d <= 9; ++d) {
    std::string all;
    int full = 0;
    for (int r = 0; r < 18; ++r) {
      for (int c = 0; c < 24; ++c) {
        const int level = CRP188::GlyphLevel(d, r, c);
        full += level == 3;
        // Digits keep a two-pixel margin on all four sides of the 18 by 24 cell, so neighbours do
        // not touch.
        const bool outside = r < 2 || r > 15 || c < 2 || c > 21;
        EXPECT_FALSE(outside && level != 0) << d << " " << r << " " << c;
      }
      all += row(d, r);
    }
    EXPECT_GT(full, 40) << d;
    // Each digit is compared with the ones before it. BurnFrame::Slot returns the first glyph that
    // matches, so two equal shapes would make its answer ambiguous.
    for (const auto& s : shapes) EXPECT_NE(s, all) << d;
    shapes.push_back(all);
  }
}

TEST(RP188Burn, PreparationScalesWithTheFrame) {
  struct Case {
    QMX2FrameBufferFormat format;
    int width, height, percent;
    int rows, rowBytes, xOffset, yLine;
  };
  // The 18 by 24 cell is scaled by whole factors: 1920 by 1080 uses 3 across and 6 down, so a 2vuy
  // glyph is 72 pixels or 144 bytes wide and 108 rows high. XOffset is in bytes and centres eleven
  // glyphs, 11 * 144 = 1584. For v210 it is cut to a multiple of 16, the size of one six-pixel
  // group. Percent 0 stands for 80 percent of the height, as in 1080 to 864.
  const Case cases[] = {
      {QMX2_FBF_8BIT_YCBCR, 1920, 1080, 0, 108, 144, (3840 - 1584) / 2, 864},
      {QMX2_FBF_10BIT_YCBCR, 1920, 1080, 0, 108, 192, ((5120 - 2112) / 2) & ~15, 864},
      {QMX2_FBF_ARGB, 1280, 720, 0, 72, 192, (5120 - 2112) / 2, 576},
      {QMX2_FBF_10BIT_DPX, 1440, 1080, 0, 108, 192, (5760 - 2112) / 2, 864},
      {QMX2_FBF_ABGR, 720, 486, 50, 36, 96, (2880 - 1056) / 2, 243},
      {QMX2_FBF_8BIT_YCBCR, 720, 486, 95, 36, 48, (1440 - 528) / 2, 486 - 36},  // kept inside
  };
  for (const auto& c : cases) {
    CRP188 tc(0u, TimecodeFormat30);
    ASSERT_TRUE(tc.InitBurnIn(c.format, SIZE{c.width, c.height}, c.percent)) << c.width;
    EXPECT_EQ(tc.GlyphRows(), c.rows) << c.width;
    EXPECT_EQ(tc.GlyphRowBytes(), c.rowBytes) << c.width;
    EXPECT_EQ(tc.XOffset(), c.xOffset) << c.width;
    EXPECT_EQ(tc.YLine(), c.yLine) << c.width;
  }
  CRP188 tc;
  // A format that cannot be drawn is refused, and the object stays unprepared for the BurnTC call
  // below.
  EXPECT_FALSE(tc.InitBurnIn(QMX2_FBF_RGBA, SIZE{1920, 1080}, 0));
  std::vector<char> frame(16);
  EXPECT_FALSE(tc.BurnTC(frame.data(), 16, TimecodeBurnTimecode, 0, false));  // unprepared
  EXPECT_FALSE(tc.BurnTC(QMX2_FBF_8BIT_YCBCR, SIZE{1, 1}, nullptr));
  // The same layout again keeps the glyphs but takes the new row.
  ASSERT_TRUE(tc.InitBurnIn(QMX2_FBF_8BIT_YCBCR, SIZE{720, 486}, 0));
  EXPECT_EQ(tc.YLine(), 388);
  // Percentages are cut to whole lines: 10 percent of 486 is 48, and the default 80 percent above
  // is 388.
  ASSERT_TRUE(tc.InitBurnIn(QMX2_FBF_8BIT_YCBCR, SIZE{720, 486}, 10));
  EXPECT_EQ(tc.YLine(), 48);
}

TEST(RP188Burn, V210PixelPositions) {
  uint32_t words[4] = {};
  char* cursor = reinterpret_cast<char*>(words);
  // The first value is chroma and the second luma. Even pixels contribute Cb and odd ones Cr, so
  // pixel 1's chroma 101 comes out as Cr0. The cursor has moved on by one 16-byte group after the
  // sixth pixel.
  for (int p = 0; p < 6; ++p) CRP188::writeV210Pixel(&cursor, p, 100 + p, 200 + p);
  EXPECT_EQ(cursor, reinterpret_cast<char*>(words) + 16);
  std::vector<uint16_t> samples(12);
  UnPackLineData(words, samples.data(), 6);
  // Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5
  const uint16_t expected[12] = {100, 200, 101, 201, 102, 202, 103, 203, 104, 204, 105, 205};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(samples[size_t(i)], expected[i]) << i;
}

// A 2vuy frame in a block of exactly its bytes, with the glyph drawn in
// slot i read back by matching its luma against the glyph set.
class BurnFrame {
 public:
  BurnFrame(int width, int height)
      : width_(width),
        height_(height),
        bytes_(std::make_unique<char[]>(size_t(width) * height * 2)) {
    // Fills the frame with black: chroma 128 in the even bytes, luma 16 in the odd ones.
    for (size_t i = 0; i < size_t(width) * height * 2; ++i) bytes_[i] = char(i % 2 ? 16 : 128);
  }
  char* data() { return bytes_.get(); }
  int rowBytes() const { return width_ * 2; }

  // The glyph in slot i, -1 when it matches none.
  int Slot(const CRP188& tc, int i) const {
    // Luma for glyph levels 0 to 3. Level 0 equals the frame's black, so a slot nobody has drawn
    // reads as the blank glyph.
    static const uint8_t luma[4] = {16, 76, 134, 192};
    // Recovers the scale factors: a 2vuy glyph row is 24 pixels of 2 bytes, hence 48, and a glyph
    // has 18 rows. This holds only for the two-byte layout.
    const int hf = tc.GlyphRowBytes() / 48, vf = tc.GlyphRows() / 18;
    for (int g = 0; g < 15; ++g) {
      bool same = true;
      for (int r = 0; r < 18 && same; ++r) {
        for (int c = 0; c < 24 && same; ++c) {
          // XOffset is in bytes, so half of it is the pixel column. One pixel, the top left, is
          // sampled from each scaled cell.
          const int x = tc.XOffset() / 2 + (i * 24 + c) * hf, y = tc.YLine() + r * vf;
          same = uint8_t(bytes_[size_t(y) * rowBytes() + 2 * size_t(x) + 1]) ==
                 luma[CRP188::GlyphLevel(g, r, c)];
        }
      }
      if (same) return g;
    }
    return -1;
  }
  std::vector<int> Slots(const CRP188& tc, int n) const {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(Slot(tc, i));
    return out;
  }

 private:
  int width_, height_;
  std::unique_ptr<char[]> bytes_;
};

TEST(RP188Burn, EachModeDrawsItsGlyphs) {
  constexpr int D = CRP188::kGlyphDash, B = CRP188::kGlyphBlank, C = CRP188::kGlyphColon,
                S = CRP188::kGlyphSemicolon, STAR = CRP188::kGlyphStar;
  struct Case {
    const char* what;
    TimecodeFormat format;
    TimecodeBurnMode mode;
    int value;
    bool marker;
    std::vector<int> glyphs;
  };
  // The time is 12:34:56:21. At 60 fps frame 21 is shown as 10, and the star marks the odd one.
  // User bits show the rate digits 3 and 0. Numbers fill nine digits between a sign slot and a
  // blank, so ten-digit values lose their leading digit; mode 7, which has no name here, draws a
  // number too.
  const Case cases[] = {
      // clang-format off
      {"time code", TimecodeFormat25, TimecodeBurnTimecode, 0, false, {1, 2, C, 3, 4, C, 5, 6, C, 2, 1}},
      {"drop frame", TimecodeFormat30Drop, TimecodeBurnTimecode, 0, false, {1, 2, C, 3, 4, C, 5, 6, S, 2, 1}},
      {"field marker, odd frame", TimecodeFormat60, TimecodeBurnTimecode, 0, true, {1, 2, C, 3, 4, C, 5, 6, C, 1, 0, STAR}},
      {"user bits", TimecodeFormat30, TimecodeBurnUserBits, 0, false, {0, 0, C, 0, 0, C, 3, 0, C, 0, 0}},
      {"dashes", TimecodeFormat30, TimecodeBurnDashes, 0, false, {D, D, C, D, D, C, D, D, C, D, D}},
      {"negative number", TimecodeFormat30, TimecodeBurnNumber, -42, false, {D, 0, 0, 0, 0, 0, 0, 0, 4, 2, B}},
      {"number", TimecodeFormat30, TimecodeBurnMode(7), 1234567891, false, {B, 2, 3, 4, 5, 6, 7, 8, 9, 1, B}},
      // clang-format on
  };
  for (const auto& c : cases) {
    CRP188 tc(21, 56, 34, 12, c.format);
    BurnFrame frame(1920, 1080);
    ASSERT_TRUE(tc.InitBurnIn(QMX2_FBF_8BIT_YCBCR, SIZE{1920, 1080}, 0));
    EXPECT_TRUE(tc.BurnTC(frame.data(), frame.rowBytes(), c.mode, c.value, c.marker)) << c.what;
    EXPECT_EQ(frame.Slots(tc, int(c.glyphs.size())), c.glyphs) << c.what;
  }
  // The held frame count (12:34:56:21 at 30 frames is 1358901).
  CRP188 tc(21, 56, 34, 12, TimecodeFormat30);
  BurnFrame frame(720, 486);
  ASSERT_TRUE(tc.InitBurnIn(QMX2_FBF_8BIT_YCBCR, SIZE{720, 486}, 0));
  tc.BurnTC(frame.data(), frame.rowBytes(), TimecodeBurnNumber, INT_MIN, false);
  // INT_MIN asks for the held count instead of a given value: 45296 seconds * 30 + 21 = 1358901.
  // Unlike a given number it has no leading zeros and sits in slots 2 to 8.
  EXPECT_EQ(frame.Slots(tc, 11), (std::vector<int>{B, B, 1, 3, 5, 8, 9, 0, 1, B, B}));
}

TEST(RP188Burn, NeverDrawsOutsideTheFrame) {
  struct Case {
    QMX2FrameBufferFormat format;
    int width, height, percent, bytesPerRow;
  };
  const Case cases[] = {
      {QMX2_FBF_8BIT_YCBCR, 720, 486, 100, 1440},  // row pushed back up inside
      {QMX2_FBF_8BIT_YCBCR, 200, 486, 0, 400},     // narrower than the eleven glyphs
      {QMX2_FBF_ARGB, 720, 20, 0, 2880},           // lower than one glyph
      {QMX2_FBF_10BIT_YCBCR, 96, 100, 99, 256},   {QMX2_FBF_10BIT_DPX, 1920, 1080, 100, 7680},
  };
  for (const auto& c : cases) {
    // The odd frame and the marker bring in the twelfth glyph, which lies to the right of the
    // eleven that are centred.
    CRP188 tc(59, 59, 59, 23, TimecodeFormat60);
    const size_t size = size_t(c.bytesPerRow) * c.height;
    // The block holds exactly the frame's bytes, so a write past its end leaves the allocation,
    // where a memory checker can report it.
    auto frame = std::make_unique<char[]>(size);
    std::memset(frame.get(), 0x55, size);
    ASSERT_TRUE(tc.InitBurnIn(c.format, SIZE{c.width, c.height}, c.percent));
    for (auto mode : {TimecodeBurnTimecode, TimecodeBurnNumber}) {
      EXPECT_TRUE(tc.BurnTC(frame.get(), c.bytesPerRow, mode, -7, true)) << c.width;
    }
    // Something was drawn inside.
    size_t changed = 0;
    for (size_t i = 0; i < size; ++i) changed += frame[i] != 0x55;
    EXPECT_GT(changed, 0u) << c.width;
  }
}

TEST(RP188Burn, PixelLevelsOfEveryLayout) {
  // The centre of the dash glyph (level 3) in each layout.
  struct Case {
    QMX2FrameBufferFormat format;
    std::vector<uint8_t> pixel;
  };
  const Case cases[] = {
      {QMX2_FBF_8BIT_YCBCR, {128, 192}},
      {QMX2_FBF_ARGB, {0, 255, 255, 255}},
      {QMX2_FBF_ABGR, {0, 255, 255, 255}},
      {QMX2_FBF_10BIT_DPX, {0xEB, 0x3A, 0xCE, 0xB0}},  // 940 in all three, big-endian
  };
  for (const auto& c : cases) {
    CRP188 tc(0u, TimecodeFormat30);
    const int bpp = int(c.pixel.size());
    std::vector<char> frame(size_t(720) * 486 * 4, 0x11);
    ASSERT_TRUE(tc.InitBurnIn(c.format, SIZE{720, 486}, 0));
    tc.BurnTC(frame.data(), 720 * bpp, TimecodeBurnDashes, 0, false);
    const size_t at =
        size_t(tc.YLine() + 8 * 2) * 720 * bpp + size_t(tc.XOffset()) + 12 * size_t(bpp);
    EXPECT_EQ(std::vector<uint8_t>(frame.begin() + long(at), frame.begin() + long(at) + bpp),
              c.pixel)
        << c.format;
  }
  // v210: luma 940 and chroma 512 at the dash, 64 beside it.
  CRP188 tc(0u, TimecodeFormat30);
  // A v210 row of 720 pixels is 120 groups of four words, hence 480. The buffer starts at zero, so
  // the 64 expected beside the dash shows that level 0 pixels are written as well.
  std::vector<uint32_t> frame(size_t(486) * 480, 0);
  ASSERT_TRUE(tc.InitBurnIn(QMX2_FBF_10BIT_YCBCR, SIZE{720, 486}, 0));
  tc.BurnTC(reinterpret_cast<char*>(frame.data()), 480 * 4, TimecodeBurnDashes, 0, false);
  std::vector<uint16_t> samples(1440);
  UnPackLineData(frame.data() + size_t(tc.YLine() + 16) * 480, samples.data(), 720);
  // Converts bytes to pixels, 16 bytes to six pixels. In the unpacked line, pixel x has chroma at
  // 2 * x and luma at 2 * x + 1.
  const size_t first = size_t(tc.XOffset()) / 16 * 6;  // first pixel of the glyph row
  EXPECT_EQ(samples[2 * (first + 12) + 1], 940);
  EXPECT_EQ(samples[2 * (first + 12)], 512);
  EXPECT_EQ(samples[2 * (first + 1) + 1], 64);
}

}  // namespace
