/*
 * Decodes raw command blocks into operations on rings of frame buffers, and moves those rings on
 * each output or input vertical. A channel's queue of frame numbers joins the two sides: for
 * playout, Put appends and PlayOut removes; for capture, Capture appends and Take removes. The
 * frame number also picks the slot record, which carries audio, LUT, routing and stamp beside the
 * picture. Init must succeed before a channel can start, transfer or react to verticals. The
 * caller's lock keeps commands and verticals from interleaving, as nothing here locks.
 */
#include "cardsim/carousel_engine.h"

#include <algorithm>
#include <cstring>

namespace cardsim {

namespace {

// Where the fields lie in the records the program passes.
namespace block {
// Byte offsets. A second flag follows at kFlag + 4, and for the routing transfers the routing
// table's address lies at kAddress + 16.
constexpr size_t kCommand = 0, kChannel = 4, kValue = 8, kFlag = 32, kAddress = 64;
constexpr size_t kSize = 96;
}  // namespace block
namespace transfer {
// The 64-bit addresses sit at offsets 4 and 20, which are not multiples of 8, so fields must go
// through Get32 and Get64 and not through a struct pointer.
constexpr size_t kChannel = 0, kVideo = 4, kVideoSize = 12, kAudio = 20, kAudioSize = 28,
                 kDesiredFrame = 56, kUserValue = 60, kFrameBufferFormat = 72, kBottomToTop = 76,
                 kLutPresent = 80, kLut = 88, kHostPitch = 144;
constexpr size_t kSize = 156;
}  // namespace transfer
namespace transfer_status {
// A whole stamp record is embedded at kStamp: 24 + 116 = 140, just where kAudioBytes begins.
// Changing the stamp's size would move the fields after it.
constexpr size_t kFrame = 8, kStamp = 24, kAudioBytes = 140, kAudioStartChannel = 144;
constexpr size_t kSize = 148;
}  // namespace transfer_status
namespace stamp {
constexpr size_t kChannel = 0, kFrameTime = 4, kFrame = 12, kAudioClock = 16, kCurrentTime = 52,
                 kCurrentFrame = 60, kRP188 = 64, kUserValue = 112;
constexpr size_t kSize = 116;
}  // namespace stamp
namespace status {
constexpr size_t kChannel = 0, kState = 4, kStart = 8, kEnd = 12, kActive = 16, kTime = 20,
                 kProcessed = 52, kDropped = 56, kLevel = 60;
constexpr size_t kSize = 92;
}  // namespace status

constexpr uint32_t kInit = 0, kStart = 1, kStop = 2, kPause = 3, kFlush = 6, kPreroll = 7,
                   kTransfer = 8, kAbort = 9, kTransferRouting = 11, kTransferRoutingTask = 12;
// Channel 1's control register holds its frame-buffer format (bits 1-4,
// the fifth bit in bit 6). In 48-bit RGB a frame takes two frame buffers:
// frame n of a ring lies where buffers 2n and 2n+1 are.
constexpr uint32_t kChannel1Control = 1;
constexpr uint32_t kFormat48BitRGB = 16;

constexpr size_t kLutWords = 3 * 512;
// The LUT fills registers 512 to 2047, so PlayOut needs a register file of at least 2048 words
// before it copies one.
constexpr uint32_t kLutFirstRegister = 512;
// One count word and 15 entries of 16 bytes: 4 + 15 * 16 = 244. This and kRoutingMaxEntries must
// change together.
constexpr size_t kRoutingBytes = 244;
constexpr uint32_t kRoutingMaxEntries = 15;
constexpr uint64_t kMaxAudioBytes = 4u << 20;
// Indexed by channel. Channels past the end of the table still run, but no register tells which
// frame they are on.
constexpr uint32_t kOutputFrameRegister[] = {3, 7};
constexpr uint32_t kInputFrameRegister[] = {4, 8};

// The copy through memcpy allows any alignment; values are in the host's byte order.
uint32_t Get32(const uint8_t* p, size_t at) {
  uint32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}
uint64_t Get64(const uint8_t* p, size_t at) {
  uint64_t v;
  std::memcpy(&v, p + at, 8);
  return v;
}
void Put32(uint8_t* p, size_t at, uint32_t v) { std::memcpy(p + at, &v, 4); }
void Put64(uint8_t* p, size_t at, uint64_t v) { std::memcpy(p + at, &v, 8); }

template <typename T>
T* At(uint64_t address) {
  // The number is used as a pointer in this process, so callers rule out zero first.
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

}  // namespace

// ---- Commands --------------------------------------------------------------

cardsim_return_t CarouselEngine::Init(Channel& c, const uint8_t* b) {
  const auto start = static_cast<int32_t>(Get32(b, block::kValue));
  const auto end = static_cast<int32_t>(Get32(b, block::kValue + 4));
  // The order of the tests makes the cast valid and the ring at least one frame long. With 8 frame
  // buffers an end of 7 passes and 8 is refused.
  if (start < 0 || end < start || static_cast<uint32_t>(end) >= card_->FrameCount()) {
    return CARDSIM_ERROR_BAD_ARGUMENT;
  }
  // A full reset, even of a running ring: queue, counters, preroll and the test records go too. It
  // comes after the range check, so a refused Init keeps the old ring.
  c = Channel{};
  c.initialised = true;
  c.start = start;
  c.end = end;
  c.next = start;
  // Option flag 1 carries audio with the frames; flag 2 makes the ring a
  // capture ring. The others are accepted and kept by the card as they are.
  c.audio = Get32(b, block::kFlag) != 0;
  c.capture = Get32(b, block::kFlag + 4) != 0;
  // One record per buffer, found by frame minus start. The vector keeps this size until the next
  // Init, so references to slots stay valid while a frame is handled.
  c.slots.resize(c.RingSize());
  return CARDSIM_SUCCESS;
}

cardsim_return_t CarouselEngine::Control(const uint8_t* b) {
  const uint32_t command = Get32(b, block::kCommand);
  const uint32_t channel = Get32(b, block::kChannel);
  if (channel >= kChannels) return CARDSIM_ERROR_BAD_ARGUMENT;
  Channel& c = channels_[channel];
  // Abort and stop are dealt with before the initialised test, so they succeed on a channel that
  // was never set up.
  switch (command) {
    case kInit: return Init(c, b);
    case kAbort:
      // At once, whatever the ring was doing; queued frames are gone.
      c.state = kCarouselStopped;
      c.queue.clear();
      c.stopCountdown = 0;
      return CARDSIM_SUCCESS;
    case kStop:
      if (c.state == kCarouselRunning || c.state == kCarouselPaused) {
        // The ring finishes the frame on its way and goes idle after that.
        c.state = kCarouselStopping;
        // StepStop decrements before it compares with zero, so a delay of 0 would wrap around; it
        // is raised to 1. The queue is left alone, and a later start goes on with what it holds.
        c.stopCountdown = std::max<uint32_t>(stopDelay_, 1);
      }
      return CARDSIM_SUCCESS;
    default: break;
  }
  if (!c.initialised) return CARDSIM_ERROR_NOT_READY;
  switch (command) {
    case kStart:
      // Accepted in any state, so a start during a stop cancels the stop. A preroll count takes
      // effect here: setting it on a running ring changes nothing until the next start.
      c.state = kCarouselRunning;
      c.waitingForPreroll = c.preroll > 0;
      return CARDSIM_SUCCESS;
    case kPause:
      // A nonzero flag pauses, zero resumes. In other states the command succeeds without effect.
      if (Get32(b, block::kFlag) != 0) {
        if (c.state == kCarouselRunning) c.state = kCarouselPaused;
      } else if (c.state == kCarouselPaused) {
        c.state = kCarouselRunning;
      }
      return CARDSIM_SUCCESS;
    case kFlush:
      c.queue.clear();
      // Refilling begins right after the frame on output. In a ring of 0 to 6 with 2 active and 3,
      // 4, 5 queued, next goes from 6 back to 3.
      c.next = c.active >= 0 ? c.Advance(c.active) : c.start;
      return CARDSIM_SUCCESS;
    case kPreroll: c.preroll = Get32(b, block::kValue); return CARDSIM_SUCCESS;
    default: return CARDSIM_ERROR_UNSUPPORTED;
  }
}

cardsim_return_t CarouselEngine::Status(uint32_t channel, uint8_t* out) {
  if (channel >= kChannels) return CARDSIM_ERROR_BAD_ARGUMENT;
  const Channel& c = channels_[channel];
  std::memset(out, 0, status::kSize);
  Put32(out, status::kChannel, channel);
  Put32(out, status::kState, c.state);
  Put32(out, status::kStart, static_cast<uint32_t>(c.start));
  Put32(out, status::kEnd, static_cast<uint32_t>(c.end));
  // Before any frame has been active this is -1, which the program reads as 0xFFFFFFFF.
  Put32(out, status::kActive, static_cast<uint32_t>(c.active));
  Put64(out, status::kTime, card_->ClockMicros());
  Put32(out, status::kProcessed, c.processed);
  Put32(out, status::kDropped, c.dropped);
  Put32(out, status::kLevel, static_cast<uint32_t>(c.queue.size()));
  // The hook runs last and gets the finished record, so what it writes there is what the caller
  // sees.
  if (statusHook_) statusHook_(channel, out);
  return CARDSIM_SUCCESS;
}

void CarouselEngine::FillStamp(const Channel& c, uint32_t channel, int32_t frame,
                               uint8_t* out) const {
  // The frame must lie in the ring, as At does not check it. The stamp mixes the slot's own times
  // with the clock and active frame of this moment.
  const Stamp& s = c.At(frame).stamp;
  std::memset(out, 0, stamp::kSize);
  Put32(out, stamp::kChannel, channel);
  Put64(out, stamp::kFrameTime, s.frameTime);
  Put32(out, stamp::kFrame, static_cast<uint32_t>(frame));
  Put64(out, stamp::kAudioClock, s.audioClock);
  Put64(out, stamp::kCurrentTime, card_->ClockMicros());
  Put32(out, stamp::kCurrentFrame, static_cast<uint32_t>(c.active));
  for (int i = 0; i < 3; ++i) Put32(out, stamp::kRP188 + 4 * i, s.rp188[i]);
  Put32(out, stamp::kUserValue, s.userValue);
}

cardsim_return_t CarouselEngine::FrameStamp(const uint8_t* b, uint8_t* blockOut) {
  const uint32_t channel = Get32(b, block::kChannel);
  const uint32_t frame = Get32(b, block::kValue);
  const uint64_t address = Get64(b, block::kAddress);
  if (channel >= kChannels || address == 0) return CARDSIM_ERROR_BAD_ARGUMENT;
  const Channel& c = channels_[channel];
  // The unsigned frame number widens to 64 bits in Holds, so 0xFFFFFFFF compares as a large number
  // past the end and not as -1. An uninitialised channel holds no frame.
  if (!c.Holds(frame)) return CARDSIM_ERROR_NOT_READY;
  FillStamp(c, channel, static_cast<int32_t>(frame), At<uint8_t>(address));
  std::memcpy(blockOut, b, block::kSize);
  return CARDSIM_SUCCESS;
}

cardsim_return_t CarouselEngine::Transfer(const uint8_t* b, uint8_t* out) {
  const uint32_t command = Get32(b, block::kCommand);
  if (command != kTransfer && command != kTransferRouting && command != kTransferRoutingTask) {
    return CARDSIM_ERROR_BAD_ARGUMENT;
  }
  const uint64_t record = Get64(b, block::kAddress);
  if (record == 0) return CARDSIM_ERROR_BAD_ARGUMENT;
  const auto* t = At<const uint8_t>(record);
  const uint32_t channel = Get32(t, transfer::kChannel);
  if (channel >= kChannels) return CARDSIM_ERROR_BAD_ARGUMENT;
  Channel& c = channels_[channel];
  if (!c.initialised) return CARDSIM_ERROR_NOT_READY;
  // Only "the next frame" is offered.
  if (static_cast<int32_t>(Get32(t, transfer::kDesiredFrame)) != -1) {
    return CARDSIM_ERROR_UNSUPPORTED;
  }
  std::memset(out, 0, transfer_status::kSize);
  // Stays -1 when a transfer succeeds without moving a frame, because the playout ring is full or
  // nothing is captured. The program tells that case from a real transfer by this field.
  Put32(out, transfer_status::kFrame, static_cast<uint32_t>(-1));
  return c.capture ? Take(c, t, out) : Put(c, command, b, t, out);
}

cardsim_return_t CarouselEngine::Put(Channel& c, uint32_t command, const uint8_t* b,
                                     const uint8_t* t, uint8_t* out) {
  const uint64_t video = Get64(t, transfer::kVideo);
  const uint32_t videoSize = Get32(t, transfer::kVideoSize);
  const uint64_t audio = Get64(t, transfer::kAudio);
  const uint32_t audioSize = Get32(t, transfer::kAudioSize);
  const bool withLut = Get32(t, transfer::kLutPresent) != 0;
  const uint64_t lut = Get64(t, transfer::kLut);
  // Zero for a plain transfer, which makes the later routing steps fall away; the other two
  // commands must bring an address.
  const uint64_t routing = command == kTransfer ? 0 : Get64(b, block::kAddress + 16);

  // Everything is checked before anything moves: a refused frame leaves
  // the ring as it was.
  if (videoSize > card_->FrameSize() || audioSize > kMaxAudioBytes) {
    return CARDSIM_ERROR_OUT_OF_RANGE;
  }
  if ((videoSize && !video) || (audioSize && !audio) || (withLut && !lut) ||
      (command != kTransfer && !routing)) {
    return CARDSIM_ERROR_BAD_ARGUMENT;
  }
  // PlayOut trusts this count when it walks the stored copy, so a larger one would read past its
  // 244 bytes.
  if (routing && Get32(At<const uint8_t>(routing), 0) > kRoutingMaxEntries) {
    return CARDSIM_ERROR_BAD_ARGUMENT;
  }
  // One buffer is always on output, so a ring of n frames queues n - 1.
  if (c.queue.size() + 1 >= c.RingSize()) return CARDSIM_SUCCESS;

  // The fullness test keeps next off the active frame. In a ring of 7 with frame 0 on output,
  // frames 1 to 6 can be queued; then next is 0 again, and another copy would overwrite the
  // picture being shown.
  const int32_t frame = c.next;
  uint8_t* buffer = card_->FrameBuffer(static_cast<uint32_t>(frame));
  if (!buffer) return CARDSIM_ERROR_NO_MEMORY;
  if (videoSize) std::memcpy(buffer, At<const uint8_t>(video), videoSize);
  SlotRecord& slot = c.At(frame);
  // Clearing the record first keeps the LUT, routing or audio of the slot's previous frame from
  // being applied again with this one.
  slot = SlotRecord{};
  slot.filled = true;
  slot.videoBytes = videoSize;
  if (audioSize) {
    const auto* a = At<const uint8_t>(audio);
    slot.audio.assign(a, a + audioSize);
  }
  if (withLut) {
    const auto* l = At<const uint32_t>(lut);
    slot.lut.assign(l, l + kLutWords);
  }
  if (routing) {
    const auto* r = At<const uint8_t>(routing);
    slot.routing.assign(r, r + kRoutingBytes);
  }
  slot.stamp.userValue = Get32(t, transfer::kUserValue);
  slot.frameBufferFormat = Get32(t, transfer::kFrameBufferFormat);
  slot.bottomToTop = Get32(t, transfer::kBottomToTop) != 0;
  slot.pitch = Get32(t, transfer::kHostPitch);
  c.queue.push_back(frame);
  c.next = c.Advance(frame);

  Put32(out, transfer_status::kFrame, static_cast<uint32_t>(frame));
  // The frame has not been shown yet, so its frame time, audio clock and timecode are still zero
  // here; PlayOut fills them in.
  FillStamp(c, Get32(t, transfer::kChannel), frame, out + transfer_status::kStamp);
  Put32(out, transfer_status::kAudioBytes, audioSize);
  return CARDSIM_SUCCESS;
}

cardsim_return_t CarouselEngine::Take(Channel& c, const uint8_t* t, uint8_t* out) {
  const uint64_t video = Get64(t, transfer::kVideo);
  const uint32_t videoSize = Get32(t, transfer::kVideoSize);
  const uint64_t audio = Get64(t, transfer::kAudio);
  const uint32_t audioSize = Get32(t, transfer::kAudioSize);
  if ((videoSize && !video) || (audioSize && !audio)) return CARDSIM_ERROR_BAD_ARGUMENT;
  if (c.queue.empty()) return CARDSIM_SUCCESS;  // nothing captured yet

  const int32_t frame = c.queue.front();
  // The frame leaves the ring even if the program's buffers are too small: whatever picture or
  // audio does not fit is cut off and cannot be fetched later.
  c.queue.pop_front();
  const SlotRecord& slot = c.At(frame);
  // Once the limit is reached, the earliest entries stay and later ones are not recorded.
  if (c.taken.size() < kTakenFramesKept) c.taken.push_back(slot.inputFrame);
  const uint32_t bytes = std::min(videoSize, slot.videoBytes);
  // The frame buffer index must be scaled as in Capture: with a span of 2, ring frame 3 starts at
  // buffer 6.
  const uint8_t* buffer = slot.prepared
                              ? slot.prepared
                              : card_->FrameBuffer(static_cast<uint32_t>(frame) * CaptureSpan());
  if (bytes && buffer) std::memcpy(At<uint8_t>(video), buffer, bytes);
  const auto audioBytes = static_cast<uint32_t>(std::min<size_t>(audioSize, slot.audio.size()));
  if (audioBytes) std::memcpy(At<uint8_t>(audio), slot.audio.data(), audioBytes);

  Put32(out, transfer_status::kFrame, static_cast<uint32_t>(frame));
  FillStamp(c, Get32(t, transfer::kChannel), frame, out + transfer_status::kStamp);
  Put32(out, transfer_status::kAudioBytes, audioBytes);
  Put32(out, transfer_status::kAudioStartChannel, 0);
  return CARDSIM_SUCCESS;
}

// ---- The clock ---------------------------------------------------------------

bool CarouselEngine::StepStop(Channel& c) {
  // Returns true also on the vertical that completes the stop, so callers move no frame during it.
  // With a delay of 3, two verticals stay in stopping and the third reaches stopped.
  if (c.state != kCarouselStopping) return false;
  if (--c.stopCountdown == 0) c.state = kCarouselStopped;
  return true;
}

void CarouselEngine::PlayOut(uint32_t channel, Channel& c) {
  if (StepStop(c) || c.state != kCarouselRunning) return;
  if (c.waitingForPreroll) {
    // Verticals spent waiting count neither as processed nor as dropped. Once the count is reached
    // the wait is over, even if the queue later runs low.
    if (c.queue.size() < c.preroll) return;
    c.waitingForPreroll = false;
  }
  if (c.queue.empty()) {
    // Nothing new: the frame on output shows again.
    ++c.dropped;
    // The empty entry keeps a repeat visible in the test record. Paused, stopping and prerolling
    // verticals leave no entry.
    if (c.shown.size() < kOutputVerticalsKept) c.shown.push_back({});
    return;
  }
  const int32_t frame = c.queue.front();
  c.queue.pop_front();
  c.active = frame;
  ++c.processed;
  SlotRecord& slot = c.At(frame);
  if (c.shown.size() < kOutputVerticalsKept)
    c.shown.push_back({true, slot.stamp.userValue, slot.videoBytes, slot.pitch});
  slot.stamp.frameTime = card_->ClockMicros();
  // Stored before the addition, so the clock gives the position of the frame's first sample. Four
  // bytes count as one sample: 8000 bytes move it on by 2000.
  slot.stamp.audioClock = c.audioSamples;
  c.audioSamples += slot.audio.size() / 4;
  GenerateTimecode(input_, card_->Frames(), card_->Rate(), slot.stamp.rp188);
  // The routing and the LUT that came with the frame take effect with it.
  if (!slot.routing.empty()) {
    const uint32_t count = Get32(slot.routing.data(), 0);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = slot.routing.data() + 4 + 16 * i;
      // An entry is register, mask, shift and value. Shifting a 32-bit value by 32 or more is
      // undefined in C++, hence the & 31. Value 5, shift 8 and mask 0xFF00 write 0x500 and leave
      // the register's other bits alone.
      const uint32_t mask = Get32(e, 4), shift = Get32(e, 8) & 31, value = Get32(e, 12);
      card_->WriteRegisterMasked(Get32(e, 0), (value << shift) & mask, mask);
    }
  }
  if (!slot.lut.empty()) {
    size_t count = 0;
    uint32_t* registers = card_->Registers(&count);
    if (count >= kLutFirstRegister + kLutWords) {
      std::copy(slot.lut.begin(), slot.lut.end(), registers + kLutFirstRegister);
    }
  }
  if (channel < std::size(kOutputFrameRegister)) {
    card_->WriteRegisterMasked(kOutputFrameRegister[channel], static_cast<uint32_t>(frame),
                               0xFFFFFFFF);
  }
}

void CarouselEngine::Capture(Channel& c) {
  if (StepStop(c) || c.state != kCarouselRunning || !input_.present) return;
  // Taken before the frame can be lost, so numbers count input frames and not captured ones. If
  // the first two are dropped, the first captured frame is number 2.
  const uint64_t n = c.inputFrames++;
  if (c.toLose > 0) {
    --c.toLose;
    ++c.dropped;
    return;
  }
  // Unlike playout, capture may fill the whole ring, since no buffer has to be held back for
  // output.
  if (c.queue.size() >= c.RingSize()) {
    // Every buffer holds a frame nobody has taken: this one is lost.
    ++c.dropped;
    return;
  }
  const int32_t frame = c.next;
  const uint32_t span = CaptureSpan();
  // Init checks the range in single buffers, but the format can double the need later. Ring frame
  // 5 with a span of 2 uses buffers 10 and 11, so the card must have 12; otherwise nothing is
  // captured.
  if ((static_cast<uint64_t>(frame) + 1) * span > card_->FrameCount()) return;
  uint8_t* buffer = card_->FrameBuffer(static_cast<uint32_t>(frame) * span);
  if (!buffer) return;
  SlotRecord& slot = c.At(frame);
  slot = SlotRecord{};
  slot.filled = true;
  slot.inputFrame = n;
  const uint32_t frameBytes = card_->FrameSize() * span;
  // A signal size of 0 means the whole frame. The cap keeps the drawing within the one or two
  // buffers that belong to this frame.
  slot.videoBytes = input_.videoBytes ? std::min(input_.videoBytes, frameBytes) : frameBytes;
  slot.prepared = FillPicture(InputPictureOf(input_, n, card_->Rate()), buffer, slot.videoBytes);
  if (c.audio) slot.audio = GenerateAudio(input_, n, card_->Rate());
  slot.stamp.frameTime = card_->ClockMicros();
  // Worked out from the input frame number, so the audio clock moves on across lost frames too.
  slot.stamp.audioClock = AudioSamplesBefore(n, card_->Rate(), input_.audioRate);
  GenerateTimecode(input_, n, card_->Rate(), slot.stamp.rp188);
  c.queue.push_back(frame);
  c.next = c.Advance(frame);
  c.active = frame;
  ++c.processed;
}

const uint8_t* CarouselEngine::FillPicture(uint64_t picture, uint8_t* buffer,
                                           uint32_t bytes) const {
  if (!prepared_.empty()) {
    // Prepared pictures repeat in a cycle: with 3 of them, picture 7 uses number 1. Each is one
    // frame buffer long, so a full 48-bit RGB frame does not fit and is drawn instead.
    const std::vector<uint8_t>& drawn = prepared_[picture % prepared_.size()];
    if (bytes <= drawn.size()) return drawn.data();
  }
  GeneratePicture(input_, picture, buffer, bytes);
  return nullptr;
}

void CarouselEngine::PreparePictures(uint32_t count) {
  // Frames already captured lose the pictures they pointed at: they show
  // what their frame buffers hold.
  for (Channel& c : channels_) {
    // Must come before the clear below, which frees the memory these pointers refer to.
    for (SlotRecord& slot : c.slots) slot.prepared = nullptr;
  }
  prepared_.clear();
  for (uint32_t k = 0; k < count; ++k) {
    // Drawn from the input signal as it is now. SetInput does not redraw them, so it has to be
    // called first; a count of 0 returns to drawing every captured frame.
    GeneratePicture(input_, k, prepared_.emplace_back(card_->FrameSize()).data(),
                    card_->FrameSize());
  }
}

uint32_t CarouselEngine::CaptureSpan() {
  size_t count = 0;
  const uint32_t* registers = card_->Registers(&count);
  if (!registers || count <= kChannel1Control) return 1;
  const uint32_t control = registers[kChannel1Control];
  // Joins the two parts of the format into five bits. A register value of 0x40 has just bit 6 set
  // and gives 16, so the span is 2.
  const uint32_t format = ((control >> 1) & 0xF) | ((control >> 6) & 1) << 4;
  return format == kFormat48BitRGB ? 2 : 1;
}

void CarouselEngine::OutputVertical() {
  for (uint32_t i = 0; i < kChannels; ++i) {
    Channel& c = channels_[i];
    if (c.initialised && !c.capture) PlayOut(i, c);
  }
}

void CarouselEngine::InputVertical() {
  for (uint32_t i = 0; i < kChannels; ++i) {
    Channel& c = channels_[i];
    if (!c.initialised || !c.capture) continue;
    Capture(c);
    // Before the first capture active is -1 and the register keeps its value. Afterwards it is
    // rewritten on each input vertical, with the same frame if nothing new came in.
    if (c.active >= 0 && i < std::size(kInputFrameRegister)) {
      card_->WriteRegisterMasked(kInputFrameRegister[i], static_cast<uint32_t>(c.active),
                                 0xFFFFFFFF);
    }
  }
}

// ---- Test hooks --------------------------------------------------------------

std::vector<OutputVerticalView> CarouselEngine::OutputVerticals(uint32_t channel) const {
  return channel < kChannels ? channels_[channel].shown : std::vector<OutputVerticalView>{};
}

std::vector<uint64_t> CarouselEngine::TakenInputFrames(uint32_t channel) const {
  return channel < kChannels ? channels_[channel].taken : std::vector<uint64_t>{};
}

void CarouselEngine::LoseInputFrames(uint32_t channel, uint32_t frames) {
  // Calls add up. The count goes down as a running capture ring sees input frames, and Init clears
  // what is left.
  if (channel < kChannels) channels_[channel].toLose += frames;
}

CarouselChannelView CarouselEngine::View(uint32_t channel) const {
  CarouselChannelView v{};
  if (channel >= kChannels) return v;
  const Channel& c = channels_[channel];
  v.initialised = c.initialised;
  v.capture = c.capture;
  v.audio = c.audio;
  v.state = c.state;
  v.start = c.start;
  v.end = c.end;
  v.active = c.active;
  v.processed = c.processed;
  v.dropped = c.dropped;
  v.level = static_cast<uint32_t>(c.queue.size());
  v.queued.assign(c.queue.begin(), c.queue.end());
  return v;
}

bool CarouselEngine::Slot(uint32_t channel, uint32_t frame, CarouselSlotView* view) const {
  // Holds is also false on an uninitialised channel, whose slot list is empty, so At is not
  // reached there. On false the view is left untouched.
  if (channel >= kChannels || !channels_[channel].Holds(frame) || !view) return false;
  const SlotRecord& s = channels_[channel].At(static_cast<int32_t>(frame));
  // A record outlives its time in the queue: it can be read after playout or transfer, until its
  // buffer is filled again.
  view->filled = s.filled;
  view->videoBytes = s.videoBytes;
  view->frameBufferFormat = s.frameBufferFormat;
  view->bottomToTop = s.bottomToTop;
  view->pitch = s.pitch;
  view->audio = s.audio;
  view->lut = s.lut;
  view->routing = s.routing;
  view->userValue = s.stamp.userValue;
  view->frameTime = s.stamp.frameTime;
  std::copy(std::begin(s.stamp.rp188), std::end(s.stamp.rp188), view->rp188);
  return true;
}

}  // namespace cardsim
