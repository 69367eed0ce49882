/*
 * Writes and recognises the fixed header that precedes the pixels of each Cineon frame. For
 * writing, SetUpWriteImage checks the clip, works out the row and image sizes and has SetUpHeader
 * fill one header template for the clip. For reading, ParseHeader accepts three-channel, 10-bit,
 * packed files, takes the size from the first channel's record, and lets the side-car of the first
 * file add to the format.
 */
#include "media/pn_media_cineon.h"

#include "media/pn_media_registry.h"

#include <cstring>

#include "media/pn_media_io.h"
#include "media/pn_media_metadata.h"

using namespace pn_media;

namespace {

constexpr const char* kLogName = "10-bit Log RGB 4:4:4 (BE)";
constexpr const char* kLinearName = "10-bit RGB 4:4:4 (BE)";

constexpr PnMediaSeqHandler::WriteFormatRow kWriteFormats[] = {
    {kPixFmt_10rb, kLogName, kPnTopToBottom, 10},
};

// Header layout.
constexpr size_t kOrientationAt = 192;
constexpr size_t kChannelsAt = 193;
constexpr size_t kChannelAt = 196;  // channel 1
// Channel records follow one another at this stride, so they start at bytes 196, 224 and 252.
constexpr size_t kChannelSize = 28;
constexpr size_t kPackingAt = 681;
constexpr uint8_t kPacking = 5;  // 32-bit words, filled from the top
constexpr uint32_t kUndefined = 0xFFFFFFFF;
// The bit pattern of positive infinity; it goes out through U32 so that the bits are stored
// exactly.
constexpr uint32_t kUndefinedFloat = 0x7F800000;

}  // namespace

PnMediaCIN::PnMediaCIN()
    : PnMediaFilmSeq(PnMediaFormatOf(PnMediaFormatId::CIN), kWriteFormats,
                     static_cast<int32_t>(sizeof kWriteFormats / sizeof kWriteFormats[0])) {}

PN_MEDIA_FACTORY(CIN, PnMediaCIN)

PnMediaCIN::~PnMediaCIN() = default;

PnErr PnMediaCIN::GetMetaDataWriteDescription(PnMetaDataWriteDescription* out) {
  return PnMediaDescribeMetaData(PnMetaDataWrites::kNone, out);
}

// ---- writing ----

PnErr PnMediaCIN::SetUpWriteImage(PnMediaWriteFormat& clip) {
  PnImageFormatInfo& image = clip.image;
  const uint32_t code = image.pixelFormat;
  if ((code != kPixFmt_10rb && code != kPixFmt_11rb) ||
      !FilmOrientationWritable(image.orientation) || image.width <= 0 || image.height <= 0)
    return kPnErrVideoFormatNotSupported;
  // Both products are 64-bit, so even the largest int32_t sides cannot wrap before the limit is
  // tested. An image of 2048 by 1556 has rows of 8192 bytes and 12746752 bytes in all.
  const uint64_t rowBytes = static_cast<uint64_t>(image.width) * 4;
  const uint64_t imageBytes = rowBytes * static_cast<uint32_t>(image.height);
  if (imageBytes > INT32_MAX) return kPnErrVideoFormatNotSupported;
  image.bits = 10;
  SetNames(image.name, image.wideName, kPnMediaNameChars,
           code == kPixFmt_10rb ? kLogName : kLinearName);
  image.imageBytes = static_cast<uint32_t>(imageBytes);
  image.storedPixelsPerRow = static_cast<uint32_t>(image.width);
  image.bytesPerRow = static_cast<uint32_t>(rowBytes);
  // The header records image.fileBytes, so this step has to come before SetUpHeader.
  if (!CompleteFileBytes(image, nullptr)) return kPnErrVideoFormatNotSupported;
  if (!NewTemplate()) return kPnErrOutOfMemory;
  SetUpHeader(clip);
  return kPnErrSuccess;
}

void PnMediaCIN::SetUpHeader(const PnMediaWriteFormat& clip) {
  const PnImageFormatInfo& image = clip.image;
  FilmHeader h(Template(), true);
  // File information. The image follows the two 1024-byte headers at
  // once: there is no user data (the file's padding comes after the image).
  h.U32(0, 0x802A5FD7);
  h.U32(4, FilmHeader::kSize);
  h.U32(8, 1024);
  h.U32(12, 1024);
  h.U32(16, 0);
  h.U32(20, image.fileBytes);
  h.Text(24, 8, "V4.5");
  // Image information: three channels of 10 bits.
  h.U8(kOrientationAt, image.orientation == kPnTopToBottom ? 0 : 1);
  h.U8(kChannelsAt, 3);
  for (size_t c = 0; c < 3; ++c) {
    const size_t at = kChannelAt + c * kChannelSize;
    h.U8(at + 1, static_cast<uint8_t>(c + 1));  // red, green, blue
    h.U8(at + 2, 10);
    h.U32(at + 4, static_cast<uint32_t>(image.width));
    h.U32(at + 8, static_cast<uint32_t>(image.height));
    h.F32(at + 12, 0.0f);
    // The lowest and highest codes, 0 and 1023, are given as floats; the quantities they stand for
    // stay undefined.
    h.U32(at + 16, kUndefinedFloat);
    h.F32(at + 20, 1023.0f);
    h.U32(at + 24, kUndefinedFloat);
  }
  for (size_t at = 420; at < 452; at += 4) h.U32(at, kUndefinedFloat);  // white point, primaries
  h.Text(452, 200, "none");
  // Data format: pixel-interleaved, packed, unsigned, positive.
  h.U8(680, 0);
  h.U8(kPackingAt, kPacking);
  for (size_t at = 972; at < 984; at += 4) h.U32(at, kUndefinedFloat);  // pitches, gamma
  // Film information.
  h.Fill(1024, 3, 0xFF);
  h.U32(1028, kUndefined);
  h.U32(1032, kUndefined);
  h.U32(1068, kUndefined);
  // A zero timeRate would divide by zero, so it is written as undefined. Otherwise 24000 over 1001
  // is stored as about 23.976.
  if (clip.timeRate)
    h.F32(1072, static_cast<float>(static_cast<double>(clip.timeScale) / clip.timeRate));
  else
    h.U32(1072, kUndefinedFloat);
  h.Text(1108, 200, "none");
}

// ---- reading ----

PnErr PnMediaCIN::ParseHeader(const PnMediaPath* path, const uint8_t* header, uint64_t fileLength,
                              PnMediaReadFormat& format, bool first) {
  const FilmHeader h(header, true);
  PnImageFormatInfo& image = format.image;
  const uint8_t orientation = h.GetU8(kOrientationAt);
  // The size comes from channel 1 alone; the records of channels 2 and 3 are not compared with it.
  const uint32_t width = h.GetU32(kChannelAt + 4);
  const uint32_t height = h.GetU32(kChannelAt + 8);
  // The sides are still unsigned here, so the range is tested before they are narrowed to int32_t.
  if (h.GetU8(kChannelAt + 2) != 10 || h.GetU8(kPackingAt) != kPacking ||
      h.GetU8(kChannelsAt) != 3 || orientation > 1 || width < 1 || width > kMaxImageSide ||
      height < 1 || height > kMaxImageSide)
    return kPnErrVideoFormatNotSupported;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  if (!CompleteReadFormat(format, h.GetU32(4), fileLength, first))
    return kPnErrVideoFormatNotSupported;
  // SetUpHeader stores nothing that tells the two writable codes apart, so a file written as
  // kPixFmt_11rb is also read as kPixFmt_10rb.
  image.pixelFormat = format.nativeFormat = kPixFmt_10rb;
  SetNames(image.name, image.wideName, kPnMediaNameChars, kLogName);
  image.orientation = orientation == 0 ? kPnTopToBottom : kPnBottomToTop;
  // The result is not used: a clip without a side-car still opens, with what the header gave.
  if (first && path) SeqReadSideCar(SideCarOf(*path), format);
  return kPnErrSuccess;
}
