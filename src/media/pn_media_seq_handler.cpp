/*
 * Runs the steps shared by handlers that keep a clip as one file per frame, and leaves the
 * format's own work to the hooks SetUpWriteImage, ParseFirstFile and ReleaseClip. Creating and
 * opening both pass BeginClip and get a format block from the engine; a hook completes its image,
 * and only then does CreateMediaSeq or OpenMediaSeq run. The table given at construction decides
 * which images CompleteWriteImage accepts and what the description calls report.
 */
#include <cstring>

#include "media/pn_media_io.h"
#include "media/pn_media_metadata.h"
#include "media/pn_media_seq.h"

using namespace pn_media;

PnMediaSeqHandler::PnMediaSeqHandler(const PnMediaFormat& format, const WriteFormatRow* formats,
                                     int32_t formatCount)
    : PnMediaSeq(format), formats_(formats), formatCount_(formatCount) {}

// The handler's own members free themselves; only the engine's clip needs
// finishing here.
PnMediaSeqHandler::~PnMediaSeqHandler() { CloseSeq(); }

int32_t PnMediaSeqHandler::PnMediaFileID() { return kPnMediaIdFile; }

// Both refusals come before any change, so a clip that is already open keeps its state. After
// them, whatever an earlier clip left in the handler and the engine is dropped.
PnErr PnMediaSeqHandler::BeginClip(bool haveFormat, int32_t fileFlags) {
  if (SeqOpenForReading() || SeqOpenForWriting()) return kPnErrHandleAlreadyOpen;
  if (!haveFormat) return kPnErrInvalidParameter;
  SeqSetKeepOpen(fileFlags);
  ResetVariables();
  ReleaseClip();
  SeqFreeFormats();
  return kPnErrSuccess;
}

PnErr PnMediaSeqHandler::CreateMediaFile(const void* name, const void* startText,
                                         const void* folder, const void* audioFolder,
                                         PnMediaWriteFormat* format, int32_t access,
                                         int32_t fileFlags, uint8_t wide) {
  if (const PnErr r = BeginClip(format != nullptr, fileFlags)) return r;
  if (SeqAllocWriteFormat() != kPnErrSuccess) return kPnErrOutOfMemory;
  // Without a create flag the call still reports success, but the write format is gone again and
  // CreateMediaSeq is not reached.
  if (!(access & (kPnAccessOpenAlways | kPnAccessCreateNew))) {
    SeqFreeFormats();  // nothing was asked to be created
    return kPnErrSuccess;
  }
  PnMediaWriteFormat& clip = *SeqWriteFormat();
  clip.mediaType = format->mediaType;
  if (TakesWriteMetaData()) clip.metaData = format->metaData;
  clip.timeScale = format->timeScale;
  clip.timeRate = format->timeRate;
  if (clip.mediaType != kPnMediaAudio) {
    clip.image = format->image;
    clip.image.reserved[0] = clip.image.reserved[1] = -1;
    const PnErr r = SetUpWriteImage(clip);
    if (r != kPnErrSuccess) {
      ReleaseClip();
      SeqFreeFormats();
      return r;
    }
  }
  const PnErr r =
      CreateMediaSeq(name, startText, folder, audioFolder, format, access, fileFlags, wide);
  if (r != kPnErrSuccess) {
    ReleaseClip();
    SeqFreeFormats();
  }
  return r;
}

PnErr PnMediaSeqHandler::OpenMediaFile(const void* path, uint8_t openAudio, const void* audioFolder,
                                       PnMediaReadFormat* format, int32_t access, int32_t fileFlags,
                                       int32_t openFlags, uint8_t wide) {
  if (const PnErr r = BeginClip(format != nullptr, fileFlags)) return r;
  if (SeqAllocReadFormat() != kPnErrSuccess) return kPnErrOutOfMemory;
  // Undoes the open and hands the error back. It also runs for a null path, when no file has been
  // opened yet, so ClosePnFile has to accept that.
  const auto fail = [&](PnErr r) {
    SeqBaseFile().ClosePnFile();
    ReleaseClip();
    SeqFreeFormats();
    ResetVariables();
    return r;
  };
  if (!(access & kPnAccessOpenExisting) || !path) return fail(kPnErrOpenVideoFile);
  const PnMediaPath p(path, wide != 0);
  if (p.Empty() || p.Open(SeqBaseFile(), access, fileFlags) != 0) return fail(kPnErrOpenVideoFile);
  const PnErr parsed = ParseFirstFile(SeqBaseFile(), p, *SeqReadFormat());
  if (parsed != kPnErrSuccess) return fail(parsed);
  const PnErr r =
      OpenMediaSeq(path, openAudio, audioFolder, format, access, fileFlags, openFlags, wide);
  if (r != kPnErrSuccess) return fail(r);
  return kPnErrSuccess;
}

// ReleaseClip is virtual and so has to run here: in the destructor the derived part is already
// gone and its override would not be called. The result is CloseSeq's alone.
PnErr PnMediaSeqHandler::Close() {
  ReleaseClip();
  return CloseSeq();
}

// Every check precedes the first write to image, so a refused request leaves it unchanged. A zero
// rowAlign is refused because it is a divisor below.
PnErr PnMediaSeqHandler::CompleteWriteImage(PnImageFormatInfo& image, uint32_t bytesPerPixel,
                                            uint32_t rowAlign, uint32_t headerBytes,
                                            int32_t maxSide) const {
  const WriteFormatRow* row = FindWriteFormat(image.pixelFormat, image.orientation);
  if (!row || image.width <= 0 || image.height <= 0 || image.width > maxSide ||
      image.height > maxSide || rowAlign == 0)
    return kPnErrVideoFormatNotSupported;
  const uint64_t packed = static_cast<uint64_t>(image.width) * bytesPerPixel;
  // Rounds the row up to a multiple of rowAlign: 101 pixels of 3 bytes are 303, and an alignment
  // of 4 makes that (303 + 3) / 4 * 4 = 304.
  const uint64_t rowBytes = (packed + rowAlign - 1) / rowAlign * rowAlign;
  const uint64_t imageBytes = rowBytes * static_cast<uint64_t>(image.height);
  const uint64_t fileBytes = RoundUp512(headerBytes + imageBytes);
  // This bound lets the 32-bit casts below keep their values, since the row and image sizes are no
  // larger than the file size.
  if (fileBytes > INT32_MAX) return kPnErrVideoFormatNotSupported;
  image.bits = row->bits;
  SetNames(image.name, image.wideName, kPnMediaNameChars, row->name);
  image.headerBytes = headerBytes;
  image.imageBytes = static_cast<uint32_t>(imageBytes);
  image.storedPixelsPerRow = static_cast<uint32_t>(image.width);
  image.bytesPerRow = static_cast<uint32_t>(rowBytes);
  image.fileBytes = static_cast<uint32_t>(fileBytes);
  return kPnErrSuccess;
}

// Format and orientation must both match a row; null means the pair cannot be written. The result
// points into the table.
const PnMediaSeqHandler::WriteFormatRow* PnMediaSeqHandler::FindWriteFormat(
    uint32_t pixelFormat, uint32_t orientation) const {
  for (int32_t i = 0; i < formatCount_; ++i)
    if (formats_[i].pixelFormat == pixelFormat && formats_[i].orientation == orientation)
      return &formats_[i];
  return nullptr;
}

int32_t PnMediaSeqHandler::GetNumImageWriteFormats() { return formatCount_; }

// index runs from 0 to GetNumImageWriteFormats() - 1. Clearing out first leaves zero in what is
// not set below, such as flags[1].
PnErr PnMediaSeqHandler::GetImageWriteFormatDescription(int32_t index,
                                                        PnImageWriteFormatDescription* out) {
  if (!out || index < 0 || index >= formatCount_) return kPnErrInvalidParameter;
  const WriteFormatRow& row = formats_[index];
  std::memset(out, 0, sizeof *out);
  out->pixelFormat = row.pixelFormat;
  SetNames(out->name, out->wideName, kPnMediaNameChars, row.name);
  out->orientation = row.orientation;
  out->bits = row.bits;
  out->oneFilePerFrame = 1;
  out->flags[0] = 1;
  out->flags[2] = 1;
  return kPnErrSuccess;
}

PnErr PnMediaSeqHandler::GetMetaDataWriteDescription(PnMetaDataWriteDescription* out) {
  return PnMediaDescribeMetaData(PnMetaDataWrites::kSideCar, out);
}
