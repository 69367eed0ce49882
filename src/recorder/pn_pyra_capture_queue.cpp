// Preparing, starting and stopping a capture: the input check, the time
// base, the writer's format and file, the disk budget, the ring and the
// Carousel; the stop's clean-up, including the side-car of the sequence
// build. The threads themselves are in capture_threads.cpp.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/qmx2_signal_utils.h"
#include "foundation/pn_data_qor.h"
#include "foundation/pn_dir.h"
#include "foundation/pn_failure.h"
#include "foundation/pn_text.h"
#include "hostsdk/pr_recorder.h"
#include "media/pn_media_registry.h"
#include "media/pn_media_seq.h"
#include "recorder/pn_pyra_capture.h"
#include "recorder/pn_pyra_capture_impl.h"
#include "recorder/pn_pyra_capture_styles.h"
#include "recorder/pn_pyra_capture_text.h"

namespace {

constexpr int kInputChecks = 5;
constexpr int kInputCheckMs = 1000;
constexpr uint64_t kDiskReserve = 524288000;  // 500 MiB kept free

constexpr uint32_t Code(const char (&c)[5]) { return PnFourCC(c); }

constexpr uint32_t kNoCardFormat = PnMediaFormat::kNoCardFormat;

// Whether a folder is given at all: the construction default "C:\" and an
// empty text are not a folder to write into.
bool NoFolder(const std::wstring& folder) { return folder.empty() || folder == L"C:\\"; }

std::string Narrow(const std::wstring& text) {
  std::string out;
  qor::text::WidePathToNative(text.c_str(), out);
  return out;
}

}  // namespace

uint32_t PnPyraCapture::CardFormatFor(uint32_t pixelFormat) const {
  const PnMediaFormat* row = WriterFormat(StoredFileType());
  if (!row) return kNoCardFormat;
  // The row knows the codes that come off the card in another layout at
  // some rasters (DVCPRO HD at 1080 lines and 25 frames, in its HDV one).
  const QMX2VideoFormatDescription& f = impl_->info.settings.videoFormat;
  return row->CardFormatOf(pixelFormat, f.height, f.timeScale);
}

// ---- Queue --------------------------------------------------------------------------

// One queue of a capture, step by step: each step does one job and answers
// a result; the first that fails ends the queue through Failed, which
// undoes what the steps before it did. What the steps hand on to each other
// is kept here; what the capture keeps goes into the engine.
struct PnPyraCapture::Queue {
  PnPyraCapture& e;
  Impl& m;
  PnCaptureOwner* owner;
  const recCapParmsRec8& parms;
  // How far the queue has taken the card: what a failure gives back.
  enum Hold { kNothing, kDisplayOff, kSemaphore } hold = kNothing;
  PnFrameMetaData meta{};
  PnPyraFileTypeChoice choice{};
  PnImageWriteFormatDescription image{};
  uint32_t cardFormat = kNoCardFormat;
  uint32_t mediaType = 0;

  PnErr CheckInput();
  PnErr MakeWriter();
  PnErr HoldCard();
  PnErr ResetCapture();
  PnErr ChooseHostTimeBase();
  PnErr ChooseTimeCode();
  PnErr SetUpTransfer();
  PnErr CheckFolder();
  PnErr ChooseCardFormat();
  PnErr ChooseAudioFormat();
  PnErr ChooseMediaType();
  PnErr SetFrameLimit();
  PnErr FillImageFormat();
  PnErr FillSoundAndMetaData();
  PnErr OpenClip();
  PnErr MeasureDisk();
  PnErr FillRequests();
  PnErr SetUpRing();
  PnErr InitCarousel();
  PnErr Failed(PnErr result);
  void SetCardFormat(uint32_t format);
};

PnErr PnPyraCapture::QueueCapture(PnCaptureOwner* owner) {
  if (!open_ || !active_ || !owner || !owner->OwnerCapParms()) return kPnErrFailure;
  if (IsQueued() || IsCapturing()) StopCapture();
  using Step = PnErr (Queue::*)();
  static constexpr Step kSteps[] = {
      &Queue::CheckInput,        &Queue::MakeWriter,           &Queue::HoldCard,
      &Queue::ResetCapture,      &Queue::ChooseHostTimeBase,   &Queue::ChooseTimeCode,
      &Queue::SetUpTransfer,     &Queue::CheckFolder,          &Queue::ChooseCardFormat,
      &Queue::ChooseAudioFormat, &Queue::ChooseMediaType,      &Queue::SetFrameLimit,
      &Queue::FillImageFormat,   &Queue::FillSoundAndMetaData, &Queue::OpenClip,
      &Queue::MeasureDisk,       &Queue::FillRequests,         &Queue::SetUpRing,
      &Queue::InitCarousel,
  };
  Queue queue{*this, *impl_, owner, *owner->OwnerCapParms()};
  for (const Step step : kSteps) {
    const PnErr result = (queue.*step)();
    if (result != kPnErrSuccess) return queue.Failed(result);
  }
  queued_.store(true, std::memory_order_release);
  ReleaseSemaphore();
  return kPnErrSuccess;
}

// A failed queue: the writer closed (the clip's files deleted when they
// were made), the semaphore released, the desktop display back on; as far
// as the queue had come. The ring stays for the next take.
PnErr PnPyraCapture::Queue::Failed(PnErr result) {
  if (hold >= kSemaphore) {
    if (m.writer) {
      m.writer->Close();
      if (m.clipCreated) {
        m.writer->DeleteLastCreateFile();
        if (e.build_ == PnRecorderBuild::kSequence && e.seqCapture_ && e.videoPresent_) {
          e.RemoveClipFolder();
        }
      }
    }
    m.clipCreated = false;
    e.ReleaseSemaphore();
  }
  if (hold >= kDisplayOff) e.DesktopDisplay(true, false);
  return result;
}

// The input must carry the chosen format.
PnErr PnPyraCapture::Queue::CheckInput() {
  int32_t valid = e.card_.IsIncomingVideoValid();
  for (int i = 0; valid != 0 && i < kInputChecks; ++i) {
    PnSleepMs(kInputCheckMs);
    valid = e.card_.IsIncomingVideoValid();
  }
  if (valid == 0) return kPnErrSuccess;
  return valid == 1 ? kPnErrInputMismatch : kPnErrNoVideoInput;
}

PnErr PnPyraCapture::Queue::MakeWriter() {
  if (!m.writer) m.writer.reset(e.NewWriter(m.info.fileType));
  m.run.writer = m.writer.get();
  return m.writer ? kPnErrSuccess : kPnErrFailure;
}

// The card is the capture's: no desktop display, and its semaphore held.
PnErr PnPyraCapture::Queue::HoldCard() {
  e.DesktopDisplay(false, false);
  hold = kDisplayOff;
  if (!e.TakeSemaphore()) return kPnErrFailure;
  hold = kSemaphore;
  return kPnErrSuccess;
}

// Nothing of the last capture carries over.
PnErr PnPyraCapture::Queue::ResetCapture() {
  m.owner = owner;
  e.rp188Start_ = parms.startFrame == -1;
  m.run.startTCGiven.store(false, std::memory_order_release);
  e.diskBudgetKnown_ = false;
  e.diskFrameBudget_ = 0;
  m.run.failure.Clear();
  e.clipEmpty_ = false;
  m.run.format = m.info.settings.videoFormat;
  m.run.timeCodeKind = e.GetTimeCodeInputKind();
  m.run.abortOnDrops = parms.abortOnDrops != 0;
  return kPnErrSuccess;
}

// The host's time base, from the frame rate it names.
PnErr PnPyraCapture::Queue::ChooseHostTimeBase() {
  m.hostDropFrame = 0;
  switch (parms.timeBase) {
    case 23:
    case 24: m.hostBase = {24000, 1001}, m.hostTCType = kPnTimeCodeType24; break;
    case 25: m.hostBase = {25000, 1000}, m.hostTCType = kPnTimeCodeType25; break;
    case 50: m.hostBase = {50000, 1000}, m.hostTCType = kPnTimeCodeType25; break;
    case 59:
    case 60: m.hostBase = {60000, 1001}, m.hostTCType = kPnTimeCodeType30; break;
    default: m.hostBase = {30000, 1001}, m.hostTCType = kPnTimeCodeType30; break;
  }
  if (m.hostTCType == kPnTimeCodeType30) m.hostDropFrame = parms.dropFrame != 0;
  return kPnErrSuccess;
}

// The time-code fields of the frames' metadata and the start time code:
// the input's own rate when it carries the time code, else the host's.
PnErr PnPyraCapture::Queue::ChooseTimeCode() {
  const QMX2VideoFormatDescription& vf = m.run.format;
  const uint32_t clipScale = static_cast<uint32_t>(vf.timeScale);
  if (e.GetTimeCodeInputKind() != 0) {
    meta.timeCodeType = clipScale == 24000                       ? kPnTimeCodeType24
                        : clipScale == 25000 || clipScale == 50000 ? kPnTimeCodeType25
                                                                   : kPnTimeCodeType30;
    meta.dropFrame = 0;
    meta.timeCodeScale = clipScale;
  } else {
    meta.timeCodeType = m.hostTCType;
    meta.dropFrame = m.hostDropFrame;
    meta.timeCodeScale = vf.width == 1280 ? 60000 : m.hostBase.timeScale;
  }
  meta.timeCodeRate = static_cast<uint32_t>(vf.frameDuration);
  PnPyraPutField(m.run.startTCText, m.hostDropFrame ? "00;00;00;00" : "00:00:00:00");
  if (parms.startFrame != -1) {
    PnTimeCodeUtil::ConvertFrameToTCText(parms.startFrame, m.hostBase, m.hostDropFrame,
                                         m.run.startTCText);
    e.rp188Start_ = false;
  }
  return kPnErrSuccess;
}

// The sound channels the card's Carousel transfers carry.
PnErr PnPyraCapture::Queue::SetUpTransfer() {
  unsigned channels = 6;
  if (!e.card_.GetNumberAudioChannels(&channels, QMX2_CHANNEL1) || channels == 0) channels = 6;
  m.run.cardAudioChannels = channels;
  m.run.frameBufferFormat = QMX2_FBF_8BIT_YCBCR;
  return kPnErrSuccess;
}

PnErr PnPyraCapture::Queue::CheckFolder() {
  return NoFolder(m.videoDir) ? kPnErrCreateVideoFile : kPnErrSuccess;
}

// What the writer stores and the card format that carries it unchanged.
PnErr PnPyraCapture::Queue::ChooseCardFormat() {
  choice = m.info.perType[e.StoredFileType()];
  if (e.ImageDescription(choice.videoFormat, &image) != kPnErrSuccess) return kPnErrFailure;
  cardFormat = e.CardFormatFor(image.pixelFormat);
  if (cardFormat == kNoCardFormat ||
      !e.card_.CanInputFormat(m.run.format.videoFormat, QMX2FrameBufferFormat(cardFormat))) {
    return kPnErrColorspaceNotSupported;
  }
  m.run.frameBufferFormat = cardFormat;
  const PnMediaFormat* row = e.WriterFormat(e.StoredFileType());
  m.run.shiftFields = row && row->ShiftsFields(image.pixelFormat, m.run.format.height);
  m.run.cardImageOffset = 0;
  e.card_.GetVideoFormat2BufferOffset(QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN,
                                      QMX2FrameBufferFormat(cardFormat), m.run.cardImageOffset);
  return kPnErrSuccess;
}

// The writer's sound format (the upper half of its list at 96 kHz), then
// the card set to the picture and sound formats chosen.
PnErr PnPyraCapture::Queue::ChooseAudioFormat() {
  const int32_t audioHalf = e.NumCaptureFileTypeAFormats();
  m.audioDesc = {};
  if (m.writer->GetAudioWriteFormatDescription(
          choice.audioFormat + (e.CardAudioAt96k() ? audioHalf : 0), &m.audioDesc) !=
      kPnErrSuccess) {
    return kPnErrFailure;
  }
  SetCardFormat(cardFormat);
  e.card_.SetAudioInput(m.info.settings.audioInputIndex);
  return kPnErrSuccess;
}

void PnPyraCapture::Queue::SetCardFormat(uint32_t format) {
  e.card_.SetFrameBufferFormat(QMX2_CHANNEL1, QMX2FrameBufferFormat(format), false);
  if (IsDualLink1080pVideoFormat(QMX2VideoFormat(m.run.format.videoFormat))) {
    e.card_.SetFrameBufferFormat(QMX2_CHANNEL2, QMX2FrameBufferFormat(format), false);
  }
}

// The style chosen, as the writer offers it, says what the clip keeps.
PnErr PnPyraCapture::Queue::ChooseMediaType() {
  PnMediaWriteTypeDescription offered{};
  if (m.writer->GetMediaWriteTypeDescription(&offered) != kPnErrSuccess) return kPnErrFailure;
  const PnCaptureStyle* style =
      PnCaptureStyleAt(offered, e.card_.GetNumberofAudioInputs() > 0, choice.style);
  if (!style) return kPnErrFailure;
  mediaType = style->mediaType;
  e.videoPresent_ = m.run.videoPresent = mediaType != kPnMediaAudio;
  e.audioPresent_ = m.run.audioPresent = mediaType != kPnMediaVideo;
  m.run.videoInputDelay = e.videoPresent_ ? std::clamp(e.card_.GetVideoInputFrameDelay(), 0, 2) : 0;
  return kPnErrSuccess;
}

// Frame limit, in the units of the count. The pictures of a sub-rate 720p
// format are counted as they are kept; other 1280-wide captures in a
// slower host time base count card frames, two to the host's frame.
PnErr PnPyraCapture::Queue::SetFrameLimit() {
  const QMX2VideoFormatDescription& vf = m.run.format;
  m.run.pictureCounting = vf.subRate != 0 && e.videoPresent_ && e.card_.IsRP188TimeCodeSupported();
  const bool fullRate720 = parms.timeBase == 50 || parms.timeBase == 59 || parms.timeBase == 60;
  m.limitDoubled = vf.width == 1280 && !fullRate720 && !m.run.pictureCounting;
  e.frameLimit_ =
      parms.durationFrames == 2147483647 || parms.durationFrames < 1 ? -1 : parms.durationFrames;
  if (e.frameLimit_ > 0 && (parms.timeBase == 23 || parms.timeBase == 24)) ++e.frameLimit_;
  if (e.frameLimit_ > 0 && m.limitDoubled) e.frameLimit_ *= 2;
  m.run.frameLimit = e.frameLimit_;
  return kPnErrSuccess;
}

// The picture part of the writer's format: the chosen format at the
// input's size (DVCPRO HD at its own), or for sound alone the card's plain
// frames, which no file keeps.
PnErr PnPyraCapture::Queue::FillImageFormat() {
  const QMX2VideoFormatDescription& vf = m.run.format;
  PnImageFormatInfo& wi = m.run.writeFormat.image;
  m.run.writeFormat = {};
  m.run.writeFormat.mediaType = mediaType;
  wi.width = static_cast<int32_t>(vf.width);
  wi.height = static_cast<int32_t>(vf.height);
  if (!e.videoPresent_) {
    const bool sequence = e.build_ == PnRecorderBuild::kSequence;
    const uint32_t audioOnlyFormat = sequence ? QMX2_FBF_ARGB : QMX2_FBF_8BIT_YCBCR;
    SetCardFormat(audioOnlyFormat);
    m.run.frameBufferFormat = audioOnlyFormat;
    wi.pixelFormat = sequence ? Code("bgrA") : Code("2Vuy");
    wi.bytesPerRow = vf.width * (sequence ? 4 : 2);
    wi.imageBytes = wi.fileBytes = wi.bytesPerRow * vf.height;
    wi.headerBytes = 0;
    wi.fieldOrder = sequence ? 0 : 1;
    return kPnErrSuccess;
  }
  wi.pixelFormat = image.pixelFormat;
  wi.orientation = image.orientation;
  wi.fieldOrder = vf.fieldOrder == 2 ? 2 : vf.fieldOrder == 1 ? 1 : 0;
  wi.parNum = vf.aspectNumerator;
  wi.parDen = static_cast<int32_t>(vf.aspectDenominator);
  if (image.pixelFormat == Code("dvhd")) {
    if (vf.height == 720) {
      wi.width = 960, wi.parNum = 4, wi.parDen = 3;
    } else if (vf.height == 1080 && (vf.timeScale == 25000.0 || vf.timeScale == 50000.0)) {
      wi.width = 1440, wi.parNum = 4, wi.parDen = 3;
    } else {
      wi.width = 1280, wi.parNum = 3, wi.parDen = 2;
    }
    wi.bytesPerRow = static_cast<uint32_t>(wi.width) * 2;
  }
  int32_t minimum = 0, def = 0, maximum = 0;
  const bool quality = e.QualityRange(minimum, def, maximum);
  wi.reserved[0] =
      quality ? (choice.quality >= minimum && choice.quality <= maximum ? choice.quality : def)
              : choice.quality;
  wi.reserved[1] = -1;
  std::memcpy(wi.name, image.name, sizeof wi.name);
  return kPnErrSuccess;
}

// The sound part of the writer's format, the clip's metadata and rate.
PnErr PnPyraCapture::Queue::FillSoundAndMetaData() {
  PnMediaWriteFormat& wf = m.run.writeFormat;
  // Frames go to the writer without explicit names, so a sequence writer
  // needs its first file made at the create, in the movie build too.
  wf.openFirst = 1;
  if (e.audioPresent_ && e.NumCaptureFileTypeATracks() > 0) {
    wf.audio.audioFormat = m.audioDesc.audioFormat;
    std::memcpy(wf.audio.name, m.audioDesc.name, sizeof wf.audio.name);
    wf.audio.channels = m.audioDesc.channels;
    wf.audio.sampleRate = m.audioDesc.sampleRate;
    wf.audio.bits = m.audioDesc.bits;
    wf.audio.bigEndian = m.audioDesc.bigEndian;
    wf.audio.tracks = static_cast<uint32_t>(choice.audioTrack + 1);
  } else {
    wf.audio.bytesPerSampleFrame = 4;
  }
  wf.metaData.version = 1;
  wf.metaData.flags = 8;
  PnPyraPutField(wf.metaData.reelName, m.info.reelName);
  wf.metaData.hostMetaData.version = 1;
  wf.metaData.hostMetaData.blockSize = 1532;
  wf.metaData.recordSize = 4096;
  wf.metaData.marker = 0x12345678;
  wf.timeScale = static_cast<uint32_t>(m.run.format.timeScale);
  wf.timeRate = static_cast<uint32_t>(m.run.format.frameDuration);
  return kPnErrSuccess;
}

// The clip's files, numbered from the sequence offset.
PnErr PnPyraCapture::Queue::OpenClip() {
  wchar_t startText[64] = {};
  if (e.build_ == PnRecorderBuild::kSequence) {
    std::swprintf(startText, 64, L"%06d", std::atoi(m.info.seqOffset));
  } else {
    for (int i = 0; i < 63 && m.info.seqOffset[i]; ++i) {
      startText[i] = static_cast<unsigned char>(m.info.seqOffset[i]);
    }
  }
  const std::wstring& audioDir = NoFolder(m.audioDir) ? m.videoDir : m.audioDir;
  const PnErr created =
      m.writer->CreateMediaFile(m.clipName.c_str(), startText, m.videoDir.c_str(), audioDir.c_str(),
                                &m.run.writeFormat, kPnAccessCreateNew, kPnMediaWriteFileFlags, 1);
  // A writer that could not create the clip made nothing: a file of the
  // clip's name that is there now is someone else's and stays.
  if (created != kPnErrSuccess) return created;
  m.clipCreated = true;
  // A sequence's frame files are written two at a time (write behind); the
  // disk thread holds each slot until its file is in place. Counting
  // pictures settles each picture as it goes.
  auto* sequence = dynamic_cast<PnMediaSeq*>(m.writer.get());
  m.run.sequence = m.run.pictureCounting ? nullptr : sequence;
  if (sequence) sequence->SetWriteBehind(m.run.sequence != nullptr);
  return kPnErrSuccess;
}

// How many frames the volume still takes.
PnErr PnPyraCapture::Queue::MeasureDisk() {
  std::error_code ec;
  const auto space = std::filesystem::space(Narrow(m.videoDir), ec);
  if (ec) return kPnErrSuccess;
  const PnMediaWriteFormat& wf = m.run.writeFormat;
  const int64_t free = static_cast<int64_t>(space.available) - int64_t(kDiskReserve);
  const int64_t audioBytes = static_cast<int64_t>(wf.audio.tracks) * wf.audio.channels *
                             static_cast<int64_t>(wf.audio.sampleRate) * wf.audio.bits / 8;
  int64_t budget = 1;
  if (e.videoPresent_) {
    const int64_t perFrame = int64_t(wf.image.fileBytes) + (e.audioPresent_ ? audioBytes : 0);
    budget = perFrame > 0 ? free / perFrame : 1;
  } else if (audioBytes > 0) {
    budget = free / audioBytes;
  }
  e.diskFrameBudget_ = static_cast<int32_t>(std::clamp<int64_t>(budget, 1, INT32_MAX));
  e.diskBudgetKnown_ = true;
  return kPnErrSuccess;
}

// The writer's requests, filled once; the disk thread sets each frame's part.
PnErr PnPyraCapture::Queue::FillRequests() {
  const PnImageFormatInfo& wi = m.run.writeFormat.image;
  PnImageWriteFormat& fr = m.run.frameRequest;
  fr = {};
  fr.pixelFormat = wi.pixelFormat;
  fr.width = wi.width;
  fr.height = static_cast<uint32_t>(wi.height);
  fr.bytesPerRow = wi.bytesPerRow;
  fr.orientation = wi.orientation;
  fr.frameNumber = -1;
  fr.frameMetaData = meta;
  m.run.audioRequest = {};
  m.run.audioRequest.frameMetaData = meta;
  return kPnErrSuccess;
}

PnErr PnPyraCapture::Queue::SetUpRing() {
  if (PnAllocCaptureRing(m.run) != kPnErrSuccess) return kPnErrAllocateFifo;
  if (e.card_.NeedsRoutingTable()) {
    e.card_.SetRoutingTableForInput(QMX2FrameBufferFormat(cardFormat));
  }
  return kPnErrSuccess;
}

PnErr PnPyraCapture::Queue::InitCarousel() { return e.InitCaptureCarousel(); }

PnErr PnPyraCapture::InitCaptureCarousel() {
  const int last = static_cast<int>(card_.GetNumberFrameBuffers()) - 2;
  if (!card_.InitCarousel(kPnCaptureCrosspoint, 0, last,
                          QMX2CarouselOptions::Capture(audioPresent_))) {
    return kPnErrInitCarousel;
  }
  return kPnErrSuccess;
}

PnErr PnPyraCapture::StartCapture() {
  Impl& m = *impl_;
  PnCaptureRun& r = m.run;
  if (!IsQueued()) return kPnErrFailure;
  m.captureThread = m.diskThread = nullptr;
  capturing_.store(false, std::memory_order_release);
  r.started = false;
  r.produced = r.written = r.frameCount = 0;
  r.preview = PnPreviewState::kIdle;
  r.previewTaken = 0;
  r.droppedFrames.store(0, std::memory_order_release);
  r.firstTransfer.store(false, std::memory_order_release);
  r.captureStop = r.captureRunning = r.diskStop = r.diskRunning = false;

  const uint32_t lastProcessor = 1u << std::min(31, std::max(0, m.processors - 1));
  r.diskRunning = true;
  m.diskThread = PnCreateThread(PnDiskThreadBody, &r, kPnThreadStackBytes, kPnThreadClassCapture,
                                lastProcessor, nullptr);
  if (m.diskThread) {
    r.captureRunning = true;
    m.captureThread = PnCreateThread(PnCaptureThreadBody, &r, kPnThreadStackBytes,
                                     kPnThreadClassCapture, 1, nullptr);
    if (!m.captureThread) r.captureRunning = false;
  } else {
    r.diskRunning = false;
  }
  PnErr result = kPnErrFailure;
  if (m.diskThread && m.captureThread) {
    if (card_.StartCarousel(kPnCaptureCrosspoint)) {
      r.started.store(true, std::memory_order_release);
      capturing_.store(true, std::memory_order_release);
      queued_.store(false, std::memory_order_release);
      return kPnErrSuccess;
    }
    result = kPnErrStartCarousel;
  }
  StopThreads();
  if (m.writer) {
    m.writer->Close();
    m.writer->DeleteLastCreateFile();
  }
  if (build_ == PnRecorderBuild::kSequence && seqCapture_ && videoPresent_) RemoveClipFolder();
  m.clipCreated = false;
  queued_.store(false, std::memory_order_release);
  capturing_.store(false, std::memory_order_release);
  DesktopDisplay(true, false);
  return result;
}

// The capture thread stopped first, then the Carousel, then the disk
// thread, which writes what it was handed. The ring stays for the next
// take; it goes when the card is given back.
void PnPyraCapture::StopThreads() {
  Impl& m = *impl_;
  PnStopCaptureThread(m.captureThread, m.run.captureStop, m.run.captureRunning);
  card_.StopCarousel(kPnCaptureCrosspoint);
  PnStopCaptureThread(m.diskThread, m.run.diskStop, m.run.diskRunning);
}

PnErr PnPyraCapture::StopCapture() {
  Impl& m = *impl_;
  if (!IsQueued() && !IsCapturing()) return kPnErrFailure;
  StopThreads();
  if (m.writer && m.clipCreated) CloseWriter(true);
  m.clipCreated = false;
  queued_.store(false, std::memory_order_release);
  capturing_.store(false, std::memory_order_release);
  DesktopDisplay(true, false);
  return kPnErrSuccess;
}

// Closes the clip; an empty one (no frame, or for sound alone no sample)
// leaves nothing behind, a kept one gets its side-car in the sequence
// build.
void PnPyraCapture::CloseWriter(bool deleteIfEmpty) {
  Impl& m = *impl_;
  bool empty = false;
  if (videoPresent_) {
    empty = m.writer->GetTotalFrames() == 0;
  } else {
    empty = true;
    for (uint32_t t = 0; t < std::max(1u, uint32_t{m.run.writeFormat.audio.tracks}); ++t) {
      if (m.writer->GetTotalSamples(static_cast<int32_t>(t)) > 0) empty = false;
    }
  }
  const bool sideCar = build_ == PnRecorderBuild::kSequence && !empty;
  PnFileMetaData fileMeta{};
  wchar_t master[kPnMediaTextChars] = {};
  const PnErr named =
      videoPresent_ ? m.writer->GetVideoFileName(master) : m.writer->GetAudioFileName(0, master);
  m.clipFile = named == kPnErrSuccess ? Narrow(master) : std::string();
  if (sideCar) m.writer->ReadFileMetaData(&fileMeta);
  PnClearLastFailure();
  const PnErr closed = m.writer->Close();
  if (closed != kPnErrSuccess) {
    m.run.failure.Keep(closed, PnLastFailureText(), PnLastFailureOsError());
  }
  clipEmpty_ = empty;
  if (empty && deleteIfEmpty) {
    m.writer->DeleteLastCreateFile();
    if (build_ == PnRecorderBuild::kSequence && videoPresent_) RemoveClipFolder();
    return;
  }
  if (sideCar) WriteSideCar(fileMeta, master);
}

// The side-car of a kept clip: the host's clip path with ".qor" appended;
// its master clip is the file name of the clip's first file. A host that
// names no clip path gets none (a bare ".qor" would land wherever the
// process runs).
void PnPyraCapture::WriteSideCar(const PnFileMetaData& fileMeta, const wchar_t* master) {
  Impl& m = *impl_;
  const recCapParmsRec8* parms = m.owner ? m.owner->OwnerCapParms() : nullptr;
  if (!parms || !parms->filePath[0]) return;
  uint16_t clip[kRecFilePathChars + 1] = {};
  for (int i = 0; i < kRecFilePathChars && parms->filePath[i]; ++i) {
    clip[i] = static_cast<uint16_t>(parms->filePath[i]);
  }
  std::vector<wchar_t> wide(kRecFilePathChars + 8);
  qor::text::Utf16ToWide(clip, wide.data(), kRecFilePathChars + 1);
  std::wstring path(wide.data());
  path += L".qor";
  auto data = std::make_unique<PnQORFileData>();
  std::wstring name(master);
  const size_t slash = name.rfind(L'/');
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  std::wcsncpy(data->masterClip, name.c_str(), kPnQORMasterClipChars - 1);
  data->parNum = videoPresent_ ? m.run.writeFormat.image.parNum : 1;
  data->parDen = videoPresent_ ? m.run.writeFormat.image.parDen : 1;
  data->timeScale = static_cast<int32_t>(m.run.writeFormat.timeScale);
  data->timeRate = static_cast<int32_t>(m.run.writeFormat.timeRate);
  data->fieldType = videoPresent_ ? m.run.writeFormat.image.fieldOrder : 0;
  PnDataQOR qor;
  PnErr r = qor.CreateDataFile(path.c_str(), data.get(), &fileMeta, 4, 30, 1);
  PnClearLastFailure();
  if (r == kPnErrSuccess) r = qor.Close();
  if (r != kPnErrSuccess) m.run.failure.Keep(r, PnLastFailureText(), PnLastFailureOsError());
}

PnPyraCapture::ClipOnDisk PnPyraCapture::GetClipOnDisk() const {
  const std::filesystem::path file(impl_->clipFile);
  std::error_code ec;
  if (file.empty() || std::filesystem::exists(file, ec)) return ClipOnDisk::kThere;
  return std::filesystem::is_directory(file.parent_path(), ec) ? ClipOnDisk::kFileGone
                                                               : ClipOnDisk::kFolderGone;
}

PnErr PnPyraCapture::GetWriterFailure() const { return impl_->run.failure.Code(); }
std::string PnPyraCapture::GetFailureText() const { return impl_->run.failure.Text(); }
int PnPyraCapture::GetFailureOsError() const { return impl_->run.failure.OsError(); }

// The folder named after the clip inside the video folder: only a folder
// (never a file of that name), and only when empty.
void PnPyraCapture::RemoveClipFolder() {
  const std::wstring path = impl_->videoDir + (impl_->videoDir.empty() || impl_->videoDir.back() == L'/' ? L"" : L"/") + impl_->clipName;
  std::error_code ec;
  if (std::filesystem::is_directory(Narrow(path), ec)) PnRemoveDir(path.c_str());
}

// ---- Clip queries ---------------------------------------------------------------------

// The frames handed to the writer: the slots the disk thread took, less
// those that only filled the delay line, in the units of the frame limit.
int32_t PnPyraCapture::GetFrameCount() const {
  const int32_t count = std::max(
      0, impl_->run.frameCount.load(std::memory_order_acquire) - impl_->run.videoInputDelay);
  return impl_->limitDoubled ? count / 2 : count;
}

int32_t PnPyraCapture::GetDropFrameCount() const {
  return impl_->run.droppedFrames.load(std::memory_order_acquire);
}

int32_t PnPyraCapture::GetFrameLimit() const {
  return impl_->limitDoubled && frameLimit_ > 0 ? frameLimit_ / 2 : frameLimit_;
}

int32_t PnPyraCapture::NumCaptureClips() {
  const PnMediaWriteFormat& wf = impl_->run.writeFormat;
  switch (wf.mediaType) {
    case kPnMediaVideo:
    case kPnMediaMovieWithAudio: return 1;
    case kPnMediaAudio: return static_cast<int32_t>(wf.audio.tracks);
    case kPnMediaVideoAudioFiles: return static_cast<int32_t>(wf.audio.tracks) + 1;
    default: return 0;
  }
}

PnErr PnPyraCapture::GetCaptureClipName(int32_t index, wchar_t* text, bool& isSequence,
                                        bool& isAudio) {
  if (!text) return kPnErrFailure;
  const uint32_t type = impl_->run.writeFormat.mediaType;
  PnMediaFileBase* w = impl_->writer.get();
  isSequence = seqCapture_;
  isAudio = false;
  PnErr r = kPnErrFailure;
  if (w && index >= 0 && index < NumCaptureClips()) {
    if (index == 0 && type != kPnMediaAudio) {
      r = w->GetVideoFileName(text);
    } else {
      isAudio = true;
      isSequence = false;
      r = w->GetAudioFileName(type == kPnMediaAudio ? index : index - 1, text);
    }
  }
  if (r != kPnErrSuccess) {
    std::wcscpy(text, L"None");
    return kPnErrFailure;
  }
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetTimeCodeFormat(int32_t& type, int32_t& timeScale, int32_t& frameDuration) {
  if (!open_) return kPnErrFailure;
  const QMX2VideoFormatDescription& f = impl_->info.settings.videoFormat;
  timeScale = static_cast<int32_t>(f.timeScale);
  frameDuration = static_cast<int32_t>(f.frameDuration);
  type = timeScale == 24000 || timeScale == 15000   ? 0
         : timeScale == 25000 || timeScale == 50000 ? 1
                                                     : 2;
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetWriteFormat(PnMediaWriteFormat* format) const {
  if (!format) return kPnErrFailure;
  std::memcpy(format, &impl_->run.writeFormat, sizeof *format);
  return kPnErrSuccess;
}
