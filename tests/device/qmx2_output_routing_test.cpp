// The crosspoint path on the card: the output standard found by following
// an SDI output's path back to its source, clearing the routing, the
// up/down/cross converter's modes with their designs, and the analog
// converters.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "card_fixture.h"
#include "device/qmx2_enum_strings.h"
#include "device/qmx2_routing_builders.h"

namespace {

// Register 0 holding a standard at a rate.
uint32_t GlobalControl(uint32_t standard, uint32_t rate) {
  // The rate is split: its low three bits go to bits 0-2 and its fourth bit to bit 22, while the
  // standard starts at bit 7. GlobalControl(3, 5) gives 0x180 | 5 = 0x185; a rate of 9 would give
  // bit 0 and bit 22.
  return (standard << 7) | (rate & 7) | ((rate >> 3) << 22);
}

class OutputRoutingTest : public BoardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // board that was not set up.
    ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  }
  // Sets one 8-bit crosspoint field.
  void Route(uint32_t reg, uint32_t shift, uint32_t code) {
    // Only the addressed byte is replaced, so several fields of one register can be routed one
    // after another. The code must fit in 8 bits, or it would spill into the next field.
    Put(reg, (Raw(reg) & ~(0xFFu << shift)) | (code << shift));
  }
  size_t WritesTo(uint32_t reg) {
    size_t n = 0;
    for (const auto& c : cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board_)) {
      if (c.scalarsIn[0] == reg) ++n;
    }
    return n;
  }
};

// The crosspoint fields the walk reads (register, shift).
constexpr std::pair<uint32_t, uint32_t> kSDIOut1{138, 8}, kSDIOut2{138, 16}, kLUT1{136, 0},
    kCSC1{136, 8}, kCompression{136, 24}, kDualLink{137, 24}, kMixer{139, 0}, kLUT2{140, 8},
    kCSC2{140, 16};

}  // namespace

// Each row wires the crosspoint, asks for the output's standard and checks the outcome. The walk
// reads the output's select, takes the code as the next block, reads that block's own select, and
// goes on until it meets a source that has a standard of its own.
TEST_F(OutputRoutingTest, AnSDIOutputTakesTheStandardOfItsSource) {
  using Field = std::pair<uint32_t, uint32_t>;
  struct Case {
    const char* what;
    QMX2Channel channel;
    std::vector<std::pair<Field, uint32_t>> route;
    // A frame buffer source takes its standard from bits 7-9 here. Values 0, 1 and 3 are accepted
    // in the rows below, and 6 is refused as no standard.
    uint32_t global;       // register 0
    // One byte per SDI input, the first in the low byte: kInputs is 0x2514. Geometry 1 becomes
    // standard 2 and geometry 2 becomes standard 3; a zero byte means no signal and fails the
    // call.
    uint32_t inputStatus;  // register 22
    // A converter source takes its standard from bits 12-14, the converter's output side. 3 is
    // passed on and 7 is refused.
    uint32_t converter;    // register 131
    bool result;
    // Compared only when result is true; in refused rows the 0 is a filler.
    uint32_t standard;
  };
  // Input 1 carrying 525 at 29.97 (geometry 1, rate 4); input 2 625 at 25.
  constexpr uint32_t kInputs = 0x14 | (0x25 << 8);
  // The walk accepts six selects and no more. The "six sources" row goes output 1, 132 to LUT1,
  // 141 to LUT2, 16 to CSC2, 5 to CSC1, 18 to the mixer, and 0 to the frame buffer. Putting the
  // compression select in front makes seven and the call fails. A block can have several codes: 5,
  // 14 and 133 all lead to the kCSC1 select.
  const Case cases[] = {
      {"frame buffer", QMX2_CHANNEL1, {{kSDIOut1, 0}}, GlobalControl(0, 4), 0, 0, true, 0},
      // clang-format off
      {"frame buffer 2 RGB on output 2", QMX2_CHANNEL2, {{kSDIOut2, 143}}, GlobalControl(1, 2), 0,
       0, true, 1},
      {"six sources", QMX2_CHANNEL1,
       {{kSDIOut1, 132}, {kLUT1, 141}, {kLUT2, 16}, {kCSC2, 5}, {kCSC1, 18}, {kMixer, 0}},
       GlobalControl(3, 5), 0, 0, true, 3},
      {"seven sources", QMX2_CHANNEL1,
       {{kSDIOut1, 7}, {kCompression, 132}, {kLUT1, 141}, {kLUT2, 16}, {kCSC2, 5}, {kCSC1, 18},
        {kMixer, 0}},
       GlobalControl(3, 5), 0, 0, false, 0},
      {"two blocks feeding each other", QMX2_CHANNEL1, {{kSDIOut1, 132}, {kLUT1, 5}, {kCSC1, 132}},
       GlobalControl(0, 4), 0, 0, false, 0},
      {"a block feeding itself", QMX2_CHANNEL1, {{kSDIOut1, 14}, {kCSC1, 133}},
       GlobalControl(0, 4), 0, 0, false, 0},
      {"dual-link output from SDI input 1", QMX2Channel(3), {{kSDIOut2, 11}, {kDualLink, 1}},
       0, kInputs, 0, true, 2},
      {"dual-link input", QMX2_CHANNEL1, {{kSDIOut1, 131}}, 0, kInputs, 0, true, 2},
      {"SDI input 2", QMX2_CHANNEL1, {{kSDIOut1, 2}}, 0, kInputs, 0, true, 3},
      {"SDI input without signal", QMX2_CHANNEL1, {{kSDIOut1, 1}}, 0, 0, 0, false, 0},
      {"converter in 625", QMX2_CHANNEL1, {{kSDIOut1, 6}}, 0, 0, 3u << 12, true, 3},
      {"converter in no standard", QMX2_CHANNEL1, {{kSDIOut1, 6}}, 0, 0, 7u << 12, false, 0},
      {"a frame buffer in no format", QMX2_CHANNEL1, {{kSDIOut1, 8}}, GlobalControl(6, 4), 0, 0,
       false, 0},
      // clang-format on
      {"an unknown source", QMX2_CHANNEL1, {{kSDIOut1, 3}}, GlobalControl(0, 4), 0, 0, false, 0},
      {"above every source", QMX2_CHANNEL1, {{kSDIOut1, 145}}, GlobalControl(0, 4), 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    // Zeroes the selects left by the previous row. Code 0 is the frame buffer, so a field that a
    // row does not set ends the walk there.
    for (uint32_t reg : {136u, 137u, 138u, 139u, 140u}) Put(reg, 0);
    for (const auto& [field, code] : c.route) Route(field.first, field.second, code);
    Put(0, c.global);
    Put(22, c.inputStatus);
    Put(131, c.converter);
    // Channel 1 has its standard in register 129. Both other channels used here, QMX2_CHANNEL2 and
    // channel value 3, go through output 2 and register 130.
    const uint32_t outputReg = c.channel == QMX2_CHANNEL1 ? 129 : 130;
    // With all bits set beforehand, the check shows that just the low three change: standard 2
    // must leave 0xFFFFFFFA.
    Put(outputReg, 0xFFFFFFFF);
    cardsim::ClearCallLog();
    EXPECT_EQ(card_.SetPyra2VideoOutputStandard(c.channel), c.result) << c.what;
    if (c.result) {
      EXPECT_EQ(Raw(outputReg), 0xFFFFFFF8 | c.standard) << c.what;
    } else {
      // A refused route must leave the output's previous standard in place, so not even an
      // unchanged value may be written.
      EXPECT_EQ(Writes(), 0u) << c.what;
    }
    // The walk reads a bounded number of fields whatever the routing.
    EXPECT_LE(cardsim::CallsOf(CARDSIM_METHOD_READ_REGISTER, board_).size(), 30u) << c.what;
  }
}

TEST_F(OutputRoutingTest, TheStandardFollowsABuiltRouteThroughTheLUT) {
  // Channel 1's YCbCr frame buffer through converter 1, the LUT and
  // converter 2 to every output.
  CPyra2Routing routing;
  ASSERT_TRUE(BuildRoutingTableForOutput(routing, QMX2_CHANNEL1, QMX2_FBF_10BIT_YCBCR, false, true,
                                         false, false));
  // The walk reads the card's registers and not the routing object, so the table has to be applied
  // before the standard is asked for.
  ASSERT_TRUE(card_.OutputRoutingTable(&routing));
  Put(0, GlobalControl(1, 1));  // 720p 60
  ASSERT_TRUE(card_.SetPyra2VideoOutputStandard(QMX2_CHANNEL1));
  ASSERT_TRUE(card_.SetPyra2VideoOutputStandard(QMX2_CHANNEL2));
  // These registers were not filled beforehand, so only the three standard bits are compared.
  EXPECT_EQ(Raw(129) & 7, 1u);
  EXPECT_EQ(Raw(130) & 7, 1u);
}

TEST_F(OutputRoutingTest, TheWalkStopsWhereItComesBackToABlock) {
  // Output 1 <- LUT 1 <- converter 1 <- LUT 1: three selects read, then
  // the loop is seen.
  Route(138, 8, 132);
  Route(136, 0, 133);
  Route(136, 8, 132);
  cardsim::ClearCallLog();
  EXPECT_FALSE(card_.SetPyra2VideoOutputStandard(QMX2_CHANNEL1));
  // The reads are the output's select, LUT 1's and converter 1's. The last two share register 136
  // but are read separately. Exactly three proves that the revisit itself ends the walk, and not
  // the limit of six selects.
  EXPECT_EQ(cardsim::CallsOf(CARDSIM_METHOD_READ_REGISTER, board_).size(), 3u);
  EXPECT_EQ(Writes(), 0u);
}

TEST_F(OutputRoutingTest, AFailedReadOnTheWayWritesNoStandard) {
  Route(138, 8, 132);
  // Code 0 is a valid route to the frame buffer, and register 0 below holds a valid standard. If
  // the failed read were taken as 0, the call would succeed and write, so this setup exposes an
  // ignored read error.
  Route(136, 0, 0);
  Put(0, GlobalControl(0, 4));
  cardsim::ClearCallLog();
  // The output's own select reads, the LUT's input select does not.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL, 1, 1);
  EXPECT_FALSE(card_.SetPyra2VideoOutputStandard(QMX2_CHANNEL1));
  EXPECT_EQ(Writes(), 0u);
}

TEST_F(OutputRoutingTest, ClearingZeroesEveryCrosspointGroup) {
  // The list is also the expected order of the writes, because the loop below compares them by
  // position.
  const uint32_t groups[] = {136, 137, 138, 139, 140, 141, 163, 164, 250, 251};
  for (uint32_t reg : groups) Put(reg, 0xFFFFFFFF);
  // Register 142 follows directly after the group 136-141 and must survive, which catches a clear
  // that runs over a range instead of this list.
  Put(142, 0xFFFFFFFF);
  cardsim::ClearCallLog();
  EXPECT_TRUE(card_.ClearRouting());
  const auto writes = cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board_);
  ASSERT_EQ(writes.size(), std::size(groups));
  for (size_t i = 0; i < std::size(groups); ++i) {
    EXPECT_EQ(writes[i].scalarsIn[0], groups[i]);
    EXPECT_EQ(Raw(groups[i]), 0u) << groups[i];
  }
  EXPECT_EQ(Raw(142), 0xFFFFFFFFu);

  // One write failing fails the clear; the others still happen.
  for (uint32_t reg : groups) Put(reg, 0xFFFFFFFF);
  // The last two arguments fail one write after letting two through, so the third register, 138,
  // keeps its old value while the last one, 251, is still cleared.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL, 1, 2);
  Printed([&] { EXPECT_FALSE(card_.ClearRouting()); });
  EXPECT_EQ(Raw(138), 0xFFFFFFFFu);
  EXPECT_EQ(Raw(251), 0u);
}

// ---- Converter -----------------------------------------------------------------------

namespace {

// What one conversion mode must produce: the three fields of register 131 and the design each
// board needs. The design cannot be worked out from the standards alone: modes 0 and 11 both
// convert 0 to 2, but the Tavi 2 has design 3 for the first and none for the second.
struct ModeRow {
  // In register 131, in occupies bits 0-2, out bits 12-14 and pulldown bit 6. Together they form
  // the mask 0x7047 used in these tests. Mode 12, {0, 2, 1}, gives 0x2040.
  uint32_t in, out, pulldown;
  uint32_t tavi3, vell, tavi2;  // 0: the Tavi 2 has no design for it
};
// By mode, 0-24.
constexpr ModeRow kModes[] = {
    // clang-format off
    {0, 2, 0, 9, 17, 3},   {0, 3, 0, 9, 17, 3},  {1, 2, 0, 9, 17, 3},  {1, 3, 0, 9, 17, 3},
    {2, 0, 0, 10, 18, 4},  {2, 1, 0, 10, 18, 4}, {3, 0, 0, 10, 18, 4}, {3, 1, 0, 10, 18, 4},
    {1, 0, 0, 12, 20, 0},  {1, 0, 0, 12, 20, 0}, {1, 0, 0, 12, 20, 0}, {0, 2, 0, 9, 17, 0},
    {0, 2, 1, 9, 17, 0},   {0, 2, 0, 9, 17, 0},  {0, 2, 0, 9, 17, 0},  {0, 2, 1, 9, 17, 0},
    {0, 2, 0, 9, 17, 0},   {0, 1, 0, 11, 19, 0}, {0, 1, 0, 11, 19, 0}, {0, 1, 0, 11, 19, 0},
    {0, 1, 0, 11, 19, 0},  {1, 0, 0, 12, 20, 0}, {2, 0, 0, 10, 18, 4}, {2, 2, 0, 9, 17, 3},
    {3, 3, 0, 9, 17, 3},
    // clang-format on
};

}  // namespace

TEST_F(OutputRoutingTest, ConversionModesProgramTheConverterAndAskForTheirDesign) {
  struct Board {
    QMX2BoardID id;
    // A pointer to member that picks the board's column in ModeRow, so one loop serves all three
    // boards.
    uint32_t ModeRow::*design;
  };
  for (const Board& b :
       {Board{BOARD_ID_TAVI3, &ModeRow::tavi3}, Board{BOARD_ID_VELL, &ModeRow::vell},
        Board{BOARD_ID_TAVI2, &ModeRow::tavi2}}) {
    ASSERT_TRUE(Use(b.id));
    for (uint32_t mode = 0; mode < std::size(kModes); ++mode) {
      const ModeRow& row = kModes[mode];
      const uint32_t design = row.*(b.design);
      // The three fields start as all ones, so a zero field must really be written. Bits 20-23
      // start as zeros, so a stray set bit there would be noticed as well.
      Put(131, 0xFF0FFFFF);
      // No design is loaded before each mode, so the one found afterwards must have been requested
      // by this very call.
      cardsim::SetLoadedBitfile(board_, 0);
      // Where the board has no design the call returns false, yet the register checks below still
      // apply: the converter fields are programmed all the same, and the loaded design stays 0.
      EXPECT_EQ(card_.SetT2ConversionMode(QMX2T2ConversionMode(mode)), design != 0)
          << QMX2BoardIDString(b.id) << " mode " << mode;
      const uint32_t reg = Raw(131);
      EXPECT_EQ(reg & 7, row.in) << mode;
      EXPECT_EQ((reg >> 12) & 7, row.out) << mode;
      EXPECT_EQ((reg >> 6) & 1, row.pulldown) << mode;
      EXPECT_EQ(reg | 0x7047, 0xFF0FFFFFu) << "only the three fields change";
      EXPECT_EQ(cardsim::LoadedBitfile(board_), design) << QMX2BoardIDString(b.id) << " " << mode;
    }
  }
}

TEST_F(OutputRoutingTest, ConversionModesAskOnlyForADesignThatIsNotLoaded) {
  // Loaded already: no request.
  cardsim::SetLoadedBitfile(board_, 9);
  cardsim::ClearCallLog();
  EXPECT_TRUE(card_.SetT2ConversionMode(QMX2_CONVERSIONMODE_1080psf_2398_TO_525_5994));
  EXPECT_TRUE(cardsim::CallsOf(CARDSIM_METHOD_PROGRAM_BITFILE).empty());
  EXPECT_EQ(Raw(131) & 0x7047, 0x2040u);

  // The driver cannot say what is loaded: the design is asked for.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_GET_BITFILE_INFO, CARDSIM_ERROR_GENERAL);
  Printed(
      [&] { EXPECT_TRUE(card_.SetT2ConversionMode(QMX2_CONVERSIONMODE_1080i_5994_TO_525_5994)); });
  EXPECT_EQ(cardsim::CallsOf(CARDSIM_METHOD_PROGRAM_BITFILE).size(), 1u);

  // A board without converter designs only takes the registers.
  ASSERT_TRUE(Use(BOARD_ID_TAVILH));
  // This returns true without any design, unlike the Tavi 2 modes that lack one: there the board
  // has converter designs, just not for that mode.
  EXPECT_TRUE(card_.SetT2ConversionMode(QMX2_CONVERSIONMODE_720p_5000_TO_1080i_5000));
  EXPECT_EQ(Raw(131) & 0x7047, 0x0001u);
  EXPECT_TRUE(cardsim::CallsOf(CARDSIM_METHOD_PROGRAM_BITFILE).empty());

  // Beyond the last mode: refused before any write.
  cardsim::ClearCallLog();
  // The whole call log must be empty, so the range check comes before register reads as well as
  // writes. The value 0xFFFFFFFF checks that a huge number is not taken as a negative one below
  // the limit.
  EXPECT_FALSE(card_.SetT2ConversionMode(QMX2_CONVERSIONMODE_UNKNOWN));
  EXPECT_FALSE(card_.SetT2ConversionMode(QMX2T2ConversionMode(0xFFFFFFFF)));
  EXPECT_TRUE(cardsim::CallLog().empty());

  card_.Close();
  EXPECT_FALSE(card_.SetT2ConversionMode(QMX2_CONVERSIONMODE_1080i_5994_TO_525_5994));
}

TEST_F(OutputRoutingTest, TheConversionModeReadsBackFromItsStandards) {
  // Several modes share a pair of standards, so reading back cannot always return the mode that
  // was set. Pair 0 to 2 gives mode 0 though modes 11-16 use it too, and 0 to 1, used by modes
  // 17-20, gives 25, the unknown mode, with a true result. An input standard of 4 or 6 makes the
  // call fail.
  struct Case {
    uint32_t in, out;
    bool result;
    uint32_t mode;
  };
  const Case cases[] = {
      // clang-format off
      {0, 2, true, 0},  {0, 3, true, 1},  {1, 2, true, 2},  {1, 3, true, 3},  {2, 0, true, 4},
      {2, 1, true, 5},  {2, 2, true, 23}, {3, 0, true, 6},  {3, 1, true, 7},  {3, 3, true, 24},
      {0, 1, true, 25}, {1, 0, true, 25}, {0, 0, true, 25}, {3, 2, true, 25}, {2, 7, true, 25},
      {4, 0, false, 25}, {6, 2, false, 25},
      // clang-format on
  };
  for (const Case& c : cases) {
    // The pulldown bit is set in every row to show that it plays no part in the answer: 0 to 2
    // with pulldown still reads back as mode 0.
    Put(131, c.in | (c.out << 12) | 0x40);
    // 99 is no mode, so the comparison below shows that the function stores a result even when it
    // returns false.
    QMX2T2ConversionMode mode = QMX2T2ConversionMode(99);
    EXPECT_EQ(card_.GetT2ConversionMode(&mode), c.result) << c.in << " " << c.out;
    EXPECT_EQ(mode, c.mode) << c.in << " " << c.out;
  }
  // Standards that could not be read name nothing.
  Put(131, 2);
  // Register 131 holds 2 to 0, which would read as mode 4, and the variable starts at the valid
  // mode 0. Neither may remain: the failed read has to store the unknown mode.
  QMX2T2ConversionMode mode = QMX2T2ConversionMode(0);
  cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL);
  EXPECT_FALSE(card_.GetT2ConversionMode(&mode));
  EXPECT_EQ(mode, QMX2_CONVERSIONMODE_UNKNOWN);
}

// ---- Analog converters -------------------------------------------------------------------

TEST_F(OutputRoutingTest, TheDACModeSetsModeAndStandardAndReadsBackTheFirstOfEachPair) {
  // Mode: DAC mode, DAC standard, what reads back.
  const uint32_t table[][3] = {
      // clang-format off
      {12, 2, 0}, {8, 2, 1},  {9, 2, 2},   {10, 2, 3},  {1, 2, 4},
      {2, 2, 5},  {12, 3, 6}, {8, 3, 7},   {0, 3, 8},   {12, 0, 9},
      {12, 0, 9}, {12, 1, 11}, {8, 0, 12}, {8, 0, 12},  {8, 1, 14},
      // clang-format on
  };
  // The DAC mode goes to bits 21-24 and the standard to bits 13-15, which together are the mask
  // 0x1E0E000. Modes 9 and 10 both write 12 and 0, so mode 10 reads back as 9; likewise 13 reads
  // back as 12.
  for (uint32_t mode = 0; mode < std::size(table); ++mode) {
    Put(128, 0xFFFFFFFF);
    EXPECT_TRUE(card_.SetZAZVideoDACMode(QMX2T2VideoDACMode(mode))) << mode;
    EXPECT_EQ((Raw(128) >> 21) & 0xF, table[mode][0]) << mode;
    EXPECT_EQ((Raw(128) >> 13) & 0x7, table[mode][1]) << mode;
    EXPECT_EQ(Raw(128) | 0x1E0E000, 0xFFFFFFFFu) << mode;
    QMX2T2VideoDACMode back = QMX2T2VideoDACMode(99);
    EXPECT_TRUE(card_.GetZAZVideoDACMode(&back)) << mode;
    EXPECT_EQ(back, table[mode][2]) << mode;
  }
  cardsim::ClearCallLog();
  // The table ends at 14, so 15 is the first value out of range. It is refused without touching a
  // register.
  EXPECT_FALSE(card_.SetZAZVideoDACMode(QMX2T2VideoDACMode(15)));
  EXPECT_TRUE(cardsim::CallLog().empty());

  // A pair no mode makes reads as nothing.
  Put(128, (5u << 21) | (2u << 13));
  QMX2T2VideoDACMode back = QMX2T2VideoDACMode(99);
  // Unlike GetT2ConversionMode, this getter leaves the caller's variable alone when it fails, so a
  // caller must check the result before using it.
  EXPECT_FALSE(card_.GetZAZVideoDACMode(&back));
  EXPECT_EQ(back, 99u);

  // The standard is written only after the mode went in.
  Put(128, 0);
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
  // Mode 7 would write 8 and then standard 3. The first write fails, so the standard is never
  // attempted: one write is logged and the register stays 0. Otherwise the new standard would be
  // paired with the old DAC mode.
  Printed([&] { EXPECT_FALSE(card_.SetZAZVideoDACMode(QMX2T2VideoDACMode(7))); });
  EXPECT_EQ(Raw(128), 0u);
  EXPECT_EQ(Writes(), 1u);
}

TEST_F(OutputRoutingTest, TheADCModeRestoresTheProcAmpOnceTheDigitiserSettles) {
  EXPECT_TRUE(QMX2BoardCanDoProcAmp(BOARD_ID_TAVILH));
  ASSERT_TRUE(Use(BOARD_ID_TAVILH));
  Put(128, 0xFFFFFFFF);
  const uint64_t before = cardsim::FramesStepped(board_);
  EXPECT_TRUE(card_.SetLSVideoADCMode(QMX2LSVideoADCMode(13)));
  // Clearing bits 16-20 of all ones gives 0xFFE0FFFF, and 13 << 16 adds 0xD0000.
  EXPECT_EQ(Raw(128), 0xFFEDFFFFu);  // bits 16-20 hold 13
  // The call blocks for four frames on this board and then needs the driver, so it must not be
  // used where a caller cannot wait.
  EXPECT_EQ(cardsim::FramesStepped(board_) - before, 4u);
  EXPECT_EQ(cardsim::CallsOf(CARDSIM_METHOD_RESTORE_PROCAMP, board_).size(), 1u);

  // A board without a processing amplifier only takes the mode.
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  EXPECT_TRUE(card_.SetLSVideoADCMode(QMX2LSVideoADCMode(2)));
  EXPECT_EQ((Raw(128) >> 16) & 0x1F, 2u);
  // Without a processing amplifier there is nothing to restore, so the call must not wait for a
  // single frame.
  EXPECT_EQ(cardsim::FramesStepped(board_), 0u);
  EXPECT_TRUE(cardsim::CallsOf(CARDSIM_METHOD_RESTORE_PROCAMP).empty());

  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
  Printed([&] { EXPECT_FALSE(card_.SetLSVideoADCMode(QMX2LSVideoADCMode(2))); });
  card_.Close();
  EXPECT_FALSE(card_.SetLSVideoADCMode(QMX2LSVideoADCMode(2)));

  // The split lies between 11 and 12, and neither boundary value belongs to both groups. These
  // checks are static and work on the value alone, so the closed card above does not matter.
  EXPECT_TRUE(CQMX2Card::IsSDVideoADCMode(QMX2LSVideoADCMode(11)));
  EXPECT_FALSE(CQMX2Card::IsSDVideoADCMode(QMX2LSVideoADCMode(12)));
  EXPECT_TRUE(CQMX2Card::IsHDVideoADCMode(QMX2LSVideoADCMode(12)));
  EXPECT_FALSE(CQMX2Card::IsHDVideoADCMode(QMX2LSVideoADCMode(11)));
}
