// The software card a recorder captures from, as the stand-in host sets it
// up: one board whose first input carries a video format (its detection
// word in the input status register) and the card's test signal (a
// picture that says which frame it is, RP 188 time code, one tone per
// audio channel). Its input arrives as a real card's does, at its format's
// rate whatever the recorder does, so a recorder that falls behind drops
// frames; or, for what must not depend on the machine's speed, its clock
// is stepped a frame on only once the capture has taken what the ring
// holds, so no frame is missed however slow the machine.
#pragma once

#include <atomic>
#include <chrono>

#include "cardsim/cardsim_hooks.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace host {

// What the software card's first input carries for a video format named
// as the recorder names formats ("720x486 @ 29.97i", "1920x1080 @
// 23.976sF", "1280x720 @ 59.94p").
struct InputFormat {
  uint32_t status = 0;   // what the input reports: its status word
  int16_t timeBase = 0;  // the host's whole-number time base (29 for 29.97)
  // The signal's frame rate, and the rate of its pictures when slower (a
  // 1280x720 picture at 23.976 to 30 frames travels on a 59.94, 60 or 50
  // frame signal); {0, 1} when every frame is a picture of its own.
  uint32_t signalNum = 0, signalDen = 1;
  uint32_t pictureNum = 0, pictureDen = 1;
};
// False for a name the card's first input cannot carry.
bool InputFormatFor(std::string_view name, InputFormat* format);
// The status word and time base alone.
bool InputStatusForFormat(std::string_view name, uint32_t* status, int16_t* timeBase);

// How the card's clock moves while a capture runs.
enum class InputClock {
  kLive,     // at the input format's rate, in real time
  kStepped,  // a frame on once the capture has taken what the ring holds
};

class RecorderCard {
 public:
  // The Carousel channel a capture fills.
  static constexpr uint32_t kCaptureChannel = 2;

  RecorderCard() = default;
  // Removes the board: the recorder must have let go of it first.
  ~RecorderCard();
  RecorderCard(const RecorderCard&) = delete;
  RecorderCard& operator=(const RecorderCard&) = delete;

  // Replaces every board of the software card by one whose input carries
  // the format; the clock is stepped by hand. False (and why) for a format
  // the input cannot carry or a board the card refuses.
  bool Install(std::string_view format, std::string* error);
  int Board() const { return board_; }
  int16_t TimeBase() const { return timeBase_; }

  // The signal as the card is set now (after the recorder has applied its
  // settings): its sound has as many channels as the card takes, and the
  // input reports embedded sound or none.
  void StartSignal(bool audio);
  // The signal the input carries, and its frame rate.
  const cardsim::InputSignal& Signal() const { return signal_; }
  cardsim::FrameRate InputRate() const { return {input_.signalNum, input_.signalDen}; }

  // One frame on, once the capture has taken what the ring holds; false
  // when it has not by the deadline.
  bool Step(std::chrono::steady_clock::time_point deadline);

  // From StartClock to StopClock (or the deadline) a thread of the card's
  // own moves its clock, so that the recorder sees frames arrive while it
  // is inside a selector too: live, a frame each period of the input's
  // format (a period the thread wakes late for brings the frames it
  // missed), or stepped.
  void StartClock(std::chrono::steady_clock::time_point deadline,
                  InputClock mode = InputClock::kLive);
  void StopClock();
  // Waits a little for the clock to move on; false once the deadline has
  // passed.
  bool Tick(std::chrono::steady_clock::time_point deadline);
  // Waits until the capture has taken its first frame from the card;
  // false when it has not by the deadline.
  bool WaitForFirstTake(std::chrono::steady_clock::time_point deadline) const;
  // The pictures a take of `pictures` pictures lacks, told by the card's
  // frame numbers: those the input brought from the first picture begun in
  // the capture ring to the take's last that are not in the take (the card
  // lost their first frame). The take is the pictures its transfers began,
  // in order; frames taken after its last, and those the card lost after
  // it, are none of its business.
  uint32_t Dropped(int32_t pictures) const;

 private:
  void MakeMemoryReady();
  void RunLive(std::chrono::steady_clock::time_point deadline);
  void RunStepped(std::chrono::steady_clock::time_point deadline);

  int board_ = -1;
  int16_t timeBase_ = 30;
  InputFormat input_;
  cardsim::InputSignal signal_;
  std::thread clock_;
  std::atomic<bool> clockStop_{false};
  std::atomic<uint64_t> clockFrames_{0};
};

}  // namespace host
