/*
 * Converts between bitmap headers and the clip descriptions the sequence base class works with.
 * For writing, SetUpWriteImage must run first: it builds one header block, kept in header_, which
 * WriteImageFrame then passes along with every frame. For reading, ParseHeader alone decides which
 * files are accepted. ParseFirstFile uses it to describe the clip, and FindReadOffset runs it
 * again on a frame's file, compares the result with that description and yields the pixel offset
 * that ReadImageFrame delivers from.
 */
#include "media/pn_media_bmp.h"

#include "media/pn_media_registry.h"

#include <cstring>
#include <new>

#include "media/pn_media_bgr_formats.h"
#include "media/pn_media_io.h"

using namespace pn_media;

namespace {

// Header offsets.
constexpr uint32_t kSignature = 0;
// The 32-bit fields start at offsets such as 2, 10 and 14, not multiples of four, so they go
// through the byte-wise LE helpers.
constexpr uint32_t kFileSize = 2;
constexpr uint32_t kPixelOffset = 10;
constexpr uint32_t kInfoSize = 14;
constexpr uint32_t kWidth = 18;
constexpr uint32_t kHeight = 22;
constexpr uint32_t kPlanes = 26;
constexpr uint32_t kBitsPerPixel = 28;
constexpr uint32_t kCompression = 30;
constexpr uint32_t kImageSize = 34;

constexpr uint32_t kInfoHeaderSize = 40;

// Rounds up to a multiple of four: 5 pixels of 3 bytes make 15, stored as 16, while 16 stays 16.
uint64_t PaddedRow(uint64_t bytes) { return (bytes + 3) & ~uint64_t{3}; }

}  // namespace

PnMediaBMP::PnMediaBMP()
    : PnMediaSeqHandler(PnMediaFormatOf(PnMediaFormatId::BMP), kPnBgrWriteFormats,
                        kPnBgrWriteFormatCount) {}

PN_MEDIA_FACTORY(BMP, PnMediaBMP)

PnMediaBMP::~PnMediaBMP() = default;

// ---- writing ----

PnErr PnMediaBMP::SetUpWriteImage(PnMediaWriteFormat& clip) {
  PnImageFormatInfo& image = clip.image;
  // Rows are padded to four bytes, as bitmap readers expect.
  const PnErr r = CompleteWriteImage(image, image.pixelFormat == kPixFmt_bgrA ? 4 : 3, 4,
                                     kHeaderBytes, INT32_MAX);
  if (r != kPnErrSuccess) return r;
  header_.reset(new (std::nothrow) uint8_t[kHeaderBytes]);
  if (!header_) return kPnErrOutOfMemory;
  // Must follow CompleteWriteImage, because the header copies the byte counts of the completed
  // image block.
  SetUpHeader(image, header_.get());
  return kPnErrSuccess;
}

void PnMediaBMP::SetUpHeader(const PnImageFormatInfo& clip, uint8_t* h) {
  // Fields not set below, and everything after the info header, stay zero.
  std::memset(h, 0, kHeaderBytes);
  h[kSignature] = 'B';
  h[kSignature + 1] = 'M';
  PutLE32(h + kFileSize, clip.fileBytes);
  PutLE32(h + kPixelOffset, kHeaderBytes);
  PutLE32(h + kInfoSize, kInfoHeaderSize);
  PutLE32(h + kWidth, static_cast<uint32_t>(clip.width));
  // Row order travels in the sign: 1080 lines top-to-bottom are stored as -1080, which ParseHeader
  // turns back into a height and an orientation.
  const int32_t height = clip.orientation == kPnTopToBottom ? -clip.height : clip.height;
  PutLE32(h + kHeight, static_cast<uint32_t>(height));
  PutLE16(h + kPlanes, 1);
  PutLE16(h + kBitsPerPixel, clip.pixelFormat == kPixFmt_bgrA ? 32 : 24);
  PutLE32(h + kCompression, 0);
  PutLE32(h + kImageSize, clip.imageBytes);
}

PnErr PnMediaBMP::WriteImageFrame(PnImageWriteFormat* request) {
  // header_ is null until SetUpWriteImage succeeds and again after ReleaseClip.
  if (!SeqOpenForWriting() || !request || !SeqHasVideo() || !header_) return kPnErrFailure;
  const PnImageFormatInfo& clip = SeqWriteFormat()->image;
  SeqTakeFirstTimeCode(request->frameMetaData);
  return SeqWriteImage(*request, clip, header_.get(), kHeaderBytes, clip.pixelFormat);
}

// ---- reading ----

PnErr PnMediaBMP::ParseHeader(const PnMediaPath* sideCar, const uint8_t* h, uint32_t size,
                              uint64_t fileLength, PnMediaReadFormat& format, bool first) {
  // The size test comes first so that a short file is refused before bytes that were not read are
  // looked at.
  if (size < kMinHeader || h[kSignature] != 'B' || h[kSignature + 1] != 'M' ||
      GetLE16(h + kPlanes) != 1 || GetLE32(h + kCompression) != 0 ||
      GetLE32(h + kInfoSize) != kInfoHeaderSize)
    return kPnErrVideoFormatNotSupported;
  const uint32_t bits = GetLE16(h + kBitsPerPixel);
  if (bits != 24 && bits != 32) return kPnErrVideoFormatNotSupported;
  // Sign-extended to 64 bits, so negating even the lowest 32-bit height cannot overflow.
  const int64_t width = static_cast<int32_t>(GetLE32(h + kWidth));
  const int64_t height = static_cast<int32_t>(GetLE32(h + kHeight));
  const int64_t lines = height < 0 ? -height : height;
  // At least one line is also what makes the division by lines below valid.
  if (width < 1 || width > kMaxImageSide || lines < 1 || lines > kMaxImageSide)
    return kPnErrVideoFormatNotSupported;
  const uint32_t bpp = bits / 8;
  const uint32_t orientation = height < 0 ? kPnTopToBottom : kPnBottomToTop;

  // Rows: the image-size field tells their length (padded rows from the
  // format, unpadded ones from earlier versions of this program); without
  // it, rows are padded when the file holds padded rows.
  const uint64_t offset = GetLE32(h + kPixelOffset);
  const uint64_t packed = static_cast<uint64_t>(width) * bpp;
  const uint64_t imageSize = GetLE32(h + kImageSize);
  // For 5 pixels by 2 lines at 24 bits, an image size of 32 gives padded rows of 16, and 30 gives
  // packed rows of 15.
  uint64_t rowBytes = imageSize / static_cast<uint64_t>(lines);
  // With the same picture at offset 54, padded rows need 86 bytes; a file of 84 is taken as
  // packed.
  if (imageSize == 0)
    rowBytes = offset + PaddedRow(packed) * static_cast<uint64_t>(lines) <= fileLength
                   ? PaddedRow(packed)
                   : packed;
  const uint64_t imageBytes = rowBytes * static_cast<uint64_t>(lines);
  // The pixels must lie inside the file, after the headers.
  if (rowBytes < packed || offset < kMinHeader || offset + imageBytes > fileLength ||
      offset + imageBytes + kHeaderBytes > UINT32_MAX)
    return kPnErrVideoFormatNotSupported;

  PnImageFormatInfo& image = format.image;
  image.pixelFormat = bpp == 4 ? kPixFmt_bgrA : kPixFmt_bgr_;
  format.nativeFormat = image.pixelFormat;
  SetNames(image.name, image.wideName, kPnMediaNameChars, PnBgrFormatName(bpp, orientation));
  image.orientation = orientation;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(lines);
  SeqMarkUnknowns(format);
  image.bits = 8;
  image.imageBytes = static_cast<uint32_t>(imageBytes);
  image.bytesPerRow = static_cast<uint32_t>(rowBytes);
  image.headerBytes = static_cast<uint32_t>(offset);
  // The bound above included kHeaderBytes, so this sum fits in 32 bits even for the first file.
  image.fileBytes = static_cast<uint32_t>(offset + imageBytes + (first ? kHeaderBytes : 0));
  if (first && sideCar) SeqReadSideCar(*sideCar, format);
  return kPnErrSuccess;
}

PnErr PnMediaBMP::ParseFirstFile(PnFile& file, const PnMediaPath& path, PnMediaReadFormat& clip) {
  uint8_t header[kHeaderBytes];
  const uint32_t size = ReadHead(file, header, kHeaderBytes);
  const PnMediaPath sideCar = SideCarOf(path);
  return ParseHeader(&sideCar, header, size, FileLength(file), clip, true);
}

bool PnMediaBMP::FindReadOffset(PnFile& file, uint64_t& dataOffset) {
  uint8_t header[kHeaderBytes];
  const uint32_t size = ReadHead(file, header, kHeaderBytes);
  auto frame = std::make_unique<PnMediaReadFormat>();
  if (ParseHeader(nullptr, header, size, FileLength(file), *frame, false) != kPnErrSuccess)
    return false;
  if (!SeqFrameMatches(frame->image, SeqReadFormat()->image)) return false;
  // Taken from this frame's own header, so pixel offsets may differ between files of one clip.
  dataOffset = frame->image.headerBytes;
  return true;
}

PnErr PnMediaBMP::ReadImageFrame(PnImageReadFormat* request) {
  return ReadCheckedFrame(
      request, [this](PnFile& file, uint64_t& offset) { return FindReadOffset(file, offset); },
      [&](PnFile& file, uint64_t offset) {
        const PnImageFormatInfo& clip = SeqReadFormat()->image;
        return SeqDeliverFrame(file, *request, clip, clip.pixelFormat, offset,
                               clip.pixelFormat == kPixFmt_bgrA ? 4 : 3);
      });
}

// ---- plain entry points ----

PnMediaFileBase* CreateHandle() { return new (std::nothrow) PnMediaBMP(); }

int32_t DeleteHandle(PnMediaFileBase* handle) {
  delete handle;
  return kPnErrSuccess;
}
