// The output LUT and the colour-space converter: gamma curves, the card's
// LUT word layout in the register window, keeping the loaded table and the
// converter's matrix in step with the format and the driver's settings, and
// the converter's custom coefficients.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "device/qmx2_enum_strings.h"

namespace {

using LutTest = BoardTest;

// Returns a generated table of 1024 levels. The filling of -1 makes entries that were not written
// stand out, and EXPECT is used because ASSERT cannot stand in a function that returns a value.
std::vector<double> Table(QMX2LutType type, int direction) {
  std::vector<double> t(1024, -1);
  EXPECT_TRUE(CQMX2Card::GenerateGammaTable(type, direction, t.data()));
  return t;
}

// Bank selections, in order: the writes of register 0 bits 30-31.
std::vector<uint64_t> BankSelections(int board) {
  std::vector<uint64_t> banks;
  for (const auto& call : cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board)) {
    // The call's scalars are register number, value and mask. The mask picks out writes to the two
    // bank bits, and the value is the bank number 0 to 3 before it is shifted into place.
    if (call.scalarsIn[0] == 0 && call.scalarsIn[2] == 0xC0000000)
      banks.push_back(call.scalarsIn[1]);
  }
  return banks;
}

TEST(GammaTableTest, CurvesAtTheirFixedPoints) {
  const auto g = Table(QMX2_LUT_GAMMA22, 1);
  EXPECT_EQ(g[0], 0);
  EXPECT_DOUBLE_EQ(g[1023], 1023);
  // Direction 1 raises the level to 11/9, which is 2.2 / 1.8. Direction 0 uses the inverse power,
  // 9/11.
  EXPECT_DOUBLE_EQ(g[512], 1023 * std::pow(512.0 / 1023, 11.0 / 9));
  const auto v = Table(QMX2_LUT_GAMMA22_VIDEO, 0);
  // The video variant bends only the levels between 64 and 939 and passes the rest through
  // unchanged. Level 502 is 438 steps into a span of 875, hence the 438.0 / 875 below.
  for (int i : {0, 1, 63, 64, 940, 941, 1023}) EXPECT_EQ(v[i], i) << i;
  EXPECT_DOUBLE_EQ(v[939], 939);
  EXPECT_DOUBLE_EQ(v[502], 875 * std::pow(438.0 / 875, 9.0 / 11) + 64);
  // Type values without a curve of their own give the identity table and still succeed.
  for (QMX2LutType linear :
       {QMX2LutType(0), QMX2_LUT_LINEAR, QMX2LutType(7), QMX2LutType(0xFFFFFFFF)}) {
    const auto t = Table(linear, 1);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(t[i], i);
  }
  // Rec. 709: the linear segment near black and the power above it.
  const auto r = Table(QMX2_LUT_REC709, 0);
  // The level is first raised to 1.8 and then put through the Rec. 709 curve. Level 3 becomes
  // about 0.00003, on the straight part with slope 4.5, while level 700 lands on the power part.
  const double b = std::pow(3.0 / 1023, 1.8);
  EXPECT_DOUBLE_EQ(r[3], 4.5 * b * 1023);
  EXPECT_DOUBLE_EQ(r[700], (1.099 * std::pow(std::pow(700.0 / 1023, 1.8), 0.45) - 0.099) * 1023);
  EXPECT_FALSE(CQMX2Card::GenerateGammaTable(QMX2_LUT_REC709, 0, nullptr));
}

TEST(GammaTableTest, TheTwoDirectionsUndoEachOther) {
  for (QMX2LutType type :
       {QMX2_LUT_GAMMA22, QMX2_LUT_REC709, QMX2_LUT_GAMMA22_VIDEO, QMX2_LUT_REC709_VIDEO}) {
    SCOPED_TRACE(type);
    const auto forward = Table(type, 0);
    const auto inverse = Table(type, 1);
    // Steps of 31 reach both ends, as 33 * 31 = 1023.
    for (int i = 0; i < 1024; i += 31) {
      // The inverse curve at a level that falls between table entries:
      // interpolate the generated inverse table.
      const double level = forward[i];
      // Limiting lo to 1022 keeps lo + 1 inside the table. A level of 1023 then uses a fraction of
      // 1 and yields the last entry.
      const int lo = std::min(1022, static_cast<int>(level));
      const double y = inverse[lo] + (inverse[lo + 1] - inverse[lo]) * (level - lo);
      EXPECT_NEAR(y, i, 1.5) << i;
    }
  }
}

TEST_F(LutTest, TablesLandInTheCardsWordLayout) {
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  // Bits outside the bank field are set to a known pattern, so that a bank selection that disturbs
  // them is noticed.
  Put(0, 0x12345678);
  std::vector<double> t = Table(QMX2_LUT_LINEAR, 0);
  t[1022] = 1023.6;  // rounds to 1024, kept to 1023
  t[1023] = -3;
  t[100] = std::nan("");
  ASSERT_TRUE(card_.DownloadLUTToHW(t.data(), QMX2_CHANNEL1, 1));
  // The table is stored three times, in blocks of 512 words. A word holds two levels, the even
  // entry from bit 6 and the odd one from bit 22.
  for (uint32_t start : {512u, 1024u, 1536u}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(Raw(start + 0), 1u << 22);
    EXPECT_EQ(Raw(start + 1), (2u << 6) + (3u << 22));
    // Word 50 carries entries 100 and 101: the NaN is stored as 0 and its neighbour is unaffected.
    // Word 511 likewise shows 1023.6 held at 1023 and -3 raised to 0.
    EXPECT_EQ(Raw(start + 50), (0u << 6) + (101u << 22));
    EXPECT_EQ(Raw(start + 511), 1023u << 6);
  }
  EXPECT_EQ(Raw(0), 0x52345678u) << "bank 1 of channel 1 selected, the rest kept";
  // Channel 1 uses banks 0 and 1, and the other channel values tried here use 2 and 3. The last
  // argument chooses within the pair.
  ASSERT_TRUE(card_.DownloadLUTToHW(t.data(), QMX2Channel(3), 0));
  EXPECT_EQ(Raw(0) >> 30, 2u);
  ASSERT_TRUE(card_.DownloadLUTToHW(t.data(), QMX2_CHANNEL2, 1));
  EXPECT_EQ(Raw(0) >> 30, 3u);

  // Without the bank selected nothing is loaded.
  Put(512, 0);
  // The bank write has to succeed before any table word is stored, because otherwise the data
  // would go into whichever bank was selected before.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
  Printed([&] { EXPECT_FALSE(card_.DownloadLUTToHW(t.data(), QMX2_CHANNEL1, 0)); });
  EXPECT_EQ(Raw(512), 0u);
  EXPECT_FALSE(card_.DownloadLUTToHW(nullptr, QMX2_CHANNEL1, 0));

  // Without the register window neither.
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  cardsim::InjectFailure(board_, cardsim::kTargetMapMemory, CARDSIM_ERROR_NO_MEMORY);
  EXPECT_FALSE(card_.DownloadLUTToHW(t.data(), QMX2_CHANNEL1, 0));
  EXPECT_EQ(Raw(513), 0u);
}

TEST_F(LutTest, TheDriversGammaSettingsChooseTheTable) {
  struct Case {
    const char* what;
    QMX2BoardID board;
    // Written to registers 10027, 10029 and 10028 before the call.
    uint32_t gammaMode, rgbRange, loadedBefore;
    QMX2VideoFormat format;
    uint32_t loaded;              // register 10028 afterwards
    std::vector<uint64_t> banks;  // the banks loaded, in order
  };
  // Direction 0 is loaded for both channels first, then direction 1. A board with one channel gets
  // banks 0 and 1.
  const std::vector<uint64_t> kBothChannels = {0, 2, 1, 3};
  const std::vector<uint64_t> kChannel1 = {0, 1};
  const Case cases[] = {
      {"automatic, SD, video range", BOARD_ID_TAVI3, 1, 1, 0, QMX2_FORMAT_525_5994, 5,
       kBothChannels},
      {"automatic, SD, full range", BOARD_ID_TAVI2, 1, 0, 0, QMX2_FORMAT_625_5000, 3, kChannel1},
      {"automatic, HD, full range", BOARD_ID_TAVI2, 1, 0, 0, QMX2_FORMAT_1080i_5000, 4, kChannel1},
      {"automatic, HD, any non-zero range", BOARD_ID_TAVILH, 1, 7, 0, QMX2_FORMAT_720p_5000, 6,
       kChannel1},
      {"gamma 2.2", BOARD_ID_TAVI3, 3, 0, 0, QMX2_FORMAT_1080i_5000, 3, kBothChannels},
      {"Rec. 709, video range", BOARD_ID_TAVI3, 4, 1, 0, QMX2_FORMAT_525_5994, 6, kBothChannels},
      {"any other mode is linear", BOARD_ID_TAVI3, 9, 1, 0, QMX2_FORMAT_525_5994, 2, kBothChannels},
      {"mode 0 loads nothing", BOARD_ID_TAVI3, 0, 1, 4, QMX2_FORMAT_525_5994, 4, {}},
      {"already loaded", BOARD_ID_TAVI3, 1, 1, 5, QMX2_FORMAT_525_2398, 5, {}},
      {"no colour correction", BOARD_ID_TAVIHS, 1, 1, 0, QMX2_FORMAT_525_5994, 0, {}},
  };
  // In automatic mode SD formats choose type 3 and HD formats type 4, and a non-zero range raises
  // either by two, to 5 or 6. A type that matches register 10028 is not loaded again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Use(c.board));
    Put(10027, c.gammaMode);
    Put(10029, c.rgbRange);
    Put(10028, c.loadedBefore);
    // Cleared after the setup so that the bank list holds the writes of this call alone.
    cardsim::ClearCallLog();
    ASSERT_TRUE(card_.UpdateT2LUTSelect(c.format, true));
    EXPECT_EQ(Raw(10028), c.loaded);
    EXPECT_EQ(BankSelections(board_), c.banks);
  }

  // The last table loaded is the display direction of the curve.
  ASSERT_TRUE(Use(BOARD_ID_TAVI2));
  Put(10027, 3);
  ASSERT_TRUE(card_.UpdateT2LUTSelect(QMX2_FORMAT_525_5994, true));
  auto level = [](double x) { return static_cast<uint32_t>(x + 0.5); };
  const double l512 = 1023 * std::pow(512.0 / 1023, 11.0 / 9);
  const double l513 = 1023 * std::pow(513.0 / 1023, 11.0 / 9);
  // Word 256 holds entries 512 and 513. Bank 1 is loaded after bank 0 through the same window, so
  // the 11/9 curve is what remains: entry 512 is about 439.
  EXPECT_EQ(Raw(512 + 256), (level(l512) << 6) + (level(l513) << 22));

  // Format 0 is the card's current format; apply false does nothing.
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  Put(10027, 1);
  Put(0, 3u << 7 | 5);  // 625
  ASSERT_TRUE(card_.UpdateT2LUTSelect(QMX2_FORMAT_UNKNOWN, true));
  EXPECT_EQ(Raw(10028), 3u);
  // Mode 4 would need a different table, so the empty log shows that apply, and not an already
  // loaded type, stopped the work. Not even a register is read.
  Put(10027, 4);
  cardsim::ClearCallLog();
  ASSERT_TRUE(card_.UpdateT2LUTSelect(QMX2_FORMAT_1080i_5000, false));
  EXPECT_TRUE(cardsim::CallLog().empty());
}

TEST_F(LutTest, TheLoadedTypeIsRecordedOnlyWhenTheLoadWentThrough) {
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  Put(10027, 1);
  Put(10028, 2);
  // The mapping failure stays in force over both calls below, until ClearFailures.
  cardsim::InjectFailure(board_, cardsim::kTargetMapMemory, CARDSIM_ERROR_NO_MEMORY, -1);
  EXPECT_FALSE(card_.UpdateT2LUTSelect(QMX2_FORMAT_1080i_5000, true));
  EXPECT_EQ(Raw(10028), 2u) << "the card still holds what it held";
  // Setting a format loads the matching table too, and a failed load makes the whole call fail.
  EXPECT_FALSE(card_.SetVideoFormat(QMX2_FORMAT_1080i_5000, false));
  EXPECT_EQ(Raw(10028), 2u);
  // The next attempt loads the table after all.
  cardsim::ClearFailures();
  ASSERT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_1080i_5000, false));
  EXPECT_EQ(Raw(10028), 4u);

  // A failed bank selection midway counts the same.
  Put(10028, 2);
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL, 1, 2);
  Printed([&] { EXPECT_FALSE(card_.UpdateT2LUTSelect(QMX2_FORMAT_1080i_5000, true)); });
  // Register 10028 may change only after the last bank is loaded. Recorded earlier, type 4 would
  // look already loaded and the next call would skip it, leaving the banks half filled.
  EXPECT_EQ(Raw(10028), 2u);
}

TEST_F(LutTest, TheConverterMatrixAndBlackRangeFollowTheDriversSettings) {
  struct Case {
    QMX2BoardID board;
    uint32_t matrixMode, rgbRange;
    QMX2VideoFormat format;
    uint32_t matrix, black;
  };
  // Mode 0 follows the format, with matrix 1 for SD and 0 for HD. Mode 2 gives 0 even for SD,
  // while modes 1 and 5 give 1 even for HD. The black bit is set for any non-zero range, including
  // one with only its top bit set.
  const Case cases[] = {
      {BOARD_ID_TAVI3, 0, 0, QMX2_FORMAT_525_5994, 1, 0},
      {BOARD_ID_TAVI3, 0, 1, QMX2_FORMAT_1080i_5000, 0, 1},
      {BOARD_ID_TAVI2, 2, 2, QMX2_FORMAT_525_5994, 0, 1},  // any non-zero range
      {BOARD_ID_TAVI2, 1, 0x80000000, QMX2_FORMAT_1080i_5000, 1, 1},
      {BOARD_ID_MARLO22, 5, 0, QMX2_FORMAT_720p_5000, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(QMX2BoardIDString(c.board)) + " mode " + std::to_string(c.matrixMode));
    ASSERT_TRUE(Use(c.board));
    Put(10026, c.matrixMode);
    Put(10029, c.rgbRange);
    // The bits around the fields are preset to ones, so a write that replaced the whole register
    // would fail the comparison. The matrix goes to bit 30 of register 142 and the black range to
    // bit 31 of register 143.
    Put(142, 0x1FFFFFFF);
    Put(143, 0x7FFFFFFF);
    ASSERT_TRUE(card_.UpdateT2ColorSpaceMatrixSelect(c.format, true));
    EXPECT_EQ(Raw(142), 0x1FFFFFFFu | (c.matrix << 30));
    EXPECT_EQ(Raw(143), 0x7FFFFFFFu | (c.black << 31));
  }
  // An unreadable matrix mode counts as 1.
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  // Both the stored mode 2 and the automatic choice for this HD format would give matrix 0, so a 1
  // can come only from the fallback.
  Put(10026, 2);
  cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL, 1, 1);
  ASSERT_TRUE(card_.UpdateT2ColorSpaceMatrixSelect(QMX2_FORMAT_1080i_5000, true));
  EXPECT_EQ(Raw(142) >> 30, 1u);
  // A failed write fails the call.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL, 1, 1);
  Printed([&] { EXPECT_FALSE(card_.UpdateT2ColorSpaceMatrixSelect(QMX2_FORMAT_525_5994, true)); });
  // A board without a programmable converter is left alone.
  ASSERT_TRUE(Use(BOARD_ID_TAVIHS));
  // The call still reports success, since there is nothing to set on such a board. Only writes are
  // counted, so reads are allowed.
  cardsim::ClearCallLog();
  EXPECT_TRUE(card_.UpdateT2ColorSpaceMatrixSelect(QMX2_FORMAT_525_5994, true));
  EXPECT_EQ(Writes(), 0u);
}

TEST_F(LutTest, CustomCoefficientsInBothLayouts) {
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  ColorSpaceConverterCustomCoefficients c{0x101, 0x202, 0x303, 0x404, 0x505,
                                          0x606, 0x707, 0x7FF, 0x001, 0x7FE};
  // These are the bits outside the two 11-bit fields, and they must survive. Five registers hold
  // ten coefficients for a channel, the odd-numbered one from bit 0 and the even-numbered one from
  // bit 16.
  for (uint32_t reg = 142; reg <= 151; ++reg) Put(reg, 0xF800F800);
  ASSERT_TRUE(card_.SetT2ColorSpaceCustomCoefficients(c, QMX2_CHANNEL1));
  EXPECT_EQ(Raw(142), 0xF800F800u | 0x101 | (0x202u << 16));
  EXPECT_EQ(Raw(146), 0xF800F800u | 0x001 | (0x7FEu << 16));
  EXPECT_EQ(Raw(147), 0xF800F800u) << "channel 2 untouched";
  ColorSpaceConverterCustomCoefficients back{};
  ASSERT_TRUE(card_.GetT2ColorSpaceCustomCoefficients(&back, QMX2_CHANNEL1));
  // The getter has to mask off the surrounding ones: without that, coefficient 1 would read back
  // as 0xF901.
  EXPECT_EQ(back.Coefficient1, 0x101u);
  EXPECT_EQ(back.Coefficient8, 0x7FFu);
  EXPECT_EQ(back.Coefficient10, 0x7FEu);
  // Channel value 5 is handled like channel 2 and goes to registers 147 to 151.
  ASSERT_TRUE(card_.SetT2ColorSpaceCustomCoefficients(c, QMX2Channel(5)));
  EXPECT_EQ(Raw(151), 0xF800F800u | 0x001 | (0x7FEu << 16));

  // The 13-bit layout turns the odd coefficients' two low bits to the top.
  ColorSpaceConverterCustomCoefficients wide{0x1ABC, 0x1FFF, 0x0003, 0x0001, 0x1FFF,
                                             0,      0,      0,      0x1234, 0x1000};
  // Starting from zero, the bits read below come from this write and not from the previous layout,
  // whose fields lie elsewhere.
  for (uint32_t reg = 147; reg <= 151; ++reg) Put(reg, 0);
  ASSERT_TRUE(card_.SetT2ColorSpaceCustomCoefficients12Bit(wide, QMX2_CHANNEL2));
  // 0x1ABC ends in two zero bits, so only the shift is visible: 0x1ABC >> 2 = 0x6AF. Coefficient 2
  // is stored unturned from bit 14.
  EXPECT_EQ(Raw(147) & 0x1FFF, 0x6AFu);
  EXPECT_EQ((Raw(147) >> 14) & 0x1FFF, 0x1FFFu);
  // Coefficient 3 is 0x0003: both bits move to positions 11 and 12, which gives 0x1800.
  EXPECT_EQ(Raw(148) & 0x1FFF, 0x1800u);
  ColorSpaceConverterCustomCoefficients wideBack{};
  ASSERT_TRUE(card_.GetT2ColorSpaceCustomCoefficients12Bit(&wideBack, QMX2_CHANNEL2));
  // Reading must turn the odd coefficients back, so the values match what was set and not the
  // register contents.
  EXPECT_EQ(wideBack.Coefficient1, 0x1ABCu);
  EXPECT_EQ(wideBack.Coefficient2, 0x1FFFu);
  EXPECT_EQ(wideBack.Coefficient3, 0x0003u);
  EXPECT_EQ(wideBack.Coefficient5, 0x1FFFu);
  EXPECT_EQ(wideBack.Coefficient9, 0x1234u);
  EXPECT_EQ(wideBack.Coefficient10, 0x1000u);
  EXPECT_FALSE(card_.GetT2ColorSpaceCustomCoefficients12Bit(nullptr, QMX2_CHANNEL2));
}

}  // namespace
