// The software card a recorder captures from, as the stand-in host sets it
// up: one board whose first input carries a video format (its detection
// word in the input status register) and the card's test signal (a
// picture that says which frame it is, RP 188 time code, one tone per
// audio channel), and a clock the host moves one frame at a time whenever
// the capture has taken what the ring holds, so no frame is missed however
// fast the machine.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// What the software card's first input reports (its status word) when it
// carries a video format named as the recorder names formats ("720x486 @
// 29.97i", "1920x1080 @ 23.976sF", "1280x720 @ 59.94p"), and the host's
// whole-number time base of the format (29 for 29.97). False for a name
// the card's first input cannot carry.
bool InputStatusForFormat(std::string_view name, uint32_t* status, int16_t* timeBase);

class RecorderCard {
 public:
  // The signal's time code starts at 01:00:00:00 (counted at 30 frames).
  static constexpr uint32_t kStartTimecodeFrame = 3600 * 30;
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

  // One frame on, once the capture has taken what the ring holds; false
  // when it has not by the deadline.
  bool Step(std::chrono::steady_clock::time_point deadline);
  // Frames the card dropped in its capture ring.
  uint32_t Dropped() const;

 private:
  int board_ = -1;
  int16_t timeBase_ = 30;
};

}  // namespace host
