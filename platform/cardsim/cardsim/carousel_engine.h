// The board's Carousel: per channel a ring of frame buffers that plays out
// one queued frame per output vertical, or fills one frame per input
// vertical from the input signal, while the program hands frames over (or
// takes them) one transfer at a time. Runs under its board's lock.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "cardsim/cardsim_hooks.h"
#include "cardsim/input_signal.h"
#include "cardsim/user_client.h"

namespace cardsim {

// What the Carousel needs of its board.
class CarouselCard {
 public:
  virtual ~CarouselCard() = default;
  // The start of one frame buffer, or null when there is no such frame.
  virtual uint8_t* FrameBuffer(uint32_t frame) = 0;
  virtual uint32_t FrameSize() const = 0;
  virtual uint32_t FrameCount() const = 0;
  virtual void WriteRegisterMasked(uint32_t reg, uint32_t value, uint32_t mask) = 0;
  virtual uint32_t* Registers(size_t* count) = 0;
  virtual uint64_t ClockMicros() const = 0;
  virtual uint64_t Frames() const = 0;  // verticals so far
  virtual FrameRate Rate() const = 0;
};

class CarouselEngine {
 public:
  static constexpr uint32_t kChannels = 4;

  explicit CarouselEngine(CarouselCard* card) : card_(card) {}

  // The Carousel methods; blocks and records are raw bytes as the user
  // client passes them.
  cardsim_return_t Control(const uint8_t* block);
  cardsim_return_t Status(uint32_t channel, uint8_t* status);
  cardsim_return_t Transfer(const uint8_t* block, uint8_t* transferStatus);
  cardsim_return_t FrameStamp(const uint8_t* block, uint8_t* blockOut);

  // One vertical: playout rings move on the output vertical, capture rings
  // on the input vertical; both come with each frame of the clock.
  void OutputVertical();
  void InputVertical();

  // Test hooks.
  CarouselChannelView View(uint32_t channel) const;
  bool Slot(uint32_t channel, uint32_t frame, CarouselSlotView* view) const;
  std::vector<OutputVerticalView> OutputVerticals(uint32_t channel) const;
  std::vector<uint64_t> TakenInputFrames(uint32_t channel) const;
  void LoseInputFrames(uint32_t channel, uint32_t frames);
  void SetStopDelay(uint32_t frames) { stopDelay_ = frames; }
  void SetStatusHook(CarouselStatusHook hook) { statusHook_ = std::move(hook); }
  void SetInput(const InputSignal& signal) { input_ = signal; }
  void PreparePictures(uint32_t count);

 private:
  struct Stamp {
    uint64_t frameTime = 0;
    uint64_t audioClock = 0;
    uint32_t rp188[3] = {};
    uint32_t userValue = 0;
  };
  struct SlotRecord {
    bool filled = false;
    uint32_t videoBytes = 0;
    uint32_t frameBufferFormat = 0;
    bool bottomToTop = false;
    uint32_t pitch = 0;
    std::vector<uint8_t> audio;
    std::vector<uint32_t> lut;
    std::vector<uint8_t> routing;
    Stamp stamp;
    // A captured frame whose picture is a prepared one: where it lies
    // (null: in the frame buffer).
    const uint8_t* prepared = nullptr;
    uint64_t inputFrame = 0;  // a captured frame's number in the input
  };
  struct Channel {
    bool initialised = false;
    bool capture = false;
    bool audio = false;
    int32_t start = 0;
    int32_t end = 0;
    uint32_t state = kCarouselStopped;
    uint32_t preroll = 0;
    bool waitingForPreroll = false;
    int32_t active = -1;
    uint32_t processed = 0;
    uint32_t dropped = 0;
    std::vector<uint64_t> taken;  // input frames transfers took, in order
    uint32_t toLose = 0;          // input frames to drop as if the ring were full
    uint32_t stopCountdown = 0;
    std::deque<int32_t> queue;
    int32_t next = 0;
    uint64_t inputFrames = 0;   // verticals the input brought while capturing
    uint64_t audioSamples = 0;  // samples captured or played so far
    std::vector<SlotRecord> slots;
    std::vector<OutputVerticalView> shown;  // what each output vertical showed

    uint32_t RingSize() const { return static_cast<uint32_t>(end - start + 1); }
    SlotRecord& At(int32_t frame) { return slots[static_cast<size_t>(frame - start)]; }
    const SlotRecord& At(int32_t frame) const { return slots[static_cast<size_t>(frame - start)]; }
    bool Holds(int64_t frame) const { return initialised && frame >= start && frame <= end; }
    int32_t Advance(int32_t frame) const { return frame == end ? start : frame + 1; }
  };

  cardsim_return_t Init(Channel& c, const uint8_t* block);
  cardsim_return_t Put(Channel& c, uint32_t command, const uint8_t* block, const uint8_t* transfer,
                       uint8_t* status);
  cardsim_return_t Take(Channel& c, const uint8_t* transfer, uint8_t* status);
  void FillStamp(const Channel& c, uint32_t channel, int32_t frame, uint8_t* stamp) const;
  bool StepStop(Channel& c);
  void PlayOut(uint32_t channel, Channel& c);
  void Capture(Channel& c);
  // Frame buffers one captured frame takes: 2 in 48-bit RGB, else 1.
  uint32_t CaptureSpan();
  // Picture `picture` of the input for a frame buffer: the prepared
  // picture when one holds that much of it (the buffer is left alone),
  // else null with the picture drawn into the buffer.
  const uint8_t* FillPicture(uint64_t picture, uint8_t* buffer, uint32_t bytes) const;

  CarouselCard* card_;
  std::array<Channel, kChannels> channels_;
  uint32_t stopDelay_ = 1;
  CarouselStatusHook statusHook_;
  InputSignal input_;
  std::vector<std::vector<uint8_t>> prepared_;
};

}  // namespace cardsim
