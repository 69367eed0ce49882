#include "media/pn_media_seq.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <exception>
#include <utility>

#include "foundation/pn_data_qor.h"
#include "foundation/pn_failure.h"
#include "frame/pn_image_convert.h"
#include "media/pn_media_io.h"
#include "media/pn_media_metadata.h"
#include "media/pn_media_wav.h"

using namespace pn_media;

namespace {

// Side-car access: create a new file, read and write.
constexpr int32_t kSideCarAccess = kPnAccessCreateNew;
constexpr int32_t kSideCarFlags = 30;
constexpr int64_t kLargeStartNumber = 990000;
constexpr int64_t kLargeStartCounter = 900000;

// The value of the leading decimal digits of a text; 0 when it starts
// with none.
int64_t LeadingNumber(const PnMediaPath& text) {
  int64_t value = 0;
  for (size_t i = 0; i < text.Length() && text.At(i) >= U'0' && text.At(i) <= U'9'; ++i) {
    if (value > INT64_MAX / 10 - 10) break;
    value = value * 10 + static_cast<int64_t>(text.At(i) - U'0');
  }
  return value;
}

template <typename Record>
PnErr CopyRecord(const Record* from, Record* to) {
  if (!to) return kPnErrInvalidParameter;
  if (!from) {
    std::memset(to, 0, sizeof *to);
    return kPnErrInvalidParameter;
  }
  *to = *from;
  return kPnErrSuccess;
}

// What a side-car says of a clip: its first file's name, pixel aspect,
// field order and frame rate.
std::unique_ptr<PnQORFileData> SideCarData(const PnMediaPath& base, const PnImageFormatInfo& image,
                                           uint32_t timeScale, uint32_t timeRate) {
  auto data = std::make_unique<PnQORFileData>();
  std::memset(data.get(), 0, sizeof *data);
  std::wstring master;
  base.Tail(base.NameStart()).ToWide(master);
  master.resize(std::min<size_t>(master.size(), kPnQORMasterClipChars - 1));
  std::copy(master.begin(), master.end(), data->masterClip);
  data->parNum = image.parNum;
  data->parDen = image.parDen;
  data->fieldType = image.fieldOrder;
  data->timeScale = static_cast<int32_t>(timeScale);
  data->timeRate = static_cast<int32_t>(timeRate);
  return data;
}

void KeepFirstFailure(PnErr* result, PnErr r) {
  if (r != kPnErrSuccess && *result == kPnErrSuccess) *result = r;
}

}  // namespace

PnMediaSeq::PnMediaSeq(const PnMediaFormat& format)
    : PnMediaFileBase(&format), extension_(format.Extension()) {}

PnMediaSeq::~PnMediaSeq() = default;

int32_t PnMediaSeq::ResetVariables() {
  base_ = PnMediaPath();
  openRead_ = openWrite_ = hasVideo_ = hasAudio_ = false;
  firstNumber_ = -1;
  startCounter_ = 0;
  digits_ = 0;
  framesWritten_ = framesFound_ = lastFrameCount_ = 0;
  ringIndex_ = 0;
  writeFailed_ = false;
  inFlight_.reset();  // a frame still being written is given up
  basePending_.Discard();
  if (audio_) audio_->Close();
  audio_.reset();
  return 1;
}

PnErr PnMediaSeq::SeqAllocReadFormat() {
  read_.reset(new (std::nothrow) PnMediaReadFormat());
  return read_ ? kPnErrSuccess : kPnErrOutOfMemory;
}

PnErr PnMediaSeq::SeqAllocWriteFormat() {
  write_.reset(new (std::nothrow) PnMediaWriteFormat());
  return write_ ? kPnErrSuccess : kPnErrOutOfMemory;
}

void PnMediaSeq::SeqFreeFormats() {
  read_.reset();
  write_.reset();
}

PnMediaPath PnMediaSeq::FramePath(int64_t number) const { return base_.WithNumber(number); }

// ---- create and open ----

PnErr PnMediaSeq::CreateMediaSeq(const void* name, const void* startText, const void* folder,
                                 const void* audioFolder, PnMediaWriteFormat* format,
                                 int32_t access, int32_t fileFlags, uint8_t wide) {
  if (!write_ || !format) return kPnErrInvalidParameter;
  wide_ = wide != 0;
  base_ = PnMediaPath(nullptr, wide_);
  const uint32_t mediaType = write_->mediaType;
  if (mediaType != kPnMediaAudio) {
    base_.Append(PnMediaPath(folder, wide_));
    if (!base_.Empty() && base_.At(base_.Length() - 1) != U'/') base_.Append("/");
    base_.Append(PnMediaPath(name, wide_));
    base_.Append("_");
    PnMediaPath start(startText, wide_);
    if (start.Empty()) start.Append("000000");
    base_.Append(start);
    base_.Append(".");
    base_.Append(extension_);
    const int64_t value = LeadingNumber(start);
    startCounter_ = value > kLargeStartNumber ? kLargeStartCounter : value;
    framesWritten_ = 0;
    ringIndex_ = 0;
    access_ = access;
    fileFlags_ = fileFlags;
    keepOpen_ = (fileFlags & kPnFileKeepOpen) != 0;
    writeFailed_ = false;
    // Known before anything is made: the first file and its side-car must
    // be new (or replaceable) and their names must fit.
    if (format->openFirst && (SideCarPath().CheckNew(access) != 0 ||
                              base_.BeginWhole(basePending_, baseFile_, access, fileFlags) != 0)) {
      baseFile_.ClosePnFile();
      write_.reset();
      ResetVariables();
      return kPnErrCreateVideoFile;
    }
    hasVideo_ = true;
    format->image = write_->image;
  } else {
    hasVideo_ = false;
    std::memset(&write_->image, 0, sizeof write_->image);
  }
  if (mediaType == kPnMediaVideo) {
    std::memset(&write_->audio, 0, sizeof write_->audio);
    std::memset(&format->audio, 0, sizeof format->audio);
    openWrite_ = true;
    return kPnErrSuccess;
  }
  std::unique_ptr<PnMediaWriteFormat> copy(new (std::nothrow) PnMediaWriteFormat(*format));
  audio_.reset(new (std::nothrow) PnMediaWAV());
  PnErr result = kPnErrOutOfMemory;
  if (copy && audio_) {
    copy->mediaType = kPnMediaAudio;
    result = audio_->CreateMediaFile(name, nullptr, nullptr, audioFolder, copy.get(), access,
                                     fileFlags, wide);
  }
  if (result == kPnErrSuccess) {
    hasAudio_ = true;
    write_->audio = copy->audio;
    format->audio = copy->audio;
    openWrite_ = true;
    return kPnErrSuccess;
  }
  if (hasVideo_) {
    // Take back the first file this create made (it never had a name).
    baseFile_.ClosePnFile();
    basePending_.Discard();
  }
  audio_.reset();
  write_.reset();
  ResetVariables();
  return result;
}

PnErr PnMediaSeq::FindSeq(const void* path, uint8_t wide, uint8_t single, int32_t) {
  base_ = PnMediaPath(path, wide != 0);
  const size_t dot = base_.ExtensionDot();
  digits_ = base_.DigitsBefore(dot);
  const int64_t number = digits_ ? base_.NumberBefore(dot) : -1;
  int64_t count = 1;
  firstNumber_ = number;
  if (number >= 0) startCounter_ = number;
  if (!single && number >= 0) {
    count = 0;
    for (;; ++count) {
      if (count >= INT32_MAX || number + count > INT64_MAX / 100) break;
      if (!FramePath(number + count).Occupied()) break;
    }
    // The opened file is the first frame even when it cannot be opened
    // a second time.
    count = std::max<int64_t>(count, 1);
  }
  framesFound_ = lastFrameCount_ = static_cast<int32_t>(count);
  if (read_) read_->frameCount = static_cast<uint32_t>(count);
  return kPnErrSuccess;
}

PnErr PnMediaSeq::OpenMediaSeq(const void* path, uint8_t openAudio, const void* audioFolder,
                               PnMediaReadFormat* format, int32_t access, int32_t fileFlags,
                               int32_t openFlags, uint8_t wide) {
  if (!read_ || !format) return kPnErrInvalidParameter;
  wide_ = wide != 0;
  access_ = access;
  fileFlags_ = fileFlags;
  keepOpen_ = (fileFlags & kPnFileKeepOpen) != 0;
  const bool single = (openFlags & kPnOpenSingleFile) != 0;
  if (single) read_->frameCount = 1;
  const PnErr found = FindSeq(path, wide, single, static_cast<int32_t>(read_->frameCount));
  if (found != kPnErrSuccess) {
    baseFile_.ClosePnFile();
    ResetVariables();
    read_.reset();
    return found;
  }
  hasVideo_ = true;
  if (!single && openAudio && audioFolder) {
    // The clip name is the file name without its number and extension
    // (and one "_" before the number); the clip folder holds the file.
    const size_t nameStart = base_.NameStart();
    size_t nameEnd = base_.ExtensionDot() - static_cast<size_t>(digits_);
    if (nameEnd > nameStart && base_.At(nameEnd - 1) == U'_') --nameEnd;
    PnMediaPath clipName = base_.Tail(nameStart);
    clipName.Truncate(nameEnd - nameStart);
    PnMediaPath clipFolder = base_;
    clipFolder.Truncate(nameStart);
    std::unique_ptr<PnMediaReadFormat> copy(new (std::nothrow) PnMediaReadFormat(*read_));
    audio_.reset(new (std::nothrow) PnMediaWAV());
    PnErr r = kPnErrOutOfMemory;
    if (copy && audio_) {
      const auto pathOf = [&](const PnMediaPath& p) -> const void* {
        return wide_ ? static_cast<const void*>(p.Wide().c_str()) : p.Narrow().c_str();
      };
      r = audio_->OpenMediaFile(pathOf(clipName), openAudio, pathOf(clipFolder), copy.get(), access,
                                fileFlags, openFlags, wide);
      if (r != kPnErrSuccess)
        r = audio_->OpenMediaFile(pathOf(clipName), openAudio, audioFolder, copy.get(), access,
                                  fileFlags, openFlags, wide);
    }
    if (r == kPnErrSuccess) {
      hasAudio_ = true;
      read_->audio = copy->audio;
      std::memcpy(read_->audioLengths, copy->audioLengths, sizeof read_->audioLengths);
    } else {
      audio_.reset();
      std::memset(&read_->audio, 0, sizeof read_->audio);
    }
  }
  read_->mediaType = hasAudio_ ? kPnMediaVideoAudioFiles : kPnMediaVideo;
  *format = *read_;
  openRead_ = true;
  return kPnErrSuccess;
}

// ---- close and side-car ----

void PnMediaSeq::CloseRing(PnErr* result) {
  for (PnFile& f : ring_)
    if (f.GetPnFileHandle()) KeepFirstFailure(result, f.ClosePnFile());
  ringIndex_ = 0;
}

PnErr PnMediaSeq::WriteSideCar() {
  auto data = SideCarData(base_, write_->image, write_->timeScale, write_->timeRate);
  const PnMediaPath path = SideCarPath();
  const void* p = wide_ ? static_cast<const void*>(path.Wide().c_str()) : path.Narrow().c_str();
  PnDataQOR sideCar;
  // A clip that replaces older files replaces their side-car too.
  const int32_t access = (access_ & kPnAccessOpenAlways) ? kPnAccessOpenAlways : kSideCarAccess;
  PnErr r = sideCar.CreateDataFile(p, data.get(), &write_->metaData, access, kSideCarFlags, wide_);
  if (r == kPnErrSuccess) r = sideCar.Close();
  return r;
}

PnErr PnMediaSeq::CloseSeq() {
  if (!openRead_ && !openWrite_) return kPnErrFailure;
  PnErr result = FinishWrites();
  finishRoom_.GiveBack(baseFile_);
  finishRoom_.Reset();
  if (hasVideo_ && baseFile_.GetPnFileHandle()) KeepFirstFailure(&result, baseFile_.ClosePnFile());
  basePending_.Discard();  // a first file whose frame never came
  // Writing that stopped at a failure keeps what it wrote whole: the frames
  // before it, the sound that goes with them (the sound of a frame follows
  // its picture; a sound file that ran out of room keeps what it holds, one
  // whose write failed otherwise gives itself up) and the side-car that
  // names them.
  if (writeFailed_) result = kPnErrFailure;
  if (audio_) KeepFirstFailure(&result, audio_->Close());
  if (openWrite_ && hasVideo_ && framesWritten_ > 0) KeepFirstFailure(&result, WriteSideCar());
  lastFrameCount_ = framesFound_;
  framesFound_ = framesWritten_ = 0;
  CloseRing(&result);
  openRead_ = openWrite_ = hasVideo_ = hasAudio_ = false;
  read_.reset();
  write_.reset();
  imageBuffer_ = {};
  scratch_ = {};
  return result;
}

// ---- deleting ----

PnErr PnMediaSeq::DeleteAudio(bool created) {
  if (!audio_) return kPnErrSuccess;
  audio_->Close();
  const PnErr r = created ? audio_->DeleteLastCreateFile() : audio_->DeleteLastOpenFile();
  audio_.reset();
  return r;
}

PnErr PnMediaSeq::DeleteLastCreateFile() {
  if (openRead_ || openWrite_) return kPnErrFailure;
  const bool any = !base_.Empty() || audio_;
  PnErr result = kPnErrSuccess;
  if (!base_.Empty()) {
    KeepFirstFailure(&result, base_.Delete());
    const PnMediaPath sideCar = SideCarPath();
    if (sideCar.Exists()) KeepFirstFailure(&result, sideCar.Delete());
    base_ = PnMediaPath();
  }
  KeepFirstFailure(&result, DeleteAudio(true));
  return any && result == kPnErrSuccess ? kPnErrSuccess : kPnErrFailure;
}

PnErr PnMediaSeq::DeleteLastOpenFile() {
  if (openRead_ || openWrite_) return kPnErrFailure;
  const bool any = !base_.Empty() || audio_;
  PnErr result = kPnErrSuccess;
  if (!base_.Empty()) {
    if (firstNumber_ >= 0) {
      for (int64_t k = 0; k < lastFrameCount_; ++k) {
        // Only files go: a pipe or a link to a device among the clip's
        // names was never one of its frames.
        const PnMediaPath frame = FramePath(firstNumber_ + k);
        if (frame.Exists() || !frame.Occupied()) KeepFirstFailure(&result, frame.Delete());
      }
    } else {
      KeepFirstFailure(&result, base_.Delete());
    }
    const PnMediaPath sideCar = SideCarPath();
    if (sideCar.Exists()) KeepFirstFailure(&result, sideCar.Delete());
  }
  KeepFirstFailure(&result, DeleteAudio(false));
  return any && result == kPnErrSuccess ? kPnErrSuccess : kPnErrFailure;
}

// ---- metadata ----

PnErr PnMediaSeq::ReadFrameMetaData(int32_t frame, PnFrameMetaData* meta) {
  if (!openRead_) {
    if (meta) std::memset(meta, 0, sizeof *meta);
    return kPnErrFailure;
  }
  return PnMediaFrameTimeCode(read_->metaData, frame, meta);
}

PnErr PnMediaSeq::ReadFileMetaData(PnFileMetaData* meta) {
  if (!meta) return kPnErrFailure;
  if (openRead_) {
    *meta = read_->metaData;
    return kPnErrSuccess;
  }
  if (openWrite_) {
    if (hasVideo_) {
      *meta = write_->metaData;
      return kPnErrSuccess;
    }
    return audio_ ? audio_->ReadFileMetaData(meta) : kPnErrFailure;
  }
  return kPnErrFailure;
}

PnErr PnMediaSeq::WriteFileMetaData(PnFileMetaData* meta) {
  if (!openRead_ || !meta) return kPnErrFailure;
  const PnFileMetaData kept = read_->metaData;
  if (PnMergeFileMetaData(&read_->metaData, meta) != kPnErrSuccess) return kPnErrFailure;
  const PnMediaPath path = SideCarPath();
  const void* p = wide_ ? static_cast<const void*>(path.Wide().c_str()) : path.Narrow().c_str();
  bool written = false;
  {
    auto data = std::make_unique<PnQORFileData>();
    PnFileMetaData existing;
    PnDataQOR sideCar;
    if (sideCar.OpenDataFile(p, data.get(), &existing, kPnAccessOpenExisting, kSideCarFlags,
                             wide_) == kPnErrSuccess) {
      written = sideCar.WriteFileMetaData(meta) == kPnErrSuccess;
      sideCar.Close();
    }
  }
  if (!written && !path.Exists()) {
    auto data = SideCarData(base_, read_->image, read_->timeScale, read_->timeRate);
    PnDataQOR sideCar;
    written = sideCar.CreateDataFile(p, data.get(), &read_->metaData, kSideCarAccess, kSideCarFlags,
                                     wide_) == kPnErrSuccess &&
              sideCar.Close() == kPnErrSuccess;
  }
  if (!written) {
    read_->metaData = kept;
    return kPnErrFailure;
  }
  if (audio_) audio_->WriteFileMetaData(&read_->metaData);
  return kPnErrSuccess;
}

PnErr PnMediaSeq::WriteFrameMetaData(PnFrameMetaData*) { return kPnErrSuccess; }

// ---- reading state ----

PnErr PnMediaSeq::ResetMediaProp(int32_t) {
  if (!openRead_) return kPnErrInvalidParameter;
  if (audio_) {
    audio_->Close();
    audio_.reset();
    hasAudio_ = false;
    std::memset(&read_->audio, 0, sizeof read_->audio);
    std::memset(read_->audioLengths, 0, sizeof read_->audioLengths);
    read_->mediaType = kPnMediaVideo;
  }
  if (hasVideo_) {
    read_->frameCount = 1;
    framesFound_ = lastFrameCount_ = 1;
  }
  return kPnErrSuccess;
}

PnErr PnMediaSeq::QuietFile(uint8_t reopen) {
  if (!openRead_) return kPnErrFailure;
  PnErr result = kPnErrSuccess;
  if (!reopen) {
    if (hasVideo_ && baseFile_.GetPnFileHandle())
      KeepFirstFailure(&result, baseFile_.ClosePnFile());
    CloseRing(&result);
  } else if (hasVideo_ && !baseFile_.GetPnFileHandle()) {
    KeepFirstFailure(&result, base_.Open(baseFile_, access_, fileFlags_));
  }
  if (audio_) KeepFirstFailure(&result, audio_->QuietFile(reopen));
  return result;
}

PnErr PnMediaSeq::GetMediaReadFormat(PnMediaReadFormat* format) {
  return CopyRecord(read_.get(), format);
}

PnErr PnMediaSeq::GetMediaWriteFormat(PnMediaWriteFormat* format) {
  return CopyRecord(write_.get(), format);
}

int32_t PnMediaSeq::GetTotalFrames() { return openWrite_ ? framesWritten_ : framesFound_; }

// ---- audio, forwarded to the side files ----

PnErr PnMediaSeq::ReadAudioSample(PnAudioReadFormat* request) {
  if (!openRead_ || !audio_) return kPnErrInvalidParameter;
  return audio_->ReadAudioSample(request);
}

PnErr PnMediaSeq::WriteAudioSample(PnAudioWriteFormat* request) {
  if (!openWrite_ || !audio_) return kPnErrInvalidParameter;
  // The sound of the frames kept still goes in after a frame failed: its
  // room was held before those frames were begun.
  const PnErr r = audio_->WriteAudioSample(request);
  if (r == kPnErrFailure) writeFailed_ = true;  // the file layer failed
  return r;
}

int64_t PnMediaSeq::GetTotalSamples(int32_t track) {
  return audio_ ? audio_->GetTotalSamples(track) : 0;
}

PnErr PnMediaSeq::GetAudioFileName(int32_t track, wchar_t* text) {
  if (audio_) return audio_->GetAudioFileName(track, text);
  return PutText(text, "None");
}

PnErr PnMediaSeq::GetAudioFileName(int32_t track, char* text) {
  if (audio_) return audio_->GetAudioFileName(track, text);
  return PutText(text, "None");
}

void* PnMediaSeq::GetAudioFileHandle(int32_t track) {
  return audio_ ? audio_->GetAudioFileHandle(track) : nullptr;
}

int64_t PnMediaSeq::GetTotalAudioFrames(int32_t track, PnTimeBase base) {
  return audio_ ? audio_->GetTotalAudioFrames(track, base) : 0;
}

PnErr PnMediaSeq::GetAudioChannelDescription(int32_t track, int32_t channel, char* text) {
  if (audio_) return audio_->GetAudioChannelDescription(track, channel, text);
  return PutChannelDescription(text, false, 0, channel);
}

PnErr PnMediaSeq::GetAudioChannelDescription(int32_t track, int32_t channel, wchar_t* text) {
  if (audio_) return audio_->GetAudioChannelDescription(track, channel, text);
  return PutChannelDescription(text, false, 0, channel);
}

int32_t PnMediaSeq::GetNumAudioWriteFormats() { return PnMediaWAV().GetNumAudioWriteFormats(); }

PnErr PnMediaSeq::GetAudioWriteFormatDescription(int32_t index,
                                                 PnAudioWriteFormatDescription* out) {
  return PnMediaWAV().GetAudioWriteFormatDescription(index, out);
}

int32_t PnMediaSeq::GetMaxAudioWriteTracks(int32_t index) {
  return PnMediaWAV().GetMaxAudioWriteTracks(index);
}

int32_t PnMediaSeq::GetNumAudioWriteChannels(int32_t index) {
  return PnMediaWAV().GetNumAudioWriteChannels(index);
}

// ---- names and fixed answers ----

PnErr PnMediaSeq::GetVideoFileName(wchar_t* text) { return PutPath(text, base_); }
PnErr PnMediaSeq::GetVideoFileName(char* text) { return PutPath(text, base_); }

void* PnMediaSeq::GetVideoFileHandle() { return baseFile_.GetPnFileHandle(); }

PnErr PnMediaSeq::GetMediaWriteTypeDescription(PnMediaWriteTypeDescription* out) {
  if (!out) return kPnErrInvalidParameter;
  *out = {1, 1, 1, 0};
  return kPnErrSuccess;
}

// The sound of a sequence lies in WAV files.
PnErr PnMediaSeq::GetMediaAudioExtension(char* text) {
  return PutText(text, PnMediaFormatOf(PnMediaFormatId::WAV).Extension());
}
PnErr PnMediaSeq::GetMediaAudioExtension(wchar_t* text) {
  return PutText(text, PnMediaFormatOf(PnMediaFormatId::WAV).Extension());
}

// ---- frames ----

void PnMediaSeq::SeqTakeFirstTimeCode(const PnFrameMetaData& frame) {
  if (framesWritten_ == 0 && write_ && (frame.flags & kPnFrameMetaTimeCode))
    PnMediaTakeTimeCode(frame, write_->metaData);
}

bool PnMediaSeq::SeqIsCompleteImage(const PnImageWriteFormat& r, const PnImageFormatInfo& clip) {
  return r.source && r.pixelFormat == clip.pixelFormat && r.width == clip.width &&
         static_cast<int32_t>(r.height) == clip.height && r.bytesPerRow == clip.bytesPerRow &&
         r.orientation == clip.orientation && r.sourceOffset >= 0 &&
         static_cast<uint32_t>(r.sourceOffset) == clip.headerBytes &&
         r.sourceSize == clip.fileBytes;
}

uint8_t* PnMediaSeq::SeqImageBuffer(const PnImageWriteFormat& request, uint32_t size) {
  if (request.output && request.outputSize == size) return request.output;
  // Made zeroed once for the clip: every frame writes the same header and
  // pixel bytes into it, so what they leave stays zero.
  if (imageBuffer_.size() != size) {
    try {
      imageBuffer_.assign(size, 0);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return imageBuffer_.data();
}

PnErr PnMediaSeq::SeqConvertSource(PnImageWriteFormat& r, const PnImageFormatInfo& clip,
                                   uint32_t dstFormat, uint8_t* dst) {
  if (!r.source || r.width <= 0 || r.height == 0 || r.bytesPerRow == 0 || r.sourceOffset < 0 ||
      static_cast<uint64_t>(r.sourceOffset) + static_cast<uint64_t>(r.bytesPerRow) * r.height >
          r.sourceSize ||
      r.bytesPerRow > INT32_MAX || r.height > INT32_MAX)
    return kPnErrInvalidParameter;
  const PnFillPixel black = 0;
  PnImageConvert converter;
  return converter.ConvertWholePairs(r.source + r.sourceOffset, r.width, static_cast<int>(r.height),
                                     r.pixelFormat, static_cast<int>(r.bytesPerRow), dst,
                                     clip.width, clip.height, dstFormat,
                                     static_cast<int>(clip.bytesPerRow), 1, &r.matrix,
                                     r.orientation != clip.orientation ? 1 : 0, &black);
}

namespace {

// Room a sequence needs beyond its frames to be finished: a frame's sound,
// the sound file's header and metadata, and the side-car (a few KiB;
// counted generously).
constexpr int64_t kSeqFinishReserve = 1 << 20;
// Room held for the side-cars written as the clip closes.
constexpr int64_t kSeqSideCarRoom = 256 << 10;

// The two parts of a frame file, header then pixels.
PnErr WriteParts(PnFile& file, const void* header, uint32_t headerBytes, const void* pixels,
                 uint32_t pixelBytes) {
  PnErr result = kPnErrSuccess;
  if (headerBytes) result = file.WritePnFile(header, static_cast<int>(headerBytes), nullptr);
  if (result == kPnErrSuccess && pixelBytes)
    result = file.WritePnFile(pixels, static_cast<int>(pixelBytes), nullptr);
  return result;
}

// A frame file written and closed, as the worker reports it: the words of
// a failure are noted on the worker's thread and carried to the caller's.
struct FrameWriteOutcome {
  PnErr result = kPnErrSuccess;
  std::string text;
  int osError = 0;
};

FrameWriteOutcome WriteAndClose(PnFile& file, const void* header, uint32_t headerBytes,
                                const void* pixels, uint32_t pixelBytes) {
  FrameWriteOutcome out;
  out.result = WriteParts(file, header, headerBytes, pixels, pixelBytes);
  const PnErr closed = file.ClosePnFile();
  if (out.result == kPnErrSuccess) out.result = closed;
  if (out.result != kPnErrSuccess) {
    out.text = PnLastFailureText();
    out.osError = PnLastFailureOsError();
  }
  return out;
}

// Whether `bytes` more fit beside the file at `path` and leave room to
// finish; a disk that does not say what it holds is written until it fails.
bool DiskHasRoom(const PnMediaPath& path, int64_t bytes) {
  std::string native;
  if (!path.ToNarrow(native)) return true;
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) != 0) return true;
  return int64_t(disk.f_bavail) * int64_t(disk.f_frsize) - bytes >= kSeqFinishReserve;
}

}  // namespace

bool PnMediaSeq::SoundRoomHeld() {
  if (!audio_ || !write_) return true;
  const int64_t perFrame =
      PnMediaWAV::BytesPerFrameAtMost(write_->audio, write_->timeScale, write_->timeRate);
  return audio_->HoldRoom(perFrame * (1 + FramesInFlight())) == kPnErrSuccess;
}

int64_t PnMediaSeq::BaseFileEnd() {
  unsigned int high = 0;
  const unsigned int low = baseFile_.GetPnFileSize(&high);
  return int64_t((uint64_t(high) << 32) | low);
}

PnErr PnMediaSeq::SeqWriteFrame(const PnImageWriteFormat& request, const void* header,
                                uint32_t headerBytes, const void* pixels, uint32_t pixelBytes,
                                bool callerPixels) {
  if (!openWrite_ || !hasVideo_ || writeFailed_) return kPnErrFailure;
  const bool behind =
      writeBehind_ && callerPixels && !keepOpen_ && !request.explicitName && framesWritten_ > 0;
  // A frame that is not written behind comes after the one in flight.
  if (!behind && inFlight_) {
    const PnErr earlier = FinishWrites();
    if (earlier != kPnErrSuccess) return earlier;
  }
  // A disk that cannot take the frame and still let the clip be finished
  // stops the writing before the frame is begun: the frames before it, their
  // sound and the side-car are kept whole. The frame in flight has not yet
  // taken all its room. A frame is only begun once the room for its sound
  // (and for that of the frame in flight) is the sound files' own.
  if (!SoundRoomHeld() || !DiskHasRoom(base_, int64_t(headerBytes) + pixelBytes + FlightBytes())) {
    const PnErr earlier = FinishWrites();
    if (earlier != kPnErrSuccess) return earlier;
    std::string frame;
    FramePath(startCounter_ + framesWritten_).ToNarrow(frame);
    PnNoteFileFailure(PnFileStep::kWrite, ENOSPC, frame);
    writeFailed_ = true;
    return kPnErrFailure;
  }
  PnFile* file = nullptr;
  PnPendingFile framePending;
  PnPendingFile* pending = &framePending;
  bool ring = true;
  const auto nextSlot = [this] { ringIndex_ = (ringIndex_ + 1) % kRingSize; };
  if (request.explicitName) {
    PnMediaPath path = wide_ ? PnMediaPath(request.explicitWidePath, true)
                             : PnMediaPath(request.explicitPath, false);
    if (path.Empty()) return kPnErrInvalidParameter;
    if (framesWritten_ == 0) {
      // The clip is named after its first frame: its side-car must be
      // possible before any frame is written.
      base_ = path;
      if (SideCarPath().CheckNew(access_) != 0) return kPnErrFailure;
    }
    file = &ring_[ringIndex_];
    if (keepOpen_ && file->GetPnFileHandle()) file->ClosePnFile();
    if (path.BeginWhole(framePending, *file, access_, fileFlags_) != 0) {
      nextSlot();
      return kPnErrFailure;
    }
  } else if (framesWritten_ == 0) {
    // The first frame goes into the file the create made, whatever its
    // number.
    file = &baseFile_;
    pending = &basePending_;
    ring = false;
    if (!baseFile_.GetPnFileHandle() || !basePending_.Pending()) return kPnErrUndefinedHandle;
  } else {
    const int64_t n =
        request.frameNumber >= 0 ? request.frameNumber : framesWritten_ + FramesInFlight();
    file = &ring_[ringIndex_];
    if (keepOpen_ && file->GetPnFileHandle()) file->ClosePnFile();
    if (FramePath(startCounter_ + n).BeginWhole(framePending, *file, access_, fileFlags_) != 0) {
      nextSlot();
      return kPnErrFailure;
    }
    if (behind) {
      const PnErr result =
          WriteBehind(*file, framePending, header, headerBytes, pixels, pixelBytes);
      nextSlot();
      if (result != kPnErrSuccess) {
        framePending.Discard();
        writeFailed_ = true;
      }
      return result;
    }
  }
  PnErr result = WriteParts(*file, header, headerBytes, pixels, pixelBytes);
  if (ring && (!keepOpen_ || result != kPnErrSuccess)) {
    const PnErr closed = file->ClosePnFile();
    if (result == kPnErrSuccess) result = closed;
  }
  // Whole: it takes its name (a kept-open file stays open under it).
  if (result == kPnErrSuccess) result = pending->Place();
  // The first file stays open to the end: the room to finish the clip (its
  // side-cars) is held with it, and given back as the clip closes.
  if (result == kPnErrSuccess && !ring)
    finishRoom_.HoldTo(baseFile_, BaseFileEnd() + kSeqSideCarRoom, 0);
  if (ring) nextSlot();
  if (result != kPnErrSuccess) {
    pending->Discard();
    if (!ring) baseFile_.ClosePnFile();
    writeFailed_ = true;
    return result;
  }
  ++framesWritten_;
  return kPnErrSuccess;
}

// The frame written on the worker: its file until it is put in place, its
// header (the handler stamps its header anew for the next frame) and the
// worker's result.
struct PnMediaSeq::InFlight {
  PnPendingFile pending;
  std::vector<uint8_t> header;
  int64_t bytes = 0;
  // Last, so that it is the first to go: its destruction waits for the
  // worker, and only then is the unfinished file discarded.
  std::future<FrameWriteOutcome> done;
};

int64_t PnMediaSeq::FlightBytes() const { return inFlight_ ? inFlight_->bytes : 0; }

PnErr PnMediaSeq::WriteBehind(PnFile& file, PnPendingFile& pending, const void* header,
                              uint32_t headerBytes, const void* pixels, uint32_t pixelBytes) {
  std::unique_ptr<InFlight> next(new (std::nothrow) InFlight);
  if (next) {
    try {
      const auto* head = static_cast<const uint8_t*>(header);
      next->header.assign(head, head + headerBytes);
      next->bytes = int64_t(headerBytes) + pixelBytes;
      next->done = std::async(std::launch::async,
                              [&file, head = next->header.data(), headerBytes, pixels, pixelBytes] {
                                PnClearLastFailure();
                                return WriteAndClose(file, head, headerBytes, pixels, pixelBytes);
                              });
      next->pending = std::move(pending);
    } catch (const std::exception&) {
      next.reset();  // no memory or no thread
    }
  }
  if (!next) {
    // Written here, as without write behind, after the frame in flight.
    const PnErr earlier = FinishWrites();
    if (earlier != kPnErrSuccess) return earlier;
    const FrameWriteOutcome own = WriteAndClose(file, header, headerBytes, pixels, pixelBytes);
    const PnErr result = own.result != kPnErrSuccess ? own.result : pending.Place();
    if (result == kPnErrSuccess) ++framesWritten_;
    return result;
  }
  // Two files at once: this frame's worker writes while the one before it
  // finishes; that one is settled and this one left in flight. When the
  // earlier one failed, its failure is the one noted (the cause), and this
  // frame is discarded once its worker is done.
  const PnErr earlier = FinishWrites();
  if (earlier != kPnErrSuccess) return earlier;
  inFlight_ = std::move(next);
  return kPnErrSuccess;
}

PnErr PnMediaSeq::FinishWrites() {
  if (!inFlight_) return kPnErrSuccess;
  const FrameWriteOutcome out = inFlight_->done.get();
  PnErr result = out.result;
  if (result != kPnErrSuccess) {
    if (!out.text.empty()) PnNoteFailure(out.text, out.osError);
  } else {
    result = inFlight_->pending.Place();
  }
  // A failed frame is discarded with its unfinished file (PnPendingFile).
  inFlight_.reset();
  if (result != kPnErrSuccess) {
    writeFailed_ = true;
    return result;
  }
  ++framesWritten_;
  return kPnErrSuccess;
}

int32_t PnMediaSeq::SeqClampFrame(int32_t frame) const {
  return frame < 0 || frame >= framesFound_ ? 0 : frame;
}

PnMediaPath PnMediaSeq::FrameFilePath(int32_t frame) const {
  return firstNumber_ < 0 ? base_ : FramePath(firstNumber_ + frame);
}

namespace {

// Opens a frame's file, noting why it did not open: the file layer has
// already said so of what is no file at all, and readers are otherwise
// left unnoted there.
PnErr OpenFrameFile(const PnMediaPath& path, PnFile& file, int32_t access, int32_t flags) {
  errno = 0;
  const PnErr r = path.Open(file, access, flags);
  if (r != kPnErrSuccess) {
    const int reason = errno;
    std::string name;
    path.ToNarrow(name);
    PnNoteFileFailure(PnFileStep::kOpen, reason, name);
  }
  return r;
}

}  // namespace

PnErr PnMediaSeq::SeqOpenFrameForRead(int32_t frame, PnFile*& file) {
  file = nullptr;
  if (firstNumber_ < 0) {
    if (!baseFile_.GetPnFileHandle()) {
      const PnErr r = OpenFrameFile(base_, baseFile_, access_, fileFlags_);
      if (r != kPnErrSuccess) return r;
    }
    const PnErr r = SeekTo(baseFile_, 0);
    if (r == kPnErrSuccess) file = &baseFile_;
    return r;
  }
  PnFile& slot = ring_[ringIndex_];
  if (slot.GetPnFileHandle()) slot.ClosePnFile();
  const PnErr r = OpenFrameFile(FrameFilePath(frame), slot, access_, fileFlags_);
  if (r != kPnErrSuccess) {
    ringIndex_ = (ringIndex_ + 1) % kRingSize;
    return r;
  }
  file = &slot;
  return kPnErrSuccess;
}

void PnMediaSeq::SeqEndFrameRead(PnFile* file) {
  if (!file || file == &baseFile_) return;
  if (!keepOpen_) file->ClosePnFile();
  ringIndex_ = (ringIndex_ + 1) % kRingSize;
}

uint8_t* PnMediaSeq::SeqScratch(PnImageReadFormat& request, uint64_t size) {
  if (request.scratch && request.scratchSize >= 0 &&
      static_cast<uint64_t>(request.scratchSize) >= size)
    return request.scratch;
  try {
    if (scratch_.size() < size) scratch_.resize(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return scratch_.data();
}

// Where a delivered frame comes from: an open frame file, or a frame
// already in memory (decoded pixels).
struct PnMediaSeq::FrameSource {
  PnFile* file;
  const uint8_t* data;
  uint64_t length;

  int Read(uint64_t at, void* dst, uint64_t count) const {
    if (count > static_cast<uint64_t>(INT32_MAX) || at > length || count > length - at)
      return kPnErrFailure;
    if (file) return ReadAt(*file, at, dst, static_cast<int>(count));
    std::memcpy(dst, data + at, static_cast<size_t>(count));
    return kPnErrSuccess;
  }
};

PnErr PnMediaSeq::SeqDeliverFrame(PnFile& file, PnImageReadFormat& r, const PnImageFormatInfo& clip,
                                  uint32_t sourceFormat, uint64_t dataOffset, uint32_t bpp) {
  return DeliverFrame(FrameSource{&file, nullptr, FileLength(file)}, r, clip, sourceFormat,
                      dataOffset, bpp);
}

PnErr PnMediaSeq::SeqDeliverFrame(const uint8_t* data, uint64_t length, PnImageReadFormat& r,
                                  const PnImageFormatInfo& clip, uint32_t sourceFormat,
                                  uint32_t bpp) {
  if (!data) return kPnErrInvalidParameter;
  return DeliverFrame(FrameSource{nullptr, data, length}, r, clip, sourceFormat, 0, bpp);
}

PnErr PnMediaSeq::DeliverFrame(const FrameSource& src, PnImageReadFormat& r,
                               const PnImageFormatInfo& clip, uint32_t sourceFormat,
                               uint64_t dataOffset, uint32_t bpp) {
  if (!r.destination || r.destinationSize < 0) return kPnErrInvalidParameter;
  const uint64_t length = src.length;
  const uint64_t destSize = static_cast<uint64_t>(r.destinationSize);
  const uint64_t rowBytes = clip.bytesPerRow;
  const int32_t rows = clip.height;
  const uint64_t height = rows > 0 ? static_cast<uint64_t>(rows) : 0;
  // The picture must lie inside the file whatever its header said.
  if (dataOffset + rowBytes * height > length) return kPnErrVideoFormatNotSupported;

  if (r.rawRegion && (r.dstX == -1 || r.dstY == -1 || r.srcX == -1 || r.srcFirstRow == -1 ||
                      r.copyPixels == -1 || r.copyRows == -1)) {
    r.dstWidth = clip.width;
    r.dstHeight = clip.height;
    r.dstBytesPerRow = static_cast<int32_t>(clip.bytesPerRow);
    r.dstOrientation = clip.orientation;
    r.dataOffset = 0;
    return kPnErrSuccess;
  }
  const bool same = r.pixelFormat == clip.pixelFormat && r.dstWidth == clip.width &&
                    r.dstHeight == clip.height &&
                    r.dstBytesPerRow == static_cast<int32_t>(clip.bytesPerRow) &&
                    r.dstOrientation == clip.orientation;
  if (same && r.rawRegion) {
    const int64_t rows = r.copyRows < 0 ? -static_cast<int64_t>(r.copyRows) : r.copyRows;
    const int64_t pixels = r.copyPixels;
    if (r.srcX < 0 || r.srcFirstRow < 0 || r.dstX < 0 || r.dstY < 0 || pixels < 0 ||
        r.dstPixelsPerRow < 0 || r.dstRows < 0 || r.srcX + pixels > clip.width ||
        r.srcFirstRow + rows > clip.height || r.dstX + pixels > r.dstPixelsPerRow ||
        r.dstY + rows > r.dstRows ||
        static_cast<uint64_t>(r.dstPixelsPerRow) * bpp * static_cast<uint64_t>(r.dstRows) >
            destSize)
      return kPnErrInvalidParameter;
    const uint64_t dstPitch = static_cast<uint64_t>(r.dstPixelsPerRow) * bpp;
    const uint64_t bytes = static_cast<uint64_t>(rows) * rowBytes;
    const uint64_t start = dataOffset + static_cast<uint64_t>(r.srcFirstRow) * rowBytes;
    const bool wholeRows = r.srcX == 0 && pixels == clip.width && r.dstX == 0 &&
                           dstPitch == rowBytes && r.copyRows >= 0;
    PnErr result = kPnErrSuccess;
    if (wholeRows) {
      result = src.Read(start, r.destination + r.dstY * dstPitch, bytes);
    } else if (src.data) {
      for (int64_t i = 0; i < rows; ++i) {
        const int64_t dstRow = r.dstY + (r.copyRows < 0 ? rows - 1 - i : i);
        std::memcpy(r.destination + dstRow * dstPitch + r.dstX * bpp,
                    src.data + start + i * rowBytes + r.srcX * bpp,
                    static_cast<size_t>(pixels) * bpp);
      }
    } else {
      uint8_t* rowsRead = SeqScratch(r, bytes);
      if (!rowsRead) return kPnErrOutOfMemory;
      result = src.Read(start, rowsRead, bytes);
      for (int64_t i = 0; result == kPnErrSuccess && i < rows; ++i) {
        const int64_t dstRow = r.dstY + (r.copyRows < 0 ? rows - 1 - i : i);
        std::memcpy(r.destination + dstRow * dstPitch + r.dstX * bpp,
                    rowsRead + i * rowBytes + r.srcX * bpp, static_cast<size_t>(pixels) * bpp);
      }
    }
    r.dstWidth = clip.width;
    r.dstHeight = clip.height;
    r.dstBytesPerRow = static_cast<int32_t>(clip.bytesPerRow);
    r.dstOrientation = clip.orientation;
    r.dataOffset = 0;
    return result;
  }
  if (same) {
    // The whole file as it is; the caller finds the pixels at the offset.
    const uint64_t bytes = std::min<uint64_t>(
        length, std::max<uint64_t>(clip.fileBytes, dataOffset + rowBytes * height));
    if (bytes > destSize) return kPnErrBufferTooSmall;
    r.dstOrientation = clip.orientation;
    r.dataOffset = static_cast<int32_t>(dataOffset);
    return src.Read(0, r.destination, bytes);
  }
  if (r.dstWidth <= 0 || r.dstHeight <= 0 || r.dstBytesPerRow <= 0 ||
      static_cast<uint64_t>(r.dstBytesPerRow) * static_cast<uint64_t>(r.dstHeight) > destSize)
    return kPnErrBufferTooSmall;
  const uint64_t bytes = dataOffset + rowBytes * height;
  const uint8_t* data = src.data;
  if (!data) {
    uint8_t* read = SeqScratch(r, bytes);
    if (!read) return kPnErrOutOfMemory;
    const PnErr got = src.Read(0, read, bytes);
    if (got != kPnErrSuccess) return got;
    data = read;
  }
  const PnFillPixel black = 0;
  PnImageConvert converter;
  const bool fit = r.dstWidth < clip.width || r.dstHeight < clip.height;
  const PnErr result = converter.Convert(
      data + dataOffset, clip.width, clip.height, sourceFormat, static_cast<int>(rowBytes),
      r.destination, r.dstWidth, r.dstHeight, r.pixelFormat, r.dstBytesPerRow, fit ? 1 : 0,
      &r.matrix, r.dstOrientation != clip.orientation ? 1 : 0, &black);
  r.dataOffset = 0;
  return result;
}

bool PnMediaSeq::SeqFrameMatches(const PnImageFormatInfo& frame, const PnImageFormatInfo& clip) {
  return frame.pixelFormat == clip.pixelFormat && frame.width == clip.width &&
         frame.height == clip.height && frame.bytesPerRow == clip.bytesPerRow &&
         frame.orientation == clip.orientation && frame.fileBytes <= clip.fileBytes;
}

void PnMediaSeq::SeqMarkUnknowns(PnMediaReadFormat& clip) {
  PnImageFormatInfo& image = clip.image;
  image.fieldOrder = kPnFieldUnknown;
  image.parNum = image.parDen = -1;
  image.reserved[0] = image.reserved[1] = -1;
  image.storedPixelsPerRow = 0;
  clip.compressed = 0;
  clip.timeScale = clip.timeRate = UINT32_MAX;
}

PnErr PnMediaSeq::SeqUnreadableFrame(int32_t frame, PnFile& file) {
  std::string name;
  FrameFilePath(frame).ToNarrow(name);
  const char* why = FileLength(file) == 0
                        ? "it is empty"
                        : "it holds no whole picture of the clip's size and format";
  PnNoteFailure("Cannot read " + name + ": " + why + ".");
  return kPnErrVideoFormatNotSupported;
}

PnErr PnMediaSeq::SeqWriteImage(PnImageWriteFormat& request, const PnImageFormatInfo& clip,
                                const uint8_t* header, uint32_t headerLen, uint32_t dstFormat) {
  if (headerLen > clip.headerBytes || clip.headerBytes > clip.fileBytes)
    return kPnErrInvalidParameter;
  if (SeqIsCompleteImage(request, clip))
    return SeqWriteFrame(request, header, headerLen, request.source + headerLen,
                         clip.fileBytes - headerLen, true);
  uint8_t* image = SeqImageBuffer(request, clip.fileBytes);
  if (!image) return kPnErrOutOfMemory;
  const PnErr r = SeqConvertSource(request, clip, dstFormat, image + clip.headerBytes);
  if (r != kPnErrSuccess) return r;
  if (headerLen) std::memcpy(image, header, headerLen);
  return SeqWriteFrame(request, nullptr, 0, image, clip.fileBytes);
}

bool PnMediaSeq::SeqReadSideCar(const PnMediaPath& path, PnMediaReadFormat& clip) {
  const void* p =
      path.IsWide() ? static_cast<const void*>(path.Wide().c_str()) : path.Narrow().c_str();
  auto data = std::make_unique<PnQORFileData>();
  auto meta = std::make_unique<PnFileMetaData>();
  PnDataQOR sideCar;
  if (sideCar.OpenDataFile(p, data.get(), meta.get(), kPnAccessOpenExisting, kSideCarFlags,
                           path.IsWide()) != kPnErrSuccess)
    return false;
  clip.timeScale = static_cast<uint32_t>(data->timeScale);
  clip.timeRate = static_cast<uint32_t>(data->timeRate);
  clip.image.fieldOrder = data->fieldType;
  clip.metaData = *meta;
  sideCar.Close();
  return true;
}
