// Output timing offsets: register 14 against each board's nominal timing,
// the hardware's step of three for a change of one, and the bounded wait
// for a frame between the two steps.
#include <cstdint>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "device/qmx2_enum_strings.h"
#include "device/qmx2_signal_utils.h"

namespace {

// A card that can stand for one opened as another board type, as a card
// reached through another host would be.
class TypedCard : public CQMX2Card {
 public:
  void SetType(QMX2BoardType type) { boardType_ = type; }
  // The software card's line counter moves one line per read, not with
  // time. With a stepped clock the one-frame wait's bound moves with the
  // reads too, at the pace of 1125 lines in a 25th of a second (28 to the
  // millisecond), so that how many polls the wait makes never depends on
  // the machine's speed.
  void StepClockWithReads() { stepped_ = true; }

 protected:
  unsigned FrameWaitClockMs() override {
    return stepped_ ? readings_++ / 28 : CQMX2Card::FrameWaitClockMs();
  }

 private:
  bool stepped_ = false;
  unsigned readings_ = 0;
};

class TimingTest : public CardTest {
 protected:
  void TearDown() override {
    card_.Close();
    CardTest::TearDown();
  }
  bool Use(QMX2BoardID id, QMX2BoardType type, QMX2VideoFormat format) {
    card_.Close();
    cardsim::Reset();
    board_ = AddBoard(id);
    if (board_ < 0 || !card_.Open(0, false, BOARDTYPE_QORTAVI, nullptr)) return false;
    cardsim::SetRegisterWriteHook(board_, 14,
                                  [this](uint32_t stored) { writes_.push_back(stored); });
    if (type) card_.SetType(type);
    // The format's registers, without anything else SetVideoFormat does.
    const uint32_t standard = GetQMX2StandardFromVideoFormat(format);
    uint32_t rate = GetQMX2FrameRateFromVideoFormat(format);
    cardsim::SetRegister(board_, 0, (standard << 7) | (rate & 7) | ((rate >> 3) << 22));
    return true;
  }
  // Starts a fresh record of the calls and of register 14's writes.
  void Watch() {
    cardsim::ClearCallLog();
    writes_.clear();
  }
  // The values written to register 14 since Watch, in order. They come from
  // the board itself, not the call log, which keeps only its latest calls
  // and may have dropped them behind a long poll.
  const std::vector<uint32_t>& TimingWrites() const { return writes_; }

  TypedCard card_;
  int board_ = -1;
  std::vector<uint32_t> writes_;
};

TEST_F(TimingTest, HorizontalOffsetsByBoard) {
  struct Case {
    const char* what;
    QMX2BoardID board;
    QMX2BoardType type;
    QMX2VideoFormat format;
    uint32_t timing;  // register 14 before
    int offset;
    std::vector<uint32_t> writes;
  };
  const uint32_t v = 0xABCD0000;
  const Case cases[] = {
      // clang-format off
      {"at nominal already", BOARD_ID_TAVI_HD22, BOARDTYPE_THD, QMX2_FORMAT_1080i_5000,
       v | 1904, 0, {}},
      {"earlier", BOARD_ID_TAVI_HD22, BOARDTYPE_THD, QMX2_FORMAT_1080i_5000, v | 1904, 5,
       {v | 1899}},
      {"clamped to the maximum", BOARD_ID_TAVI_HD22, BOARDTYPE_THD, QMX2_FORMAT_1080i_5000,
       v | 1904, -500, {v | 2192}},
      {"clamped to the minimum", BOARD_ID_TAVI_HD22, BOARDTYPE_TSD, QMX2_FORMAT_525_5994, v | 1440,
       0x7FFFFFFF, {v | 0}},
      {"one down goes three and back", BOARD_ID_TAVI_HD22, BOARDTYPE_THD, QMX2_FORMAT_1080i_5000,
       v | 1904, 1, {v | 1901, v | 1903}},
      {"one up goes three and back", BOARD_ID_TAVI_HD22, BOARDTYPE_THD, QMX2_FORMAT_1080i_5000,
       v | 1904, -1, {v | 1907, v | 1905}},
      {"routing boards count the other way", BOARD_ID_TAVI2, BOARDTYPE_THD,
       QMX2_FORMAT_1080i_5000, v | 1904, 1, {v | 1907, v | 1905}},
      {"the HS board by its identifier", BOARD_ID_TAVIHS, BOARDTYPE_QORTAVI,
       QMX2_FORMAT_720p_5994, v | 1263, 100, {v | 1163}},
      {"the Vell board steps directly", BOARD_ID_VELL, BOARDTYPE_QORTAVI,
       QMX2_FORMAT_1080i_5000, v | 4096, 1, {v | 4097}},
      {"the default range", BOARD_ID_TAVI3, BOARDTYPE_QORTAVI, QMX2_FORMAT_1080i_5000, v | 4096,
       3000, {v | 6144}},
      {"the default range's minimum", BOARD_ID_TAVI3, BOARDTYPE_QORTAVI, QMX2_FORMAT_2K_2400,
       v | 4096, -0x7FFFFFFF - 1, {v | 2048}},
      {"the LH table", BOARD_ID_TAVILH, BOARDTYPE_QORTAVI, QMX2_FORMAT_525_5994, v, 10,
       {v | 1616}},
      {"the LH table's 1080i 50", BOARD_ID_TAVILH, BOARDTYPE_QORTAVI, QMX2_FORMAT_1080i_5000, v,
       0, {v | 2392}},
      {"the LS board's 625", BOARD_ID_TAVILS, BOARDTYPE_QORTAVI, QMX2_FORMAT_625_5000, v, -20,
       // clang-format on
       {v | 1612}},
      {"the LS board's 525",
       BOARD_ID_TAVILS,
       BOARDTYPE_QORTAVI,
       QMX2_FORMAT_525_5994,
       v,
       0,
       {v | 1600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Use(c.board, c.type, c.format));
    cardsim::SetRegister(board_, 14, c.timing);
    Watch();
    ASSERT_TRUE(card_.SetVideoHOffset(c.offset));
    EXPECT_EQ(TimingWrites(), c.writes);
    if (!c.writes.empty()) {
      EXPECT_EQ(cardsim::GetRegister(board_, 14), c.writes.back());
    }
  }
}

TEST_F(TimingTest, VerticalOffsetsKeepTheHorizontalHalf) {
  struct Case {
    QMX2BoardID board;
    QMX2BoardType type;
    QMX2VideoFormat format;
    int offset;
    uint32_t vertical;
  };
  const Case cases[] = {
      {BOARD_ID_TAVI_HD22, BOARDTYPE_THD, QMX2_FORMAT_1080i_5000, 2, 1121},
      {BOARD_ID_TAVI_HD22, BOARDTYPE_THD, QMX2_FORMAT_1080i_5000, -10, 1124},
      {BOARD_ID_TAVI_HD22, BOARDTYPE_THD, QMX2_FORMAT_2K_1498, 5000, 1},
      {BOARD_ID_TAVI3, BOARDTYPE_QORTAVI, QMX2_FORMAT_1080i_5000, 7, 2055},
      {BOARD_ID_TAVILH, BOARDTYPE_QORTAVI, QMX2_FORMAT_720p_5994, -3, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    ASSERT_TRUE(Use(c.board, c.type, c.format));
    cardsim::SetRegister(board_, 14, 0x1234);
    ASSERT_TRUE(card_.SetVideoVOffset(c.offset));
    EXPECT_EQ(cardsim::GetRegister(board_, 14), (c.vertical << 16) | 0x1234);
    int back = 0;
    ASSERT_TRUE(card_.GetVideoVOffset(&back));
    int nominalV = 0, minV = 0, maxV = 0;
    ASSERT_TRUE(card_.GetNominalMinMaxHV(nullptr, nullptr, nullptr, &nominalV, &minV, &maxV));
    if (int(c.vertical) != minV && int(c.vertical) != maxV) {
      EXPECT_EQ(back, c.offset);
    }
  }
}

TEST_F(TimingTest, OffsetsReadBackAsTheyWereSet) {
  for (QMX2BoardID id : {BOARD_ID_TAVI3, BOARD_ID_TAVIHS, BOARD_ID_TAVILS}) {
    ASSERT_TRUE(Use(id, BOARDTYPE_QORTAVI, QMX2_FORMAT_625_5000));
    for (int offset : {-9, -1, 0, 1, 2, 30}) {
      ASSERT_TRUE(card_.SetVideoHOffset(offset));
      int back = 99;
      ASSERT_TRUE(card_.GetVideoHOffset(&back));
      EXPECT_EQ(back, offset) << QMX2BoardIDString(id);
    }
  }
}

TEST_F(TimingTest, NoTimingWithoutABoardAFormatOrOnTheTeskBoard) {
  ASSERT_TRUE(Use(BOARD_ID_TESK, BOARDTYPE_QORTAVI, QMX2_FORMAT_1080i_5000));
  int value = 0;
  Watch();
  EXPECT_FALSE(card_.GetNominalMinMaxHV(&value, &value, &value, &value, &value, &value));
  EXPECT_FALSE(card_.SetVideoHOffset(1));
  EXPECT_FALSE(card_.SetVideoVOffset(1));
  EXPECT_FALSE(card_.GetVideoHOffset(&value));
  EXPECT_FALSE(card_.GetVideoVOffset(&value));
  EXPECT_TRUE(TimingWrites().empty());

  ASSERT_TRUE(Use(BOARD_ID_TAVI3, BOARDTYPE_QORTAVI, QMX2_FORMAT_1080i_5000));
  cardsim::SetRegister(board_, 0, 6u << 7);  // no standard
  EXPECT_FALSE(card_.SetVideoHOffset(1));
  CQMX2Card closed;
  EXPECT_FALSE(closed.SetVideoVOffset(1));
  EXPECT_FALSE(closed.GetNominalMinMaxHV(&value, &value, &value, &value, &value, &value));
}

TEST_F(TimingTest, AnUnreadableTimingWordIsNotOverwritten) {
  ASSERT_TRUE(Use(BOARD_ID_TAVI3, BOARDTYPE_QORTAVI, QMX2_FORMAT_1080i_5000));
  cardsim::SetRegister(board_, 14, 0x08001000);
  // Find how many reads come before that of register 14.
  Watch();
  ASSERT_TRUE(card_.SetVideoHOffset(0));
  int before = 0;
  for (const auto& call : cardsim::CallsOf(CARDSIM_METHOD_READ_REGISTER, board_)) {
    if (call.scalarsIn[0] == 14) break;
    ++before;
  }
  for (auto set : {&CQMX2Card::SetVideoHOffset, &CQMX2Card::SetVideoVOffset}) {
    cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL, 1, before);
    Watch();
    EXPECT_FALSE((card_.*set)(40));
    EXPECT_TRUE(TimingWrites().empty());
    EXPECT_EQ(cardsim::GetRegister(board_, 14), 0x08001000u);
  }
  // A failed write fails the call.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
  Printed([&] { EXPECT_FALSE(card_.SetVideoHOffset(40)); });
}

TEST_F(TimingTest, TheStepWaitsOneFrameOfTheLineCounter) {
  ASSERT_TRUE(Use(BOARD_ID_TAVI3, BOARDTYPE_QORTAVI, QMX2_FORMAT_1080i_5000));
  // Bounded by reads, not by time: a slow machine still sees the whole frame.
  card_.StepClockWithReads();
  cardsim::SetRegister(board_, 14, 4096);
  Watch();
  ASSERT_TRUE(card_.SetVideoHOffset(1));
  // Between the two writes: the line counter read until it came round,
  // one frame of 1125 lines after its first reading.
  int lineReads = 0, writes = 0;
  for (const auto& call : cardsim::CallLog()) {
    if (call.target == CARDSIM_METHOD_WRITE_REGISTER && call.scalarsIn[0] == 14) ++writes;
    if (writes == 1 && call.target == CARDSIM_METHOD_READ_REGISTER && call.scalarsIn[0] == 18) {
      ++lineReads;
    }
  }
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(lineReads, 1 + 1125);
}

TEST_F(TimingTest, AWaitForACounterThatNeverComesRoundEnds) {
  ASSERT_TRUE(Use(BOARD_ID_TAVI3, BOARDTYPE_QORTAVI, QMX2_FORMAT_1080i_5000));
  // A counter that never shows a line twice, then one that stands still.
  cardsim::SetRegisterReadHook(board_, 18, [n = 0u](uint32_t) mutable { return ++n; });
  cardsim::SetRegister(board_, 14, 4096);
  Watch();
  EXPECT_TRUE(card_.SetVideoHOffset(1));
  EXPECT_EQ(TimingWrites(), (std::vector<uint32_t>{4099, 4097}));
  EXPECT_EQ(cardsim::GetRegister(board_, 14), 4097u) << "the step still ends where asked";

  cardsim::SetRegisterReadHook(board_, 18, nullptr);
  cardsim::SetLineCounterRunning(board_, false);
  Watch();
  EXPECT_TRUE(card_.SetVideoHOffset(0));
  EXPECT_EQ(TimingWrites(), (std::vector<uint32_t>{4094, 4096}));
}

}  // namespace
