// FPGA design selection: which design each board needs for a format, a
// secondary format and a direction, and the requests the driver sees.
#include <cstdint>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "device/qmx2_enum_strings.h"

namespace {

using BitfileTest = BoardTest;

// Register 0 for a format: standard and rate only.
uint32_t FormatState(QMX2VideoFormat f) {
  struct Row {
    QMX2VideoFormat format;
    uint32_t standard, rate;
  };
  // Rate codes run past 7: 720p 50 uses 8, which does not fit in the three low rate bits and so
  // exercises the separate high bit.
  const Row rows[] = {{QMX2_FORMAT_1080i_5000, 0, 5},
                      {QMX2_FORMAT_1080i_5994, 0, 4},
                      {QMX2_FORMAT_720p_5000, 1, 8},
                      {QMX2_FORMAT_525_5994, 2, 4},
                      {QMX2_FORMAT_625_5000, 3, 5}};
  for (const Row& r : rows) {
    // The rate is split, its low three bits at bit 0 and its fourth bit at bit 22, with the
    // standard from bit 7. 720p 50 is standard 1 and rate 8, which gives 0x80 | 0 | 0x400000 =
    // 0x400080.
    if (r.format == f) return (r.standard << 7) | (r.rate & 7) | ((r.rate >> 3) << 22);
  }
  // Marks the test as failed but does not stop it; the 0 returned would read as standard 0 with
  // rate 0.
  ADD_FAILURE() << "no state for format " << f;
  return 0;
}

// Design requests the driver received, as bit-file types.
std::vector<uint64_t> Requests(int board) {
  std::vector<uint64_t> types;
  for (const auto& call : cardsim::CallsOf(CARDSIM_METHOD_PROGRAM_BITFILE, board)) {
    EXPECT_EQ(call.scalarsIn.size(), 2u);
    // The size is tested again because the expectation above does not stop the function, and
    // indexing a shorter list would be undefined. Only calls whose second scalar is 0 count as
    // requests for a design.
    if (call.scalarsIn.size() == 2 && call.scalarsIn[1] == 0) types.push_back(call.scalarsIn[0]);
  }
  return types;
}

TEST_F(BitfileTest, TheDesignEachBoardNeeds) {
  struct Case {
    const char* what;
    QMX2BoardID board;
    QMX2VideoFormat current;  // the card's format
    QMX2VideoFormat requested;
    QMX2VideoFormat secondary;  // driver register 10011
    uint32_t ch1Control;        // register 1: mode bit 0, frame-buffer format
    bool allowConversion;
    uint32_t loaded;
    uint32_t expected;
  };
  const auto none = QMX2_FORMAT_UNKNOWN;
  // The frame-buffer format starts at bit 1, so format 10 is 0x14. Its fifth bit sits apart at bit
  // 6, which is why adding 0x40 turns 10 into 26 in one of the rows.
  const uint32_t qrez = 10u << 1;
  // The answer is the design wanted, or 0 when none is needed or the wanted one is already loaded:
  // HS going from SD to HD wants 2, but gets 0 once 2 is in place. A requested format takes the
  // place of the card's own, so "Tavi 2: down" compares 1080i 50, not the current 525, with the
  // secondary format. With no request the card's current format is used.
  const Case cases[] = {
      {"HS: SD to HD", BOARD_ID_TAVIHS, QMX2_FORMAT_525_5994, QMX2_FORMAT_1080i_5000, none, 0, true,
       0, 2},
      {"HS: no format asked", BOARD_ID_TAVIHS, QMX2_FORMAT_525_5994, none, none, 0, true, 0, 0},
      {"HS: HD to SD", BOARD_ID_TAVIHS, QMX2_FORMAT_1080i_5000, QMX2_FORMAT_625_5000, none, 0, true,
       0, 1},
      {"HS: HD to HD", BOARD_ID_TAVIHS, QMX2_FORMAT_1080i_5000, QMX2_FORMAT_720p_5000, none, 0,
       true, 0, 0},
      {"HS: loaded already", BOARD_ID_TAVIHS, QMX2_FORMAT_525_5994, QMX2_FORMAT_1080i_5000, none, 0,
       true, 2, 0},
      {"HS2: SD to HD", BOARD_ID_TAVIHS2, QMX2_FORMAT_525_5994, QMX2_FORMAT_1080i_5000, none, 0,
       true, 0, 16},
      {"HS2: HD to SD", BOARD_ID_TAVIHS2, QMX2_FORMAT_720p_5000, QMX2_FORMAT_525_5994, none, 0,
       true, 16, 15},
      {"LH: SD to HD", BOARD_ID_TAVILH, QMX2_FORMAT_525_5994, QMX2_FORMAT_1080i_5000, none, 0, true,
       0, 6},
      {"LH: SD to HD, quarter resolution", BOARD_ID_TAVILH, QMX2_FORMAT_525_5994,
       QMX2_FORMAT_1080i_5000, none, qrez, true, 0, 13},
      {"LH: format 26 is not quarter resolution", BOARD_ID_TAVILH, QMX2_FORMAT_525_5994,
       QMX2_FORMAT_1080i_5000, none, qrez | 0x40, true, 0, 6},
      {"LH: HD kept, conversions not allowed", BOARD_ID_TAVILH, QMX2_FORMAT_1080i_5000, none, none,
       qrez, false, 6, 13},
      {"LH: HD kept, conversions allowed", BOARD_ID_TAVILH, QMX2_FORMAT_1080i_5000, none, none,
       qrez, true, 6, 0},
      {"LH: SD kept, conversions not allowed", BOARD_ID_TAVILH, QMX2_FORMAT_525_5994, none, none, 0,
       false, 0, 0},
      {"Tavi 2: down", BOARD_ID_TAVI2, QMX2_FORMAT_525_5994, QMX2_FORMAT_1080i_5000,
       QMX2_FORMAT_525_5994, 0, true, 0, 3},
      {"Tavi 2: up", BOARD_ID_TAVI2, QMX2_FORMAT_1080i_5000, QMX2_FORMAT_525_5994,
       QMX2_FORMAT_1080i_5000, 0, true, 0, 4},
      {"Tavi 2: SD on both sides", BOARD_ID_TAVI2, QMX2_FORMAT_525_5994, none, QMX2_FORMAT_525_5994,
       0, true, 0, 3},
      {"Tavi 2: 1080 on both sides", BOARD_ID_TAVI2, QMX2_FORMAT_1080i_5994, none,
       QMX2_FORMAT_1080i_5000, 0, true, 0, 0},
      {"Tavi 2: conversions not allowed", BOARD_ID_TAVI2, QMX2_FORMAT_525_5994,
       QMX2_FORMAT_1080i_5000, QMX2_FORMAT_525_5994, 0, false, 0, 0},
      {"Tavi 3: 1080 to 720", BOARD_ID_TAVI3, QMX2_FORMAT_525_5994, QMX2_FORMAT_1080i_5000,
       QMX2_FORMAT_720p_5000, 0, true, 0, 11},
      {"Tavi 3: 720 to 1080", BOARD_ID_TAVI3, QMX2_FORMAT_720p_5000, none, QMX2_FORMAT_1080i_5000,
       0, true, 0, 12},
      {"Tavi 3: HD down to SD", BOARD_ID_TAVI3, QMX2_FORMAT_720p_5000, none, QMX2_FORMAT_625_5000,
       0, true, 0, 9},
      {"Tavi 3: SD up to HD", BOARD_ID_TAVI3, QMX2_FORMAT_625_5000, none, QMX2_FORMAT_1080i_5000, 0,
       true, 0, 10},
      {"Tavi 3: SD on both sides", BOARD_ID_TAVI3, QMX2_FORMAT_625_5000, none, QMX2_FORMAT_625_5000,
       0, true, 0, 9},
      {"Tavi 3: loaded already", BOARD_ID_TAVI3, QMX2_FORMAT_1080i_5000, none,
       QMX2_FORMAT_720p_5000, 0, true, 11, 0},
      {"Tavi 3: conversions not allowed", BOARD_ID_TAVI3, QMX2_FORMAT_1080i_5000, none,
       QMX2_FORMAT_720p_5000, 0, false, 0, 0},
      {"Vell never switches here", BOARD_ID_VELL, QMX2_FORMAT_525_5994, QMX2_FORMAT_1080i_5000,
       QMX2_FORMAT_720p_5000, 0, true, 0, 0},
      {"ZAz has one design", BOARD_ID_ZAZ, QMX2_FORMAT_525_5994, QMX2_FORMAT_1080i_5000, none, 0,
       true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Use(c.board));
    Put(0, FormatState(c.current));
    Put(1, c.ch1Control);
    Put(10011, c.secondary);
    cardsim::SetLoadedBitfile(board_, c.loaded);
    EXPECT_EQ(card_.BitfileSwitchNeeded(c.board, c.requested, c.allowConversion), c.expected);
    // The driver's word: no switch at all.
    Put(10022, 0x40000000);
    // The same case again with register 10022 changed; even rows that wanted a design must now
    // answer 0.
    EXPECT_EQ(card_.BitfileSwitchNeeded(c.board, c.requested, c.allowConversion), 0u);
    // False here means that there was nothing to switch, not that a switch failed.
    EXPECT_FALSE(card_.CheckBitfile(c.requested));
  }
}

TEST_F(BitfileTest, CapturingTheConverterRunsFromTheInput) {
  struct Case {
    // The status word has one byte per input, SDI 1 in the low byte and SDI 2 in the next. 0x14 in
    // the selected input's byte is what matches the secondary format.
    uint32_t inputSelect, status;
    uint32_t expected;
  };
  // Primary 1080i 50, secondary 525: playing out that is a down-conversion.
  const Case cases[] = {
      {0, 0x0014, 4},  // SDI 1 carries the secondary format: up from it
      {1, 0x1400, 4},  // so does SDI 2, when it is the input
      {0, 0x1400, 3},  // SDI 1 carries something else
      {1, 0x0014, 3},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Use(BOARD_ID_TAVI2));
    Put(0, FormatState(QMX2_FORMAT_1080i_5000));
    // In capture the signal flows from the input into the card, so an input in the secondary
    // format must be raised to the primary. That reverses the design that playing out would need.
    Put(1, 1);  // capture
    Put(10010, c.inputSelect);
    Put(10011, QMX2_FORMAT_525_5994);
    Put(22, c.status);
    // No format is requested, so the card's own 1080i 50 is the primary. 4 is the design for going
    // up and 3 the one for going down, as in the Tavi 2 rows above.
    EXPECT_EQ(card_.BitfileSwitchNeeded(BOARD_ID_TAVI2, QMX2_FORMAT_UNKNOWN, true), c.expected)
        << c.inputSelect << " " << c.status;
  }
}

TEST_F(BitfileTest, WithoutTheDriversWordEveryWantedDesignCounts) {
  ASSERT_TRUE(Use(BOARD_ID_TAVIHS));
  Put(0, FormatState(QMX2_FORMAT_525_5994));
  cardsim::SetLoadedBitfile(board_, 2);
  EXPECT_EQ(card_.BitfileSwitchNeeded(BOARD_ID_TAVIHS, QMX2_FORMAT_1080i_5000, true), 0u);
  // With the query failing, the loaded design cannot be known, so the wanted design 2 is reported
  // although it is the one in place.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_GET_BITFILE_INFO, CARDSIM_ERROR_GENERAL);
  Printed([&] {
    EXPECT_EQ(card_.BitfileSwitchNeeded(BOARD_ID_TAVIHS, QMX2_FORMAT_1080i_5000, true), 2u);
  });
}

TEST_F(BitfileTest, RequestsReachTheDriverFromEveryCaller) {
  // A format change: the design is asked for before the format is written.
  ASSERT_TRUE(Use(BOARD_ID_TAVIHS));
  ASSERT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_525_5994, false));
  // Cleared after the SD format is set, so the log holds only what the change to HD causes.
  cardsim::ClearCallLog();
  ASSERT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_1080i_5000, false));
  EXPECT_EQ(Requests(board_), (std::vector<uint64_t>{2}));
  EXPECT_EQ(cardsim::LoadedBitfile(board_), 2u);
  const auto log = cardsim::CallLog();
  ASSERT_FALSE(log.empty());
  // The log's size stands for "not found". If no request was made, `request` keeps that value and
  // the order check below fails.
  size_t request = log.size(), firstWrite = log.size();
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].target == CARDSIM_METHOD_PROGRAM_BITFILE && request == log.size()) request = i;
    if (log[i].target == CARDSIM_METHOD_WRITE_REGISTER && firstWrite == log.size()) firstWrite = i;
  }
  EXPECT_LT(request, firstWrite);
  // Asked again with the design in place: nothing.
  cardsim::ClearCallLog();
  // 1080i 59.94 needs the same design as 1080i 50, so the check finds it loaded, returns false and
  // sends nothing.
  EXPECT_FALSE(card_.CheckBitfile(QMX2_FORMAT_1080i_5994));
  EXPECT_TRUE(Requests(board_).empty());

  // The secondary format, the input select, the mode and the frame-buffer
  // format each check the design (unless told to skip).
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  Put(0, FormatState(QMX2_FORMAT_1080i_5000));
  // From here on the log is not cleared, so each expected list repeats the earlier requests and
  // adds at most one.
  cardsim::ClearCallLog();
  ASSERT_TRUE(card_.SetT2SecondaryVideoFormat(QMX2_FORMAT_525_5994));
  EXPECT_EQ(Raw(10011), uint32_t(QMX2_FORMAT_525_5994));
  // The card is at 1080i 50 in display mode and the secondary is now 525, so this is HD down to
  // SD, design 9.
  EXPECT_EQ(Requests(board_), (std::vector<uint64_t>{9}));
  // Capturing from SDI 2, which carries the secondary format: up from it.
  Put(22, 0x1400);
  // The last argument skips the check. The mode does change to capture, but the design it calls
  // for is asked for only when the input is selected next.
  ASSERT_TRUE(card_.SetMode(QMX2_CHANNEL1, QMX2_MODE_CAPTURE, true));
  EXPECT_EQ(Requests(board_).size(), 1u) << "skipped";
  ASSERT_TRUE(card_.SetT2InputVideoSelect(QMX2_INPUTVIDEO_SDI2));
  EXPECT_EQ(Raw(10010), 1u);
  EXPECT_EQ(Requests(board_), (std::vector<uint64_t>{9, 10}));
  // Back to display, the direction turns round again and design 9 replaces 10.
  ASSERT_TRUE(card_.SetMode(QMX2_CHANNEL1, QMX2_MODE_DISPLAY, false));
  EXPECT_EQ(Requests(board_), (std::vector<uint64_t>{9, 10, 9}));
  ASSERT_TRUE(card_.SetFrameBufferFormat(QMX2_CHANNEL1, QMX2_FBF_8BIT_YCBCR, true));
  // Written straight to the register, which checks nothing; the frame-buffer call that follows is
  // what notices that 1080 to 720 needs design 11.
  Put(10011, QMX2_FORMAT_720p_5000);
  ASSERT_TRUE(card_.SetFrameBufferFormat(QMX2_CHANNEL1, QMX2_FBF_10BIT_YCBCR, false));
  EXPECT_EQ(Requests(board_), (std::vector<uint64_t>{9, 10, 9, 11}));
}

TEST_F(BitfileTest, ARefusedSwitchFailsTheFormatChange) {
  ASSERT_TRUE(Use(BOARD_ID_TAVIHS));
  ASSERT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_525_5994, false));
  // Makes the driver refuse the design request; the requests made further down are not affected.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_PROGRAM_BITFILE, CARDSIM_ERROR_GENERAL);
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(card_.SetVideoFormat(QMX2_FORMAT_1080i_5000, false)); }),
            "ProgramXilinx error=e0000c01\n");
  QMX2VideoFormat f{};
  ASSERT_TRUE(card_.GetVideoFormat(&f));
  EXPECT_EQ(f, QMX2_FORMAT_1080i_5000) << "the format is written all the same";
  EXPECT_NE(cardsim::LoadedBitfile(board_), 2u);
  // Asked again, the switch goes through.
  ASSERT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_525_5994, false));
  ASSERT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_1080i_5000, false));
  EXPECT_EQ(cardsim::LoadedBitfile(board_), 2u);

  CQMX2Card closed;
  // A card that was never opened answers false.
  EXPECT_FALSE(closed.CheckBitfile(QMX2_FORMAT_1080i_5000));
}

}  // namespace
