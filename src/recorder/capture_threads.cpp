// The capture and disk threads, the ring they share and the engine's
// preview step.
//
// The ring: the capture thread fills slots ahead, the disk thread empties
// them in order, the display thread looks at the newest written one. Each
// counter has one writing thread (pn_pyra_capture_impl.h); the capture
// thread keeps three slots free ahead of the slowest reader, so a slot is
// never filled while it is read.
#include "recorder/capture_threads.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cardctl/qmx2_record_audio.h"
#include "foundation/pn_failure.h"
#include "foundation/pn_file.h"
#include "frame/pn_fast_convert.h"
#include "frame/pn_image_convert.h"
#include "hostsdk/pr_recorder.h"
#include "recorder/pn_pyra_capture.h"
#include "recorder/pn_pyra_capture_impl.h"
#include "recorder/pn_video_window.h"

namespace {

constexpr QMX2Crosspoint kCaptureCrosspoint = QMX2Crosspoint(2);
constexpr uint32_t kAudioBufferBytes = 1u << 20;
constexpr int kStopChecks = 1011;
constexpr int kStopCheckMs = 5;
constexpr int kDrainTurns = 300;
constexpr int kDelayMax = 2;

constexpr uint32_t kRGBA = PnFourCC("rgba");
// Card frames of a sub-rate 720p input after which a capture that has not
// found one picture to keep gives up: two seconds of the signal, where a
// marked input begins a picture every two or three frames.
constexpr int32_t kUnmarkedFrames = 120;

}  // namespace

void* PyraThreadCapture(void* engine) {
  return PnCaptureThreads::CaptureBody(static_cast<PnPyraCapture*>(engine));
}
void* DiskThreadCapture(void* engine) {
  return PnCaptureThreads::DiskBody(static_cast<PnPyraCapture*>(engine));
}

// ---- Ring ----------------------------------------------------------------------------

PnErr PnCaptureThreads::AllocBuffers(PnPyraCapture* e) {
  PnPyraCapture::Impl& m = *e->impl_;
  DeallocBuffers(e);
  const PnImageFormatInfo& image = m.writeFormat.image;
  uint32_t size = image.fileBytes;
  if (m.format.rasterHeight > m.format.height) {
    size += (m.format.rasterHeight - m.format.height) * image.bytesPerRow;
  }
  size += m.cardImageOffset;
  m.scratch = static_cast<uint8_t*>(PnNew(kAudioBufferBytes));
  if (!m.scratch) return kPnErrFailure;
  int32_t count = 0;
  for (; count < kPnPyraRingSlots; ++count) {
    PnPyraFrameSlot& slot = m.slots[count];
    slot.buffer = static_cast<uint8_t*>(PnNew(static_cast<int>(size)));
    slot.audio = static_cast<uint8_t*>(PnNew(kAudioBufferBytes));
    if (!slot.buffer || !slot.audio) {
      PnFree(slot.buffer, 0);
      PnFree(slot.audio, 0);
      slot.buffer = slot.audio = nullptr;
      break;
    }
    std::memset(slot.buffer, 0, size);
    slot.size = size;
    slot.audioSize = kAudioBufferBytes;
    std::memcpy(slot.timeCode, "00:00:00:00", 12);
    slot.filled = slot.unflipped = slot.hasTimeCode = slot.keep = false;
  }
  m.slotCount = count;
  if (count == 0) {
    PnFree(m.scratch, 0);
    m.scratch = nullptr;
    return kPnErrFailure;
  }
  m.imageOffset = image.headerBytes;
  return kPnErrSuccess;
}

void PnCaptureThreads::DeallocBuffers(PnPyraCapture* e) {
  PnPyraCapture::Impl& m = *e->impl_;
  for (PnPyraFrameSlot& slot : m.slots) {
    PnFree(slot.buffer, 0);
    PnFree(slot.audio, 0);
    slot.buffer = slot.audio = nullptr;
    slot.size = slot.audioSize = 0;
  }
  PnFree(m.scratch, 0);
  m.scratch = nullptr;
  m.slotCount = 0;
  m.imageOffset = 0;
}

void PnCaptureThreads::StopThread(PnThread*& thread, std::atomic<bool>& stop,
                                  std::atomic<bool>& running) {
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

// The keep rule of a sub-rate 720p format: which card frames the clip keeps,
// from the field marker of each frame's time code.
bool KeepSubRate(int32_t marker, int32_t phase) {
  if (marker == 3) return true;
  if (marker == 2) return phase == 1;
  if (marker == 1) return phase == 0;
  return false;
}

}  // namespace

void* PnCaptureThreads::CaptureBody(PnPyraCapture* e) {
  PnPyraCapture::Impl& m = *e->impl_;
  CQMX2Card2& card = e->card_;
  const bool rp188Board = card.IsRP188TimeCodeSupported();
  const bool externalLTC = card.IsExternalLTCSelected();
  const bool subRate = m.format.subRate != 0;
  const int32_t kind = e->GetTimeCodeInputKind();
  const PnFrameMetaData& videoMeta = m.frameRequest.frameMetaData;
  const PnTimeBase tcBase{videoMeta.timeCodeScale, videoMeta.timeCodeRate};
  int32_t startFrame = 0;
  bool end = false;

  while (!m.captureStop.load(std::memory_order_acquire) && !end) {
    const int32_t option = m.owner ? m.owner->OwnerDisplayOption() : 0;
    const int32_t consumer = option == 2 || option == 3 ? m.displayed.load(std::memory_order_acquire)
                                                        : m.written.load(std::memory_order_acquire);
    const int32_t produced = m.produced.load(std::memory_order_relaxed);
    if (!e->IsCapturing() || produced > m.slotCount + consumer - 3) {
      PnSleepMs(1);
      continue;
    }
    if (!card.GetCarousel(kCaptureCrosspoint, &m.carouselStatus)) {
      PnSleepMs(1);
      continue;
    }
    e->droppedFrames_.store(static_cast<int32_t>(m.carouselStatus.framesDropped),
                            std::memory_order_release);
    if (m.carouselStatus.state != QMX2_CAROUSEL_STATE_RUNNING ||
        m.carouselStatus.bufferLevel <= 1) {
      PnSleepMs(1);
      continue;
    }

    PnPyraFrameSlot& slot = m.slots[m.producerPos];
    slot.filled.store(false, std::memory_order_relaxed);
    m.transfer.videoBuffer = reinterpret_cast<uintptr_t>(slot.buffer + m.imageOffset);
    m.transfer.videoSize = slot.size - m.imageOffset;
    m.transfer.frameBufferFormat = m.frameBufferFormat;
    slot.unflipped.store(true, std::memory_order_relaxed);
    if (e->IsAudioPresent()) {
      m.transfer.audioBuffer = reinterpret_cast<uintptr_t>(slot.audio);
      m.transfer.audioSize = slot.audioSize;
    } else {
      m.transfer.audioBuffer = 0;
      m.transfer.audioSize = 0;
    }
    m.transferStatus = {};
    m.transferStatus.transferredFrame = -1;
    if (!card.TransferWithCarousel(&m.transfer, &m.transferStatus) ||
        m.transferStatus.transferredFrame == -1) {
      PnSleepMs(1);
      continue;
    }
    if (e->IsAudioPresent()) {
      slot.audioBytes = m.transferStatus.audioByteCount;
      slot.audioFirstChannel = m.transferStatus.audioStartChannel;
    }
    slot.hasTimeCode.store(false, std::memory_order_relaxed);
    RP188_STRUCT record = m.transferStatus.stamp.rp188;
    if (rp188Board && externalLTC) card.FillRP188StructWithExternalLTC(record);
    if (!e->IsFirstTransferSeen()) {
      m.firstRP188 = record;
      e->firstTransfer_.store(true, std::memory_order_release);
    }

    // Which frames the clip keeps.
    bool keep = true;
    int32_t advance = 1;
    if (rp188Board && subRate) {
      const int32_t marker = CQMX2Card2::IsActiveFrame(record);
      char text[PnTimeCodeUtil::kTextSize] = {};
      bool drop = false;
      CQMX2Card2::GetRP188TCText(record, text, drop);
      if (m.transfers == 0) {
        std::memcpy(m.firstText, text, sizeof text);
        keep = marker == 3 || marker == 2 || marker == 1;  // decided with the second
        advance = 0;
      } else if (m.transfers == 1) {
        m.subRatePhase = std::strcmp(m.firstText, text) != 0 ? 1 : 0;
        PnPyraFrameSlot& first = m.slots[(m.producerPos + m.slotCount - 1) % m.slotCount];
        first.keep.store(KeepSubRate(m.firstMarker, m.subRatePhase),
                         std::memory_order_relaxed);
        keep = KeepSubRate(marker, 1 - m.subRatePhase);
        advance = 2;
      } else {
        keep = KeepSubRate(marker, (m.subRatePhase + produced) % 2);
      }
      if (m.transfers == 0) m.firstMarker = marker;
      if (m.transfers == 1) {
        m.keptSeen = m.keptSeen || keep || KeepSubRate(m.firstMarker, m.subRatePhase);
      } else if (m.transfers > 1) {
        m.keptSeen = m.keptSeen || keep;
      }
    }
    slot.keep.store(keep, std::memory_order_relaxed);

    // The slot's time code.
    char text[PnTimeCodeUtil::kTextSize] = "00:00:00:00";
    bool stamped = false;
    if (kind == 1) {
      // Every frame is labelled with the input's own time code, whatever
      // start frame the host named: a frame the clip holds unlabelled would
      // let the label of a later one stand for it.
      bool drop = false;
      const bool read = CQMX2Card2::GetRP188TCText(record, text, drop);
      if (!read) std::memcpy(text, "00:00:00:00", 12);
      if (read && !m.dropSeen) {
        m.dropSeen = true;
        m.rp188Drop.store(drop ? 1 : 0, std::memory_order_release);
      }
      stamped = true;
    } else if (m.tcLocked) {
      ++m.tcLockFrame;
      PnTimeCodeUtil::ConvertFrameToTCText(startFrame + m.tcLockFrame, tcBase,
                                           videoMeta.dropFrame, text);
      stamped = true;
    } else if (e->IsStartTimeCodeGiven()) {
      std::memcpy(text, m.startTCText, sizeof text);
      PnTimeCodeUtil::ConvertTCTextToFrame(m.startTCText, tcBase, videoMeta.dropFrame, startFrame);
      m.tcLocked = true;
      m.tcLockFrame = 0;
      stamped = true;
    }
    if (stamped) {
      std::memcpy(slot.timeCode, text, sizeof slot.timeCode);
      slot.timeCode[sizeof slot.timeCode - 1] = '\0';
      slot.hasTimeCode.store(true, std::memory_order_relaxed);
    }
    slot.filled.store(true, std::memory_order_relaxed);

    ++m.transfers;
    m.producerPos = (m.producerPos + 1) % m.slotCount;
    m.produced.store(produced + advance, std::memory_order_release);

    // The clip needs limit + delay card frames. The thread goes on taking
    // frames until the disk thread has them (whoever drives the card waits
    // for it to take them); the disk thread writes no more than that.
    const int32_t count = m.frameCount.load(std::memory_order_acquire);
    if (e->frameLimit_ > 0 && count >= e->frameLimit_ + m.videoInputDelay) end = true;
    // A writer that failed ends the capture: nothing more would be kept.
    if (e->GetWriterFailure() != kPnErrSuccess) end = true;
    // An input whose time code marks no frame as the start of a picture
    // gives the clip nothing: the capture ends rather than run on empty.
    if (m.pictureCounting && !m.keptSeen && m.transfers >= kUnmarkedFrames) {
      e->KeepFailure(kPnErrFailure,
                     std::string("Nothing was captured: the input's time code marks none of "
                                 "its frames as the start of a picture of ") +
                         m.format.name + ".");
      end = true;
    }
  }
  m.captureRunning.store(false, std::memory_order_release);
  return nullptr;
}

// ---- Disk thread ------------------------------------------------------------------------

// A slot's time-code text as the packed BCD word the writers read.
static uint32_t SlotBCD(const PnPyraFrameSlot& slot, const PnFrameMetaData& meta) {
  const PnTimeCodeFormat f{meta.timeCodeType, meta.dropFrame, meta.timeCodeScale,
                           meta.timeCodeRate};
  uint32_t bcd = 0;
  PnTimeCodeUtil::ConvertTCTextToSMPTETC(slot.timeCode, bcd, f);
  return bcd;
}

// What the disk thread keeps between slots.
struct PnDiskState {
  PnFrameMetaData delayLine[kDelayMax] = {};
  int32_t delayFill = 0;
  int32_t delayPos = 0;
  bool seenFilled = false;
  // Counting pictures: the kept card frames handed on, and whether the
  // last of them has been counted whole.
  int32_t pictures = 0;
  bool lastCounted = true;
  PnImageConvert flipper;
};

// Hands one slot to the writer: its picture (when kept) through the delay
// line, its sound track by track. False when the writer failed; the
// failure is kept with its words. `handedOn` tells whether the slot's
// picture went into the clip (or into the delay line).
bool PnCaptureThreads::WriteSlot(PnPyraCapture* e, PnPyraFrameSlot& slot, PnDiskState& d,
                                 uint32_t cardChannels, int32_t audioFlags, bool& handedOn) {
  handedOn = false;
  PnPyraCapture::Impl& m = *e->impl_;
  PnMediaFileBase* writer = m.writer.get();
  const PnMediaWriteFormat& wf = m.writeFormat;
  const int32_t drop = m.rp188Drop.load(std::memory_order_acquire);
  const bool hasTC = slot.hasTimeCode.load(std::memory_order_relaxed);
  const auto failed = [&](PnErr r) {
    e->KeepFailure(r, PnLastFailureText(), PnLastFailureOsError());
    return false;
  };
  if (e->IsVideoPresent() && slot.keep.load(std::memory_order_relaxed)) {
    PnImageWriteFormat& fr = m.frameRequest;
    uint8_t* picture = slot.buffer + m.imageOffset + m.cardImageOffset;
    if (wf.image.orientation != kPnTopToBottom && slot.unflipped.load(std::memory_order_relaxed)) {
      d.flipper.Flip(picture, wf.image.width, wf.image.height,
                     static_cast<int>(wf.image.bytesPerRow));
      slot.unflipped.store(false, std::memory_order_release);
    }
    fr.source = slot.buffer + m.cardImageOffset;
    fr.sourceOffset = static_cast<int32_t>(m.imageOffset);
    fr.sourceSize = std::min(uint32_t{wf.image.fileBytes}, slot.size - m.cardImageOffset);
    fr.explicitName = 0;
    PnFrameMetaData meta = fr.frameMetaData;
    if (drop >= 0) meta.dropFrame = static_cast<uint8_t>(drop);
    meta.flags = 0;
    meta.timeCode = 0;
    meta.userBits = 0;
    if (hasTC) {
      meta.flags |= kPnFrameMetaTimeCode;
      meta.timeCode = SlotBCD(slot, meta);
    }
    if (wf.image.width == 720 && wf.image.height == 576 &&
        (wf.image.pixelFormat == PnFourCC("dv26") || wf.image.pixelFormat == PnFourCC("dv51"))) {
      ReverseFields(picture, wf.image.width, wf.image.height, wf.image.pixelFormat,
                    static_cast<int>(wf.image.bytesPerRow), true);
    }
    const int32_t delay = m.videoInputDelay;
    bool write = true;
    if (delay > 0) {
      if (d.delayFill < delay) {
        d.delayLine[d.delayFill++] = meta;
        write = false;
      } else {
        std::swap(meta, d.delayLine[d.delayPos]);
        d.delayPos = (d.delayPos + 1) % delay;
      }
    }
    if (write) {
      const PnFrameMetaData saved = fr.frameMetaData;
      fr.frameMetaData = meta;
      const PnErr r = writer->WriteImageFrame(&fr);

      fr.frameMetaData = saved;
      if (r != kPnErrSuccess) return failed(r);
    }
    handedOn = true;
  }
  if (e->IsAudioPresent() && wf.audio.tracks > 0) {
    PnAudioWriteFormat& ar = m.audioRequest;
    const int32_t perTrack = static_cast<int32_t>(std::max(1u, uint32_t{wf.audio.channels}));
    const int32_t bits = static_cast<int32_t>(wf.audio.bits);
    const int32_t frameBytes = perTrack * std::max(1, bits / 8);
    for (uint32_t t = 0; t < wf.audio.tracks; ++t) {
      const int32_t samples = RecordReSampleAudio(
          reinterpret_cast<const uint32_t*>(slot.audio), reinterpret_cast<uint32_t*>(m.scratch),
          static_cast<int32_t>(slot.audioFirstChannel), static_cast<int32_t>(slot.audioBytes),
          static_cast<int32_t>(t), perTrack, bits, audioFlags, static_cast<int32_t>(cardChannels));
      ar.track = static_cast<int32_t>(t);
      ar.samples = m.scratch;
      ar.byteCount = samples * frameBytes;
      PnFrameMetaData& meta = ar.frameMetaData;
      if (drop >= 0) meta.dropFrame = static_cast<uint8_t>(drop);
      meta.flags = 0;
      meta.timeCode = 0;
      if (hasTC) {
        meta.flags |= kPnFrameMetaTimeCode;
        meta.timeCode = SlotBCD(slot, meta);
      }
      if (samples <= 0) continue;
      const PnErr r = writer->WriteAudioSample(&ar);
      if (r != kPnErrSuccess) return failed(r);
    }
  }
  return true;
}

// One slot of the disk thread. Counting pictures, a kept card frame makes
// the picture before it whole (the count moves on) and, once the clip has
// all its pictures, ends the clip before it is written; the sound of the
// card frames between belongs to the picture they show, none comes before
// the first. Otherwise every slot counts. False when the clip is complete
// or the writer failed.
bool PnCaptureThreads::DiskSlot(PnPyraCapture* e, PnPyraFrameSlot& slot, PnDiskState& d,
                                uint32_t cardChannels, int32_t audioFlags) {
  PnPyraCapture::Impl& m = *e->impl_;
  const int32_t limit = e->frameLimit_ > 0 ? e->frameLimit_ + m.videoInputDelay : 0;
  bool handedOn = false;
  if (!m.pictureCounting) {
    // A slot counts once it is in the clip: a failed write does not.
    const bool written = WriteSlot(e, slot, d, cardChannels, audioFlags, handedOn);
    if (written || handedOn) m.frameCount.fetch_add(1, std::memory_order_release);
    return written && !(limit > 0 && m.frameCount.load(std::memory_order_relaxed) >= limit);
  }
  const bool kept = slot.keep.load(std::memory_order_relaxed);
  if (kept && !d.lastCounted) {
    m.frameCount.fetch_add(1, std::memory_order_release);
    d.lastCounted = true;
  }
  if (kept && limit > 0 && m.frameCount.load(std::memory_order_relaxed) >= limit) return false;
  if (!kept && d.pictures == 0) return true;
  const bool written = WriteSlot(e, slot, d, cardChannels, audioFlags, handedOn);
  if (handedOn) {
    ++d.pictures;
    d.lastCounted = false;
  }
  return written;
}

void* PnCaptureThreads::DiskBody(PnPyraCapture* e) {
  PnPyraCapture::Impl& m = *e->impl_;
  std::unique_ptr<PnDiskState> d(new (std::nothrow) PnDiskState);
  unsigned cardChannels = 6;
  if (!e->card_.GetNumberAudioChannels(&cardChannels, QMX2_CHANNEL1) || !cardChannels) {
    cardChannels = 6;
  }
  int32_t audioFlags = 0;
  if (m.writeFormat.audio.audioFormat == PnFourCC("32af")) audioFlags |= 1;
  if (m.writeFormat.audio.bigEndian) audioFlags |= 2;
  // The writers note why they failed on this thread.
  PnClearLastFailure();
  bool end = !d;

  const auto next = [&] {
    m.readPos = (m.readPos + 1) % m.slotCount;
    m.written.fetch_add(1, std::memory_order_release);
  };
  while (!m.diskStop.load(std::memory_order_acquire) && !end) {
    if (m.written.load(std::memory_order_relaxed) >= m.produced.load(std::memory_order_acquire)) {
      PnSleepMs(1);
      continue;
    }
    PnPyraFrameSlot& slot = m.slots[m.readPos];
    if (!d->seenFilled && !slot.filled.load(std::memory_order_relaxed)) {
      PnSleepMs(1);
      next();
      continue;
    }
    d->seenFilled = true;
    if (!DiskSlot(e, slot, *d, cardChannels, audioFlags)) end = true;
    if (!end || !m.pictureCounting) next();
  }

  // A stopped capture without a limit writes what the ring still holds,
  // unless frames were dropped and the host asked to abort on drops.
  const recCapParmsRec8* parms = m.owner ? m.owner->OwnerCapParms() : nullptr;
  const bool abortOnDrops = parms && parms->abortOnDrops != 0;
  const bool dropped = e->GetDropFrameCount() > 0;
  if (d && !(dropped && abortOnDrops) && e->frameLimit_ <= 0 && !e->GetWriterFailure()) {
    for (int turn = 0; turn < kDrainTurns; ++turn) {
      if (m.written.load(std::memory_order_relaxed) == m.produced.load(std::memory_order_acquire)) {
        break;
      }
      if (!DiskSlot(e, m.slots[m.readPos], *d, cardChannels, audioFlags)) break;
      next();
      PnSleepMs(10);
    }
  }
  // The last picture handed on is whole as the clip ends.
  if (d && m.pictureCounting && !d->lastCounted) {
    m.frameCount.fetch_add(1, std::memory_order_release);
    d->lastCounted = true;
  }
  m.diskRunning.store(false, std::memory_order_release);
  return nullptr;
}

// ---- Preview ----------------------------------------------------------------------------

PnErr PnPyraCapture::Display2Desktop(bool idleMode, uint8_t* displayBuffer, bool bufferGiven,
                                     PnCaptureOwner* recorder, PNVideoWindowNode* window) {
  if (!settingsApplied_) return kPnErrFailure;
  if (!recorder) return kPnErrSuccess;
  Impl& m = *impl_;
  const int32_t option = recorder->OwnerDisplayOption();
  int32_t viewWidth = 0, viewHeight = 0;
  recorder->OwnerViewSize(viewWidth, viewHeight);
  const auto draw = [&](uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                        int32_t orientation) {
    if (!window || width <= 0 || height <= 0) return;
    if (!recorder->OwnerVideoWindowStarted()) {
      PNStartDisplayVideoFrame(window, width, height);
      recorder->OwnerSetVideoWindowStarted(true);
    }
    PNVideoFrame frame;
    frame.pixels = pixels;
    frame.width = width;
    frame.height = height;
    frame.rowBytes = pitch;
    frame.pixelFormat = kPNPixelFormatRGBA;
    frame.orientation = orientation;
    frame.xScale = static_cast<float>(viewWidth) / static_cast<float>(width);
    frame.yScale = static_cast<float>(viewHeight) / static_cast<float>(height);
    PNDisplayVideoFrame(window, &frame, 0, 0);
  };

  if (idleMode) {
    if (IsQueued() || IsCapturing() || !active_ || !desktopDisplay_ ||
        (option != 1 && option != 3) || !displayBuffer) {
      return kPnErrSuccess;
    }
    const QMX2VideoFormatDescription& f = m.info.settings.videoFormat;
    if (f.rasterWidth * f.rasterHeight * 4 > recorder->OwnerDisplayBufferSize()) {
      return kPnErrFailure;
    }
    if (!bufferGiven) {
      QMX2FrameBufferFormat format = QMX2_FBF_ABGR;
      uint32_t pictureOffset = 0;
      const bool grabbed = card_.GetCaptureFrame(f.rasterWidth, f.rasterHeight,
                                                 QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, format,
                                                 pictureOffset, displayBuffer, false);
      if (!grabbed && build_ == PnRecorderBuild::kMovie) return kPnErrFailure;
    }
    draw(displayBuffer, static_cast<int32_t>(f.width), static_cast<int32_t>(f.height),
         static_cast<int32_t>(f.width) * 4, 1);
    return kPnErrSuccess;
  }

  // Capture mode: the newest slot the disk thread has written.
  if (!IsCapturing()) return kPnErrSuccess;
  const int32_t written = m.written.load(std::memory_order_acquire);
  const int32_t displayed = m.displayed.load(std::memory_order_relaxed);
  const int32_t speed = recorder->OwnerDisplaySpeedOption();
  if (option == 0 || option == 1 || written - displayed > m.slotCount / 2 ||
      (speed == 1 && displayed % 2 != 0) || (speed == 2 && displayed % 4 != 0)) {
    m.displayed.store(written, std::memory_order_release);
    return kPnErrSuccess;
  }
  if (!active_ || displayed >= written || m.slotCount == 0 || !displayBuffer) {
    return kPnErrSuccess;
  }
  const PnImageFormatInfo& image = m.writeFormat.image;
  // The disk thread has moved past this slot; the capture thread keeps
  // three slots free ahead of the displayed count, so it stays as it is.
  const int32_t readPos = written % m.slotCount;
  PnPyraFrameSlot& slot = m.slots[(readPos + m.slotCount - 1) % m.slotCount];
  uint8_t* picture = slot.buffer + m.imageOffset + m.cardImageOffset;
  static const int32_t kDivisors[] = {1, 2, 4, 8, 16};
  const int32_t wOpt = std::clamp(recorder->OwnerDisplayWidthOption(), 0, 4);
  const int32_t hOpt = std::clamp(recorder->OwnerDisplayHeightOption(), 0, 4);
  const int32_t width = std::max(1, image.width / kDivisors[wOpt]);
  const int32_t height = std::max(1, image.height / kDivisors[hOpt]);
  const bool flipped = !slot.unflipped.load(std::memory_order_acquire) &&
                       image.orientation != kPnTopToBottom;
  if (image.pixelFormat == kRGBA) {
    draw(picture, image.width, image.height, static_cast<int32_t>(image.bytesPerRow),
         flipped ? 0 : 1);
  } else if (static_cast<uint64_t>(width) * height * 4 <= recorder->OwnerDisplayBufferSize()) {
    int r = FastConvert(picture, image.width, image.height, image.pixelFormat,
                        static_cast<int>(image.bytesPerRow), displayBuffer, width, height, kRGBA,
                        width * 4, flipped ? 1 : 0, 255.0, recorder->OwnerPreviewColorTable(), 0, 0,
                        nullptr, 0, 0);
    if (r == kPnErrFailure) {
      PnYUVMatrix matrix{};
      matrix.type = static_cast<PnYUVMatrixType>(image.width < 800 ? 1 : 3);
      PnImageConvert converter;
      r = converter.Convert(picture, image.width, image.height, image.pixelFormat,
                            static_cast<int>(image.bytesPerRow), displayBuffer, width, height,
                            kRGBA, width * 4, 0, &matrix, flipped ? 1 : 0, nullptr);
    }
    if (r == kPnErrSuccess) draw(displayBuffer, width, height, width * 4, 1);
  }
  m.displayed.store(written, std::memory_order_release);
  return kPnErrSuccess;
}
