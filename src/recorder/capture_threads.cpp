// The capture and disk threads and the ring they share.
//
// The ring: the capture thread fills slots ahead, the disk thread empties
// them in order. Each counter has one writing thread (capture_threads.h);
// the capture thread keeps three slots free ahead of the disk thread, so a
// slot is never filled while it is written. It paces itself by the disk
// alone: the preview is handed its pictures and holds nothing back.
#include "recorder/capture_threads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "cardctl/qmx2_record_audio.h"
#include "device/qmx2_audio_cadence.h"
#include "device/qmx2_signal_utils.h"
#include "foundation/pn_failure.h"
#include "foundation/pn_file.h"
#include "frame/pn_image_convert.h"
#include "media/pn_media_seq.h"

namespace {

constexpr uint32_t kAudioBufferBytes = 1u << 20;
constexpr uint32_t kPnMaxSoundTracks = 16;
// A track's sound beyond its pictures: at most part of one of the signal's
// frames (a 96 kHz stereo frame of 32-bit samples at 50 frames takes 15 KiB).
constexpr uint32_t kCarryBytes = 64u << 10;
constexpr int kStopChecks = 1011;
constexpr int kStopCheckMs = 5;
constexpr int kDrainTurns = 300;
constexpr int kDelayMax = 2;
// Slots the capture thread leaves free ahead of the disk thread.
constexpr int32_t kFreeSlots = 3;

// Card frames of a sub-rate 720p input after which a capture that has not
// found one picture to keep gives up: two seconds of the signal, where a
// marked input begins a picture every two or three frames.
constexpr int32_t kUnmarkedFrames = 120;

}  // namespace

// ---- Failure ---------------------------------------------------------------------------

void PnCaptureFailure::Keep(PnErr result, const std::string& text, int osError) {
  if (result == kPnErrSuccess) return;
  std::lock_guard lock(mutex_);
  if (code_.load(std::memory_order_relaxed) != kPnErrSuccess) return;
  text_ = text;
  osError_ = osError;
  code_.store(result, std::memory_order_release);
}

void PnCaptureFailure::Clear() {
  std::lock_guard lock(mutex_);
  text_.clear();
  osError_ = 0;
  code_.store(kPnErrSuccess, std::memory_order_release);
}

std::string PnCaptureFailure::Text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

int PnCaptureFailure::OsError() const {
  std::lock_guard lock(mutex_);
  return osError_;
}

// ---- Ring ----------------------------------------------------------------------------

namespace {

// A slot's bytes as the queued capture uses them: the writer's header room
// and the card's own offset before the picture, then the file's picture
// and padding, and the card's lines beyond the clip's picture.
uint32_t SlotBytes(const PnCaptureRun& r) {
  const PnImageFormatInfo& image = r.writeFormat.image;
  uint32_t size = image.fileBytes;
  if (r.format.rasterHeight > r.format.height) {
    size += (r.format.rasterHeight - r.format.height) * image.bytesPerRow;
  }
  return size + r.cardImageOffset;
}

// What the writer may read of a slot's first `bytes` that no transfer
// writes: the header room before the picture and what follows it. A kept
// ring holds an earlier take there, a new one whatever the memory held;
// the picture itself is the card's to write before anyone reads it.
void ClearUnwritten(const PnCaptureRun& r, uint8_t* buffer, uint32_t bytes) {
  if (!buffer) return;
  const uint32_t picture = std::min(bytes, r.imageOffset + r.cardImageOffset);
  const auto end = static_cast<uint32_t>(
      std::min<uint64_t>(bytes, uint64_t{picture} + r.writeFormat.image.imageBytes));
  std::memset(buffer, 0, picture);
  std::memset(buffer + end, 0, bytes - end);
}

// A buffer of the ring, its memory in place before the take: the card's
// copies into it run at the input's rate, and a page first touched there
// costs the system's clearing of it inside a frame's time.
uint8_t* NewResident(uint32_t bytes) {
  auto* buffer = static_cast<uint8_t*>(PnNew(static_cast<int>(bytes)));
  PnMakeResident(buffer, bytes);
  return buffer;
}

bool RingServes(const PnCaptureRun& r, uint32_t size) {
  return r.scratch && r.slotCount == kPnPyraRingSlots && r.slots[0].size >= size;
}

}  // namespace

PnErr PnAllocCaptureRing(PnCaptureRun& r) {
  const uint32_t size = SlotBytes(r);
  // A ring of an earlier take that holds this one's frames serves again:
  // making some hundred megabytes resident anew would cost more time
  // before the take than many a take lasts.
  if (!RingServes(r, size)) {
    PnFreeCaptureRing(r);
    r.scratch = NewResident(kAudioBufferBytes);
    if (!r.scratch) return kPnErrFailure;
    int32_t count = 0;
    for (; count < kPnPyraRingSlots; ++count) {
      PnPyraFrameSlot& slot = r.slots[count];
      slot.buffer = NewResident(size);
      slot.audio = NewResident(kAudioBufferBytes);
      if (!slot.buffer || !slot.audio) {
        PnFree(slot.buffer, 0);
        PnFree(slot.audio, 0);
        slot.buffer = slot.audio = nullptr;
        break;
      }
      slot.size = size;
      slot.audioSize = kAudioBufferBytes;
    }
    r.slotCount = count;
    if (count == 0) {
      PnFree(r.scratch, 0);
      r.scratch = nullptr;
      return kPnErrFailure;
    }
  }
  // Without the preview's own buffer the capture runs without a preview.
  if (!r.previewBuffer) r.previewBuffer = NewResident(r.slots[0].size);
  r.imageOffset = r.writeFormat.image.headerBytes;
  for (int32_t i = 0; i < r.slotCount; ++i) {
    PnPyraFrameSlot& slot = r.slots[i];
    std::memcpy(slot.timeCode, "00:00:00:00", 12);
    slot.filled = slot.unflipped = slot.hasTimeCode = slot.keep = false;
    ClearUnwritten(r, slot.buffer, size);
  }
  ClearUnwritten(r, r.previewBuffer, size);
  return kPnErrSuccess;
}

void PnFreeCaptureRing(PnCaptureRun& r) {
  for (PnPyraFrameSlot& slot : r.slots) {
    PnFree(slot.buffer, 0);
    PnFree(slot.audio, 0);
    slot.buffer = slot.audio = nullptr;
    slot.size = slot.audioSize = 0;
  }
  PnFree(r.previewBuffer, 0);
  r.previewBuffer = nullptr;
  PnFree(r.scratch, 0);
  r.scratch = nullptr;
  r.slotCount = 0;
  r.imageOffset = 0;
}

void PnStopCaptureThread(PnThread*& thread, std::atomic<bool>& stop, std::atomic<bool>& running) {
  if (!thread) return;
  stop.store(true, std::memory_order_release);
  for (int i = 0; i < kStopChecks && running.load(std::memory_order_acquire); ++i) {
    PnSleepMs(kStopCheckMs);
  }
  // A thread that has not answered is still writing: joining waits for it
  // rather than cutting a write short.
  PnCloseThread(thread);
  thread = nullptr;
  running.store(false, std::memory_order_release);
}

// ---- Capture thread -----------------------------------------------------------------

namespace {

// The input's frames for each of the format's pictures: 2.5 for 1280x720
// pictures below 25 a second (on a 59.94 or 60 frame signal, three and two
// frames in turn), 2 for the other slower 720p pictures, else 1.
double FramesPerPicture(const PnCaptureRun& r, bool subRate) {
  if (!subRate || r.format.timeScale == 0 || r.format.frameDuration == 0) return 1;
  const double rate = double(r.format.timeScale) / double(r.format.frameDuration);
  return rate < 24.5 ? 2.5 : 2;
}

// The time between two of the input's frames, in the microseconds of the
// card's frame times (0: not known).
double SignalFrameMicros(const PnCaptureRun& r, double framesPerPicture) {
  if (r.format.timeScale == 0) return 0;
  return 1e6 * double(r.format.frameDuration) / double(r.format.timeScale) / framesPerPicture;
}

// What the capture thread keeps between frames.
struct CaptureState {
  explicit CaptureState(const PnCaptureRun& r)
      : rp188Board(r.card->IsRP188TimeCodeSupported()),
        externalLTC(r.card->IsExternalLTCSelected()),
        subRate(r.format.subRate != 0),
        tcBase{r.frameRequest.frameMetaData.timeCodeScale,
               r.frameRequest.frameMetaData.timeCodeRate},
        dropFrame(r.frameRequest.frameMetaData.dropFrame),
        framesPerPicture(FramesPerPicture(r, subRate && rp188Board)),
        frameMicros(SignalFrameMicros(r, FramesPerPicture(r, subRate))) {
    transfer.channel = static_cast<uint32_t>(kPnCaptureCrosspoint);
    transfer.desiredFrame = -1;
    transfer.audioChannels = r.cardAudioChannels;
  }
  const bool rp188Board;
  const bool externalLTC;
  const bool subRate;
  const PnTimeBase tcBase;
  const uint8_t dropFrame;
  // The input's frames for each picture the keep rule keeps (1: it keeps
  // every frame), and the time between two of them.
  const double framesPerPicture;
  const double frameMicros;
  int32_t producerPos = 0;
  // The last frame's place in the input (-1 before the first) and its
  // time on the card's clock.
  int64_t position = -1;
  uint64_t frameTime = 0;
  // What the take lacks: the last frame kept, the frames kept so far and
  // the pictures (or frames) the card lost between them.
  int64_t lastKept = -1;
  int32_t kept = 0;
  int32_t lacking = 0;
  int32_t transfers = 0;  // transfers that moved a frame
  // Stamping from the start text: since when, and the frames since.
  bool tcLocked = false;
  int32_t startFrame = 0;
  int32_t tcLockFrame = 0;
  bool dropSeen = false;  // drop flag taken from RP 188
  // The 720p keep rule: its phase, the first frame's marker and text, and
  // whether a card frame was chosen to keep.
  int32_t subRatePhase = 0;
  int32_t firstMarker = 0;
  char firstText[PnTimeCodeUtil::kTextSize] = {};
  bool keptSeen = false;
  CAROUSEL_STATUS_STRUCT carouselStatus{};
  CAROUSEL_TRANSFER_STRUCT transfer{};
  CAROUSEL_TRANSFER_STATUS_STRUCT transferStatus{};
};

// The keep rule of a sub-rate 720p format: which card frames the clip keeps,
// from the field marker of each frame's time code.
bool KeepSubRate(int32_t marker, int32_t phase) {
  if (marker == 3) return true;
  if (marker == 2) return phase == 1;
  if (marker == 1) return phase == 0;
  return false;
}

// Whether a frame waits on the card and the ring has room for it; the
// card's count of dropped frames is passed on on the way.
bool FrameWaiting(PnCaptureRun& r, CaptureState& c) {
  const int32_t written = r.written.load(std::memory_order_acquire);
  const int32_t produced = r.produced.load(std::memory_order_relaxed);
  if (!r.started.load(std::memory_order_acquire) || produced > r.slotCount + written - kFreeSlots) {
    return false;
  }
  if (!r.card->GetCarousel(kPnCaptureCrosspoint, &c.carouselStatus)) return false;
  return c.carouselStatus.state == QMX2_CAROUSEL_STATE_RUNNING && c.carouselStatus.bufferLevel > 1;
}

// Moves the card's next frame and its sound into the slot; false when the
// card moved none.
bool TransferFrame(PnCaptureRun& r, CaptureState& c, PnPyraFrameSlot& slot) {
  slot.filled.store(false, std::memory_order_relaxed);
  c.transfer.videoBuffer = reinterpret_cast<uintptr_t>(slot.buffer + r.imageOffset);
  c.transfer.videoSize = slot.size - r.imageOffset;
  c.transfer.frameBufferFormat = r.frameBufferFormat;
  slot.unflipped.store(true, std::memory_order_relaxed);
  c.transfer.audioBuffer = r.audioPresent ? reinterpret_cast<uintptr_t>(slot.audio) : 0;
  c.transfer.audioSize = r.audioPresent ? slot.audioSize : 0;
  c.transferStatus = {};
  c.transferStatus.transferredFrame = -1;
  if (!r.card->TransferWithCarousel(&c.transfer, &c.transferStatus) ||
      c.transferStatus.transferredFrame == -1) {
    return false;
  }
  if (r.audioPresent) {
    slot.audioBytes = c.transferStatus.audioByteCount;
    slot.audioFirstChannel = c.transferStatus.audioStartChannel;
  }
  slot.hasTimeCode.store(false, std::memory_order_relaxed);
  // The frame's place in the input: the frames since the last one taken,
  // by the card's clock; frames the card lost in between are left out.
  const uint64_t time = c.transferStatus.stamp.frameTime;
  int64_t step = 1;
  if (c.position >= 0 && c.frameMicros > 0 && time > c.frameTime)
    step = std::max<int64_t>(1, std::llround(double(time - c.frameTime) / c.frameMicros));
  c.position = c.position < 0 ? 0 : c.position + step;
  c.frameTime = time;
  slot.position = c.position;
  slot.audioClock = c.transferStatus.stamp.audioClock;
  return true;
}

// Counts what the take lacks before a frame it keeps: the pictures (or
// frames) the input began between the last frame kept and this one that
// the card lost. A frame kept beyond the take's last is not counted.
void CountKept(PnCaptureRun& r, CaptureState& c, int64_t position) {
  const int32_t limit = r.frameLimit > 0 ? r.frameLimit + r.videoInputDelay : 0;
  if (limit > 0 && c.kept >= limit) return;
  if (c.lastKept >= 0) {
    const int64_t begun = std::llround(double(position - c.lastKept) / c.framesPerPicture);
    if (begun > 1) c.lacking += static_cast<int32_t>(begun - 1);
  }
  c.lastKept = position;
  ++c.kept;
  r.droppedFrames.store(c.lacking, std::memory_order_release);
}

// The frame's RP 188 record (external LTC in it when selected); the first
// of the capture is kept for the recorder.
RP188_STRUCT TakeRP188(PnCaptureRun& r, const CaptureState& c) {
  RP188_STRUCT record = c.transferStatus.stamp.rp188;
  if (c.rp188Board && c.externalLTC) r.card->FillRP188StructWithExternalLTC(record);
  if (!r.firstTransfer.load(std::memory_order_acquire)) {
    r.firstRP188 = record;
    r.firstTransfer.store(true, std::memory_order_release);
  }
  return record;
}

// Which frames the clip keeps, and by how much the produced count moves:
// a sub-rate 720p input's phase is known from its second frame, which then
// decides the first too.
bool ChooseKeep(PnCaptureRun& r, CaptureState& c, const RP188_STRUCT& record, int32_t& advance) {
  advance = 1;
  if (!c.rp188Board || !c.subRate) {
    CountKept(r, c, c.position);
    return true;
  }
  bool keep = true;
  const int32_t marker = CQMX2Card2::IsActiveFrame(record);
  char text[PnTimeCodeUtil::kTextSize] = {};
  bool drop = false;
  CQMX2Card2::GetRP188TCText(record, text, drop);
  if (c.transfers == 0) {
    std::memcpy(c.firstText, text, sizeof text);
    keep = marker == 3 || marker == 2 || marker == 1;  // decided with the second
    advance = 0;
    c.firstMarker = marker;
    return keep;
  }
  if (c.transfers == 1) {
    c.subRatePhase = std::strcmp(c.firstText, text) != 0 ? 1 : 0;
    PnPyraFrameSlot& first = r.slots[(c.producerPos + r.slotCount - 1) % r.slotCount];
    const bool keepFirst = KeepSubRate(c.firstMarker, c.subRatePhase);
    first.keep.store(keepFirst, std::memory_order_relaxed);
    if (keepFirst) CountKept(r, c, first.position);
    keep = KeepSubRate(marker, static_cast<int32_t>((c.subRatePhase + c.position) % 2));
    advance = 2;
    c.keptSeen = c.keptSeen || keep || keepFirst;
  } else {
    // Which frame of its pair this one is follows from its place in the
    // input, whatever frames the card lost before it.
    keep = KeepSubRate(marker, static_cast<int32_t>((c.subRatePhase + c.position) % 2));
    c.keptSeen = c.keptSeen || keep;
  }
  if (keep) CountKept(r, c, c.position);
  return keep;
}

// The slot's time code.
void StampTimeCode(PnCaptureRun& r, CaptureState& c, PnPyraFrameSlot& slot,
                   const RP188_STRUCT& record) {
  char text[PnTimeCodeUtil::kTextSize] = "00:00:00:00";
  if (r.timeCodeKind == 1) {
    // Every frame is labelled with the input's own time code, whatever
    // start frame the host named: a frame the clip holds unlabelled would
    // let the label of a later one stand for it.
    bool drop = false;
    const bool read = CQMX2Card2::GetRP188TCText(record, text, drop);
    if (!read) std::memcpy(text, "00:00:00:00", 12);
    if (read && !c.dropSeen) {
      c.dropSeen = true;
      r.rp188Drop.store(drop ? 1 : 0, std::memory_order_release);
    }
  } else if (c.tcLocked) {
    ++c.tcLockFrame;
    PnTimeCodeUtil::ConvertFrameToTCText(c.startFrame + c.tcLockFrame, c.tcBase, c.dropFrame, text);
  } else if (r.startTCGiven.load(std::memory_order_acquire)) {
    std::memcpy(text, r.startTCText, sizeof text);
    PnTimeCodeUtil::ConvertTCTextToFrame(r.startTCText, c.tcBase, c.dropFrame, c.startFrame);
    c.tcLocked = true;
    c.tcLockFrame = 0;
  } else {
    return;
  }
  std::memcpy(slot.timeCode, text, sizeof slot.timeCode);
  slot.timeCode[sizeof slot.timeCode - 1] = '\0';
  slot.hasTimeCode.store(true, std::memory_order_relaxed);
}

// Whether the capture has all it takes. The clip needs limit + delay card
// frames; the thread goes on taking frames until the disk thread has them
// (whoever drives the card waits for it to take them), and the disk thread
// writes no more than that.
bool CaptureEnds(PnCaptureRun& r, const CaptureState& c) {
  const int32_t count = r.frameCount.load(std::memory_order_acquire);
  if (r.frameLimit > 0 && count >= r.frameLimit + r.videoInputDelay) return true;
  // A writer that failed ends the capture: nothing more would be kept.
  if (r.failure.Code() != kPnErrSuccess) return true;
  // An input whose time code marks no frame as the start of a picture
  // gives the clip nothing: the capture ends rather than run on empty.
  if (r.pictureCounting && !c.keptSeen && c.transfers >= kUnmarkedFrames) {
    r.failure.Keep(kPnErrFailure,
                   std::string("Nothing was captured: the input's time code marks none of "
                               "its frames as the start of a picture of ") +
                       r.format.name + ".");
    return true;
  }
  return false;
}

}  // namespace

void* PnCaptureThreadBody(void* argument) {
  PnCaptureRun& r = *static_cast<PnCaptureRun*>(argument);
  CaptureState c(r);
  bool end = false;
  while (!r.captureStop.load(std::memory_order_acquire) && !end) {
    if (!FrameWaiting(r, c)) {
      PnSleepMs(1);
      continue;
    }
    PnPyraFrameSlot& slot = r.slots[c.producerPos];
    if (!TransferFrame(r, c, slot)) {
      PnSleepMs(1);
      continue;
    }
    const RP188_STRUCT record = TakeRP188(r, c);
    const int32_t produced = r.produced.load(std::memory_order_relaxed);
    int32_t advance = 1;
    slot.keep.store(ChooseKeep(r, c, record, advance), std::memory_order_relaxed);
    StampTimeCode(r, c, slot, record);
    slot.filled.store(true, std::memory_order_relaxed);
    ++c.transfers;
    c.producerPos = (c.producerPos + 1) % r.slotCount;
    r.produced.store(produced + advance, std::memory_order_release);
    end = CaptureEnds(r, c);
  }
  r.captureRunning.store(false, std::memory_order_release);
  return nullptr;
}

// ---- Disk thread ------------------------------------------------------------------------

namespace {

// A slot's time-code text as the packed BCD word the writers read.
uint32_t SlotBCD(const PnPyraFrameSlot& slot, const PnFrameMetaData& meta) {
  const PnTimeCodeFormat f{meta.timeCodeType, meta.dropFrame, meta.timeCodeScale,
                           meta.timeCodeRate};
  uint32_t bcd = 0;
  PnTimeCodeUtil::ConvertTCTextToSMPTETC(slot.timeCode, bcd, f);
  return bcd;
}

// What the disk thread keeps between slots.
struct DiskState {
  int32_t readPos = 0;
  PnFrameMetaData delayLine[kDelayMax] = {};
  int32_t delayFill = 0;
  int32_t delayPos = 0;
  bool seenFilled = false;
  // Counting pictures: the kept card frames handed on, and whether the
  // last of them has been counted whole.
  int32_t pictures = 0;
  bool lastCounted = true;
  PnImageConvert flipper;
  uint32_t cardChannels = 6;
  int32_t audioFlags = 0;
  // The slot whose picture the writer still writes behind, and the
  // writer's count of frames in place when it was handed on.
  PnPyraFrameSlot* held = nullptr;
  int32_t heldPlaced = 0;
  // Counting pictures, the sound each track may hold so far (sample
  // frames; -1: no bound), what it holds, and the sound that came beyond
  // it, waiting in the track's carry for the next picture.
  int64_t soundLimit = -1;
  int64_t soundWritten[kPnMaxSoundTracks] = {};
  uint32_t carried[kPnMaxSoundTracks] = {};  // bytes
  std::unique_ptr<uint8_t[]> carry;          // kCarryBytes per track
  // Counting pictures, where the sound stands against the input's: the
  // last slot's place in the input (-1 before the first picture), the
  // card's sound count at the first picture, the last picture's first
  // frame, the pictures the input began from the first to it, and the
  // sound of those of them the card lost, which the clip's sound leaves
  // out as the clip leaves out their pictures.
  int64_t lastPosition = -1;
  uint64_t firstAudioClock = 0;
  int64_t lastPicturePosition = 0;
  int64_t inputPictures = 0;
  int64_t lostSound = 0;
};

// Slots the disk thread has taken from the ring: those given back and the
// one it holds.
int32_t Taken(const PnCaptureRun& r, const DiskState& d) {
  return r.written.load(std::memory_order_relaxed) + (d.held ? 1 : 0);
}

// The preview, when it has asked, gets the picture just written: the slot's
// buffer is swapped for the preview's, so nothing is copied and the capture
// never waits for the preview to finish with it.
void OfferToPreview(PnCaptureRun& r, PnPyraFrameSlot& slot) {
  if (!r.previewBuffer || r.preview.load(std::memory_order_acquire) != PnPreviewState::kWanted) {
    return;
  }
  std::swap(slot.buffer, r.previewBuffer);
  r.previewFlipped = !slot.unflipped.load(std::memory_order_relaxed) &&
                     r.writeFormat.image.orientation != kPnTopToBottom;
  r.preview.store(PnPreviewState::kReady, std::memory_order_release);
}

// The frame's metadata as the writer gets it: the input's drop flag and
// the slot's time code.
PnFrameMetaData SlotMetaData(const PnCaptureRun& r, const PnPyraFrameSlot& slot,
                             PnFrameMetaData meta, bool clearUserBits) {
  const int32_t drop = r.rp188Drop.load(std::memory_order_acquire);
  if (drop >= 0) meta.dropFrame = static_cast<uint8_t>(drop);
  meta.flags = 0;
  meta.timeCode = 0;
  if (clearUserBits) meta.userBits = 0;
  if (slot.hasTimeCode.load(std::memory_order_relaxed)) {
    meta.flags |= kPnFrameMetaTimeCode;
    meta.timeCode = SlotBCD(slot, meta);
  }
  return meta;
}

// The sound of the first `pictures` pictures of a take that counts them, in
// sample frames at their own rate and in the card's cadence of that rate:
// a picture of 24 frames a second holds 2000 samples at 48 kHz, whether
// the signal shows it on two of its frames or on three.
int64_t SoundOfPictures(const PnCaptureRun& r, int64_t pictures) {
  const auto rate = static_cast<int64_t>(r.writeFormat.audio.sampleRate);
  const auto scale = static_cast<int64_t>(r.format.timeScale);
  const auto duration = static_cast<int64_t>(r.format.frameDuration);
  if (scale <= 0 || duration <= 0 || pictures < 0) return -1;
  const QMX2FrameRate pictureRate = GetFrameRateFromScale(
      scale, duration, duration == 1001 ? QMX2_FRAMERATE_2997 : QMX2_FRAMERATE_3000);
  const QMX2AudioRate audioRate = rate == 96000 ? QMX2_AUDIO_96K : QMX2_AUDIO_48K;
  if (pictures <= INT32_MAX && (rate == 48000 || rate == 96000)) {
    const uint32_t cadenced = GetTotalAudioSamplesFromFrameNbrZeroUpToFrameNbr(
        pictureRate, audioRate, static_cast<uint32_t>(pictures));
    if (cadenced > 0 || pictures == 0) return cadenced;
  }
  return pictures * rate * duration / scale;
}

// Hands `bytes` of the request's track to the writer; false when it failed.
bool HandSound(PnCaptureRun& r, const uint8_t* bytes, uint32_t count) {
  if (count == 0) return true;
  PnAudioWriteFormat& ar = r.audioRequest;
  ar.samples = bytes;
  ar.byteCount = static_cast<int32_t>(count);
  const PnErr written = r.writer->WriteAudioSample(&ar);
  if (written == kPnErrSuccess) return true;
  r.failure.Keep(written, PnLastFailureText(), PnLastFailureOsError());
  return false;
}

// Hands track t's new sound (`count` bytes in the scratch buffer) to the
// writer. Under a bound the track holds no more than the sound of the
// pictures begun: what comes beyond waits in the track's carry and goes
// first when the next picture raises the bound, so the sound runs on
// unbroken; whatever still waits when the take ends is not the take's.
bool WriteTrack(PnCaptureRun& r, DiskState& d, uint32_t t, uint32_t count, uint32_t frameBytes) {
  if (d.soundLimit < 0 || !d.carry || t >= kPnMaxSoundTracks) return HandSound(r, r.scratch, count);
  uint8_t* carry = d.carry.get() + size_t{t} * kCarryBytes;
  const int64_t room = std::max<int64_t>(0, d.soundLimit - d.soundWritten[t]) * frameBytes;
  const auto fromCarry = static_cast<uint32_t>(std::min<int64_t>(room, d.carried[t]));
  const auto fromNew = static_cast<uint32_t>(std::min<int64_t>(room - fromCarry, count));
  if (!HandSound(r, carry, fromCarry)) return false;
  d.carried[t] -= fromCarry;
  std::memmove(carry, carry + fromCarry, d.carried[t]);
  if (!HandSound(r, r.scratch, fromNew)) return false;
  d.soundWritten[t] += (fromCarry + fromNew) / frameBytes;
  uint32_t rest = count - fromNew;
  // A carry that would overflow is a bound gone wrong: the sound goes on
  // rather than lose a part of it inside the take.
  if (d.carried[t] + rest > kCarryBytes) {
    if (!HandSound(r, carry, d.carried[t]) || !HandSound(r, r.scratch + fromNew, rest))
      return false;
    d.soundWritten[t] += (d.carried[t] + rest) / frameBytes;
    d.carried[t] = rest = 0;
  }
  std::memcpy(carry + d.carried[t], r.scratch + fromNew, rest);
  d.carried[t] += rest;
  return true;
}

// Bytes of one sample frame of a track.
uint32_t TrackFrameBytes(const PnCaptureRun& r) {
  const PnMediaWriteFormat& wf = r.writeFormat;
  return std::max(1u, uint32_t{wf.audio.channels}) *
         static_cast<uint32_t>(std::max(1, static_cast<int32_t>(wf.audio.bits) / 8));
}

// Brings each track to `target` sample frames, what waits in its carry
// counted: silence for the sound of frames the card lost within the
// pictures kept, and the sound of pictures the card lost (their first
// frame) dropped from the carry. False when the writer failed.
bool BringSoundTo(PnCaptureRun& r, DiskState& d, int64_t target) {
  const uint32_t frameBytes = TrackFrameBytes(r);
  for (uint32_t t = 0; t < r.writeFormat.audio.tracks && t < kPnMaxSoundTracks; ++t) {
    const int64_t held = d.soundWritten[t] + d.carried[t] / frameBytes;
    if (held > target) {
      const auto excess = static_cast<uint32_t>(
          std::min<int64_t>(held - target, d.carried[t] / frameBytes) * frameBytes);
      d.carried[t] -= excess;
      continue;
    }
    // Silence goes under the bound as sound does; what lies beyond it
    // waits for the next picture, in a carry it never fills.
    const int64_t most =
        d.soundLimit < 0 ? target : d.soundLimit + int64_t{kCarryBytes / 2 / frameBytes};
    const int64_t silence = std::min(target, most) - held;
    for (int64_t left = silence * frameBytes; left > 0;) {
      const auto chunk = static_cast<uint32_t>(
          std::min<int64_t>(left, (kAudioBufferBytes / frameBytes) * frameBytes));
      std::memset(r.scratch, 0, chunk);
      r.audioRequest.track = static_cast<int32_t>(t);
      if (!WriteTrack(r, d, t, chunk, frameBytes)) return false;
      left -= chunk;
    }
  }
  return true;
}

// Counting pictures with sound: keeps the slot's sound where its picture
// is, before it is written. A slot after frames the card lost, or a
// picture after pictures it lost, brings the sound to where the input's
// stands, less the sound of the pictures lost. `own` tells whether the
// slot's sound is the clip's: not that of a frame of a picture whose
// first frame the card lost. False when the writer failed.
bool PlaceSound(PnCaptureRun& r, DiskState& d, const PnPyraFrameSlot& slot, bool kept, bool& own) {
  own = true;
  if (!d.carry) return true;
  const double perPicture = FramesPerPicture(r, true);
  if (d.lastPosition < 0) {
    d.lastPosition = d.lastPicturePosition = slot.position;
    d.firstAudioClock = slot.audioClock;
    return true;
  }
  const bool gap = slot.position != d.lastPosition + 1;
  d.lastPosition = slot.position;
  bool lost = false;
  if (kept) {
    d.inputPictures += std::max<int64_t>(
        1, std::llround(double(slot.position - d.lastPicturePosition) / perPicture));
    d.lastPicturePosition = slot.position;
    const int64_t sound = SoundOfPictures(r, d.inputPictures) - SoundOfPictures(r, d.pictures);
    lost = sound != d.lostSound;
    d.lostSound = sound;
  } else if (double(slot.position - d.lastPicturePosition) >= std::ceil(perPicture)) {
    // Past the longest a picture lasts: a frame of a picture whose first
    // frame the card lost.
    own = false;
    return true;
  }
  if (!gap && !lost) return true;
  const auto input = static_cast<int64_t>(slot.audioClock - d.firstAudioClock);
  return BringSoundTo(r, d, input - d.lostSound);
}

// Hands the slot's sound to the writer track by track; false when the
// writer failed.
bool WriteSound(PnCaptureRun& r, const PnPyraFrameSlot& slot, DiskState& d) {
  const PnMediaWriteFormat& wf = r.writeFormat;
  PnAudioWriteFormat& ar = r.audioRequest;
  const int32_t perTrack = static_cast<int32_t>(std::max(1u, uint32_t{wf.audio.channels}));
  const int32_t bits = static_cast<int32_t>(wf.audio.bits);
  const auto frameBytes = static_cast<int32_t>(TrackFrameBytes(r));
  for (uint32_t t = 0; t < wf.audio.tracks; ++t) {
    const int32_t samples = RecordReSampleAudio(
        reinterpret_cast<const uint32_t*>(slot.audio), reinterpret_cast<uint32_t*>(r.scratch),
        static_cast<int32_t>(slot.audioFirstChannel), static_cast<int32_t>(slot.audioBytes),
        static_cast<int32_t>(t), perTrack, bits, d.audioFlags,
        static_cast<int32_t>(d.cardChannels));
    ar.track = static_cast<int32_t>(t);
    ar.frameMetaData = SlotMetaData(r, slot, ar.frameMetaData, false);
    if (samples <= 0) continue;
    if (!WriteTrack(r, d, t, static_cast<uint32_t>(samples * frameBytes),
                    static_cast<uint32_t>(frameBytes)))
      return false;
  }
  return true;
}

// The writer has settled the held slot's picture (it took the next one,
// or finished): if the picture is in place, its sound follows it into the
// clip and the slot counts (and goes to the preview, when it asked); a
// picture given up takes its sound with it, so the clip's sound never
// runs past its pictures. Either way the slot goes back to the capture
// thread. False when the sound could not be written.
bool ReleaseHeld(PnCaptureRun& r, DiskState& d) {
  if (!d.held) return true;
  bool sound = true;
  if (r.sequence->GetTotalFrames() > d.heldPlaced) {
    if (r.audioPresent && r.writeFormat.audio.tracks > 0) sound = WriteSound(r, *d.held, d);
    OfferToPreview(r, *d.held);
    r.frameCount.fetch_add(1, std::memory_order_release);
  }
  d.held = nullptr;
  r.written.fetch_add(1, std::memory_order_release);
  return sound;
}

// Waits for the held slot's picture and releases the slot; false when its
// write failed (the failure is kept with its words).
bool FinishHeld(PnCaptureRun& r, DiskState& d) {
  if (!d.held) return true;
  const PnErr finished = r.sequence->FinishWrites();
  if (finished != kPnErrSuccess)
    r.failure.Keep(finished, PnLastFailureText(), PnLastFailureOsError());
  return ReleaseHeld(r, d) && finished == kPnErrSuccess;
}

// Hands the slot's picture (when kept) to the writer through the delay
// line. False when the writer failed; `handedOn` tells whether the picture
// went into the clip (or into the delay line).
bool WritePicture(PnCaptureRun& r, PnPyraFrameSlot& slot, DiskState& d, bool& handedOn) {
  const PnImageFormatInfo& image = r.writeFormat.image;
  PnImageWriteFormat& fr = r.frameRequest;
  uint8_t* picture = slot.buffer + r.imageOffset + r.cardImageOffset;
  if (image.orientation != kPnTopToBottom && slot.unflipped.load(std::memory_order_relaxed)) {
    d.flipper.Flip(picture, image.width, image.height, static_cast<int>(image.bytesPerRow));
    slot.unflipped.store(false, std::memory_order_release);
  }
  fr.source = slot.buffer + r.cardImageOffset;
  fr.sourceOffset = static_cast<int32_t>(r.imageOffset);
  fr.sourceSize = std::min(uint32_t{image.fileBytes}, slot.size - r.cardImageOffset);
  fr.explicitName = 0;
  PnFrameMetaData meta = SlotMetaData(r, slot, fr.frameMetaData, true);
  if (r.shiftFields) {
    ReverseFields(picture, image.width, image.height, image.pixelFormat,
                  static_cast<int>(image.bytesPerRow), true);
  }
  const int32_t delay = r.videoInputDelay;
  if (delay > 0 && d.delayFill < delay) {
    d.delayLine[d.delayFill++] = meta;
  } else {
    if (delay > 0) {
      std::swap(meta, d.delayLine[d.delayPos]);
      d.delayPos = (d.delayPos + 1) % delay;
    }
    const PnFrameMetaData saved = fr.frameMetaData;
    fr.frameMetaData = meta;
    const PnErr written = r.writer->WriteImageFrame(&fr);
    fr.frameMetaData = saved;
    if (written != kPnErrSuccess) {
      r.failure.Keep(written, PnLastFailureText(), PnLastFailureOsError());
      FinishHeld(r, d);
      return false;
    }
    // The writer settles the picture in flight when it takes the next;
    // this one may now be in flight itself, and then the slot is held: not
    // counted, not the preview's, not given back, its sound not yet written.
    const bool earlierSound = ReleaseHeld(r, d);
    if (r.sequence && r.sequence->FramesInFlight() > 0) {
      d.held = &slot;
      d.heldPlaced = r.sequence->GetTotalFrames();
      return earlierSound;
    }
    if (!earlierSound) return false;
  }
  handedOn = true;
  OfferToPreview(r, slot);
  return true;
}

// Hands one slot to the writer: its picture (when kept) and its sound.
// False when the writer failed; the failure is kept with its words.
bool WriteSlot(PnCaptureRun& r, PnPyraFrameSlot& slot, DiskState& d, bool& handedOn) {
  handedOn = false;
  const bool picture = r.videoPresent && slot.keep.load(std::memory_order_relaxed);
  // A slot without a picture for the writer follows the held one whole.
  if (!picture && !FinishHeld(r, d)) return false;
  if (picture && !WritePicture(r, slot, d, handedOn)) return false;
  // A picture still in flight takes its sound along when it is settled.
  if (d.held == &slot) return true;
  if (r.audioPresent && r.writeFormat.audio.tracks > 0) return WriteSound(r, slot, d);
  return true;
}

// One slot of the disk thread. Counting pictures, a kept card frame makes
// the picture before it whole (the count moves on) and, once the clip has
// all its pictures, ends the clip before it is written; the sound of the
// card frames between belongs to the picture they show, none comes before
// the first. Otherwise every slot counts. False when the clip is complete
// or the writer failed.
bool DiskSlot(PnCaptureRun& r, PnPyraFrameSlot& slot, DiskState& d) {
  const int32_t limit = r.frameLimit > 0 ? r.frameLimit + r.videoInputDelay : 0;
  bool handedOn = false;
  if (!r.pictureCounting) {
    // A slot counts once it is in the clip: a failed write does not, and
    // a held one counts when it is settled.
    const bool written = WriteSlot(r, slot, d, handedOn);
    const int32_t held = d.held == &slot ? 1 : 0;
    if ((written || handedOn) && !held) r.frameCount.fetch_add(1, std::memory_order_release);
    return written &&
           !(limit > 0 && r.frameCount.load(std::memory_order_relaxed) + held >= limit);
  }
  const bool kept = slot.keep.load(std::memory_order_relaxed);
  if (kept && !d.lastCounted) {
    r.frameCount.fetch_add(1, std::memory_order_release);
    d.lastCounted = true;
  }
  const bool sound = r.audioPresent && r.writeFormat.audio.tracks > 0;
  bool own = true;
  if (kept && limit > 0 && r.frameCount.load(std::memory_order_relaxed) >= limit) {
    // The frame that begins the picture after the last still brings the
    // sound the last picture lasts into, where the frames before it fell
    // short of its time.
    d.soundLimit = SoundOfPictures(r, d.pictures);
    if (sound && PlaceSound(r, d, slot, kept, own)) WriteSound(r, slot, d);
    return false;
  }
  if (!kept && d.pictures == 0) return true;
  d.soundLimit = SoundOfPictures(r, d.pictures + (kept ? 1 : 0));
  if (sound && !PlaceSound(r, d, slot, kept, own)) return false;
  // A frame of a picture the card lost the first frame of: neither its
  // picture nor its sound is the clip's.
  if (!own) return true;
  const bool written = WriteSlot(r, slot, d, handedOn);
  if (handedOn) {
    ++d.pictures;
    d.lastCounted = false;
  }
  return written;
}

void NextSlot(PnCaptureRun& r, DiskState& d) {
  const bool held = d.held == &r.slots[d.readPos];
  d.readPos = (d.readPos + 1) % r.slotCount;
  if (!held) r.written.fetch_add(1, std::memory_order_release);
}

// A stopped capture without a limit writes what the ring still holds,
// unless frames were dropped and the host asked to abort on drops.
void DrainRing(PnCaptureRun& r, DiskState& d) {
  const bool dropped = r.droppedFrames.load(std::memory_order_acquire) > 0;
  if ((dropped && r.abortOnDrops) || r.frameLimit > 0 || r.failure.Code() != kPnErrSuccess) {
    return;
  }
  for (int turn = 0; turn < kDrainTurns; ++turn) {
    if (Taken(r, d) == r.produced.load(std::memory_order_acquire)) break;
    if (!DiskSlot(r, r.slots[d.readPos], d)) break;
    NextSlot(r, d);
    PnSleepMs(10);
  }
}

}  // namespace

void* PnDiskThreadBody(void* argument) {
  PnCaptureRun& r = *static_cast<PnCaptureRun*>(argument);
  std::unique_ptr<DiskState> d(new (std::nothrow) DiskState);
  if (d) {
    if (!r.card->GetNumberAudioChannels(&d->cardChannels, QMX2_CHANNEL1) || !d->cardChannels) {
      d->cardChannels = 6;
    }
    if (r.writeFormat.audio.audioFormat == PnFourCC("32af")) d->audioFlags |= 1;
    if (r.writeFormat.audio.bigEndian) d->audioFlags |= 2;
    // Without room for the carry the sound runs unbounded, as it comes.
    if (r.pictureCounting && r.audioPresent)
      d->carry.reset(new (std::nothrow) uint8_t[size_t{kPnMaxSoundTracks} * kCarryBytes]);
  }
  // The writers note why they failed on this thread.
  PnClearLastFailure();
  bool end = !d;
  while (!r.diskStop.load(std::memory_order_acquire) && !end) {
    if (Taken(r, *d) >= r.produced.load(std::memory_order_acquire)) {
      PnSleepMs(1);
      continue;
    }
    PnPyraFrameSlot& slot = r.slots[d->readPos];
    if (!d->seenFilled && !slot.filled.load(std::memory_order_relaxed)) {
      PnSleepMs(1);
      NextSlot(r, *d);
      continue;
    }
    d->seenFilled = true;
    if (!DiskSlot(r, slot, *d)) end = true;
    if (!end || !r.pictureCounting) NextSlot(r, *d);
  }
  if (d) DrainRing(r, *d);
  if (d) FinishHeld(r, *d);
  // The last picture handed on is whole as the clip ends.
  if (d && r.pictureCounting && !d->lastCounted) {
    r.frameCount.fetch_add(1, std::memory_order_release);
    d->lastCounted = true;
  }
  r.diskRunning.store(false, std::memory_order_release);
  return nullptr;
}
