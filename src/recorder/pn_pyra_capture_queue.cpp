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
#include "recorder/pn_pyra_capture.h"
#include "recorder/pn_pyra_capture_impl.h"
#include "recorder/pn_pyra_capture_text.h"

namespace {

constexpr int kInputChecks = 5;
constexpr int kInputCheckMs = 1000;
constexpr uint64_t kDiskReserve = 524288000;  // 500 MiB kept free
constexpr QMX2Crosspoint kCaptureCrosspoint = QMX2Crosspoint(2);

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
  // DVCPRO HD at 1080 lines and 25 frames comes off the card in its HDV
  // layout (the movie build's only).
  const QMX2VideoFormatDescription& f = impl_->info.settings.videoFormat;
  if (pixelFormat == Code("dvhd") && build_ == PnRecorderBuild::kMovie && f.height == 1080 &&
      f.timeScale == 25000.0) {
    return QMX2_FBF_8BIT_HDV;
  }
  return row->CardFormatOf(pixelFormat);
}

// A failed queue: the writer closed (its file deleted when one was made),
// the semaphore released, the desktop display back on.
PnErr PnPyraCapture::QueueFailed(PnErr result, bool deleteFile) {
  Impl& m = *impl_;
  PnCaptureThreads::DeallocBuffers(this);
  if (m.writer) {
    m.writer->Close();
    if (deleteFile) m.writer->DeleteLastCreateFile();
    if (deleteFile && build_ == PnRecorderBuild::kSequence && seqCapture_ && videoPresent_) {
      RemoveClipFolder();
    }
  }
  m.clipCreated = false;
  ReleaseSemaphore();
  DesktopDisplay(true, false);
  return result;
}

PnErr PnPyraCapture::QueueCapture(PnCaptureOwner* owner) {
  Impl& m = *impl_;
  if (!open_ || !active_ || !owner || !owner->OwnerCapParms()) return kPnErrFailure;
  if (IsQueued() || IsCapturing()) StopCapture();
  const recCapParmsRec8& parms = *owner->OwnerCapParms();

  // The input must carry the chosen format.
  int32_t valid = card_.IsIncomingVideoValid();
  for (int i = 0; valid != 0 && i < kInputChecks; ++i) {
    PnSleepMs(kInputCheckMs);
    valid = card_.IsIncomingVideoValid();
  }
  if (valid != 0) return valid == 1 ? kPnErrInputMismatch : kPnErrNoVideoInput;

  if (!m.writer) {
    m.writer.reset(NewWriter(m.info.fileType));
    if (!m.writer) return kPnErrFailure;
  }
  DesktopDisplay(false, false);
  if (!TakeSemaphore()) {
    DesktopDisplay(true, false);
    return kPnErrFailure;
  }
  m.owner = owner;
  rp188Start_ = parms.startFrame == -1;
  startTCGiven_.store(false, std::memory_order_release);
  diskBudgetKnown_ = false;
  diskFrameBudget_ = 0;
  {
    std::lock_guard lock(m.failureMutex);
    m.failureText.clear();
    m.failureOsError = 0;
    writerFailure_.store(kPnErrSuccess, std::memory_order_release);
  }
  clipEmpty_ = false;
  m.format = m.info.settings.videoFormat;
  const QMX2VideoFormatDescription& vf = m.format;

  // Time base of the host.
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

  // Time-code fields of the frame metadata.
  PnFrameMetaData meta{};
  const uint32_t clipScale = static_cast<uint32_t>(vf.timeScale);
  const uint32_t clipRate = static_cast<uint32_t>(vf.frameDuration);
  if (GetTimeCodeInputKind() != 0) {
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
  meta.timeCodeRate = clipRate;
  PnPyraPutField(m.startTCText, m.hostDropFrame ? "00;00;00;00" : "00:00:00:00");
  if (parms.startFrame != -1) {
    PnTimeCodeUtil::ConvertFrameToTCText(parms.startFrame, m.hostBase, m.hostDropFrame,
                                         m.startTCText);
    rp188Start_ = false;
  }


  // The Carousel transfer of the capture crosspoint.
  unsigned channels = 6;
  if (!card_.GetNumberAudioChannels(&channels, QMX2_CHANNEL1) || channels == 0) channels = 6;
  m.cardAudioChannels = channels;
  m.transfer = {};
  m.transfer.channel = static_cast<uint32_t>(kCaptureCrosspoint);
  m.transfer.desiredFrame = -1;
  m.transfer.audioChannels = channels;
  m.frameBufferFormat = QMX2_FBF_8BIT_YCBCR;
  m.orientation = QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN;

  // What the writer stores and what the card captures in.
  if (NoFolder(m.videoDir)) return QueueFailed(kPnErrCreateVideoFile, false);
  const PnPyraFileTypeChoice choice = m.info.perType[StoredFileType()];
  PnImageWriteFormatDescription image{};
  if (ImageDescription(choice.videoFormat, &image) != kPnErrSuccess) {
    return QueueFailed(kPnErrFailure, false);
  }
  const uint32_t cardFormat = CardFormatFor(image.pixelFormat);
  if (cardFormat == kNoCardFormat ||
      !card_.CanInputFormat(vf.videoFormat, QMX2FrameBufferFormat(cardFormat))) {
    return QueueFailed(kPnErrColorspaceNotSupported, false);
  }
  m.frameBufferFormat = cardFormat;
  m.cardImageOffset = 0;
  card_.GetVideoFormat2BufferOffset(QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN,
                                    QMX2FrameBufferFormat(cardFormat), m.cardImageOffset);
  const int32_t audioHalf = NumCaptureFileTypeAFormats();
  m.audioDesc = {};
  if (m.writer->GetAudioWriteFormatDescription(
          choice.audioFormat + (CardAudioAt96k() ? audioHalf : 0), &m.audioDesc) != kPnErrSuccess) {
    return QueueFailed(kPnErrFailure, false);
  }
  const auto applyCardFormat = [&](uint32_t format) {
    card_.SetFrameBufferFormat(QMX2_CHANNEL1, QMX2FrameBufferFormat(format), false);
    if (IsDualLink1080pVideoFormat(vf.videoFormat)) {
      card_.SetFrameBufferFormat(QMX2_CHANNEL2, QMX2FrameBufferFormat(format), false);
    }
  };
  applyCardFormat(cardFormat);
  card_.SetAudioInput(m.info.settings.audioInputIndex);

  // The style gives the media type.
  char style[kPnPyraTextChars] = {};
  if (GetCaptureFileTypeStyleName(choice.style, style) != kPnErrSuccess) {
    return QueueFailed(kPnErrFailure, false);
  }
  uint32_t mediaType = 0;
  if (!std::strcmp(style, "Video Only")) mediaType = kPnMediaVideo;
  if (!std::strcmp(style, "Audio Only")) mediaType = kPnMediaAudio;
  if (!std::strcmp(style, "Video - Audio")) mediaType = kPnMediaVideoAudioFiles;
  if (!std::strcmp(style, "Video + Audio")) mediaType = kPnMediaMovieWithAudio;
  if (!mediaType) return QueueFailed(kPnErrFailure, false);
  videoPresent_ = mediaType != kPnMediaAudio;
  audioPresent_ = mediaType != kPnMediaVideo;
  m.videoInputDelay = videoPresent_ ? std::clamp(card_.GetVideoInputFrameDelay(), 0, 2) : 0;

  // Frame limit, in the units of the count. The pictures of a sub-rate 720p
  // format are counted as they are kept; other 1280-wide captures in a
  // slower host time base count card frames, two to the host's frame.
  m.pictureCounting = vf.subRate != 0 && videoPresent_ && card_.IsRP188TimeCodeSupported();
  const bool fullRate720 = parms.timeBase == 50 || parms.timeBase == 59 || parms.timeBase == 60;
  m.limitDoubled = vf.width == 1280 && !fullRate720 && !m.pictureCounting;
  frameLimit_ = parms.durationFrames == 2147483647 || parms.durationFrames < 1
                    ? -1
                    : parms.durationFrames;
  if (frameLimit_ > 0 && (parms.timeBase == 23 || parms.timeBase == 24)) ++frameLimit_;
  if (frameLimit_ > 0 && m.limitDoubled) frameLimit_ *= 2;

  // The writer's format.
  PnMediaWriteFormat& wf = m.writeFormat;
  wf = {};
  wf.mediaType = mediaType;
  const bool sequence = build_ == PnRecorderBuild::kSequence;
  if (videoPresent_) {
    wf.image.pixelFormat = image.pixelFormat;
    wf.image.orientation = image.orientation;
    wf.image.fieldOrder = vf.fieldOrder == 2 ? 2 : vf.fieldOrder == 1 ? 1 : 0;
    wf.image.width = static_cast<int32_t>(vf.width);
    wf.image.height = static_cast<int32_t>(vf.height);
    wf.image.parNum = vf.aspectNumerator;
    wf.image.parDen = static_cast<int32_t>(vf.aspectDenominator);
    if (image.pixelFormat == Code("dvhd")) {
      if (vf.height == 720) {
        wf.image.width = 960, wf.image.parNum = 4, wf.image.parDen = 3;
      } else if (vf.height == 1080 && (vf.timeScale == 25000.0 || vf.timeScale == 50000.0)) {
        wf.image.width = 1440, wf.image.parNum = 4, wf.image.parDen = 3;
      } else {
        wf.image.width = 1280, wf.image.parNum = 3, wf.image.parDen = 2;
      }
      wf.image.bytesPerRow = static_cast<uint32_t>(wf.image.width) * 2;
    }
    int32_t minimum = 0, def = 0, maximum = 0;
    const bool quality = QualityRange(minimum, def, maximum);
    wf.image.reserved[0] =
        quality ? (choice.quality >= minimum && choice.quality <= maximum ? choice.quality : def)
                : choice.quality;
    wf.image.reserved[1] = -1;
    std::memcpy(wf.image.name, image.name, sizeof wf.image.name);
  } else {
    const uint32_t audioOnlyFormat = sequence ? 2 : 1;
    applyCardFormat(audioOnlyFormat);
    m.frameBufferFormat = audioOnlyFormat;
    wf.image.pixelFormat = sequence ? Code("bgrA") : Code("2Vuy");
    wf.image.width = static_cast<int32_t>(vf.width);
    wf.image.height = static_cast<int32_t>(vf.height);
    wf.image.bytesPerRow = vf.width * (sequence ? 4 : 2);
    wf.image.imageBytes = wf.image.fileBytes = wf.image.bytesPerRow * vf.height;
    wf.image.headerBytes = 0;
    wf.image.fieldOrder = sequence ? 0 : 1;
  }
  // Frames go to the writer without explicit names, so a sequence writer
  // needs its first file made at the create, in the movie build too.
  wf.openFirst = 1;
  const int32_t tracks = choice.audioTrack + 1;
  if (audioPresent_ && NumCaptureFileTypeATracks() > 0) {
    wf.audio.audioFormat = m.audioDesc.audioFormat;
    std::memcpy(wf.audio.name, m.audioDesc.name, sizeof wf.audio.name);
    wf.audio.channels = m.audioDesc.channels;
    wf.audio.sampleRate = m.audioDesc.sampleRate;
    wf.audio.bits = m.audioDesc.bits;
    wf.audio.bigEndian = m.audioDesc.bigEndian;
    wf.audio.tracks = static_cast<uint32_t>(tracks);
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
  wf.timeScale = clipScale;
  wf.timeRate = clipRate;

  // The clip's files.
  wchar_t startText[64] = {};
  if (sequence) {
    std::swprintf(startText, 64, L"%06d", std::atoi(m.info.seqOffset));
  } else {
    for (int i = 0; i < 63 && m.info.seqOffset[i]; ++i) {
      startText[i] = static_cast<unsigned char>(m.info.seqOffset[i]);
    }
  }
  const std::wstring& audioDir = NoFolder(m.audioDir) ? m.videoDir : m.audioDir;
  const PnErr created = m.writer->CreateMediaFile(m.clipName.c_str(), startText, m.videoDir.c_str(),
                                                  audioDir.c_str(), &wf, kPnAccessCreateNew,
                                                  kPnMediaWriteFileFlags, 1);
  // A writer that could not create the clip made nothing: a file of the
  // clip's name that is there now is someone else's and stays.
  if (created != kPnErrSuccess) return QueueFailed(created, false);
  m.clipCreated = true;

  // How many frames the volume still takes.
  std::error_code ec;
  const auto space = std::filesystem::space(Narrow(m.videoDir), ec);
  if (!ec) {
    const int64_t free = static_cast<int64_t>(space.available) - int64_t(kDiskReserve);
    const int64_t audioBytes = static_cast<int64_t>(wf.audio.tracks) * wf.audio.channels *
                               static_cast<int64_t>(wf.audio.sampleRate) * wf.audio.bits / 8;
    int64_t budget = 1;
    if (videoPresent_) {
      const int64_t perFrame = int64_t(wf.image.fileBytes) + (audioPresent_ ? audioBytes : 0);
      budget = perFrame > 0 ? free / perFrame : 1;
    } else if (audioBytes > 0) {
      budget = free / audioBytes;
    }
    diskFrameBudget_ = static_cast<int32_t>(std::clamp<int64_t>(budget, 1, INT32_MAX));
    diskBudgetKnown_ = true;
  }

  // The writer's requests.
  PnImageWriteFormat& fr = m.frameRequest;
  fr = {};
  fr.pixelFormat = wf.image.pixelFormat;
  fr.width = wf.image.width;
  fr.height = static_cast<uint32_t>(wf.image.height);
  fr.bytesPerRow = wf.image.bytesPerRow;
  fr.orientation = wf.image.orientation;
  fr.frameNumber = -1;
  fr.frameMetaData = meta;
  m.audioRequest = {};
  m.audioRequest.frameMetaData = meta;

  if (PnCaptureThreads::AllocBuffers(this) != kPnErrSuccess) {
    return QueueFailed(kPnErrAllocateFifo, true);
  }
  if (card_.NeedsRoutingTable()) card_.SetRoutingTableForInput(QMX2FrameBufferFormat(cardFormat));
  const int last = static_cast<int>(card_.GetNumberFrameBuffers()) - 2;
  if (!card_.InitCarousel(kCaptureCrosspoint, 0, last,
                          QMX2CarouselOptions::Capture(audioPresent_))) {
    return QueueFailed(kPnErrInitCarousel, true);
  }
  queued_.store(true, std::memory_order_release);
  ReleaseSemaphore();
  return kPnErrSuccess;
}

PnErr PnPyraCapture::StartCapture() {
  Impl& m = *impl_;
  if (!IsQueued()) return kPnErrFailure;
  m.captureThread = m.diskThread = nullptr;
  capturing_.store(false, std::memory_order_release);
  m.produced = m.written = m.displayed = m.frameCount = 0;
  m.producerPos = m.readPos = 0;
  m.transfers = 0;
  m.tcLocked = m.dropSeen = m.keptSeen = false;
  m.tcLockFrame = 0;
  m.subRatePhase = 0;
  droppedFrames_.store(0, std::memory_order_release);
  firstTransfer_.store(false, std::memory_order_release);
  m.captureStop = m.captureRunning = m.diskStop = m.diskRunning = false;

  const uint32_t lastProcessor = 1u << std::min(31, std::max(0, m.processors - 1));
  m.diskRunning = true;
  m.diskThread = PnCreateThread(
      [](void* e) { return PnCaptureThreads::DiskBody(static_cast<PnPyraCapture*>(e)); }, this,
      kPnThreadStackBytes, kPnThreadClassCapture, lastProcessor, nullptr);
  if (m.diskThread) {
    m.captureRunning = true;
    m.captureThread = PnCreateThread(
        [](void* e) { return PnCaptureThreads::CaptureBody(static_cast<PnPyraCapture*>(e)); },
        this, kPnThreadStackBytes, kPnThreadClassCapture, 1, nullptr);
    if (!m.captureThread) m.captureRunning = false;
  } else {
    m.diskRunning = false;
  }
  PnErr result = kPnErrFailure;
  if (m.diskThread && m.captureThread) {
    if (card_.StartCarousel(kCaptureCrosspoint)) {
      capturing_.store(true, std::memory_order_release);
      queued_.store(false, std::memory_order_release);
      return kPnErrSuccess;
    }
    result = kPnErrStartCarousel;
  }
  PnCaptureThreads::StopThread(m.captureThread, m.captureStop, m.captureRunning);
  card_.StopCarousel(kCaptureCrosspoint);
  PnCaptureThreads::StopThread(m.diskThread, m.diskStop, m.diskRunning);
  PnCaptureThreads::DeallocBuffers(this);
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

PnErr PnPyraCapture::StopCapture() {
  Impl& m = *impl_;
  if (!IsQueued() && !IsCapturing()) return kPnErrFailure;
  PnCaptureThreads::StopThread(m.captureThread, m.captureStop, m.captureRunning);
  card_.StopCarousel(kCaptureCrosspoint);
  PnCaptureThreads::StopThread(m.diskThread, m.diskStop, m.diskRunning);
  PnCaptureThreads::DeallocBuffers(this);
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
    for (uint32_t t = 0; t < std::max(1u, uint32_t{m.writeFormat.audio.tracks}); ++t) {
      if (m.writer->GetTotalSamples(static_cast<int32_t>(t)) > 0) empty = false;
    }
  }
  const bool sideCar = build_ == PnRecorderBuild::kSequence && !empty;
  PnFileMetaData fileMeta{};
  wchar_t master[kPnMediaTextChars] = {};
  if (sideCar) {
    m.writer->ReadFileMetaData(&fileMeta);
    if (videoPresent_) {
      m.writer->GetVideoFileName(master);
    } else {
      m.writer->GetAudioFileName(0, master);
    }
  }
  PnClearLastFailure();
  const PnErr closed = m.writer->Close();
  if (closed != kPnErrSuccess) KeepFailure(closed, PnLastFailureText(), PnLastFailureOsError());
  clipEmpty_ = empty;
  if (empty && deleteIfEmpty) {
    m.writer->DeleteLastCreateFile();
    if (build_ == PnRecorderBuild::kSequence && videoPresent_) RemoveClipFolder();
    return;
  }
  if (sideCar) {
    // The host's clip path with ".qor" appended; its master clip is the
    // file name of the clip's first file.
    const recCapParmsRec8* parms = m.owner ? m.owner->OwnerCapParms() : nullptr;
    if (!parms) return;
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
    data->parNum = videoPresent_ ? m.writeFormat.image.parNum : 1;
    data->parDen = videoPresent_ ? m.writeFormat.image.parDen : 1;
    data->timeScale = static_cast<int32_t>(m.writeFormat.timeScale);
    data->timeRate = static_cast<int32_t>(m.writeFormat.timeRate);
    data->fieldType = videoPresent_ ? m.writeFormat.image.fieldOrder : 0;
    PnDataQOR qor;
    PnErr r = qor.CreateDataFile(path.c_str(), data.get(), &fileMeta, 4, 30, 1);
    PnClearLastFailure();
    if (r == kPnErrSuccess) r = qor.Close();
    if (r != kPnErrSuccess) KeepFailure(r, PnLastFailureText(), PnLastFailureOsError());
  }
}

void PnPyraCapture::KeepFailure(PnErr result, const std::string& text, int osError) {
  if (result == kPnErrSuccess) return;
  Impl& m = *impl_;
  std::lock_guard lock(m.failureMutex);
  if (writerFailure_.load(std::memory_order_relaxed) != kPnErrSuccess) return;
  m.failureText = text;
  m.failureOsError = osError;
  writerFailure_.store(result, std::memory_order_release);
}

std::string PnPyraCapture::GetFailureText() const {
  std::lock_guard lock(impl_->failureMutex);
  return impl_->failureText;
}

int PnPyraCapture::GetFailureOsError() const {
  std::lock_guard lock(impl_->failureMutex);
  return impl_->failureOsError;
}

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
  const int32_t count =
      std::max(0, impl_->frameCount.load(std::memory_order_acquire) - impl_->videoInputDelay);
  return impl_->limitDoubled ? count / 2 : count;
}

int32_t PnPyraCapture::GetFrameLimit() const {
  return impl_->limitDoubled && frameLimit_ > 0 ? frameLimit_ / 2 : frameLimit_;
}

int32_t PnPyraCapture::NumCaptureClips() {
  const PnMediaWriteFormat& wf = impl_->writeFormat;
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
  const uint32_t type = impl_->writeFormat.mediaType;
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
  std::memcpy(format, &impl_->writeFormat, sizeof *format);
  return kPnErrSuccess;
}
