// Time code as RP 188 records and text, the external LTC reader, and the
// audio input's rate.
#include <cstdio>
#include <string>

#include "card2_fixture.h"

namespace {

using Card2TimeCodeTest = Card2Test;

// The time-code words packed digit by digit (SMPTE 12M positions), written
// apart from the code under test.
RP188_STRUCT Pack(unsigned hh, unsigned mm, unsigned ss, unsigned ff, bool drop, int kind) {
  RP188_STRUCT r{};
  r.Bits0_31 = (ss / 10) << 24 | (ss % 10) << 16 | (ff / 10) << 8 | (ff % 10) |
               (drop ? 0x400u : 0u) | (kind & 1 ? 0x20u : 0u) | (kind & 2 ? 0x10u : 0u);
  r.Bits32_63 = (hh / 10) << 24 | (hh % 10) << 16 | (mm / 10) << 8 | (mm % 10);
  return r;
}

struct Label {
  unsigned hh, mm, ss, ff;
};

// The label of frame `n` since midnight at `fps` whole frames a second.
// Above 30 frames the digits count frame pairs; drop frame skips labels 0
// and 1 of every minute but each tenth.
Label LabelOf(uint64_t n, unsigned fps, bool drop) {
  if (fps > 30) {
    n /= 2;
    fps /= 2;
  }
  if (drop) {
    const uint64_t dropped = 2;
    const uint64_t perMinute = 60 * fps - dropped;
    const uint64_t perTen = 600 * fps - 9 * dropped;
    const uint64_t tens = n / perTen, rest = n % perTen;
    n += 9 * dropped * tens;
    if (rest >= dropped) n += dropped * ((rest - dropped) / perMinute);
  }
  const uint64_t seconds = n / fps;
  return {static_cast<unsigned>(seconds / 3600 % 24), static_cast<unsigned>(seconds / 60 % 60),
          static_cast<unsigned>(seconds % 60), static_cast<unsigned>(n % fps)};
}

std::string LabelText(const Label& l, bool drop) {
  char text[16];
  const char sep = drop ? ';' : ':';
  std::snprintf(text, sizeof text, "%02u%c%02u%c%02u%c%02u", l.hh, sep, l.mm, sep, l.ss, sep, l.ff);
  return text;
}

TEST(RP188Text, ReadsAndWritesTheTimeCodeFields) {
  RP188_STRUCT r = Pack(1, 2, 3, 4, true, 0);
  char text[12];
  bool drop = false;
  ASSERT_TRUE(CQMX2Card2::GetRP188TCText(r, text, drop));
  EXPECT_STREQ(text, "01;02;03;04");
  EXPECT_TRUE(drop);
  r.Bits0_31 &= ~0x400u;
  CQMX2Card2::GetRP188TCText(r, text, drop);
  EXPECT_STREQ(text, "01:02:03:04");
  EXPECT_FALSE(drop);
  r.Bits0_31 = (r.Bits0_31 & ~0xFu) | 12;  // a frame-units field past 9
  CQMX2Card2::GetRP188TCText(r, text, drop);
  EXPECT_STREQ(text, "01:02:03:00");

  RP188_STRUCT w{0xAB000000, 0xFFFFFFFF, 0xFFFFFFFF};
  ASSERT_TRUE(CQMX2Card2::SetRP188TCText(w, "10:20:30:15", 2, true));
  EXPECT_EQ(w.Bits0_31, 0x03000515u);
  EXPECT_EQ(w.Bits32_63, 0x01000200u);
  EXPECT_EQ(w.DBB, 0xAB000000u);  // the source is not the text's
  // A short or missing text writes zeros where it has no digits.
  ASSERT_TRUE(CQMX2Card2::SetRP188TCText(w, "12:3", 0, false));
  EXPECT_EQ(w.Bits0_31, 0u);
  EXPECT_EQ(w.Bits32_63, 0x01020300u);
  ASSERT_TRUE(CQMX2Card2::SetRP188TCText(w, nullptr, 3, false));
  EXPECT_EQ(w.Bits0_31, 0x30u);
}

TEST(RP188Text, RoundTripsOverADayAtEveryRate) {
  struct Rate {
    unsigned fps;
    bool drop;
  };
  const Rate rates[] = {{24, false}, {25, false}, {30, false}, {30, true},
                        {50, false}, {60, false}, {60, true}};
  for (const Rate& rate : rates) {
    SCOPED_TRACE(std::to_string(rate.fps) + (rate.drop ? " drop" : ""));
    const unsigned pairs = rate.fps > 30 ? 2 : 1;
    const uint64_t day =
        pairs * (uint64_t{86400} * (rate.fps / pairs) - (rate.drop ? 2 * 1296 : 0));
    int failures = 0;
    auto check = [&](uint64_t n) {
      const Label l = LabelOf(n, rate.fps, rate.drop);
      const std::string text = LabelText(l, rate.drop);
      const int kind = static_cast<int>(n % 4);
      RP188_STRUCT r{};
      CQMX2Card2::SetRP188TCText(r, text.c_str(), kind, rate.drop);
      const RP188_STRUCT expected = Pack(l.hh, l.mm, l.ss, l.ff, rate.drop, kind);
      char back[12];
      bool drop = !rate.drop;
      CQMX2Card2::GetRP188TCText(r, back, drop);
      if (r.Bits0_31 != expected.Bits0_31 || r.Bits32_63 != expected.Bits32_63 || text != back ||
          drop != rate.drop || CQMX2Card2::IsActiveFrame(r) != kind) {
        ADD_FAILURE() << "frame " << n << ": " << text << " came back as " << back;
        ++failures;
      }
    };
    // A stride prime to every rate reaches every frame number and every
    // second over the day; the day's last frame is 23:59:59 and the last
    // frame number.
    for (uint64_t n = 0; n < day && failures < 5; n += 61) check(n);
    check(day - 1);
    EXPECT_EQ(LabelText(LabelOf(day - 1, rate.fps, rate.drop), rate.drop).substr(0, 8),
              rate.drop ? "23;59;59" : "23:59:59");
  }
}

TEST(RP188Text, FieldMarks) {
  const struct {
    uint32_t bits;
    int32_t marked;
  } cases[] = {{0x00, 0}, {0x20, 1}, {0x10, 2}, {0x30, 3}, {0xFFFFFFCF, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CQMX2Card2::IsActiveFrame(RP188_STRUCT{0xFFFFFFFF, c.bits, 0xFFFFFFFF}), c.marked)
        << std::hex << c.bits;
  }
}

TEST_F(Card2TimeCodeTest, ExternalLTCIsReadOnlyWhereThereIsAReader) {
  Install(BOARD_ID_ZAZ);
  SetRegister(72, kSerialControlBit);  // the port is listed with the serial port
  CQMX2Card2& zaz = Open();
  SetRegister(29, 0x02020000);
  SetRegister(112, 0x01020304);
  SetRegister(113, 0x00010203);
  RP188_STRUCT r{1, 2, 3};
  EXPECT_FALSE(zaz.FillRP188StructWithExternalLTC(r));  // no LTC present
  EXPECT_EQ(r.Bits0_31, 2u);
  SetRegister(95, 1);
  ASSERT_TRUE(zaz.FillRP188StructWithExternalLTC(r));
  EXPECT_EQ(r.DBB, 0x02020000u);
  EXPECT_EQ(r.Bits0_31, 0x01020304u);
  EXPECT_EQ(r.Bits32_63, 0x00010203u);

  EXPECT_FALSE(zaz.IsExternalLTCSelected());
  EditSettings(zaz, [](QMX2Card2Settings& s) { s.timeCodeInputIndex = 4; });
  EXPECT_TRUE(zaz.IsExternalLTCSelected());

  // The RuRovaruv has no reader of its own: a stored choice of the port
  // makes the capture activation feed the port into the RP 188 reader, and
  // the transfers' records are taken as they come.
  cards_.clear();
  cardsim::Reset();
  Install(BOARD_ID_RUROVARUV);
  SetRegister(72, kSerialControlBit);
  CQMX2Card2& ruro = Open();
  EditSettings(ruro, [](QMX2Card2Settings& s) { s.timeCodeInputIndex = 4; });
  EXPECT_TRUE(ruro.ActivateCapture()) << LastErrorText(ruro);
  EXPECT_EQ(cardsim::GetRegister(board_, 95), 16u);
  EXPECT_TRUE(ruro.IsExternalLTCSelected());
  RP188_STRUCT untouched{1, 2, 3};
  EXPECT_FALSE(ruro.FillRP188StructWithExternalLTC(untouched));
  EXPECT_EQ(untouched.DBB, 1u);
  EXPECT_TRUE(ruro.DeactivateCapture(false, true));

  CQMX2Card2 closed;
  EXPECT_FALSE(closed.IsExternalLTCSelected());
}

TEST_F(Card2TimeCodeTest, AudioInputRate) {
  CQMX2Card2& tavi3 = Use(BOARD_ID_TAVI3);
  const struct {
    uint32_t input;
    float hz;
  } cases[] = {{0, 48000.0f}, {2, 48000.0f}, {3, 96000.0f}, {4, 96000.0f}};
  for (const auto& c : cases) {
    EditSettings(tavi3, [&](QMX2Card2Settings& s) { s.audioInputIndex = c.input; });
    EXPECT_EQ(tavi3.GetCurAudioInputHz(), c.hz) << c.input;
  }
  cards_.clear();
  cardsim::Reset();
  CQMX2Card2& zaz = Use(BOARD_ID_ZAZ);
  EditSettings(zaz, [&](QMX2Card2Settings& s) { s.audioInputIndex = 4; });
  EXPECT_EQ(zaz.GetCurAudioInputHz(), 48000.0f);

  CQMX2Card2 closed;
  EXPECT_EQ(closed.GetCurAudioInputHz(), 48000.0f);
  EXPECT_EQ(LastErrorText(closed), "Board Not Opened");
}

}  // namespace
