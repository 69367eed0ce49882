// Colour correction: tables computed on the host, their word format, and
// the two banks of each channel in the software card's register window.
#include "device/qmx2_color_correction.h"

#include <vector>

#include "card_fixture.h"

namespace {

using Table = std::vector<double>;

class ColorCorrectionTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    board_ = AddBoard();
  }
  // Each table takes 512 words because two entries share a word, so table 2 starts at index 1024
  // of a bank. The read goes straight to the simulator and does not depend on which bank the host
  // has selected.
  uint32_t Bank(uint32_t bank, unsigned table, unsigned word) {
    return cardsim::GetLutBank(board_, bank)[table * 512 + word];
  }
  int board_ = -1;
};

// Passes null for the two tables that are not wanted. The color indexes a three-element array, so
// it must be 0, 1 or 2.
Table HostTable(CQMX2ColorCorrection& cc, unsigned color) {
  Table t(1024);
  double* out[3] = {nullptr, nullptr, nullptr};
  out[color] = t.data();
  cc.GetTables(out[0], out[1], out[2]);
  return t;
}

TEST(ColorCorrection, TablesFollowGammaGainAndOffset) {
  CQMX2ColorCorrection cc;
  cc.SetColorCorrectionGain(QMX2_CC_COLOR_1, 2.0);
  cc.SetColorCorrectionValues(QMX2_CC_COLOR_2, 2.0, 1.0, 10.0);
  cc.SetColorCorrectionValues(ColorCorrectionColor(4), 9.0, 9.0, 9.0);  // changes nothing
  cc.BuildTables();
  const Table identity = HostTable(cc, 0), doubled = HostTable(cc, 1), gamma = HostTable(cc, 2);
  for (unsigned i = 0; i < 1024; ++i) {
    ASSERT_EQ(identity[i], i);
    // Entry 511 gives 1022; entry 512 would give 1024 and is held at the 10-bit limit of 1023.
    ASSERT_EQ(doubled[i], i < 512 ? 2 * i : 1023) << i;
  }
  // (i / 1023)^(1/2) x 1023 + 10, truncated.
  EXPECT_EQ(gamma[0], 10);
  // With the offset the sum is 521.75, so 521 shows that the fraction is dropped; rounding would
  // give 522.
  EXPECT_EQ(gamma[256], 521);    // sqrt(256/1023) * 1023 = 511.75
  EXPECT_EQ(gamma[1000], 1021);  // 1011.4 + 10
  EXPECT_EQ(gamma[1020], 1023);  // 1021.5 + 10 clamps

  // One call replaces the settings of all three colors, including the gain and gamma set above.
  cc.SetColorCorrectionValues(QMX2_CC_COLOR_ALL, 1.0, 0.5, -20.0);
  cc.BuildTables();
  for (unsigned c = 0; c < 3; ++c) {
    EXPECT_EQ(HostTable(cc, c)[30], 0);      // 15 - 20 clamps to 0
    EXPECT_EQ(HostTable(cc, c)[1023], 491);  // 511.5 - 20
  }
}

// An even entry sits at bits 6 to 15 of its word and the odd entry after it at bits 22 to 31.
// Entries given by the caller are rounded to the nearest whole number, unlike those of
// BuildTables, which are truncated: 4.49 packs as 4 and 4.5 as 5.
TEST(ColorCorrection, TablesPackTwoEntriesAWordAndClampWhatTheyAreGiven) {
  CQMX2ColorCorrection cc;
  Table t(1024, 0.0);
  t[0] = 5;
  t[1] = 1000;
  t[2] = -3.0;
  t[3] = 2000.0;
  t[4] = 4.49;
  t[5] = 4.5;
  cc.SetTables(nullptr, t.data(), nullptr);
  std::vector<unsigned> words(3 * 512);
  cc.TransferTablesToBuffer(words.data());
  // The buffer holds the three tables one after another, so word 512 is the first word of table 1,
  // with entries 0 and 1.
  EXPECT_EQ(words[512], 5u << 6 | 1000u << 22);
  EXPECT_EQ(words[513], 0u << 6 | 1023u << 22);
  EXPECT_EQ(words[514], 4u << 6 | 5u << 22);
  EXPECT_EQ(words[0], 0u);  // the other tables are untouched (zero until built)
  EXPECT_EQ(cc.GetTableBaseAddress(QMX2_CC_COLOR_0), nullptr);  // no board
  EXPECT_EQ(cc.GetHWTableBaseAddress(QMX2_CC_COLOR_0), nullptr);
}

TEST_F(ColorCorrectionTest, TablesGoToTheHostBankAndStayInsideTheirOwnWords) {
  CQMX2ColorCorrection cc(0, false, BOARDTYPE_QORTAVI);
  ASSERT_TRUE(cc.BoardOpened());
  EXPECT_EQ(cardsim::GetRegister(board_, 0) >> 30, 1u);  // channel 1's second bank
  ASSERT_NE(cc.GetHWTableBaseAddress(QMX2_CC_COLOR_2), nullptr);
  EXPECT_EQ(cc.GetHWTableBaseAddress(ColorCorrectionColor(3)), nullptr);

  // Table 0 saturates (entry 1024 would be 1023 too); table 1 is zero.
  cc.SetColorCorrectionGain(QMX2_CC_COLOR_0, 4.0);
  // An all-zero table 1 makes any word that spills over from the saturated table 0 visible.
  cc.SetColorCorrectionGain(QMX2_CC_COLOR_1, 0.0);
  cc.BuildTables();
  cc.TransferTablesToHardware();
  EXPECT_EQ(Bank(1, 0, 511), 1023u << 6 | 1023u << 22);
  EXPECT_EQ(Bank(1, 1, 0), 0u);  // the word after table 0 belongs to table 1
  // Table 2 keeps the identity curve, so its last word holds entries 1022 and 1023 unchanged.
  EXPECT_EQ(Bank(1, 2, 511), 1022u << 6 | 1023u << 22);
  EXPECT_EQ(Bank(0, 0, 511), 0u);  // the bank on air is untouched

  Table back(1024);
  cc.GetTablesFromHardware(nullptr, nullptr, back.data());
  for (unsigned i = 0; i < 1024; ++i) ASSERT_EQ(back[i], i);

  Table ramp(1024);
  // The falling ramp differs from the saturated table it replaces, and the extra 0.4 must be
  // rounded away for whole numbers to come back.
  for (unsigned i = 0; i < 1024; ++i) ramp[i] = 1023.0 - i + 0.4;
  cc.SetTablesToHardware(ramp.data(), nullptr, nullptr);
  cc.GetTablesFromHardware(back.data(), nullptr, nullptr);
  for (unsigned i = 0; i < 1024; ++i) ASSERT_EQ(back[i], 1023 - i);
}

TEST_F(ColorCorrectionTest, PingPongPutsTheWrittenBankOnAir) {
  struct Case {
    uint32_t hostBank, nextHostBank, outputBank;
    QMX2Channel outputChannel;
  };
  // The object's channel is 1: the output bank goes to register 68.
  const Case cases[] = {{0, 1, 0, QMX2_CHANNEL1},
                        {1, 0, 1, QMX2_CHANNEL1},
                        {2, 3, 0, QMX2_CHANNEL1},
                        {3, 2, 1, QMX2_CHANNEL1}};
  CQMX2ColorCorrection cc(0, false, BOARDTYPE_QORTAVI);
  // The swap flips the low bit of the host bank and keeps the high bit, so 2 becomes 3. The low
  // bit of the bank just written becomes the output bank. Register 68 starts with the opposite
  // bit, so a swap that failed to write it would be caught.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostBank);
    cardsim::SetRegister(board_, 0, c.hostBank << 30);
    cardsim::SetRegister(board_, 68, 0x10000 * (1 - c.outputBank));
    cc.PingPongColorCorrectionTable();
    EXPECT_EQ(cardsim::GetRegister(board_, 0) >> 30, c.nextHostBank);
    EXPECT_EQ((cardsim::GetRegister(board_, 68) >> 16) & 1, c.outputBank);
  }

  // Twice in a row is back where it started; what was written is on air.
  cardsim::SetRegister(board_, 0, 0);
  // Construction moves the host to bank 1 although register 0 was just cleared. The tables
  // therefore land in bank 1, and the first swap puts that bank on air and hands bank 0 to the
  // host.
  CQMX2ColorCorrection fresh(0, false, BOARDTYPE_QORTAVI);
  fresh.BuildTables();
  fresh.TransferTablesToHardware();
  fresh.PingPongColorCorrectionTable();
  EXPECT_EQ(cardsim::GetRegister(board_, 0) >> 30, 0u);
  EXPECT_EQ((cardsim::GetRegister(board_, 68) >> 16) & 1, 1u);
  EXPECT_EQ(Bank(1, 0, 1), 2u << 6 | 3u << 22);
  fresh.PingPongColorCorrectionTable();
  EXPECT_EQ(cardsim::GetRegister(board_, 0) >> 30, 1u);
  EXPECT_EQ((cardsim::GetRegister(board_, 68) >> 16) & 1, 0u);
}

// In register 68, bit 16 selects the output bank of channel 1 and bit 17 enables the correction.
// Register 69 must stay zero throughout.
TEST_F(ColorCorrectionTest, EnableAndOutputBankFollowTheChannel) {
  cardsim::SetRegister(board_, 68, 0x10000);
  CQMX2ColorCorrection cc(0, false, BOARDTYPE_QORTAVI);
  EXPECT_EQ(cardsim::GetRegister(board_, 68), 0x10000u);  // the constructor keeps it
  EXPECT_TRUE(cc.SetupColorCorrectionPointers(false));
  EXPECT_EQ(cardsim::GetRegister(board_, 68), 0u);
  cc.SetColorCorrectionEnable(true);
  EXPECT_EQ(cardsim::GetRegister(board_, 68), 1u << 17);
  cc.SetColorCorrectionEnable(false);
  EXPECT_EQ(cardsim::GetRegister(board_, 68), 0u);
  EXPECT_EQ(cardsim::GetRegister(board_, 69), 0u);

  CQMX2ColorCorrection none(4, false, BOARDTYPE_QORTAVI);  // no such board
  EXPECT_FALSE(none.SetupColorCorrectionPointers(true));
  // Without a board these calls have no result to check; they only have to return without touching
  // a register window.
  none.TransferTablesToHardware();
  none.PingPongColorCorrectionTable();
  Table t(1024, 7.0);
  none.SetTablesToHardware(t.data(), t.data(), t.data());
}

}  // namespace
