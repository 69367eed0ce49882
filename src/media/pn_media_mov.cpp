// The movie handler's common operations and its write road.
#include "media/pn_media_mov.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "foundation/pn_failure.h"
#include "foundation/pn_time_code.h"
#include "frame/dynamic_cineform.h"
#include "media/pn_media_io.h"
#include "media/pn_media_metadata.h"
#include "media/pn_media_mov_tables.h"
#include "media/pn_media_registry.h"
#include "media/pn_media_wav.h"

using pn_media::PutText;

namespace {

// Whether a call into the movie library met a failed write. The library
// does not always report one (a full disk among them): its buffered writes
// fail inside it, but leave the system's error number behind. No call that
// succeeds sets it to one of these.
bool MetWriteFailure(int result, int osError) {
  return result != 0 || osError == ENOSPC || osError == EDQUOT || osError == EFBIG ||
         osError == EIO;
}

// A list of rasters in words: "1280x720", "1280x720 and 960x720",
// "1280x1080, 1920x1080 and 1280x720".
std::string RasterList(const std::vector<const pn_mov::Raster*>& rasters) {
  std::string text;
  for (size_t i = 0; i < rasters.size(); ++i) {
    if (i > 0) text += i + 1 == rasters.size() ? " and " : ", ";
    text += std::to_string(rasters[i]->width) + "x" + std::to_string(rasters[i]->height);
  }
  return text;
}

// A frame rate as people write it: 25, 29.97, 23.976.
std::string RateText(double fps) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", fps);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// The refusal of a DV frame size in words, with the sizes the codec does
// encode ("720x480 and 720x576"), and, for a size of the other field-rate
// system than the rate's, the sizes of each system.
void NoteDVRasterRefused(const pn_mov::DVCodec& codec, int w, int h, double fps) {
  std::vector<const pn_mov::Raster*> all, fifty, sixty, any;
  bool known = false;
  for (const pn_mov::Raster& r : codec.rasters) {
    if (r.width <= 0) continue;
    all.push_back(&r);
    (r.system == 50 ? fifty : r.system == 60 ? sixty : any).push_back(&r);
    known = known || (r.width == w && r.height == h);
  }
  std::string text =
      std::string(codec.name) + " cannot encode " + std::to_string(w) + "x" + std::to_string(h);
  if (!known) {
    text += ": it encodes only " + RasterList(all) + ".";
  } else {
    text += " at " + RateText(fps) + " fps: it encodes " + RasterList(fifty) +
            " at 25 and 50 fps, " + RasterList(sixty) + " at the other rates";
    if (!any.empty()) text += ", and " + RasterList(any) + " at any rate";
    text += ".";
  }
  PnNoteFailure(text.c_str());
}

}  // namespace

PnMediaMOV::PnMediaMOV() : PnMediaFileBase(&PnMediaFormatOf(PnMediaFormatId::MOV)) {
  // The audio formats are the WAV handler's, with up to 16 tracks inside the
  // movie and every sample size above 16 bits stored big-endian.
  PnMediaWAV wav;
  for (int i = 0; i < kNumAudioFormats; ++i) {
    // Filled on an aligned record: the array's packed elements are not, and
    // wide names are written character by character.
    alignas(8) PnAudioWriteFormatDescription row{};
    wav.GetAudioWriteFormatDescription(i, &row);
    audioFormats_[i] = row;
    audioFormats_[i].maxTracks = kMaxTracks;
    audioFormats_[i].bigEndian = audioFormats_[i].audioFormat == kPnAudio16au ? 0 : 1;
  }
}

PN_MEDIA_FACTORY(MOV, PnMediaMOV)

PnMediaMOV::~PnMediaMOV() { Close(); }

void PnMediaMOV::Reset() {
  openRead_ = openWrite_ = hasVideo_ = hasAudio_ = false;
  framesWritten_ = 0;
  movie_.reset();
  reader_.reset();
  read_ = PnMediaReadFormat{};
  write_ = PnMediaWriteFormat{};
  timeScale_ = timeRate_ = 0;
  fiftyHertz_ = false;
  storedCode_ = 0;
  chunkStarts_.clear();
  std::memset(audioPositions_, 0, sizeof audioPositions_);
  chunkTrack_ = chunkIndex_ = -1;
  chunkBytes_ = 0;
}

int32_t PnMediaMOV::PnMediaFileID() { return kPnMediaIdMovie; }
PnErr PnMediaMOV::ResetMediaProp(int32_t) { return kPnErrSuccess; }
PnErr PnMediaMOV::WriteFrameMetaData(PnFrameMetaData*) { return kPnErrSuccess; }
PnErr PnMediaMOV::WriteFileMetaData(PnFileMetaData*) { return kPnErrFailure; }
PnErr PnMediaMOV::IsAsyncWriteComplete(int32_t frame) {
  return frame < framesWritten_ ? kPnErrSuccess : kPnErrFailure;
}

int32_t PnMediaMOV::GetTotalFrames() {
  if (openWrite_) return framesWritten_;
  return openRead_ ? int32_t(read_.frameCount) : 0;
}

int64_t PnMediaMOV::GetTotalSamples(int32_t track) {
  if (openRead_ && track >= 0 && track < kMaxTracks) return read_.audioLengths[track];
  return 0;
}

PnErr PnMediaMOV::GetMediaWriteFormat(PnMediaWriteFormat* format) {
  if (!format) return kPnErrInvalidParameter;
  *format = write_;
  return kPnErrSuccess;
}

PnErr PnMediaMOV::ReadFileMetaData(PnFileMetaData* meta) {
  if (!meta) return kPnErrInvalidParameter;
  if (openRead_) {
    *meta = read_.metaData;
  } else if (openWrite_) {
    *meta = write_.metaData;
  } else {
    return kPnErrFailure;
  }
  return kPnErrSuccess;
}

// --- names and descriptions ---------------------------------------------

PnErr PnMediaMOV::GetVideoFileName(char* text) { return pn_media::PutPath(text, moviePath_); }

PnErr PnMediaMOV::GetVideoFileName(wchar_t* text) {
  if (!text) return kPnErrInvalidParameter;
  if (moviePath_.Empty() || !moviePath_.IsWide()) return PutText(text, "None");
  return PutText(text, moviePath_.Wide().c_str());
}

void* PnMediaMOV::GetVideoFileHandle() {
  return movie_ ? movie_->LibraryHandle() : static_cast<void*>(reader_.get());
}

// The audio lives inside the movie: no track has a file of its own.
PnErr PnMediaMOV::GetAudioFileName(int32_t, char* text) { return PutText(text, ""); }
PnErr PnMediaMOV::GetAudioFileName(int32_t, wchar_t* text) { return PutText(text, L""); }

PnErr PnMediaMOV::GetMediaWriteTypeDescription(PnMediaWriteTypeDescription* out) {
  if (!out) return kPnErrInvalidParameter;
  *out = {1, 1, 1, 1};
  return kPnErrSuccess;
}

int32_t PnMediaMOV::GetNumImageWriteFormats() { return pn_mov::kNumImageFormats; }

PnErr PnMediaMOV::GetImageWriteFormatDescription(int32_t index,
                                                 PnImageWriteFormatDescription* out) {
  if (!out || index < 0 || index >= pn_mov::kNumImageFormats) return kPnErrInvalidParameter;
  const auto& row = pn_mov::kImageFormats[index];
  std::memset(out, 0, sizeof *out);
  out->pixelFormat = row.code;
  pn_media::SetNames(out->name, out->wideName, kPnMediaNameChars, row.name);
  out->orientation = kPnTopToBottom;
  out->bits = row.bits;
  out->oneFilePerFrame = 0;
  out->flags[0] = 1;
  out->flags[2] = 1;
  if (row.dv) {
    out->group2Flag = 1;
    out->group2[0] = 0;
    out->group2[1] = 4;
    out->group2[2] = 5;
  }
  return kPnErrSuccess;
}

int32_t PnMediaMOV::GetNumAudioWriteFormats() { return kNumAudioFormats; }

PnErr PnMediaMOV::GetAudioWriteFormatDescription(int32_t index,
                                                 PnAudioWriteFormatDescription* out) {
  if (!out || index < 0 || index >= kNumAudioFormats) return kPnErrInvalidParameter;
  *out = audioFormats_[index];
  return kPnErrSuccess;
}

int32_t PnMediaMOV::GetMaxAudioWriteTracks(int32_t i) {
  return i >= 0 && i < kNumAudioFormats ? int32_t(audioFormats_[i].maxTracks) : 0;
}

int32_t PnMediaMOV::GetNumAudioWriteChannels(int32_t i) {
  return i >= 0 && i < kNumAudioFormats ? int32_t(audioFormats_[i].channels) : 1;
}

int32_t PnMediaMOV::CanWriteMetaData() { return 1; }

PnErr PnMediaMOV::GetMetaDataWriteDescription(PnMetaDataWriteDescription* out) {
  return PnMediaDescribeMetaData(PnMetaDataWrites::kInFile, out);
}

// --- create ---------------------------------------------------------------

void PnMediaMOV::NormaliseRate(uint32_t& timeScale, uint32_t& timeRate) {
  if (timeScale == 0 || timeRate == 0) return;
  const double fps = double(timeScale) / double(timeRate);
  double candidateScale, candidateRate;
  const double perMille = fps * 1000.0;
  const double perNtsc = fps * 1001.0;
  if (perMille == std::floor(perMille)) {
    candidateScale = perMille;
    candidateRate = 1000;
  } else if (std::fabs(perNtsc - std::round(perNtsc)) < 0.01) {
    // An NTSC rate keeps its exact 1001 time base.
    candidateScale = std::round(perNtsc);
    candidateRate = 1001;
  } else {
    candidateScale = std::floor(perMille);
    candidateRate = 1000;
  }
  if (candidateScale < 1 || candidateScale > 4.0e9) return;
  if (std::fabs(candidateScale / candidateRate - fps) <= 0.001) {
    timeScale = uint32_t(candidateScale);
    timeRate = uint32_t(candidateRate);
  }
}

PnErr PnMediaMOV::CreateMediaFile(const void* name, const void*, const void* folder, const void*,
                                  PnMediaWriteFormat* format, int32_t access, int32_t fileFlags,
                                  uint8_t wide) {
  if (openRead_ || openWrite_) return kPnErrHandleAlreadyOpen;
  if (!format) return kPnErrInvalidParameter;
  Reset();
  // Until this create has made its movie there is nothing of it to delete:
  // the last movie's path, or a file of this name that is someone else's,
  // is never the deleting's to take.
  moviePath_.Clear();
  lastWasCreate_ = false;
  if (!(access & (kPnAccessOpenAlways | kPnAccessCreateNew))) return kPnErrSuccess;
  if (!name) return kPnErrInvalidParameter;

  write_.mediaType = format->mediaType;
  write_.metaData = format->metaData;
  timeScale_ = format->timeScale;
  timeRate_ = format->timeRate;
  NormaliseRate(timeScale_, timeRate_);
  write_.timeScale = timeScale_;
  write_.timeRate = timeRate_;
  fiftyHertz_ = timeRate_ ? pn_mov::IsFiftyHertz(double(timeScale_) / timeRate_) : false;

  PnErr result = kPnErrSuccess;
  if (format->mediaType != kPnMediaAudio) result = SetUpVideo(format->image);
  if (!result && format->mediaType != kPnMediaVideo) result = SetUpAudio(format->audio);
  // The encoder comes before the movie, so that a failure leaves nothing.
  const pn_mov::ImageFormat* row =
      hasVideo_ ? pn_mov::FindImageFormat(write_.image.pixelFormat) : nullptr;
  if (!result && row && row->dv) {
    dvEncoder_ = DVNewEnc();
    if (dvEncoder_)
      coded_.resize(kCodedFrameBytes);
    else
      result = kPnErrVideoFormatNotSupported;
  }
  if (result) {
    Reset();
    return result;
  }

  moviePath_ = PnMediaPath(folder, wide != 0);
  if (!moviePath_.Empty() && moviePath_.At(moviePath_.Length() - 1) != U'/') moviePath_.Append("/");
  moviePath_.Append(PnMediaPath(name, wide != 0));
  moviePath_.Append(".mov");
  openAccess_ = access;
  openFileFlags_ = fileFlags;
  result = StartMovie();
  if (result) {
    if (dvEncoder_) DVDoneEnc(dvEncoder_);
    dvEncoder_ = nullptr;
    Reset();
    moviePath_.Clear();
    return result;
  }
  lastWasCreate_ = true;

  // Complete the caller's record.
  if (hasVideo_) format->image = write_.image;
  if (hasAudio_) {
    format->audio.bits = write_.audio.bits;
    format->audio.tracks = write_.audio.tracks;
    format->audio.bytesPerSampleFrame = write_.audio.bytesPerSampleFrame;
    std::memcpy(format->audio.name, write_.audio.name, sizeof format->audio.name);
    std::memcpy(format->audio.wideName, write_.audio.wideName, sizeof format->audio.wideName);
  }
  openWrite_ = true;
  return kPnErrSuccess;
}

PnErr PnMediaMOV::SetUpVideo(const PnImageFormatInfo& given) {
  PnImageFormatInfo image = given;
  image.reserved[0] = image.reserved[1] = -1;
  const pn_mov::ImageFormat* row = pn_mov::FindImageFormat(image.pixelFormat);
  if (!row || image.width <= 0 || image.height <= 0 || image.width > 0xffff ||
      image.height > 0xffff || timeScale_ == 0 || timeRate_ == 0 ||
      timeScale_ > uint32_t(INT32_MAX) || timeRate_ > uint32_t(INT32_MAX))
    return kPnErrVideoFormatNotSupported;
  if (row->dv && !row->dv->Encodes(image.width, image.height, fiftyHertz_)) {
    NoteDVRasterRefused(*row->dv, image.width, image.height, double(timeScale_) / timeRate_);
    return kPnErrEncodeResolution;
  }
  pn_media::SetNames(image.name, image.wideName, kPnMediaNameChars, row->name);
  image.bits = row->bits;
  uint32_t stored = uint32_t(image.width);
  if (row->kind == pn_mov::kPadded422) stored = (stored + 47) / 48 * 48;
  // 8-bit 4:2:2 rows hold whole pairs.
  if (row->kind == pn_mov::kPlain && row->bppNum == 2) stored += stored & 1;
  const uint64_t rowBytes = uint64_t(stored) * row->bppNum / row->bppDen;
  const uint64_t frameBytes = rowBytes * uint32_t(image.height);
  if (frameBytes > uint64_t(INT32_MAX)) return kPnErrVideoFormatNotSupported;
  image.storedPixelsPerRow = stored;
  image.bytesPerRow = uint32_t(rowBytes);
  image.imageBytes = image.fileBytes = uint32_t(frameBytes);
  image.headerBytes = 0;
  write_.image = image;
  hasVideo_ = true;
  return kPnErrSuccess;
}

PnErr PnMediaMOV::SetUpAudio(const PnAudioFormatInfo& given) {
  PnAudioFormatInfo audio = given;
  for (const auto& f : audioFormats_) {
    if (f.audioFormat == audio.audioFormat && f.sampleRate == audio.sampleRate &&
        f.channels == audio.channels) {
      std::memcpy(audio.name, f.name, sizeof audio.name);
      std::memcpy(audio.wideName, f.wideName, sizeof audio.wideName);
      audio.bits = f.bits;
      audio.tracks = audio.tracks < 1 ? 1 : audio.tracks > kMaxTracks ? kMaxTracks : audio.tracks;
      audio.bytesPerSampleFrame = f.bits * f.channels / 8;
      write_.audio = audio;
      hasAudio_ = true;
      return kPnErrSuccess;
    }
  }
  return kPnErrAudioDataNotSupported;
}

PnErr PnMediaMOV::StartMovie() {
  // The movie is made under a temporary name beside its own (which is
  // checked, and refused when it exists unless the access mode replaces),
  // so that an older movie of that name stays whole until this one is.
  writeFailed_ = diskFull_ = false;
  bytesHandedOver_ = 0;
  room_.Reset();
  {
    PnFile reserved;
    if (moviePath_.BeginWhole(moviePending_, reserved, openAccess_, kPnFileWrite | kPnFileRead) !=
        0) {
      moviePending_.Discard();
      return kPnErrCreateVideoFile;
    }
  }
  errno = 0;
  movie_ = PnQtMovie::Open(moviePending_.TemporaryPath().c_str(), false, true);
  if (!movie_) {
    PnNoteFileFailure(PnFileStep::kCreate, errno, moviePending_.FinalPath());
    moviePending_.Discard();
    return kPnErrCreateVideoFile;
  }
  movie_->SetXmpSize(metadataSize_);
  const PnErr result = AddTracks();
  if (result) {
    movie_->Close();
    movie_.reset();
    moviePending_.Discard();
  }
  return result;
}

PnErr PnMediaMOV::AddTracks() {
  if (hasVideo_) {
    const auto& image = write_.image;
    storedCode_ = pn_mov::StoredVideoCode(image.pixelFormat, image.height, fiftyHertz_);
    if (movie_->AddVideoTrack(image.width, image.height, int(timeRate_), int(timeScale_),
                              storedCode_,
                              pn_mov::StoredVideoDepth(storedCode_, image.pixelFormat)) != 0)
      return kPnErrCreateVideoFile;
    movie_->SetField(pn_mov::FieldCodesOf(image.fieldOrder).fields,
                     pn_mov::FieldCodesOf(image.fieldOrder).detail);
    // A full-raster DVCPRO HD picture is coded at its system's narrower
    // raster, whose pixels the stored aspect describes.
    int32_t parNum = image.parNum, parDen = image.parDen;
    const pn_mov::DVCodec* dv = pn_mov::FindImageFormat(image.pixelFormat)->dv;
    const pn_mov::Raster* full = dv ? dv->FullRaster(image.height) : nullptr;
    if (full && full->width == image.width)
      if (const auto* coded = pn_mov::DVCProHDCodedRaster(storedCode_, image.height))
        parNum = coded->parNum, parDen = coded->parDen;
    if (parNum > 0 && parDen > 0) movie_->SetPixelAspect(parNum, parDen);
  }
  if (hasAudio_) {
    const auto& audio = write_.audio;
    const uint32_t code = pn_mov::StoredAudioCode(audio.audioFormat, audio.bigEndian != 0);
    for (uint32_t t = 0; t < audio.tracks; ++t)
      if (movie_->AddAudioTrack(int(audio.channels), int(audio.sampleRate), int(audio.bits),
                                audio.name, code) < 0)
        return kPnErrCreateAudioFile;
  }
  return kPnErrSuccess;
}

// --- write one frame ------------------------------------------------------

void PnMediaMOV::WriteFailed(int osError) {
  PnNoteFileFailure(PnFileStep::kWrite, osError ? osError : EIO, moviePending_.FinalPath());
  writeFailed_ = true;
}

namespace {
// Room a movie needs beyond its frames to be finished: the library's last
// words, the metadata reservation, and the index, which grows per frame by
// the entries of the picture, its time code and each sound track (a few
// dozen bytes; counted generously).
constexpr int64_t kFinishReserve = 1 << 20;
constexpr int64_t kIndexPerFrame = 160;
constexpr int64_t kIndexPerTrack = 64;
// What the library writes besides the bytes it is handed (atom headers).
constexpr int64_t kAtomBytes = 64 << 10;
// How far room is held ahead of the writes, so that holding it is rare.
constexpr int64_t kHoldAhead = 16 << 20;
}  // namespace

int64_t PnMediaMOV::SoundBytesPerFrame() const {
  if (!hasAudio_ || timeScale_ == 0) return 0;
  const auto& a = write_.audio;
  const int64_t samples = int64_t(std::ceil(double(a.sampleRate) * timeRate_ / timeScale_)) + 1;
  return int64_t(a.tracks) * int64_t(a.bytesPerSampleFrame) * samples;
}

bool PnMediaMOV::RoomFor(int64_t bytes) {
  if (diskFull_) return false;
  const int64_t tracks = hasAudio_ ? int64_t(write_.audio.tracks) : 0;
  const int64_t finish = kFinishReserve + metadataSize_ +
                         (int64_t(framesWritten_) + 1) * (kIndexPerFrame + kIndexPerTrack * tracks);
  const int fd = movie_ ? movie_->Descriptor() : -1;
  switch (room_.HoldTo(fd, kAtomBytes + bytesHandedOver_ + bytes + finish, kHoldAhead)) {
    case PnFileRoom::Hold::kHeld: return true;
    case PnFileRoom::Hold::kNoRoom:
      diskFull_ = true;
      PnNoteFileFailure(PnFileStep::kWrite, room_.OsError(), moviePending_.FinalPath());
      return false;
    case PnFileRoom::Hold::kNotOffered: break;
  }
  // Without held room, what the disk says it has left.
  const std::string& path = moviePending_.TemporaryPath();
  struct statvfs disk {};
  struct stat file {};
  // A disk that does not say what it holds is written until it fails.
  if (::statvfs(path.c_str(), &disk) != 0 || ::stat(path.c_str(), &file) != 0) return true;
  const int64_t free = int64_t(disk.f_bavail) * int64_t(disk.f_frsize);
  // What the library holds back still has to reach the disk.
  const int64_t held = std::max<int64_t>(0, bytesHandedOver_ - int64_t(file.st_size));
  if (free - held - bytes >= finish) return true;
  diskFull_ = true;
  PnNoteFileFailure(PnFileStep::kWrite, ENOSPC, moviePending_.FinalPath());
  return false;
}

PnErr PnMediaMOV::WriteImageFrame(PnImageWriteFormat* request) {
  if (!openWrite_ || !request || writeFailed_ || diskFull_) return kPnErrFailure;
  if (!hasVideo_) return kPnErrInvalidParameter;
  const PnImageFormatInfo& image = write_.image;
  const auto* row = pn_mov::FindImageFormat(image.pixelFormat);
  const pn_mov::DVCodec* dv = row->dv;
  // Room for the whole frame (a coded one takes less) and its sound,
  // before its time code.
  if (!RoomFor(int64_t(image.fileBytes) + SoundBytesPerFrame())) return kPnErrFailure;

  // The first frame with a time code starts the time-code track; the track
  // counts frames, the request carries packed BCD. A time code that does
  // not convert adds nothing: a time-code track without samples would make
  // the movie unreadable to other programs.
  const PnFrameMetaData& meta = request->frameMetaData;
  if (meta.flags & kPnFrameMetaTimeCode) {
    const uint32_t fps = meta.timeCodeType == 0 ? 24 : meta.timeCodeType == 1 ? 25 : 30;
    const PnTimeBase base{fps * 1000, meta.dropFrame ? 1001u : 1000u};
    int32_t tcFrame = 0;
    if (PnTimeCodeUtil::ConvertSMPTETCToFrame(meta.timeCode, base, meta.dropFrame, tcFrame) == 0 &&
        tcFrame >= 0) {
      if (!movie_->HasTimecodeTrack()) {
        PnMediaTakeTimeCode(meta, write_.metaData);
        movie_->AddTimecodeTrack(int(fps), meta.dropFrame != 0);
      }
      movie_->WriteTimecode(uint32_t(tcFrame));
    }
  }

  const uint32_t code = request->pixelFormat;
  const bool sameGeometry =
      request->width == image.width && request->height == uint32_t(image.height) &&
      request->bytesPerRow == image.bytesPerRow && request->orientation == kPnTopToBottom;
  const bool wholeSource = request->source && request->sourceOffset == int32_t(image.headerBytes) &&
                           request->sourceSize == image.fileBytes;
  const bool precompressed = dv && code == dv->precompressed && sameGeometry && wholeSource;
  const bool uyvy = code == PnFourCC("2vuy") || code == PnFourCC("2Vuy") ||
                    code == PnFourCC("uyv9") || code == image.pixelFormat;
  const bool directDV = dv && !precompressed && uyvy && request->source &&
                        request->sourceOffset >= 0 && sameGeometry &&
                        uint64_t(request->sourceOffset) + image.fileBytes <= request->sourceSize;
  // A DVCPRO HD movie also takes a 4:2:2 source at the full 1920 or 1280
  // raster; the encoder narrows it.
  const pn_mov::Raster* full = dv ? dv->FullRaster(image.height) : nullptr;
  const int fullWidth = full ? full->width : 0;
  const bool fullRaster =
      full && !precompressed && uyvy && request->source && request->width == fullWidth &&
      request->height == uint32_t(image.height) && request->sourceOffset >= 0 &&
      request->bytesPerRow >= uint32_t(fullWidth) * 2 && request->orientation == kPnTopToBottom &&
      uint64_t(request->sourceOffset) + uint64_t(request->bytesPerRow) * image.height <=
          request->sourceSize;
  const bool same = !dv && code == image.pixelFormat && sameGeometry && wholeSource;

  if (precompressed)
    return StoreFrame(request->source, 0, true, int32_t(request->sourceSize), false);
  if (directDV || same || fullRaster)
    return StoreFrame(request->source + request->sourceOffset, int32_t(request->bytesPerRow), false,
                      int32_t(image.fileBytes), fullRaster);

  // Convert into the movie's layout.
  if (!request->source || request->sourceOffset < 0 ||
      uint32_t(request->sourceOffset) > request->sourceSize || request->width <= 0 ||
      request->height == 0)
    return kPnErrInvalidParameter;
  uint8_t* target = request->output;
  if (!target || request->outputSize != image.fileBytes) {
    try {
      convert_.resize(image.fileBytes);
    } catch (const std::bad_alloc&) {
      return kPnErrOutOfMemory;
    }
    target = convert_.data();
  }
  // Pixels already in SMPTE range go into an SMPTE-range movie as they
  // are: the movie's layout is taken at full range for the conversion.
  uint32_t into = image.pixelFormat;
  if (request->flags & kPnWriteSourceIsSmpteRange) {
    if (into == PnFourCC("11rQ")) into = PnFourCC("11rb");
    if (into == PnFourCC("10RS")) into = PnFourCC("10RG");
  }
  // The source must hold every row the conversion reads.
  const uint64_t needed = uint64_t(request->bytesPerRow) * request->height;
  if (needed > request->sourceSize - uint32_t(request->sourceOffset)) return kPnErrInvalidParameter;
  PnYUVMatrix matrix = request->matrix;
  const PnFillPixel black = 0;
  const int r = converter_.ConvertWholePairs(
      request->source + request->sourceOffset, request->width, int(request->height), code,
      int(request->bytesPerRow), target, image.width, image.height, into, int(image.bytesPerRow), 0,
      &matrix, request->orientation != kPnTopToBottom, &black);
  if (r != 0) return r;
  return StoreFrame(target, int32_t(image.bytesPerRow), false, int32_t(image.fileBytes), false);
}

PnErr PnMediaMOV::StoreFrame(const uint8_t* source, int32_t sourcePitch, bool precompressed,
                             int32_t sourceSize, bool fullRaster) {
  const PnImageFormatInfo& image = write_.image;
  const auto* row = pn_mov::FindImageFormat(image.pixelFormat);
  const uint8_t* bytes = source;
  int64_t size = sourceSize;
  if (pn_mov::StoresBigEndianWords(image.pixelFormat)) {
    // Turned into the movie's byte order in a buffer of our own (or in the
    // conversion buffer it already is), never in the caller's pixels.
    if (source != convert_.data()) {
      try {
        convert_.assign(source, source + sourceSize);
      } catch (const std::bad_alloc&) {
        return kPnErrOutOfMemory;
      }
    }
    pn_mov::SwapWords16(convert_.data(), size_t(sourceSize));
    bytes = convert_.data();
  }
  if (!precompressed && row->dv) {
    uint32_t flags = fiftyHertz_ ? row->dv->flags50 : row->dv->flags60;
    if (image.parNum > 0 && image.parDen > 0 &&
        std::fabs(float(image.parNum) / float(image.parDen) - 1.2f) <= 0.01f)
      flags |= pn_mov::kDVWide;
    const int32_t pitch = fullRaster ? sourcePitch : image.width * 2;
    const int32_t coded =
        DVCompressBuffer(dvEncoder_, source, pitch, coded_.data(), int32_t(coded_.size()),
                         image.width, image.height, flags, kDVFourCC_UYVY);
    // A frame the encoder refuses is not stored as raw pixels in a DV
    // movie: that would leave a frame no reader can decode.
    if (coded <= 0) return kPnErrFailure;
    bytes = coded_.data();
    size = coded;
  }
  errno = 0;
  const int stored = movie_->WriteFrame(bytes, size);
  if (MetWriteFailure(stored, errno)) {
    WriteFailed(errno);
    return kPnErrFailure;
  }
  bytesHandedOver_ += size;
  ++framesWritten_;
  return kPnErrSuccess;
}

PnErr PnMediaMOV::WriteAudioSample(PnAudioWriteFormat* request) {
  if (!openWrite_ || !request || writeFailed_ || diskFull_) return kPnErrFailure;
  if (!hasAudio_ || request->track < 0 || uint32_t(request->track) >= write_.audio.tracks)
    return kPnErrInvalidParameter;
  const int32_t bpf = int32_t(write_.audio.bytesPerSampleFrame);
  if (request->byteCount == 0) return kPnErrSuccess;
  // Only whole sample frames can be stored; a part frame would shift every
  // later sample.
  if (!request->samples || request->byteCount < 0 || request->byteCount % bpf != 0)
    return kPnErrInvalidParameter;
  if (!RoomFor(request->byteCount)) return kPnErrFailure;
  errno = 0;
  const int stored = movie_->WriteAudio(request->track, request->samples, request->byteCount / bpf);
  if (MetWriteFailure(stored, errno)) {
    WriteFailed(errno);
    return kPnErrFailure;
  }
  bytesHandedOver_ += request->byteCount;
  return kPnErrSuccess;
}

// --- close and delete -----------------------------------------------------

PnErr PnMediaMOV::Close() {
  if (!openRead_ && !openWrite_) return kPnErrFailure;
  PnErr result = kPnErrSuccess;
  if (dvEncoder_) DVDoneEnc(dvEncoder_);
  if (dvDecoder_) DVDoneDec(dvDecoder_);
  dvEncoder_ = nullptr;
  dvDecoder_ = nullptr;
  if (cineform_) cineform_->Close();
  cineform_.reset();
  coded_ = {};
  convert_ = {};
  chunk_ = {};
  errno = 0;
  if (movie_ && openWrite_ && writeFailed_) {
    movie_->Abandon();  // writing stopped at the failure
  } else if (movie_) {
    const int closed = movie_->Close();
    const int error = errno;
    if (closed != 0 || (openWrite_ && MetWriteFailure(0, error))) {
      if (openWrite_ && !writeFailed_)
        PnNoteFileFailure(PnFileStep::kClose, error, moviePending_.FinalPath());
      result = kPnErrFailure;
    }
  }
  if (openWrite_) {
    // Complete: the movie takes its name. Otherwise it is given up and an
    // older movie of the name stays as it was. A movie a full disk cut
    // short is finished with what it holds and kept when it takes a name of
    // its own; one that would replace an older movie is given up.
    const bool keep = !diskFull_ || (openAccess_ & kPnAccessCreateNew) != 0;
    if (result == kPnErrSuccess && !writeFailed_ && keep) {
      room_.GiveBack(moviePending_.TemporaryPath().c_str());
      if (moviePending_.Place() != kPnErrSuccess) result = kPnErrFailure;
    } else {
      moviePending_.Discard();
      result = kPnErrFailure;
    }
  }
  Reset();
  return result;
}

PnErr PnMediaMOV::DeleteLastCreateFile() {
  if (openRead_ || openWrite_ || !lastWasCreate_ || moviePath_.Empty()) return kPnErrFailure;
  const int r = moviePath_.IsWide() ? PnDeleteFile(moviePath_.Wide().c_str())
                                    : PnDeleteFile(moviePath_.Narrow().c_str());
  moviePath_.Clear();
  return r ? kPnErrFailure : kPnErrSuccess;
}

PnErr PnMediaMOV::DeleteLastOpenFile() {
  if (openRead_ || openWrite_ || lastWasCreate_ || moviePath_.Empty()) return kPnErrFailure;
  const int r = moviePath_.IsWide() ? PnDeleteFile(moviePath_.Wide().c_str())
                                    : PnDeleteFile(moviePath_.Narrow().c_str());
  moviePath_.Clear();
  return r ? kPnErrFailure : kPnErrSuccess;
}
