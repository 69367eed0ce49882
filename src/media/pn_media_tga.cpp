/*
 * Supplies the TGA side of a frame sequence: it builds the header for written files, and checks
 * and decodes the files it reads. On create, SetUpWriteImage fills header_ once and each
 * WriteImageFrame reuses it. On open, ParseFirstFile settles the clip's format and runLength_; for
 * later reads FindReadOffset parses the frame's own header against both. Plain frames then go
 * straight to SeqDeliverFrame, while encoded ones pass through ReadRunLength, which uses encoded_
 * and decoded_ as work buffers.
 */
#include "media/pn_media_tga.h"

#include "media/pn_media_registry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "media/pn_media_bgr_formats.h"
#include "media/pn_media_io.h"

using namespace pn_media;

namespace {

// Header offsets.
constexpr uint32_t kIdLength = 0;
constexpr uint32_t kColourMapType = 1;
constexpr uint32_t kImageType = 2;
constexpr uint32_t kColourMapLength = 5;
constexpr uint32_t kColourMapEntryBits = 7;
constexpr uint32_t kWidth = 12;
constexpr uint32_t kHeight = 14;
constexpr uint32_t kPixelDepth = 16;
constexpr uint32_t kDescriptor = 17;

constexpr uint8_t kTypeTrueColour = 2;
constexpr uint8_t kTypeRunLength = 10;
// Together with the 18 fixed bytes this gives kHeaderBytes, 128. Change one and the other must
// follow, because ParseHeader finds the pixels from the length stored in the file.
constexpr uint8_t kIdentificationBytes = 110;
// Bit 5 of the descriptor. ParseHeader shifts by 4 and so sees it as the value 2.
constexpr uint8_t kTopLeft = 0x20;

}  // namespace

PnMediaTGA::PnMediaTGA()
    : PnMediaSeqHandler(PnMediaFormatOf(PnMediaFormatId::TGA), kPnBgrWriteFormats,
                        kPnBgrWriteFormatCount) {}

PN_MEDIA_FACTORY(TGA, PnMediaTGA)

PnMediaTGA::~PnMediaTGA() = default;

void PnMediaTGA::ReleaseClip() {
  std::memset(header_, 0, sizeof header_);
  runLength_ = 0;
  encoded_ = {};
  decoded_ = {};
}

// ---- writing ----

PnErr PnMediaTGA::SetUpWriteImage(PnMediaWriteFormat& clip) {
  PnImageFormatInfo& image = clip.image;
  // The header holds the size in 16 bits.
  const PnErr r = CompleteWriteImage(image, image.pixelFormat == kPixFmt_bgrA ? 4 : 3, 1,
                                     kHeaderBytes, UINT16_MAX);
  if (r != kPnErrSuccess) return r;
  // CompleteWriteImage has already held both sides to 65535, so the 16-bit casts in SetUpHeader
  // lose nothing.
  SetUpHeader(image, header_);
  return kPnErrSuccess;
}

void PnMediaTGA::SetUpHeader(const PnImageFormatInfo& clip, uint8_t* h) {
  // Clearing first leaves the colour map fields zero, so a reader adds no map bytes to the pixel
  // offset.
  std::memset(h, 0, kFieldBytes);
  h[kIdLength] = kIdentificationBytes;
  h[kImageType] = kTypeTrueColour;
  PutLE16(h + kWidth, static_cast<uint16_t>(clip.width));
  PutLE16(h + kHeight, static_cast<uint16_t>(clip.height));
  h[kPixelDepth] = clip.pixelFormat == kPixFmt_bgrA ? 32 : 24;
  h[kDescriptor] = clip.orientation == kPnTopToBottom ? kTopLeft : 0;
}

PnErr PnMediaTGA::WriteImageFrame(PnImageWriteFormat* request) {
  if (!SeqOpenForWriting() || !request || !SeqHasVideo()) return kPnErrFailure;
  const PnImageFormatInfo& clip = SeqWriteFormat()->image;
  SeqTakeFirstTimeCode(request->frameMetaData);
  return SeqWriteImage(*request, clip, header_, kFieldBytes, clip.pixelFormat);
}

// ---- reading ----

PnErr PnMediaTGA::ParseHeader(const PnMediaPath* sideCar, const uint8_t* h, uint32_t size,
                              uint64_t fileLength, PnMediaReadFormat& format, bool first,
                              uint8_t& runLength) {
  if (size < kFieldBytes) return kPnErrVideoFormatNotSupported;
  const uint8_t type = h[kImageType];
  const uint8_t depth = h[kPixelDepth];
  if ((type != kTypeTrueColour && type != kTypeRunLength) || (depth != 24 && depth != 32))
    return kPnErrVideoFormatNotSupported;
  const uint8_t rle = type == kTypeRunLength;
  // runLength is set before the remaining checks, so it can come from a file refused further down;
  // OpenMediaFile then calls ReleaseClip, which zeroes it.
  if (first) {
    runLength = rle;
  } else if (rle != runLength) {
    return kPnErrFailure;  // a sequence does not mix encoded and plain files
  }
  const int32_t width = GetLE16(h + kWidth);
  const int32_t height = GetLE16(h + kHeight);
  if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide)
    return kPnErrVideoFormatNotSupported;
  uint32_t orientation = kPnBottomToTop;
  // Keeps bits 4 and 5 only. 0x00 gives 0, bottom to top, and 0x20 gives 2, top to bottom; 0x10
  // and 0x30 have the right-to-left bit and are refused. The low four bits are ignored.
  switch ((h[kDescriptor] >> 4) & 3) {
    case 0: orientation = kPnBottomToTop; break;
    case 2: orientation = kPnTopToBottom; break;
    default: return kPnErrVideoFormatNotSupported;  // right to left
  }
  const uint32_t bpp = depth / 8;
  // A colour map, when a true-colour file carries one, lies before the pixels.
  const uint64_t mapBytes = h[kColourMapType] ? uint64_t{GetLE16(h + kColourMapLength)} *
                                                    ((h[kColourMapEntryBits] + 7u) / 8)
                                              : 0;
  // With a 110-byte identification and no map this is 18 + 110 = 128. A map of 256 entries of 24
  // bits would add 256 * 3 = 768, giving 896.
  const uint64_t dataOffset = kFieldBytes + h[kIdLength] + mapBytes;
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  const uint64_t imageBytes = pixels * bpp;
  // At most one packet byte per pixel on top of the pixels themselves.
  const uint64_t frameBytes = rle ? pixels * (bpp + 1) : imageBytes;
  // A plain file must hold the whole picture. The encoded size is not known yet, so one byte is
  // enough here. Passing this check also means dataOffset is within the file, so the subtraction
  // below cannot wrap.
  if (dataOffset + (rle ? 1 : imageBytes) > fileLength) return kPnErrVideoFormatNotSupported;
  // Encoded pixels come in packets of a count byte and at least one pixel,
  // each giving at most 128 pixels: a picture larger than the file's packets
  // can give is refused before anything is allocated for it.
  if (rle && pixels > (fileLength - dataOffset + bpp) / (bpp + 1) * 128)
    return kPnErrVideoFormatNotSupported;

  // Nothing in format is written before this point, so a refused file leaves it as it was.
  PnImageFormatInfo& image = format.image;
  image.pixelFormat = bpp == 4 ? kPixFmt_bgrA : kPixFmt_bgr_;
  format.nativeFormat = image.pixelFormat;
  const char* name = PnBgrFormatName(bpp, orientation);
  if (rle) name = bpp == 4 ? "8-bit RGBA - RLE Encoded" : "8-bit RGB - RLE Encoded ";
  SetNames(image.name, image.wideName, kPnMediaNameChars, name);
  SeqMarkUnknowns(format);
  format.compressed = rle;
  image.orientation = orientation;
  image.width = width;
  image.height = height;
  image.bits = 8;
  image.imageBytes = static_cast<uint32_t>(imageBytes);
  image.headerBytes = static_cast<uint32_t>(dataOffset);
  image.bytesPerRow = static_cast<uint32_t>(width) * bpp;
  // For a first 100 x 100 file of 24 bits with pixels at 18, plain data gives 18 + 30000 + 4180 =
  // 34198, and encoded data 18 + 40000 + 4180 = 44198.
  image.fileBytes = static_cast<uint32_t>(dataOffset + frameBytes + (first ? kRoom : 0));
  if (first && sideCar) SeqReadSideCar(*sideCar, format);
  return kPnErrSuccess;
}

PnErr PnMediaTGA::ParseFirstFile(PnFile& file, const PnMediaPath& path, PnMediaReadFormat& clip) {
  uint8_t header[kFieldBytes];
  const uint32_t size = ReadHead(file, header, kFieldBytes);
  const PnMediaPath sideCar = SideCarOf(path);
  return ParseHeader(&sideCar, header, size, FileLength(file), clip, true, runLength_);
}

// Parses into a scratch format, so the clip's own stays untouched, and passes first as false, so
// runLength_ is compared and not set. The offset is taken from each file because identification
// and map lengths may differ between frames.
bool PnMediaTGA::FindReadOffset(PnFile& file, uint64_t& dataOffset) {
  uint8_t header[kFieldBytes];
  const uint32_t size = ReadHead(file, header, kFieldBytes);
  auto frame = std::make_unique<PnMediaReadFormat>();
  if (ParseHeader(nullptr, header, size, FileLength(file), *frame, false, runLength_) !=
      kPnErrSuccess)
    return false;
  if (!SeqFrameMatches(frame->image, SeqReadFormat()->image)) return false;
  dataOffset = frame->image.headerBytes;
  return true;
}

PnErr PnMediaTGA::UnCompressRLE(const uint8_t* src, uint64_t length, uint8_t* dst, uint64_t pixels,
                                uint32_t bpp) {
  if (!src || !dst) return kPnErrInvalidParameter;
  uint64_t at = 0;
  uint64_t done = 0;
  while (done < pixels) {
    if (at >= length) return kPnErrVideoFormatNotSupported;
    const uint8_t packet = src[at++];
    // The low seven bits hold the pixel count less one, so 0x82 is a run of 3 equal pixels and
    // 0x01 is followed by 2 separate ones.
    const uint64_t inPacket = (packet & 0x7Fu) + 1;
    // Cuts a packet that runs past the picture: with 5 pixels wanted and 4 done, a packet of 3
    // gives 1.
    const uint64_t count = std::min(inPacket, pixels - done);
    uint8_t* out = dst + done * bpp;
    if (packet & 0x80) {
      if (length - at < bpp) return kPnErrVideoFormatNotSupported;
      for (uint64_t i = 0; i < count; ++i) std::memcpy(out + i * bpp, src + at, bpp);
      at += bpp;
    } else {
      if (length - at < count * bpp) return kPnErrVideoFormatNotSupported;
      std::memcpy(out, src + at, count * bpp);
      // Steps over the whole packet, which may pass length if count was cut. In that case done
      // reaches pixels and the loop ends, so at is not used again.
      at += inPacket * bpp;
    }
    done += count;
  }
  return kPnErrSuccess;
}

PnErr PnMediaTGA::ReadRunLength(PnFile& file, uint64_t dataOffset, PnImageReadFormat& r) {
  const PnImageFormatInfo& clip = SeqReadFormat()->image;
  const uint32_t bpp = clip.pixelFormat == kPixFmt_bgrA ? 4 : 3;
  const uint64_t pixels = static_cast<uint64_t>(clip.width) * static_cast<uint64_t>(clip.height);
  const uint64_t length = FileLength(file);
  if (dataOffset >= length) return kPnErrVideoFormatNotSupported;
  // Never more than the largest valid encoding: what follows it (extension
  // area, footer) is not pixel data.
  const uint64_t count = std::min(length - dataOffset, pixels * (bpp + 1));
  try {
    encoded_.resize(count);
  } catch (const std::bad_alloc&) {
    return kPnErrOutOfMemory;
  }
  const PnErr got = ReadAt(file, dataOffset, encoded_.data(), static_cast<int>(count));
  if (got != kPnErrSuccess) return got;
  // UnCompressRLE writes pixels back to back with no gap between rows, so decoding in place needs
  // the caller's size, row bytes, format and orientation all to equal the clip's.
  const bool same = !r.rawRegion && r.pixelFormat == clip.pixelFormat && r.dstWidth == clip.width &&
                    r.dstHeight == clip.height &&
                    r.dstBytesPerRow == static_cast<int32_t>(clip.bytesPerRow) &&
                    r.dstOrientation == clip.orientation;
  if (same) {
    // Decoded straight into the caller's buffer, which holds the clip's
    // file bytes and so the picture.
    if (!r.destination) return kPnErrInvalidParameter;
    r.dataOffset = 0;
    return UnCompressRLE(encoded_.data(), count, r.destination, pixels, bpp);
  }
  try {
    // imageBytes is the unpacked size, pixels * bpp, which is the most UnCompressRLE writes.
    decoded_.resize(clip.imageBytes);
  } catch (const std::bad_alloc&) {
    return kPnErrOutOfMemory;
  }
  const PnErr decoded = UnCompressRLE(encoded_.data(), count, decoded_.data(), pixels, bpp);
  if (decoded != kPnErrSuccess) return decoded;
  return SeqDeliverFrame(decoded_.data(), decoded_.size(), r, clip, clip.pixelFormat, bpp);
}

PnErr PnMediaTGA::ReadImageFrame(PnImageReadFormat* request) {
  return ReadCheckedFrame(
      request, [this](PnFile& file, uint64_t& offset) { return FindReadOffset(file, offset); },
      [&](PnFile& file, uint64_t offset) {
        // One flag serves the whole clip because FindReadOffset refuses a frame whose encoding
        // differs from the first file's.
        if (runLength_) return ReadRunLength(file, offset, *request);
        const PnImageFormatInfo& clip = SeqReadFormat()->image;
        return SeqDeliverFrame(file, *request, clip, clip.pixelFormat, offset,
                               clip.pixelFormat == kPixFmt_bgrA ? 4 : 3);
      });
}
