/*
 * Handles picture sequences whose files are bare '2vuy' frames, leaving the sequence work to the
 * PnMediaSeqHandler base. For writing, SetUpWriteImage checks the requested picture and fixes its
 * layout, which WriteImageFrame later passes on with each frame. For reading, the first file's
 * length picks the picture size from a table, and ReadImageFrame then holds every frame to that
 * same length.
 */
#include "media/pn_media_yuv.h"

#include "media/pn_media_registry.h"

#include <cstring>

#include "media/pn_media_io.h"

using namespace pn_media;

namespace {

constexpr const char* kName = "8-bit YUV 4:2:2";
constexpr uint32_t kBytesPerPixel = 2;

constexpr PnMediaSeqHandler::WriteFormatRow kWriteFormats[] = {
    {kPixFmt_2vuy, kName, kPnTopToBottom, 8},
};

struct FrameSize {
  uint32_t length;
  int32_t width;
  int32_t height;
};

// Each length is width * height * 2, as in 720 * 486 * 2 = 699840. No two rows may share a length,
// since it alone tells the sizes apart.
constexpr FrameSize kFrameSizes[] = {
    {691200, 720, 480},    {699840, 720, 486},    {829440, 720, 576},    {1843200, 1280, 720},
    {4147200, 1920, 1080}, {4423680, 2048, 1080}, {6373376, 2048, 1556},
};

}  // namespace

PnMediaYUV::PnMediaYUV()
    : PnMediaSeqHandler(PnMediaFormatOf(PnMediaFormatId::YUV), kWriteFormats, 1) {}

PN_MEDIA_FACTORY(YUV, PnMediaYUV)

PnMediaYUV::~PnMediaYUV() = default;

PnErr PnMediaYUV::SetUpWriteImage(PnMediaWriteFormat& clip) {
  PnImageFormatInfo& image = clip.image;
  // Rows hold whole pixel pairs: an odd width is stored one pixel wider.
  const uint32_t stored = static_cast<uint32_t>(image.width) + (image.width & 1);
  // A 1919 x 1080 picture is stored 1920 wide: 3840 bytes a row, 4147200 in all. The 64-bit
  // product lets the INT32_MAX test below see the true size, so the later cast to 32 bits loses
  // nothing.
  const uint64_t bytes = uint64_t{stored} * kBytesPerPixel * static_cast<uint64_t>(image.height);
  if (image.pixelFormat != kPixFmt_2vuy || image.orientation != kPnTopToBottom ||
      image.width <= 0 || image.height <= 0 || bytes > INT32_MAX)
    return kPnErrVideoFormatNotSupported;
  image.bits = 8;
  SetNames(image.name, image.wideName, kPnMediaNameChars, kName);
  image.headerBytes = 0;
  image.imageBytes = static_cast<uint32_t>(bytes);
  image.storedPixelsPerRow = stored;
  image.bytesPerRow = stored * kBytesPerPixel;
  image.fileBytes = image.imageBytes;
  return kPnErrSuccess;
}

PnErr PnMediaYUV::ParseFirstFile(PnFile& file, const PnMediaPath& path, PnMediaReadFormat& clip) {
  return ParseHeader(path, FileLength(file), clip);
}

PnErr PnMediaYUV::ParseHeader(const PnMediaPath& path, uint64_t length, PnMediaReadFormat& format) {
  const FrameSize* size = nullptr;
  for (const FrameSize& s : kFrameSizes)
    if (s.length == length) size = &s;
  // An unknown length leaves the caller's format untouched.
  if (!size) return kPnErrVideoFormatNotSupported;
  PnImageFormatInfo& image = format.image;
  image.pixelFormat = kPixFmt_2vuy;
  format.nativeFormat = kPixFmt_2vuy;
  SetNames(image.name, image.wideName, kPnMediaNameChars, kName);
  image.orientation = kPnTopToBottom;
  image.width = size->width;
  image.height = size->height;
  image.bytesPerRow = static_cast<uint32_t>(size->width) * kBytesPerPixel;
  SeqMarkUnknowns(format);
  image.bits = 8;
  image.imageBytes = image.fileBytes = size->length;
  image.headerBytes = 0;

  // Comes last so that what the side-car supplies is not overwritten by the defaults set above.
  SeqReadSideCar(SideCarOf(path), format);
  return kPnErrSuccess;
}

PnErr PnMediaYUV::WriteImageFrame(PnImageWriteFormat* request) {
  if (!SeqOpenForWriting() || !request || !SeqHasVideo()) return kPnErrFailure;
  const PnImageFormatInfo& clip = SeqWriteFormat()->image;
  SeqTakeFirstTimeCode(request->frameMetaData);
  // Uncached transfers move whole 512-byte blocks: frames of another size
  // are written cached.
  if (SeqFramesWritten() == 0 && clip.fileBytes % 512) SeqFileFlags() &= ~kPnFileNoCache;
  // The null and zero stand for a header: the frame goes out with none, matching headerBytes = 0.
  return SeqWriteImage(*request, clip, nullptr, 0, kPixFmt_2vuy);
}

PnErr PnMediaYUV::ReadImageFrame(PnImageReadFormat* request) {
  // A raw frame is its length: one of another length is another picture,
  // or part of one.
  return ReadCheckedFrame(
      request,
      [this](PnFile& file, uint64_t& offset) {
        // Pixels begin at the first byte.
        offset = 0;
        return FileLength(file) == SeqReadFormat()->image.fileBytes;
      },
      [&](PnFile& file, uint64_t offset) {
        return SeqDeliverFrame(file, *request, SeqReadFormat()->image, kPixFmt_2vuy, offset,
                               kBytesPerPixel);
      });
}
