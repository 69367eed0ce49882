// The Carousel: the command blocks a card sends, and playing and capturing
// through the software card's rings on its stepped clock.
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "card_fixture.h"

namespace {

using CarouselTest = OpenCardTest;

// The capture plug-in's ring: the channel value its identity record carries.
constexpr QMX2Crosspoint kCaptureRing = QMX2Crosspoint(2);

// The command block of the last Carousel call of one selector.
CAROUSEL_DATA LastBlock(uint32_t selector) {
  const auto calls = cardsim::CallsOf(selector);
  CAROUSEL_DATA data{};
  if (!calls.empty() && calls.back().structIn.size() == sizeof(data)) {
    std::memcpy(&data, calls.back().structIn.data(), sizeof(data));
  }
  return data;
}

TEST_F(CarouselTest, EachOperationSendsItsCommandBlock) {
  using Op = std::function<bool(CQMX2Card&)>;
  struct Case {
    const char* name;
    Op op;
    uint32_t command, channel;
    std::vector<uint32_t> values, flags;
  };
  const Case cases[] = {
      {"init",
       [](CQMX2Card& c) {
         return c.InitCarousel(QMX2CROSSPOINT_CHANNEL2, 11, 21,
                               {.audio = true, .flag8 = true, .value3 = true});
         // clang-format off
       }, 0, 1, {11, 21, 1, 0, 0, 0}, {1, 0, 1, 1, 1, 0, 0, 1}},
      {"init, negative end", [](CQMX2Card& c) {
         return c.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, -1,
                               {.flag3 = false, .flag4 = false, .flag5 = false});
       }, 0, 0, {0, 10, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"init, the player's ring", [](CQMX2Card& c) {
         return c.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 10);
       }, 0, 0, {0, 10, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 0, 0, 0}},
      {"init, the capture ring", [](CQMX2Card& c) {
         return c.InitCarousel(QMX2CROSSPOINT_CHANNEL2, 0, 10, QMX2CarouselOptions::Capture(true));
       }, 0, 1, {0, 10, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0}},
      {"start", [](CQMX2Card& c) { return c.StartCarousel(QMX2CROSSPOINT_CHANNEL1); },
       1, 0, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"pause", [](CQMX2Card& c) { return c.PauseCarousel(QMX2CROSSPOINT_CHANNEL1, true); },
       3, 0, {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"resume", [](CQMX2Card& c) { return c.PauseCarousel(QMX2CROSSPOINT_CHANNEL1, false); },
       3, 0, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"flush", [](CQMX2Card& c) { return c.FlushCarousel(QMX2CROSSPOINT_CHANNEL1); },
       6, 0, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"preroll", [](CQMX2Card& c) { return c.PrerollCarousel(QMX2CROSSPOINT_CHANNEL1, 3); },
       7, 0, {3, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"abort", [](CQMX2Card& c) { return c.AbortCarousel(QMX2CROSSPOINT_CHANNEL2); },
       9, 1, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cardsim::ClearCallLog();
    EXPECT_TRUE(c.op(card_));
    const CAROUSEL_DATA d = LastBlock(CARDSIM_METHOD_CAROUSEL_CONTROL);
    EXPECT_EQ(d.command, c.command);
    EXPECT_EQ(d.channel, c.channel);
    EXPECT_EQ(std::vector<uint32_t>(d.value, d.value + 6), c.values);
    EXPECT_EQ(std::vector<uint32_t>(d.flag, d.flag + 8), c.flags);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.address[i], 0u);
  }
}

// Each ring option lands on its own word of the block, flags 1-8 then
// value 3, and on no other.
TEST_F(CarouselTest, EachRingOptionHasAWordOfItsOwn) {
  using Option = bool QMX2CarouselOptions::*;
  const Option options[] = {
      &QMX2CarouselOptions::audio, &QMX2CarouselOptions::capture, &QMX2CarouselOptions::flag3,
      &QMX2CarouselOptions::flag4, &QMX2CarouselOptions::flag5,   &QMX2CarouselOptions::flag6,
      &QMX2CarouselOptions::flag7, &QMX2CarouselOptions::flag8,   &QMX2CarouselOptions::value3};
  for (size_t i = 0; i < std::size(options); ++i) {
    SCOPED_TRACE(i);
    QMX2CarouselOptions alone{.flag3 = false, .flag4 = false, .flag5 = false};
    alone.*options[i] = true;
    cardsim::ClearCallLog();
    ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 10, alone));
    const CAROUSEL_DATA d = LastBlock(CARDSIM_METHOD_CAROUSEL_CONTROL);
    std::vector<uint32_t> words(d.flag, d.flag + 8);
    words.push_back(d.value[2]);
    std::vector<uint32_t> want(9, 0);
    want[i] = 1;
    EXPECT_EQ(words, want);
  }
}

TEST_F(CarouselTest, CommandsTheDriverDoesNotTakeAndClosedCardsSendNothing) {
  CAROUSEL_TASK_STRUCT task{};
  cardsim::ClearCallLog();
  EXPECT_FALSE(card_.StartCarouselAtTime(QMX2CROSSPOINT_CHANNEL1, 0x0000000100000002ull));
  EXPECT_FALSE(card_.SetCarouselCaptureTask(QMX2CROSSPOINT_CHANNEL1, &task));
  CQMX2Card closed;
  CAROUSEL_STATUS_STRUCT status{};
  FRAME_STAMP_STRUCT stamp{};
  EXPECT_FALSE(closed.StartCarousel(QMX2CROSSPOINT_CHANNEL1));
  EXPECT_FALSE(closed.StopCarousel(QMX2CROSSPOINT_CHANNEL1));
  EXPECT_FALSE(closed.GetCarousel(QMX2CROSSPOINT_CHANNEL1, &status));
  EXPECT_FALSE(closed.GetFrameStamp(QMX2CROSSPOINT_CHANNEL1, 0, &stamp));
  EXPECT_TRUE(cardsim::CallLog().empty());

  // The block of a start at a time splits the 64-bit time into two values.
  class Peek : public CQMX2Card {
   public:
    bool Carousel(CAROUSEL_DATA& data) override {
      seen = data;
      return false;
    }
    CAROUSEL_DATA seen{};
  } peek;
  peek.Open(0, false, BOARDTYPE_QORTAVI, nullptr);
  peek.StartCarouselAtTime(QMX2CROSSPOINT_CHANNEL2, 0x0000000100000002ull);
  EXPECT_EQ(peek.seen.command, 10u);
  EXPECT_EQ(peek.seen.channel, 1u);
  EXPECT_EQ(peek.seen.value[0], 1u);
  EXPECT_EQ(peek.seen.value[1], 2u);
  peek.Close();
}

TEST_F(CarouselTest, TransfersCarryOnlyTheAddressesOfTheirKind) {
  ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 10));
  CAROUSEL_TRANSFER_STRUCT transfer{};
  transfer.desiredFrame = -1;
  CAROUSEL_TRANSFER_STATUS_STRUCT status{};
  CPyra2Routing routing;
  CAROUSEL_TASK_STRUCT task{};

  // Left-over addresses in a hand-made block are cleared before sending.
  CAROUSEL_DATA plain{};
  plain.command = QMX2_CAROUSEL_TRANSFER;
  plain.address[0] = reinterpret_cast<uintptr_t>(&transfer);
  plain.address[1] = reinterpret_cast<uintptr_t>(&status);
  plain.address[2] = plain.address[3] = 0x1234;
  ASSERT_TRUE(card_.Carousel(plain));
  CAROUSEL_DATA sent = LastBlock(CARDSIM_METHOD_CAROUSEL_TRANSFER);
  EXPECT_EQ(sent.address[2], 0u);
  EXPECT_EQ(sent.address[3], 0u);
  // The driver reads a private copy of the transfer record.
  EXPECT_NE(sent.address[0], plain.address[0]);
  EXPECT_EQ(sent.address[1], plain.address[1]);

  ASSERT_TRUE(card_.TransferWithCarouselEx(&transfer, &status, &routing));
  sent = LastBlock(CARDSIM_METHOD_CAROUSEL_TRANSFER);
  EXPECT_EQ(sent.command, 11u);
  EXPECT_EQ(sent.address[2], reinterpret_cast<uintptr_t>(&routing));
  EXPECT_EQ(sent.address[3], 0u);

  ASSERT_TRUE(card_.TransferWithCarouselEx2(&transfer, &status, &routing, &task));
  sent = LastBlock(CARDSIM_METHOD_CAROUSEL_TRANSFER);
  EXPECT_EQ(sent.command, 12u);
  EXPECT_NE(sent.address[3], 0u);
  EXPECT_NE(sent.address[3], reinterpret_cast<uintptr_t>(&task));
}

// A frame's worth of host data for playout tests: a picture whose words
// name the frame, a little audio, and the frame's user value.
struct HostFrame {
  explicit HostFrame(uint32_t n) : video(1024), audio(64) {
    for (size_t i = 0; i < video.size(); ++i) video[i] = n * 0x10000u + static_cast<uint32_t>(i);
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<int32_t>(n * 100 + i);
  }
  std::vector<uint32_t> video;
  std::vector<int32_t> audio;
};

CAROUSEL_TRANSFER_STRUCT PlayTransfer(QMX2Crosspoint channel, HostFrame& f, uint32_t userValue) {
  CAROUSEL_TRANSFER_STRUCT t{};
  t.channel = channel;
  t.videoBuffer = reinterpret_cast<uintptr_t>(f.video.data());
  t.videoSize = static_cast<uint32_t>(f.video.size() * 4);
  t.audioBuffer = reinterpret_cast<uintptr_t>(f.audio.data());
  t.audioSize = static_cast<uint32_t>(f.audio.size() * 4);
  t.frameRepeat = 1;
  t.desiredFrame = -1;
  t.userValue = userValue;
  t.segmentCount = 1;
  return t;
}

TEST_F(CarouselTest, PlayingLeavesEveryFrameAndItsStampOnTheCardInOrder) {
  constexpr int kFrames = 6;
  ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 10, {.audio = true}));
  std::vector<HostFrame> frames;
  for (int n = 0; n < kFrames; ++n) frames.emplace_back(n);
  for (int n = 0; n < kFrames; ++n) {
    CAROUSEL_TRANSFER_STRUCT t = PlayTransfer(QMX2CROSSPOINT_CHANNEL1, frames[n], 5000 + n);
    CAROUSEL_TRANSFER_STATUS_STRUCT s{};
    ASSERT_TRUE(card_.TransferWithCarousel(&t, &s));
    EXPECT_EQ(s.transferredFrame, n);
    EXPECT_EQ(s.stamp.currentUserValue, 5000u + n);
    EXPECT_EQ(s.audioByteCount, 256u);
  }
  CAROUSEL_STATUS_STRUCT status{};
  ASSERT_TRUE(card_.GetCarousel(QMX2CROSSPOINT_CHANNEL1, &status));
  EXPECT_EQ(status.state, QMX2_CAROUSEL_STATE_STOPPED);
  EXPECT_EQ(status.bufferLevel, 6u);
  EXPECT_EQ(status.endFrame - status.startFrame - static_cast<int>(status.bufferLevel), 4);

  ASSERT_TRUE(card_.StartCarousel(QMX2CROSSPOINT_CHANNEL1));
  const uint8_t* memory = cardsim::FrameMemory(board_);
  const uint64_t frameSize = card_.GetFrameBufferSize();
  for (int n = 0; n < kFrames; ++n) {
    cardsim::StepFrames(board_, 1);
    ASSERT_TRUE(card_.GetCarousel(QMX2CROSSPOINT_CHANNEL1, &status));
    EXPECT_EQ(status.state, QMX2_CAROUSEL_STATE_RUNNING);
    EXPECT_EQ(status.activeFrame, n);
    EXPECT_EQ(status.framesProcessed, n + 1u);
    // What the player reads as the time of the frame on output.
    FRAME_STAMP_STRUCT stamp{};
    ASSERT_TRUE(card_.GetFrameStamp(QMX2CROSSPOINT_CHANNEL1, status.activeFrame, &stamp));
    EXPECT_EQ(stamp.currentUserValue, 5000u + n);
    EXPECT_EQ(stamp.frame, static_cast<uint32_t>(n));
    EXPECT_EQ(cardsim::GetRegister(board_, 3), static_cast<uint32_t>(n));  // output frame
    EXPECT_EQ(std::memcmp(memory + n * frameSize, frames[n].video.data(), 4096), 0);
    cardsim::CarouselSlotView slot;
    ASSERT_TRUE(cardsim::GetCarouselSlot(board_, 0, n, &slot));
    EXPECT_EQ(slot.audio.size(), 256u);
    EXPECT_EQ(std::memcmp(slot.audio.data(), frames[n].audio.data(), 256), 0);
  }
  EXPECT_EQ(status.framesDropped, 0u);
  EXPECT_EQ(status.bufferLevel, 0u);

  // Dry: the last frame stays on output and each vertical counts a drop.
  cardsim::StepFrames(board_, 3);
  ASSERT_TRUE(card_.GetCarousel(QMX2CROSSPOINT_CHANNEL1, &status));
  EXPECT_EQ(status.activeFrame, kFrames - 1);
  EXPECT_EQ(status.framesProcessed, static_cast<uint32_t>(kFrames));
  EXPECT_EQ(status.framesDropped, 3u);

  // Each vertical of the play as it went out: the frames with their user
  // values and sizes, then the three that found the ring dry.
  const std::vector<cardsim::OutputVerticalView> shown = cardsim::OutputVerticals(board_, 0);
  ASSERT_EQ(shown.size(), size_t(kFrames) + 3);
  for (int n = 0; n < kFrames; ++n) {
    EXPECT_TRUE(shown[size_t(n)].fresh);
    EXPECT_EQ(shown[size_t(n)].userValue, 5000u + n);
    EXPECT_EQ(shown[size_t(n)].videoBytes, frames[size_t(n)].video.size() * 4);
  }
  for (size_t v = kFrames; v < shown.size(); ++v) EXPECT_FALSE(shown[v].fresh);
  ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 10, {.audio = true}));
  EXPECT_TRUE(cardsim::OutputVerticals(board_, 0).empty());
}

TEST_F(CarouselTest, ARingOfElevenTakesTenFramesAndThenNothing) {
  ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 10));
  HostFrame f(1);
  for (int n = 0; n < 11; ++n) {
    CAROUSEL_TRANSFER_STRUCT t = PlayTransfer(QMX2CROSSPOINT_CHANNEL1, f, n);
    CAROUSEL_TRANSFER_STATUS_STRUCT s{};
    ASSERT_TRUE(card_.TransferWithCarousel(&t, &s));
    EXPECT_EQ(s.transferredFrame, n < 10 ? n : -1);
  }
  // Once the first frame is on output its buffer is busy; the one before
  // it frees up and is filled next.
  ASSERT_TRUE(card_.StartCarousel(QMX2CROSSPOINT_CHANNEL1));
  cardsim::StepFrames(board_, 2);
  CAROUSEL_TRANSFER_STRUCT t = PlayTransfer(QMX2CROSSPOINT_CHANNEL1, f, 99);
  CAROUSEL_TRANSFER_STATUS_STRUCT s{};
  ASSERT_TRUE(card_.TransferWithCarousel(&t, &s));
  EXPECT_EQ(s.transferredFrame, 10);
}

TEST_F(CarouselTest, RoutingAndLutTakeEffectWithTheirFrame) {
  ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 10));
  HostFrame f0(0), f1(1);
  CPyra2Routing routing;
  routing.addWithRegisterAndValue({}, 138, 0x21, 0xFF00, 8);
  routing.addWithRegisterAndValue({}, 141, 0x05, 0xFF0000, 16);
  std::vector<uint32_t> lut(1536);
  for (size_t i = 0; i < lut.size(); ++i) lut[i] = static_cast<uint32_t>(i * 3);

  CAROUSEL_TRANSFER_STRUCT t0 = PlayTransfer(QMX2CROSSPOINT_CHANNEL1, f0, 0);
  CAROUSEL_TRANSFER_STATUS_STRUCT s{};
  ASSERT_TRUE(card_.TransferWithCarousel(&t0, &s));
  CAROUSEL_TRANSFER_STRUCT t1 = PlayTransfer(QMX2CROSSPOINT_CHANNEL1, f1, 1);
  t1.lutPresent = 1;
  t1.lutControl = 2815;
  t1.lutBuffer = reinterpret_cast<uintptr_t>(lut.data());
  ASSERT_TRUE(card_.TransferWithCarouselEx(&t1, &s, &routing));
  routing.clear();  // the driver kept its own copy

  cardsim::SetRegister(board_, 138, 0xAA00BB);
  ASSERT_TRUE(card_.StartCarousel(QMX2CROSSPOINT_CHANNEL1));
  cardsim::StepFrames(board_, 1);
  EXPECT_EQ(cardsim::GetRegister(board_, 138), 0xAA00BBu);
  EXPECT_EQ(cardsim::GetRegister(board_, 600), 0u);
  cardsim::StepFrames(board_, 1);
  EXPECT_EQ(cardsim::GetRegister(board_, 138), 0xAA21BBu);
  EXPECT_EQ(cardsim::GetRegister(board_, 141), 0x050000u);
  EXPECT_EQ(cardsim::GetRegister(board_, 512), 0u);
  EXPECT_EQ(cardsim::GetRegister(board_, 600), 88u * 3);
  EXPECT_EQ(cardsim::GetRegister(board_, 2047), 1535u * 3);
}

TEST_F(CarouselTest, TwoChannelsPlayTheirOwnRings) {
  ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 10));
  ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL2, 11, 21));
  HostFrame left(1), right(2);
  CAROUSEL_TRANSFER_STRUCT tl = PlayTransfer(QMX2CROSSPOINT_CHANNEL1, left, 10);
  CAROUSEL_TRANSFER_STRUCT tr = PlayTransfer(QMX2CROSSPOINT_CHANNEL2, right, 20);
  CAROUSEL_TRANSFER_STATUS_STRUCT s{};
  ASSERT_TRUE(card_.TransferWithCarousel(&tl, &s));
  EXPECT_EQ(s.transferredFrame, 0);
  ASSERT_TRUE(card_.TransferWithCarousel(&tr, &s));
  EXPECT_EQ(s.transferredFrame, 11);
  ASSERT_TRUE(card_.StartCarousel(QMX2CROSSPOINT_CHANNEL1));
  ASSERT_TRUE(card_.StartCarousel(QMX2CROSSPOINT_CHANNEL2));
  cardsim::StepFrames(board_, 1);
  FRAME_STAMP_STRUCT stamp{};
  ASSERT_TRUE(card_.GetFrameStamp(QMX2CROSSPOINT_CHANNEL2, 11, &stamp));
  EXPECT_EQ(stamp.currentUserValue, 20u);
  EXPECT_EQ(cardsim::GetRegister(board_, 7), 11u);
  const uint8_t* memory = cardsim::FrameMemory(board_);
  EXPECT_EQ(std::memcmp(memory + 11ull * card_.GetFrameBufferSize(), right.video.data(), 4096), 0);
}

TEST_F(CarouselTest, PauseHoldsFlushEmptiesAbortStopsAtOnce) {
  ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 10));
  HostFrame f(0);
  CAROUSEL_TRANSFER_STATUS_STRUCT s{};
  for (int n = 0; n < 5; ++n) {
    CAROUSEL_TRANSFER_STRUCT t = PlayTransfer(QMX2CROSSPOINT_CHANNEL1, f, n);
    ASSERT_TRUE(card_.TransferWithCarousel(&t, &s));
  }
  ASSERT_TRUE(card_.StartCarousel(QMX2CROSSPOINT_CHANNEL1));
  cardsim::StepFrames(board_, 1);
  ASSERT_TRUE(card_.PauseCarousel(QMX2CROSSPOINT_CHANNEL1, true));
  cardsim::StepFrames(board_, 3);
  auto view = cardsim::GetCarouselChannel(board_, 0);
  EXPECT_EQ(view.state, cardsim::kCarouselPaused);
  EXPECT_EQ(view.processed, 1u);
  EXPECT_EQ(view.dropped, 0u);
  ASSERT_TRUE(card_.PauseCarousel(QMX2CROSSPOINT_CHANNEL1, false));
  cardsim::StepFrames(board_, 1);
  EXPECT_EQ(cardsim::GetCarouselChannel(board_, 0).processed, 2u);

  ASSERT_TRUE(card_.FlushCarousel(QMX2CROSSPOINT_CHANNEL1));
  view = cardsim::GetCarouselChannel(board_, 0);
  EXPECT_EQ(view.level, 0u);
  EXPECT_EQ(view.state, cardsim::kCarouselRunning);
  // The next frame goes into the buffer after the one on output.
  CAROUSEL_TRANSFER_STRUCT t = PlayTransfer(QMX2CROSSPOINT_CHANNEL1, f, 77);
  ASSERT_TRUE(card_.TransferWithCarousel(&t, &s));
  EXPECT_EQ(s.transferredFrame, 2);

  ASSERT_TRUE(card_.AbortCarousel(QMX2CROSSPOINT_CHANNEL1));
  view = cardsim::GetCarouselChannel(board_, 0);
  EXPECT_EQ(view.state, cardsim::kCarouselStopped);
  EXPECT_EQ(view.level, 0u);
}

TEST_F(CarouselTest, APrerolledRingWaitsForItsFramesBeforeItMoves) {
  ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 10));
  ASSERT_TRUE(card_.PrerollCarousel(QMX2CROSSPOINT_CHANNEL1, 2));
  ASSERT_TRUE(card_.StartCarousel(QMX2CROSSPOINT_CHANNEL1));
  HostFrame f(0);
  CAROUSEL_TRANSFER_STATUS_STRUCT s{};
  CAROUSEL_TRANSFER_STRUCT t = PlayTransfer(QMX2CROSSPOINT_CHANNEL1, f, 1);
  ASSERT_TRUE(card_.TransferWithCarousel(&t, &s));
  cardsim::StepFrames(board_, 2);
  auto view = cardsim::GetCarouselChannel(board_, 0);
  EXPECT_EQ(view.processed, 0u);
  EXPECT_EQ(view.dropped, 0u);
  ASSERT_TRUE(card_.TransferWithCarousel(&t, &s));
  cardsim::StepFrames(board_, 1);
  EXPECT_EQ(cardsim::GetCarouselChannel(board_, 0).processed, 1u);
}

class StopTest : public CarouselTest {
 protected:
  void StartPlaying() {
    ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 10));
    ASSERT_TRUE(card_.StartCarousel(QMX2CROSSPOINT_CHANNEL1));
    cardsim::ClearCallLog();
  }
  static std::vector<uint32_t> ControlCommands() {
    std::vector<uint32_t> commands;
    for (const auto& call : cardsim::CallsOf(CARDSIM_METHOD_CAROUSEL_CONTROL)) {
      uint32_t command;
      std::memcpy(&command, call.structIn.data(), 4);
      commands.push_back(command);
    }
    return commands;
  }
};

TEST_F(StopTest, ARingThatGoesIdleWithinTwoFramesIsNotAborted) {
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  StartPlaying();
  EXPECT_TRUE(card_.StopCarousel(QMX2CROSSPOINT_CHANNEL1));
  EXPECT_EQ(ControlCommands(), std::vector<uint32_t>{2});
  EXPECT_EQ(cardsim::CallsOf(CARDSIM_METHOD_WAIT_INTERRUPT).size(), 2u);
  EXPECT_EQ(cardsim::CallsOf(CARDSIM_METHOD_CAROUSEL_STATUS).size(), 1u);
  EXPECT_EQ(cardsim::GetCarouselChannel(board_, 0).state, cardsim::kCarouselStopped);
}

TEST_F(StopTest, ARingStillRunningAfterTwoFramesIsAbortedAndTheAbortDecides) {
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  cardsim::SetCarouselStopDelay(board_, 5);
  StartPlaying();
  EXPECT_TRUE(card_.StopCarousel(QMX2CROSSPOINT_CHANNEL1));
  EXPECT_EQ(ControlCommands(), (std::vector<uint32_t>{2, 9}));
  EXPECT_EQ(cardsim::GetCarouselChannel(board_, 0).state, cardsim::kCarouselStopped);

  StartPlaying();
  // The stop goes through; the abort after it is refused.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_CAROUSEL_CONTROL, CARDSIM_ERROR_GENERAL, 1, 1);
  EXPECT_FALSE(card_.StopCarousel(QMX2CROSSPOINT_CHANNEL1));
  EXPECT_EQ(ControlCommands(), (std::vector<uint32_t>{2, 9}));
}

TEST_F(StopTest, AFailedStopGoesNoFurtherAndAFailedStatusReadStillEnds) {
  StartPlaying();
  cardsim::InjectFailure(board_, CARDSIM_METHOD_CAROUSEL_CONTROL, CARDSIM_ERROR_GENERAL);
  EXPECT_FALSE(card_.StopCarousel(QMX2CROSSPOINT_CHANNEL1));
  EXPECT_TRUE(cardsim::CallsOf(CARDSIM_METHOD_WAIT_INTERRUPT).empty());

  // Waits that time out (nothing steps the clock) and a status that cannot
  // be read: the zeroed status reads as stopped.
  cardsim::ClearCallLog();
  cardsim::InjectFailure(board_, CARDSIM_METHOD_CAROUSEL_STATUS, CARDSIM_ERROR_NOT_READY);
  EXPECT_TRUE(card_.StopCarousel(QMX2CROSSPOINT_CHANNEL1));
  EXPECT_EQ(ControlCommands(), std::vector<uint32_t>{2});
}

TEST_F(CarouselTest, TheNotReadyAnswerIsQuietAndOtherFailuresAreNot) {
  CAROUSEL_STATUS_STRUCT status{};
  status.state = 77;
  FRAME_STAMP_STRUCT stamp{};
  HostFrame f(0);
  CAROUSEL_TRANSFER_STRUCT t = PlayTransfer(QMX2CROSSPOINT_CHANNEL1, f, 1);
  CAROUSEL_TRANSFER_STATUS_STRUCT s{};
  // No ring on the channel yet: the card answers "not ready".
  EXPECT_EQ(Printed([&] {
              EXPECT_FALSE(card_.TransferWithCarousel(&t, &s));
              EXPECT_FALSE(card_.GetFrameStamp(QMX2CROSSPOINT_CHANNEL1, 0, &stamp));
            }),
            "");
  ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 10));
  EXPECT_EQ(
      Printed([&] { EXPECT_FALSE(card_.GetFrameStamp(QMX2CROSSPOINT_CHANNEL1, 11, &stamp)); }), "");
  // A stamp read that fails still leaves the channel and frame it asked for.
  EXPECT_EQ(stamp.channel, 0u);
  EXPECT_EQ(stamp.frame, 11u);

  cardsim::InjectFailure(board_, CARDSIM_METHOD_CAROUSEL_STATUS, CARDSIM_ERROR_NOT_READY);
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(card_.GetCarousel(QMX2CROSSPOINT_CHANNEL2, &status)); }),
            "");
  EXPECT_EQ(status.channel, 1u);  // set before the call, the rest as it was
  EXPECT_EQ(status.state, 77u);
  cardsim::InjectFailure(board_, CARDSIM_METHOD_CAROUSEL_STATUS, CARDSIM_ERROR_GENERAL);
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(card_.GetCarousel(QMX2CROSSPOINT_CHANNEL1, &status)); }),
            "-- Carousel GetCarousel() returned error 0xe0000c01\n");
  cardsim::InjectFailure(board_, CARDSIM_METHOD_CAROUSEL_TRANSFER, CARDSIM_ERROR_GENERAL);
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(card_.TransferWithCarousel(&t, &s)); }),
            "-- Carousel TransferCarousel() returned error 0xe0000c01\n");
  cardsim::InjectFailure(board_, CARDSIM_METHOD_CAROUSEL_FRAME_STAMP, CARDSIM_ERROR_GENERAL);
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(card_.GetFrameStamp(QMX2CROSSPOINT_CHANNEL1, 0, &stamp)); }),
            "");
  // A frame bigger than a frame buffer does not fit the card.
  t.videoSize = card_.GetFrameBufferSize() + 4;
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(card_.TransferWithCarousel(&t, &s)); }),
            "-- Carousel TransferCarousel() returned error 0xe0000c07\n");
  EXPECT_EQ(cardsim::GetCarouselChannel(board_, 0).level, 0u);
}

// ---- Capture -----------------------------------------------------------------

class CaptureTest : public CarouselTest {
 protected:
  static constexpr uint32_t kVideoBytes = 4096;
  void SetUp() override {
    CarouselTest::SetUp();
    cardsim::InputSignal signal;
    signal.videoBytes = kVideoBytes;
    signal.audioChannels = 8;
    signal.startTimecodeFrame = ((1 * 60 + 2) * 60 + 3) * 25 + 4;  // 01:02:03:04
    cardsim::SetInputSignal(board_, signal);
    cardsim::SetRegister(board_, 0, 5);  // 25 frames per second
  }
  // As the capture plug-in sets its ring up: channel value 2, frames 0 to
  // the frame count minus 2, audio, the capture flag.
  void StartCapture() {
    ASSERT_TRUE(card_.InitCarousel(kCaptureRing, 0, card_.GetNumberFrameBuffers() - 2,
                                   QMX2CarouselOptions::Capture(true)));
    ASSERT_TRUE(card_.StartCarousel(kCaptureRing));
  }
  // The RP 188 record of the first frame captured with the rate register
  // (register 0) and the signal.
  RP188_STRUCT FirstStamp(uint32_t global, const cardsim::InputSignal& signal) {
    cardsim::SetRegister(board_, 0, global);
    cardsim::SetInputSignal(board_, signal);
    StartCapture();
    cardsim::StepFrames(board_, 1);
    std::vector<uint32_t> video(4);
    std::vector<int32_t> audio(4);
    CAROUSEL_TRANSFER_STATUS_STRUCT s{};
    EXPECT_TRUE(Take(video, audio, s));
    EXPECT_EQ(s.transferredFrame, 0);
    return s.stamp.rp188;
  }
  bool Take(std::vector<uint32_t>& video, std::vector<int32_t>& audio,
            CAROUSEL_TRANSFER_STATUS_STRUCT& s) {
    CAROUSEL_TRANSFER_STRUCT t{};
    t.channel = 2;
    t.videoBuffer = reinterpret_cast<uintptr_t>(video.data());
    t.videoSize = static_cast<uint32_t>(video.size() * 4);
    t.audioBuffer = reinterpret_cast<uintptr_t>(audio.data());
    t.audioSize = static_cast<uint32_t>(audio.size() * 4);
    t.desiredFrame = -1;
    s = {};
    return card_.TransferWithCarousel(&t, &s);
  }
};

uint32_t Bcd(uint32_t v) { return (v % 10) | (v / 10) << 4; }

TEST_F(CaptureTest, CapturedFramesComeBackOldestFirstWithTimeCodeAndSound) {
  StartCapture();
  std::vector<uint32_t> video(kVideoBytes / 4 + 16, 0xEEEEEEEE);
  std::vector<int32_t> audio(8 * 2000, 0);
  CAROUSEL_TRANSFER_STATUS_STRUCT s{};
  // Nothing captured yet.
  ASSERT_TRUE(Take(video, audio, s));
  EXPECT_EQ(s.transferredFrame, -1);

  constexpr int kFrames = 5;
  cardsim::StepFrames(board_, kFrames);
  CAROUSEL_STATUS_STRUCT status{};
  ASSERT_TRUE(card_.GetCarousel(kCaptureRing, &status));
  EXPECT_EQ(status.state, QMX2_CAROUSEL_STATE_RUNNING);
  EXPECT_EQ(status.bufferLevel, static_cast<uint32_t>(kFrames));

  for (uint32_t n = 0; n < kFrames; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(Take(video, audio, s));
    EXPECT_EQ(s.transferredFrame, static_cast<int>(n));
    // The picture names its frame, and nothing beyond the picture moved.
    EXPECT_EQ(video[0], cardsim::InputPatternWord(n, 0));
    EXPECT_EQ(video[kVideoBytes / 4 - 1], cardsim::InputPatternWord(n, kVideoBytes / 4 - 1));
    EXPECT_EQ(video[kVideoBytes / 4], 0xEEEEEEEEu);
    // 01:02:03:04 plus n frames at 25 per second.
    const uint32_t frames = 4 + n;
    EXPECT_EQ(s.stamp.rp188.Bits0_31, (Bcd(frames) & 0xF) | (Bcd(frames) >> 4) << 8 | 3u << 16);
    EXPECT_EQ(s.stamp.rp188.Bits32_63, (2u | 1u << 16));
    EXPECT_EQ(s.stamp.rp188.DBB >> 24, 2u);
    // 48000 / 25 = 1920 samples of 8 channels, channel c a (c + 1) kHz tone.
    EXPECT_EQ(s.audioByteCount, 1920u * 8 * 4);
    const uint64_t first = n * 1920ull;
    for (uint32_t sample : {0u, 7u, 1919u}) {
      for (uint32_t c : {0u, 7u}) {
        const double phase = std::fmod((first + sample) * 1000.0 * (c + 1) / 48000, 1.0);
        const double expected = std::sin(2 * std::numbers::pi * phase) * 0x3FFFFF * 256;
        EXPECT_NEAR(audio[sample * 8 + c], expected, 256.5) << sample << " " << c;
      }
    }
  }
  ASSERT_TRUE(Take(video, audio, s));
  EXPECT_EQ(s.transferredFrame, -1);
}

TEST_F(CaptureTest, ShortBuffersTakeWhatFitsAndAFullRingDropsNewFrames) {
  StartCapture();
  const uint32_t ring = card_.GetNumberFrameBuffers() - 1;
  cardsim::StepFrames(board_, ring + 3);
  CAROUSEL_STATUS_STRUCT status{};
  ASSERT_TRUE(card_.GetCarousel(kCaptureRing, &status));
  EXPECT_EQ(status.bufferLevel, ring);
  EXPECT_EQ(status.framesDropped, 3u);
  EXPECT_EQ(status.framesProcessed, ring);

  std::vector<uint32_t> video(4);
  std::vector<int32_t> audio(10);
  CAROUSEL_TRANSFER_STATUS_STRUCT s{};
  ASSERT_TRUE(Take(video, audio, s));
  EXPECT_EQ(s.transferredFrame, 0);
  EXPECT_EQ(video[3], cardsim::InputPatternWord(0, 3));
  EXPECT_EQ(s.audioByteCount, 40u);

  // The freed buffer takes the next frame from the input.
  cardsim::StepFrames(board_, 1);
  ASSERT_TRUE(card_.GetCarousel(kCaptureRing, &status));
  EXPECT_EQ(status.bufferLevel, ring);
  EXPECT_EQ(status.framesProcessed, ring + 1);

  // The card tells which input frames were taken: those it dropped are
  // missing from among them, and the ring's count of dropped frames grows
  // with frames after the last taken too.
  cardsim::StepFrames(board_, 2);
  EXPECT_EQ(cardsim::GetCarouselChannel(board_, 2).dropped, 5u);
  for (uint32_t i = 0; i < ring; ++i) ASSERT_TRUE(Take(video, audio, s));
  std::vector<uint64_t> expected;
  for (uint64_t n = 0; n < ring; ++n) expected.push_back(n);
  expected.push_back(ring + 3);
  EXPECT_EQ(cardsim::TakenInputFrames(board_, 2), expected);
}

TEST_F(CaptureTest, StoppingACaptureRingEndsItWithoutAnAbort) {
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  StartCapture();
  cardsim::StepFrames(board_, 2);
  EXPECT_TRUE(card_.StopCarousel(kCaptureRing));
  const auto view = cardsim::GetCarouselChannel(board_, 2);
  EXPECT_EQ(view.state, cardsim::kCarouselStopped);
  EXPECT_EQ(view.processed, 2u);
  // Frames already captured can still be taken.
  std::vector<uint32_t> video(4);
  std::vector<int32_t> audio(4);
  CAROUSEL_TRANSFER_STATUS_STRUCT s{};
  ASSERT_TRUE(Take(video, audio, s));
  EXPECT_EQ(s.transferredFrame, 0);
}

TEST_F(CaptureTest, TimeCodeCountsAtTheFormatsNominalRate) {
  struct Case {
    uint32_t global;     // register 0: the rate in bits 0-2 and 22
    uint32_t count;      // frames since midnight
    uint32_t low, high;  // the RP 188 words
  };
  const Case cases[] = {
      {5, 25 * 61 + 1, 0x00010001, 0x00000001},         // 25: 00:01:01:01
      {4, 30 * 3600 + 29, 0x00000209, 0x00010000},      // 29.97 counts as 30: 01:00:00:29
      {1u << 22, 50 * 10 + 7, 0x09000003, 0x00000000},  // 50: frame pairs, odd one in bit 27
      {1, 60 * 59 + 58, 0x05090209, 0x00000000},        // 60: 00:00:59:29, even
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.global);
    cardsim::InputSignal signal;
    signal.videoBytes = 16;
    signal.startTimecodeFrame = c.count;
    const RP188_STRUCT stamp = FirstStamp(c.global, signal);
    EXPECT_EQ(stamp.Bits0_31, c.low);
    EXPECT_EQ(stamp.Bits32_63, c.high);
    EXPECT_EQ(stamp.DBB, 0x02020000u);
  }
}

// A signal that starts at 01:00:00:00 reads 01:00:00:00 in its first frame
// at every rate: counted by whole frames, by frame pairs above 30 frames a
// second, and by drop-frame labels where asked.
TEST_F(CaptureTest, TimeCodeCountOfOneHourIsOneHourAtEveryRate) {
  struct Case {
    uint32_t global;  // register 0: the rate in bits 0-2 and 22
    cardsim::FrameRate rate;
    bool drop;
    uint32_t low;  // the RP 188 word of 01:00:00:00 (seconds and frames)
  };
  const Case cases[] = {
      {7, {24000, 1001}, false, 0},        {6, {24, 1}, false, 0},
      {5, {25, 1}, false, 0},              {4, {30000, 1001}, false, 0},
      {4, {30000, 1001}, true, 1u << 10},  {3, {30, 1}, false, 0},
      {1u << 22, {50, 1}, false, 0},       {2, {60000, 1001}, false, 0},
      {2, {60000, 1001}, true, 1u << 10},  {1, {60, 1}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate.num << "/" << c.rate.den << " drop " << c.drop);
    cardsim::InputSignal signal;
    signal.videoBytes = 16;
    signal.dropFrame = c.drop;
    signal.startTimecodeFrame = cardsim::TimecodeCount(1, 0, 0, 0, c.rate, c.drop);
    const RP188_STRUCT stamp = FirstStamp(c.global, signal);
    EXPECT_EQ(stamp.Bits0_31, c.low);
    EXPECT_EQ(stamp.Bits32_63, 0x00010000u);  // hour 1
  }
  // Drop-frame labels skip frames 0 and 1 of each minute but every tenth:
  // the count after 00:00:59;29 is 00:01:00;02.
  const cardsim::FrameRate ntsc{30000, 1001};
  EXPECT_EQ(cardsim::TimecodeCount(0, 1, 0, 2, ntsc, true),
            cardsim::TimecodeCount(0, 0, 59, 29, ntsc, true) + 1);
  EXPECT_EQ(cardsim::TimecodeCount(0, 10, 0, 0, ntsc, true), 17982u);
  EXPECT_EQ(cardsim::TimecodeCount(1, 0, 0, 0, ntsc, true), 107892u);
}

// Pictures slower than the signal: a 23.976 picture on a 59.94 signal goes
// out on three frames, then two, and so on; each frame's time code marks
// which frames of its pair begin a picture (bit 5 the first, bit 4 the
// second), as a camera of such pictures marks them.
TEST_F(CaptureTest, SlowerPicturesRepeatAndTheTimeCodeMarksWhereEachBegins) {
  cardsim::SetRegister(board_, 0, 2);  // 59.94
  cardsim::InputSignal signal;
  signal.videoBytes = 16;
  signal.pictureRate = {24000, 1001};
  signal.startTimecodeFrame = cardsim::TimecodeCount(1, 0, 0, 0, {60000, 1001}, false);
  cardsim::SetInputSignal(board_, signal);
  StartCapture();
  // Frames 0 to 9: pictures 0 0 0 1 1 2 2 2 3 3; the pairs (0 1) (2 3)
  // (4 5) (6 7) (8 9) begin a picture at their first, second, second, at
  // neither, and at their first frame.
  const uint64_t pictures[] = {0, 0, 0, 1, 1, 2, 2, 2, 3, 3};
  const uint32_t marks[] = {1, 1, 2, 2, 2, 2, 0, 0, 1, 1};
  std::vector<uint32_t> video(4);
  std::vector<int32_t> audio(4);
  for (uint64_t n = 0; n < 10; ++n) {
    SCOPED_TRACE(n);
    cardsim::StepFrames(board_, 1);
    CAROUSEL_TRANSFER_STATUS_STRUCT s{};
    ASSERT_TRUE(Take(video, audio, s));
    ASSERT_NE(s.transferredFrame, -1);
    EXPECT_EQ(cardsim::InputPictureOf(signal, n, {60000, 1001}), pictures[n]);
    EXPECT_EQ(video[1], cardsim::InputPatternWord(pictures[n], 1));
    EXPECT_EQ((s.stamp.rp188.Bits0_31 >> 4) & 3, (marks[n] & 1) << 1 | (marks[n] >> 1));
    EXPECT_EQ((s.stamp.rp188.Bits0_31 >> 27) & 1, n & 1);  // the pair's second frame
  }
  // 29.97 pictures on the same signal: every pair begins one at its first.
  EXPECT_EQ(cardsim::InputPictureOf({.pictureRate = {30000, 1001}}, 7, {60000, 1001}), 3u);
}

// Pictures drawn beforehand are carried in turn, untouched by the frame
// buffers they would have been drawn into; the sound and time code go on
// as before, and a count of 0 draws every frame again.
TEST_F(CaptureTest, PreparedPicturesAreCarriedInTurnWithoutTouchingFrameMemory) {
  cardsim::PrepareInputPictures(board_, 3);
  uint8_t* memory = cardsim::FrameMemory(board_);
  std::memset(memory, 0xA5, card_.GetFrameBufferSize());
  StartCapture();
  std::vector<uint32_t> video(kVideoBytes / 4);
  std::vector<int32_t> audio(8 * 2000);
  for (uint64_t n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    if (n == 4) cardsim::PrepareInputPictures(board_, 0);
    cardsim::StepFrames(board_, 1);
    CAROUSEL_TRANSFER_STATUS_STRUCT s{};
    ASSERT_TRUE(Take(video, audio, s));
    ASSERT_EQ(s.transferredFrame, static_cast<int>(n));
    const uint64_t picture = n == 4 ? n : n % 3;
    EXPECT_EQ(video[0], cardsim::InputPatternWord(picture, 0));
    EXPECT_EQ(video.back(), cardsim::InputPatternWord(picture, kVideoBytes / 4 - 1));
    EXPECT_EQ(s.stamp.rp188.Bits0_31 & 0xFF, 4 + n);  // frames 04 on
    EXPECT_EQ(audio[1920 * 8 - 1], cardsim::InputAudioSample(7, n * 1920 + 1919, 48000));
  }
  EXPECT_EQ(memory[0], 0xA5);
  EXPECT_EQ(memory[kVideoBytes - 1], 0xA5);
}

// The tones repeat exactly, however far into the signal: every sample of a
// frame is the generator's sample of its place, and a period later (a
// thousand cycles of whole samples) the same value comes again.
TEST_F(CaptureTest, SoundIsTheGeneratorsSampleForSampleFarIntoTheSignal) {
  cardsim::SetRegister(board_, 0, 4);  // 29.97: 1601 and 1602 samples a frame
  StartCapture();
  std::vector<uint32_t> video(4);
  std::vector<int32_t> audio(8 * 2000);
  const cardsim::FrameRate rate{30000, 1001};
  for (uint64_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    cardsim::StepFrames(board_, 1);
    CAROUSEL_TRANSFER_STATUS_STRUCT s{};
    ASSERT_TRUE(Take(video, audio, s));
    const uint64_t first = cardsim::AudioSamplesBefore(n, rate, 48000);
    const uint64_t count = cardsim::AudioSamplesBefore(n + 1, rate, 48000) - first;
    ASSERT_EQ(s.audioByteCount, count * 8 * 4);
    for (uint64_t k = 0; k < count; ++k) {
      for (uint32_t c = 0; c < 8; ++c) {
        ASSERT_EQ(audio[k * 8 + c], cardsim::InputAudioSample(c, first + k, 48000))
            << k << " " << c;
      }
    }
  }
  struct Case {
    uint32_t rate, period;
  };
  for (const Case& c : {Case{48000, 48}, Case{96000, 96}, Case{44100, 441}}) {
    for (uint32_t channel : {0u, 5u, 15u}) {
      for (uint64_t sample : {uint64_t{0}, uint64_t{7}, uint64_t{1} << 40}) {
        const int32_t v = cardsim::InputAudioSample(channel, sample, c.rate);
        EXPECT_EQ(cardsim::InputAudioSample(channel, sample + c.period * 1000003ull, c.rate), v);
        const double phase =
            std::fmod(double(sample % c.rate) * 1000.0 * (channel + 1) / c.rate, 1.0);
        EXPECT_NEAR(v, std::sin(2 * std::numbers::pi * phase) * 0x3FFFFF * 256, 256.5)
            << c.rate << " " << channel << " " << sample;
      }
    }
  }
}

TEST(InputSignal, AudioFramesOfOneSecondAddUpToTheSampleRate) {
  const cardsim::FrameRate ntsc{30000, 1001};
  EXPECT_EQ(cardsim::AudioSamplesBefore(5, ntsc, 48000), 8008u);
  for (uint64_t n = 0; n < 30; ++n) {
    const uint64_t count = cardsim::AudioSamplesBefore(n + 1, ntsc, 48000) -
                           cardsim::AudioSamplesBefore(n, ntsc, 48000);
    EXPECT_TRUE(count == 1601 || count == 1602) << n;
  }
  EXPECT_EQ(cardsim::AudioSamplesBefore(25, {25, 1}, 48000), 48000u);
  EXPECT_EQ(cardsim::AudioSamplesBefore(24, {24000, 1001}, 96000), 96096u);
}

}  // namespace

// The dual-link 1080p formats keep one link's rate in the rate field and
// mark themselves in the SMPTE 372 bit; the card's verticals come at the
// format's own frame rate, on output and input alike.
TEST_F(CaptureTest, DualLinkFormatsRunAtTheirOwnFrameRate) {
  struct Case {
    QMX2VideoFormat format;
    QMX2FrameRate field;      // what the rate field keeps
    double periodMicros;      // one frame of the format
    uint32_t firstSamples;    // audio samples of the first captured frame
  };
  const Case cases[] = {
      {QMX2_FORMAT_1080p_5000_B, QMX2_FRAMERATE_2500, 20000.0, 960},
      {QMX2_FORMAT_1080p_5994_B, QMX2_FRAMERATE_2997, 1e6 * 1001 / 60000, 800},
      {QMX2_FORMAT_1080p_6000_B, QMX2_FRAMERATE_3000, 1e6 / 60, 800},
  };
  std::vector<uint32_t> video(4);
  std::vector<int32_t> audio(8 * 2000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ASSERT_TRUE(card_.SetVideoFormat(c.format, false));
    QMX2FrameRate field = QMX2_FRAMERATE_UNKNOWN;
    unsigned smpte372 = 0;
    ASSERT_TRUE(card_.GetFrameRate(&field));
    ASSERT_TRUE(card_.GetSmpte372(&smpte372));
    EXPECT_EQ(field, c.field);
    EXPECT_EQ(smpte372, 1u);

    // Two frames out on frame buffers 0 and 1, frames in from buffer 4 on.
    HostFrame first(0), second(1);
    ASSERT_TRUE(card_.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 3));
    for (HostFrame* f : {&first, &second}) {
      CAROUSEL_TRANSFER_STRUCT t = PlayTransfer(QMX2CROSSPOINT_CHANNEL1, *f, 0);
      CAROUSEL_TRANSFER_STATUS_STRUCT s{};
      ASSERT_TRUE(card_.TransferWithCarousel(&t, &s));
    }
    ASSERT_TRUE(card_.InitCarousel(kCaptureRing, 4, 10, QMX2CarouselOptions::Capture(true)));
    ASSERT_TRUE(card_.StartCarousel(QMX2CROSSPOINT_CHANNEL1));
    ASSERT_TRUE(card_.StartCarousel(kCaptureRing));
    cardsim::StepFrames(board_, 2);

    cardsim::CarouselSlotView out0{}, out1{}, in0{}, in1{};
    ASSERT_TRUE(cardsim::GetCarouselSlot(board_, 0, 0, &out0));
    ASSERT_TRUE(cardsim::GetCarouselSlot(board_, 0, 1, &out1));
    ASSERT_TRUE(cardsim::GetCarouselSlot(board_, 2, 4, &in0));
    ASSERT_TRUE(cardsim::GetCarouselSlot(board_, 2, 5, &in1));
    EXPECT_NEAR(double(out1.frameTime - out0.frameTime), c.periodMicros, 1.0);
    EXPECT_NEAR(double(in1.frameTime - in0.frameTime), c.periodMicros, 1.0);
    CAROUSEL_TRANSFER_STATUS_STRUCT s{};
    ASSERT_TRUE(Take(video, audio, s));
    EXPECT_EQ(s.audioByteCount, c.firstSamples * 8 * 4);
    card_.StopCarousel(QMX2CROSSPOINT_CHANNEL1);
    card_.StopCarousel(kCaptureRing);
  }
}
