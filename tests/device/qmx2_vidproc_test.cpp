// The video processor: mixer, keyer, matte and wipe settings land in
// registers 9 to 13 of the software card.
#include "device/qmx2_vidproc.h"

#include "card_fixture.h"

namespace {

// Each test constructs its own processor on board 0 after SetUp has added the card, then compares
// what the setters left in the card's registers with hand-worked values.
class VidProcTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    board_ = AddBoard();
    cardsim::SetRegister(board_, 17, 0x200);  // the design is loaded
  }
  // Overwrites all of register 0, so its other bits become zero; k625 gives 3 << 7 = 0x180.
  void Standard(uint32_t standard) { cardsim::SetRegister(board_, 0, standard << 7); }
  uint32_t Reg(uint32_t reg) { return cardsim::GetRegister(board_, reg); }
  // Counts writes rather than comparing values, because a write that stores the value already
  // there would otherwise go unnoticed.
  size_t WritesOf(uint32_t reg) {
    size_t n = 0;
    for (const auto& c : cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board_)) {
      n += c.scalarsIn[0] == reg;
    }
    return n;
  }
  // Packs register 12: mode in bits 30 and 31, a 13-bit slope from bit 16, and the start in
  // quarter units in the low 16 bits. Start 968 is stored as 3872 (0xF20). Negative values wrap
  // within their field: slope -68 becomes 8124, and start -116 becomes 0xFE30.
  static uint32_t Split(uint32_t mode, uint32_t slope, int32_t start) {
    return mode << 30 | (slope & 0x1FFF) << 16 | (uint32_t(start * 4) & 0xFFFF);
  }
  int board_ = -1;
};

constexpr uint32_t k1080 = 0, k720 = 1, k525 = 2, k625 = 3, k2K = 5;

TEST_F(VidProcTest, SplitsAndSlitsComputeTheWipeRegister) {
  struct Case {
    const char* name;
    uint32_t standard, mode;
    bool slit;
    int position, amount;  // softness or width
    uint32_t expected;
  };
  // Positions and amounts are fractions of 0x10000. With 1920 across, 0xC000 is 1440, plus an
  // offset of 8, less 120 for the softness. A slit of 0x1000 is 120 wide, so its slope is 8191 /
  // 120 = 68. Position -0x1080 is -123.75 and rounds down to -124, not towards zero. No width or
  // softness gives the steepest slope, 8191.
  const Case cases[] = {
      {"1080 across, hard", k1080, 0, false, 0x8000, 0, Split(0, 8191, 960 + 8)},
      {"1080 across, fully soft", k1080, 0, false, 0x8000, 0x10000, Split(0, 17, 960 + 8 - 239)},
      {"525 down", k525, 1, false, 0x8000, 0, Split(1, 8191, 122 + 8)},
      {"720 down", k720, 1, false, 0x8000, 0, Split(1, 8191, 361 + 7)},
      {"625 across", k625, 0, false, 0x8000, 0, Split(0, 8191, 720 + 8)},
      {"at the edge, soft", k1080, 0, false, 0, 0x10000, Split(0, 8191, 8)},
      {"past the middle, soft", k1080, 0, false, 0xC000, 0x8000,
       Split(0, 8191 / 240, 1440 + 8 - 120)},
      {"1080 slit", k1080, 2, true, 0x8000, 0x1000, Split(2, 68, 968)},
      {"slit of no width", k1080, 2, true, 0x8000, 0, Split(2, 8191, 968)},
      {"slit left of the picture", k1080, 2, true, -0x1080, 0x1000, Split(2, 68, -124 + 8)},
      {"slit of negative width", k1080, 2, true, 0x8000, -0x1000, Split(2, uint32_t(-68), 968)},
      {"slit down an unknown size", k2K, 3, true, 0x8000, 0x1000, Split(3, 8191, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Standard(c.standard);
    CQMX2VidProc vp(0, false, BOARDTYPE_QORTAVI);
    // Non-zero low bits show that setting the mode keeps the slope and start, while the parameter
    // call below replaces them.
    cardsim::SetRegister(board_, 12, 0x1234);
    // The mode has to be set first: the parameter calls check it and refuse a wipe of the other
    // kind.
    ASSERT_TRUE(vp.SetSplitMode(QMX2SplitMode(c.mode)));
    EXPECT_EQ(Reg(12), c.mode << 30 | 0x1234);  // the other bits stay
    EXPECT_EQ(vp.GetSplitMode(), QMX2SplitMode(c.mode));
    EXPECT_TRUE(c.slit ? vp.SetSlitParameters(c.position, c.amount)
                       : vp.SetSplitParameters(c.position, c.amount));
    EXPECT_EQ(Reg(12), c.expected) << std::hex << Reg(12) << " " << c.expected;
  }
}

TEST_F(VidProcTest, AWipeOfTheOtherKindWritesNothing) {
  CQMX2VidProc vp(0, false, BOARDTYPE_QORTAVI);
  for (uint32_t mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    cardsim::SetRegister(board_, 12, mode << 30 | 0x5555);
    cardsim::ClearCallLog();
    // Modes 0 and 1 are splits, 2 and 3 are slits.
    if (mode < 2) {
      EXPECT_FALSE(vp.SetSlitParameters(0x8000, 0x1000));
    } else {
      EXPECT_FALSE(vp.SetSplitParameters(0x8000, 0x1000));
    }
    EXPECT_EQ(WritesOf(12), 0u);
    EXPECT_EQ(Reg(12), mode << 30 | 0x5555);
  }
}

TEST_F(VidProcTest, MatteMixAndModesLandInTheirFields) {
  CQMX2VidProc vp(0, false, BOARDTYPE_QORTAVI);
  // Only the second component has 64 taken off: 940 becomes 876. The fourth, 77, reaches no field.
  EXPECT_TRUE(vp.SetMatteColor({512, 940, 512, 77}));
  EXPECT_EQ(Reg(13), 512u | 876u << 10 | 512u << 20);
  // A second component below 64 stops at zero instead of borrowing from the neighbouring fields.
  EXPECT_TRUE(vp.SetMatteColor({1, 40, 2, 0}));
  EXPECT_EQ(Reg(13), 1u | 2u << 20);

  EXPECT_TRUE(vp.SetMixCoefficient(0x8000));
  EXPECT_EQ(vp.GetMixCoefficient(), 0x8000);

  // All bits above the low six are set, so a mode write that disturbed them would show.
  cardsim::SetRegister(board_, 9, 0xFFFFFFC0);
  const uint32_t codes[] = {5, 9, 1, 0};
  for (uint32_t mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_TRUE(vp.SetCh1VidProcMode(QMX2Ch1VidProcMode(mode)));
    EXPECT_EQ(Reg(9), 0xFFFFFFC0 | codes[mode]);
    // Codes 1 and 0 both read back as mode 2, so mode 3 does not survive the round trip.
    EXPECT_EQ(vp.GetCh1VidProcMode(), QMX2Ch1VidProcMode(mode < 3 ? mode : 2));
  }
  cardsim::SetRegister(board_, 9, 0xC);  // a code no mode writes
  EXPECT_EQ(vp.GetCh1VidProcMode(), QMX2Ch1VidProcMode(3));

  cardsim::SetRegister(board_, 9, 0);
  EXPECT_TRUE(vp.SetCh2OutputMode(QMX2Ch2OutputMode(2)));
  EXPECT_EQ(Reg(9), 2u << 8);
  EXPECT_EQ(vp.GetCh2OutputMode(), QMX2Ch2OutputMode(2));
  // Mode 3 clears the field that mode 2 had just filled.
  EXPECT_TRUE(vp.SetCh2OutputMode(QMX2Ch2OutputMode(3)));
  EXPECT_EQ(Reg(9), 0u);
}

TEST_F(VidProcTest, CrosspointsAreFourFieldsOfRegister10) {
  CQMX2VidProc vp(0, false, BOARDTYPE_QORTAVI);
  // The marker in the upper half must survive all four writes. The fields are four bits each, from
  // the bottom: 1 | 2 << 4 | 3 << 8 | 15 << 12 = 0xF321.
  cardsim::SetRegister(board_, 10, 0xABCD0000);
  EXPECT_TRUE(vp.SetForegroundVideoCrosspoint(QMX2Crosspoint(1)));
  EXPECT_TRUE(vp.SetBackgroundVideoCrosspoint(QMX2Crosspoint(2)));
  EXPECT_TRUE(vp.SetForegroundKeyCrosspoint(QMX2Crosspoint(3)));
  EXPECT_TRUE(vp.SetBackgroundKeyCrosspoint(QMX2Crosspoint(15)));
  EXPECT_EQ(Reg(10), 0xABCDF321);
  EXPECT_EQ(vp.GetForegroundVideoCrosspoint(), 1u);
  EXPECT_EQ(vp.GetBackgroundVideoCrosspoint(), 2u);
  EXPECT_EQ(vp.GetForegroundKeyCrosspoint(), 3u);
  EXPECT_EQ(vp.GetBackgroundKeyCrosspoint(), 15u);
}

TEST_F(VidProcTest, DefaultAndDisabledSettings) {
  CQMX2VidProc vp(0, false, BOARDTYPE_QORTAVI);
  vp.SetupDefaultVidProc();
  // Both background fields are 2 and both foreground fields 0.
  EXPECT_EQ(Reg(10), 0x2020u);
  EXPECT_EQ(Reg(9) & 0x3F, 9u);
  EXPECT_EQ(Reg(11), 0x10000u);
  // A hard split at the middle of a 1920 line: 960 + 8.
  EXPECT_EQ(Reg(12), Split(0, 8191, 968));
  // A marker that shows disabling leaves the wipe register alone.
  cardsim::SetRegister(board_, 12, 0x1234);
  vp.DisableVidProc();
  EXPECT_EQ(Reg(10), 0x1010u);
  EXPECT_EQ(Reg(9) & 0x3F, 5u);
  EXPECT_EQ(Reg(11), 0x10000u);
  EXPECT_EQ(Reg(12), 0x1234u);
}

TEST_F(VidProcTest, ConstructorsListThePatternsOnce) {
  CQMX2VidProc three(0, false, BOARDTYPE_QORTAVI);
  CQMX2VidProc five(0, false, BOARDTYPE_QORTAVI, false, nullptr);
  CPyra2VidProc pyra(0, false, BOARDTYPE_QORTAVI);
  // The cast gives the braced list a single element type. A constructor that filled the pattern
  // list twice would exceed kNumPatterns.
  for (CQMX2VidProc* vp : {&three, &five, static_cast<CQMX2VidProc*>(&pyra)}) {
    EXPECT_TRUE(vp->BoardOpened());
    EXPECT_EQ(vp->GetTestPatternList().size(), CQMX2TestPattern::kNumPatterns);
    EXPECT_EQ(vp->GetChannel(), QMX2_CHANNEL1);
  }
}

TEST_F(VidProcTest, Pyra2InputControlAndModeShareRegister9) {
  CPyra2VidProc vp(0, false, BOARDTYPE_QORTAVI);
  // The low bits stand for a mode already set, which the three writes must keep; together they
  // give 0x1E00009.
  cardsim::SetRegister(board_, 9, 0x9);
  EXPECT_TRUE(vp.SetPyra2VidProcInputControl(QMX2_CHANNEL1, Pyra2VidProcInputControl(2)));
  EXPECT_TRUE(vp.SetPyra2VidProcInputControl(QMX2_CHANNEL2, Pyra2VidProcInputControl(3)));
  EXPECT_TRUE(vp.SetPyra2VidProcMode(Pyra2VidProcMode(1)));
  EXPECT_EQ(Reg(9), 0x9u | 2u << 20 | 3u << 22 | 1u << 24);
  // Starting from zero, a getter that returned true without storing anything would fail the
  // comparisons.
  Pyra2VidProcInputControl control{};
  Pyra2VidProcMode mode{};
  EXPECT_TRUE(vp.GetPyra2VidProcInputControl(QMX2_CHANNEL1, &control));
  EXPECT_EQ(control, 2u);
  EXPECT_TRUE(vp.GetPyra2VidProcInputControl(QMX2_CHANNEL2, &control));
  EXPECT_EQ(control, 3u);
  EXPECT_TRUE(vp.GetPyra2VidProcMode(&mode));
  EXPECT_EQ(mode, 1u);
  EXPECT_FALSE(vp.GetPyra2VidProcMode(nullptr));
}

}  // namespace
