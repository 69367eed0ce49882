#include "host/recorder_card.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "cardsim/cardsim_hooks.h"
#include "foundation/pn_file.h"

namespace host {

namespace {

// The card's input status register, and its audio control register: the
// channels the card takes (bit 20: 16, else bit 16: 8, else 6) and whether
// the input carries embedded sound (bit 22).
constexpr uint32_t kInputStatusRegister = 22;
constexpr uint32_t kAudioControlRegister = 24;
constexpr uint32_t kSixteenChannels = 1u << 20;
constexpr uint32_t kEightChannels = 1u << 16;
constexpr uint32_t kEmbeddedAudioPresent = 1u << 22;
// The default board's memory as it is laid out for its largest pictures
// (1920x1080, 10-bit): 32 frame buffers of 8 MiB.
constexpr uint32_t kFrameBuffers = 32;

// A card's clock is its own: its frames arrive whatever the host's
// processors are doing. The recorder runs its capture threads at a
// real-time priority where it may, so the thread standing in for the
// card's clock goes above them; without that right it stays as it is, and
// the recorder's threads have none either.
void RunAboveTheRecordersThreads() {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  if (param.sched_priority > 0) pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// Pictures at the NTSC rates (29.97 and 59.94) carry drop-frame time code,
// as such material is labelled; 23.976 pictures, even on a 59.94 signal,
// keep a count that skips no label.
bool DropFrameTimeCode(const InputFormat& f) {
  const uint32_t num = f.pictureNum ? f.pictureNum : f.signalNum;
  const uint32_t den = f.pictureNum ? f.pictureDen : f.signalDen;
  return den == 1001 && (num == 30000 || num == 60000);
}

}  // namespace

bool InputFormatFor(std::string_view name, InputFormat* format) {
  int width = 0, height = 0;
  double rate = 0;
  char scan[4] = {};
  std::string text(name);
  // "(Wide)" pictures are the same signal.
  if (size_t wide = text.find(" (Wide)"); wide != std::string::npos) text.erase(wide, 7);
  int used = 0;
  if (std::sscanf(text.c_str(), "%dx%d @ %lf%3[ipsF]%n", &width, &height, &rate, scan, &used) !=
          4 ||
      used != int(text.size()))
    return false;
  const std::string kind = scan;
  if (kind != "i" && kind != "p" && kind != "sF") return false;
  // The rate code of the card's status word, by frame rate.
  auto is = [&](double r) { return std::fabs(rate - r) < 0.005; };
  unsigned geometry = 0, code = 0;
  bool progressive = false;
  if (width == 720 && (height == 486 || height == 480) && kind == "i") {
    geometry = 1;
    code = is(29.97) ? 4 : 0;
  } else if (width == 720 && height == 576 && kind == "i") {
    geometry = 2;
    code = is(25) ? 5 : 0;
  } else if (width == 1280 && height == 720 && kind == "p") {
    // The slower 720 rates travel in the 60, 59.94 and 50 signals.
    geometry = 3;
    code = is(60) || is(30) || is(24)             ? 1
           : is(59.94) || is(29.97) || is(23.976) ? 2
           : is(50) || is(25)                     ? 8
                                                  : 0;
  } else if (width == 1920 && height == 1080) {
    geometry = 4;
    progressive = kind == "p";
    code = is(30) ? 3 : is(29.97) ? 4 : is(25) ? 5 : is(24) ? 6 : is(23.976) ? 7 : 0;
    if (kind == "i" && code > 5) code = 0;
  }
  // 1080p at 50, 59.94 and 60 travels on two links (SMPTE 372), each an
  // interlaced signal of half the rate, on the first and the second input.
  const bool dualLink = width == 1920 && height == 1080 && kind == "p" &&
                        (is(50) || is(59.94) || is(60));
  if (dualLink) {
    code = is(60) ? 3 : is(59.94) ? 4 : 5;
    progressive = false;
  }
  if (geometry == 0 || code == 0) return false;
  InputFormat f;
  f.status = (code & 7) | (geometry & 7) << 4 | (progressive ? 1u : 0u) << 7 | (code >> 3) << 28;
  if (dualLink) f.status |= f.status << 8;
  f.timeBase = int16_t(std::floor(rate + 0.01));
  // The rate as the card counts it: whole rates over 1, the others over 1001.
  const bool whole = std::fabs(rate - std::round(rate)) < 0.005;
  const uint32_t rateNum = whole ? uint32_t(std::lround(rate)) : uint32_t(std::lround(rate * 1.001)) * 1000;
  const uint32_t rateDen = whole ? 1 : 1001;
  f.signalNum = rateNum, f.signalDen = rateDen;
  if (geometry == 3 && rate < 49) {
    f.pictureNum = rateNum, f.pictureDen = rateDen;
    f.signalNum = code == 8 ? 50 : whole ? 60 : 60000;
    f.signalDen = code == 8 || whole ? 1 : 1001;
  }
  *format = f;
  return true;
}

bool InputStatusForFormat(std::string_view name, uint32_t* status, int16_t* timeBase) {
  InputFormat f;
  if (!InputFormatFor(name, &f)) return false;
  *status = f.status;
  *timeBase = f.timeBase;
  return true;
}

RecorderCard::~RecorderCard() {
  StopClock();
  if (board_ >= 0) cardsim::Reset();
}

bool RecorderCard::Install(std::string_view format, std::string* error) {
  if (!InputFormatFor(format, &input_)) {
    *error = "the software card's input cannot carry '" + std::string(format) + "'";
    return false;
  }
  cardsim::Reset();
  cardsim::SetClockMode(cardsim::ClockMode::kManual);
  cardsim::BoardSpec spec;
  spec.frameCount = kFrameBuffers;
  board_ = cardsim::AddBoard(spec);
  if (board_ < 0) {
    *error = "the software card refused its board";
    return false;
  }
  timeBase_ = input_.timeBase;
  cardsim::SetRegister(board_, kInputStatusRegister, input_.status);
  StartSignal(true);
  return true;
}

void RecorderCard::StartSignal(bool audio) {
  const uint32_t control = cardsim::GetRegister(board_, kAudioControlRegister);
  cardsim::InputSignal signal;
  signal.audioChannels = control & kSixteenChannels ? 16 : control & kEightChannels ? 8 : 6;
  const cardsim::FrameRate rate{input_.signalNum, input_.signalDen};
  signal.dropFrame = DropFrameTimeCode(input_);
  signal.startTimecodeFrame = cardsim::TimecodeCount(1, 0, 0, 0, rate, signal.dropFrame);
  signal.pictureRate = {input_.pictureNum, input_.pictureDen};
  cardsim::SetInputSignal(board_, signal);
  signal_ = signal;
  cardsim::SetRegister(board_, kAudioControlRegister,
                       audio ? control | kEmbeddedAudioPresent : control & ~kEmbeddedAudioPresent);
}

bool RecorderCard::Step(std::chrono::steady_clock::time_point deadline) {
  while (cardsim::GetCarouselChannel(board_, kCaptureChannel).level > 1) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  cardsim::StepFrames(board_, 1);
  return true;
}

void RecorderCard::StartClock(std::chrono::steady_clock::time_point deadline, InputClock mode) {
  StopClock();
  if (mode == InputClock::kLive) MakeMemoryReady();
  clockStop_ = false;
  clock_ = std::thread([this, deadline, mode] {
    RunAboveTheRecordersThreads();
    if (mode == InputClock::kLive)
      RunLive(deadline);
    else
      RunStepped(deadline);
  });
}

void RecorderCard::MakeMemoryReady() {
  uint64_t size = 0;
  uint8_t* memory = cardsim::FrameMemory(board_, &size);
  if (!memory || size == 0) return;
  // A real card's memory is there before its input runs; the software
  // card's is mapped as it is first written, which on a busy machine can
  // cost more than a frame's time per frame buffer, and would be charged to
  // the live input's first frames. Made ready here, before the input runs.
  PnMakeResident(memory, size);
}

void RecorderCard::RunLive(std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(double(input_.signalDen) / double(input_.signalNum)));
  auto next = Clock::now() + period;
  while (!clockStop_.load(std::memory_order_acquire)) {
    std::this_thread::sleep_until(std::min(next, deadline));
    const auto now = Clock::now();
    if (now >= deadline) break;
    // The input's frames keep their time whatever the host does: a wake
    // that comes late brings the frames it missed, which a recorder that
    // has not taken the ring's drops. Only a clock held up for longer than
    // a second (a stopped process) starts its count afresh.
    if (now - next > std::chrono::seconds(1)) next = now;
    while (next <= now && !clockStop_.load(std::memory_order_acquire)) {
      cardsim::StepFrames(board_, 1);
      clockFrames_.fetch_add(1, std::memory_order_release);
      next += period;
    }
  }
}

void RecorderCard::RunStepped(std::chrono::steady_clock::time_point deadline) {
  while (!clockStop_.load(std::memory_order_acquire) &&
         std::chrono::steady_clock::now() < deadline) {
    // Frames matter only to a ring that runs (or is stopping, which takes
    // verticals); the rest of the time the clock idles rather than spin.
    const cardsim::CarouselChannelView ring = cardsim::GetCarouselChannel(board_, kCaptureChannel);
    if (!ring.initialised ||
        (ring.state != cardsim::kCarouselRunning && ring.state != cardsim::kCarouselStopping)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (ring.level > 1) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      continue;
    }
    cardsim::StepFrames(board_, 1);
    clockFrames_.fetch_add(1, std::memory_order_release);
    // A vertical that brought no frame (a ring on its way to a stop)
    // waits like any other: the clock never spins above the recorder.
    if (cardsim::GetCarouselChannel(board_, kCaptureChannel).level <= ring.level)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

void RecorderCard::StopClock() {
  clockStop_ = true;
  if (clock_.joinable()) clock_.join();
}

bool RecorderCard::Tick(std::chrono::steady_clock::time_point deadline) {
  const uint64_t before = clockFrames_.load(std::memory_order_acquire);
  const auto until = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
  while (clockFrames_.load(std::memory_order_acquire) == before &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  return std::chrono::steady_clock::now() < deadline;
}

bool RecorderCard::WaitForFirstTake(std::chrono::steady_clock::time_point deadline) const {
  for (;;) {
    const cardsim::CarouselChannelView ring = cardsim::GetCarouselChannel(board_, kCaptureChannel);
    if (ring.initialised && ring.processed > ring.level) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

uint32_t RecorderCard::Dropped(int32_t pictures) const {
  if (pictures <= 0) return 0;
  const cardsim::FrameRate rate = InputRate();
  // The first picture the ring could hold: the one its first frame begins,
  // or else the next.
  const uint64_t first = cardsim::InputFrameBeginsPicture(signal_, 0, rate) ? 0 : 1;
  int32_t held = 0;
  uint64_t last = 0;
  for (const uint64_t frame : cardsim::TakenInputFrames(board_, kCaptureChannel)) {
    if (!cardsim::InputFrameBeginsPicture(signal_, frame, rate)) continue;
    last = cardsim::InputPictureOf(signal_, frame, rate);
    if (++held == pictures) break;
  }
  if (held == 0 || last + 1 < first + uint64_t(held)) return 0;
  return uint32_t(last + 1 - first - uint64_t(held));
}

}  // namespace host
