#include "media/pn_media_mov_tables.h"

#include "frame/pixel_format_codes.h"
#include "media/pn_media_formats.h"
#include "media/qt_atoms.h"

#include <utility>

namespace pn_mov {
namespace {

using qor::qt::Code;
using qor::qt::CodeFromNumber;

// Internal code -> stored code. Rows of one internal code are searched in
// order; `hz` is 50 or 60 for rows that belong to one field-rate system,
// 0 for rows of any rate.
struct StoredRow {
  uint32_t internal;
  uint32_t stored;
  int hz;
  bool only1080;
};

const StoredRow kStoredRows[] = {
    // Uncompressed RGB is 'raw ', told apart by the description's depth:
    // 24 for R, G, B bytes, 32 for A, R, G, B.
    {PnFourCC("argB"), Code("raw "), 0, false},
    {PnFourCC("rgb "), Code("raw "), 0, false},
    {PnFourCC("bgrA"), Code("BGRA"), 0, false},
    {PnFourCC("rgba"), Code("RGBA"), 0, false},
    {PnFourCC("bgr "), Code("24BG"), 0, false},
    {PnFourCC("10rb"), Code("R10g"), 0, false},
    {PnFourCC("11rb"), Code("R10k"), 0, false},
    {PnFourCC("11rQ"), Code("R10k"), 0, false},
    {PnFourCC("RGB "), Code("b48r"), 0, false},
    {PnFourCC("10RG"), Code("r10k"), 0, false},
    {PnFourCC("10RS"), Code("r10k"), 0, false},
    {PnFourCC("v219"), Code("v210"), 0, false},
    {PnFourCC("V219"), Code("V210"), 0, false},
    {PnFourCC("2Vuy"), Code("2Vuy"), 0, false},
    {PnFourCC("2vuy"), Code("2vuy"), 0, false},
    // Y0 Cb Y1 Cr is 'yuvs' in movies; other programs know no 'yuy2'.
    {PnFourCC("yuy2"), Code("yuvs"), 0, false},
    {PnFourCC("dv51"), Code("dv5n"), 60, false},
    {PnFourCC("dv51"), Code("dv5p"), 50, false},
    {PnFourCC("dv26"), Code("dvc "), 60, false},
    {PnFourCC("dv26"), Code("dvcp"), 50, false},
    {PnFourCC("dvhd"), Code("dvh5"), 50, true},
    {PnFourCC("dvhd"), Code("dvh6"), 60, true},
    {PnFourCC("dvhd"), Code("dvhq"), 50, false},
    {PnFourCC("dvhd"), Code("dvhp"), 60, false},
};

// Stored code -> internal code, for reading. Every code the writer stores
// is here, so every movie we write opens again.
struct ReadRow {
  uint32_t stored;
  uint32_t internal;
};

const ReadRow kReadRows[] = {
    // clang-format off
    {Code("v210"), PnFourCC("v219")},        {Code("V210"), PnFourCC("v219")},
    {Code("dvc "), PnFourCC("dv26")},        {Code("dvcp"), PnFourCC("dv26")},
    {Code("dvpp"), PnFourCC("dv26")},        {Code("dv5n"), PnFourCC("dv51")},
    {Code("dv5p"), PnFourCC("dv51")},        {Code("dvhd"), PnFourCC("dvhd")},
    {Code("dvh5"), PnFourCC("dvhd")},        {Code("dvh6"), PnFourCC("dvhd")},
    {Code("dvhp"), PnFourCC("dvhd")},        {Code("dvhq"), PnFourCC("dvhd")},
    {Code("r10k"), PnFourCC("10RG")},        {Code("R10g"), PnFourCC("10rb")},
    {Code("R10k"), PnFourCC("11rb")},        {Code("ARGB"), PnFourCC("argB")},
    {Code("BGRA"), PnFourCC("bgrA")},        {Code("RGBA"), PnFourCC("rgba")},
    {Code("24BG"), PnFourCC("bgr ")},        {Code("2vuy"), PnFourCC("2vuy")},
    {Code("2Vuy"), PnFourCC("2Vuy")},        {CodeFromNumber(24), PnFourCC("rgb ")},
    // Movies of earlier versions stored the depth itself as the code.
    {CodeFromNumber(32), PnFourCC("argB")},  {Code("b48r"), PnFourCC("RGB ")},
    {Code("yuy2"), PnFourCC("yuy2")},        {Code("yuvs"), PnFourCC("yuy2")},        {Code("CFHD"), PnFourCC("CFHD")},
    // clang-format on
};

struct AudioRow {
  uint32_t format;
  uint32_t bits;
  uint32_t bigEndianCode;
};

// The little-endian codes are the big-endian ones with their bytes reversed.
const AudioRow kAudioRows[] = {
    {PnFourCC("32af"), 32, Code("fl32")},
    {PnFourCC("32au"), 32, Code("in32")},
    {PnFourCC("24au"), 24, Code("in24")},
    {PnFourCC("16au"), 16, Code("twos")},
};

uint32_t Reversed(uint32_t c) { return CodeFromNumber(c); }

// A raster of one system holds DIF data of that system only: a movie at the
// other system's rate would contradict its own frames.
// clang-format off
constexpr DVCodec kDV25Codec{"DV25", 2, 2, PnFourCC("dv2c"), {{720, 480, 60}, {720, 576, 50}}, {}};
constexpr DVCodec kDV50Codec{"DV50", 266, 266, PnFourCC("dv5c"), {{720, 480, 60}, {720, 576, 50}}, {}};
constexpr DVCodec kDVCProHDCodec{"DVCPRO HD", 1026, 1090, PnFourCC("dvhc"),
                            {{1280, 1080, 60}, {1440, 1080, 50}, {1920, 1080, 0}, {1280, 720, 0},
                             {960, 720, 0}},
                            {{1920, 1080, 0}, {1280, 720, 0}}};
// clang-format on

const CodedRaster kCodedRasters[] = {
    // clang-format off
    {Code("dvh5"), 720, 960, 4, 3},  {Code("dvh5"), 0, 1440, 4, 3},
    {Code("dvh6"), 720, 960, 4, 3},  {Code("dvh6"), 0, 1280, 3, 2},
    {Code("dvhp"), 720, 960, 4, 3},  {Code("dvhp"), 0, 1280, 3, 2},
    {Code("dvhq"), 720, 960, 4, 3},  {Code("dvhq"), 0, 1280, 3, 2},
    // clang-format on
};

// Two fields a frame, the bottom one first (14) or the top one (9); or a
// progressive frame.
constexpr FieldCodes kFieldCodes[] = {
    {kPnFieldLowerFirst, 2, 14},
    {kPnFieldUpperFirst, 2, 9},
    {kPnFieldProgressive, 1, 0},
};

}  // namespace

bool DVCodec::Encodes(int width, int height, bool fiftyHertz) const {
  for (const Raster& r : rasters)
    if (r.width == width && r.height == height && r.width > 0)
      return r.system == 0 || (r.system == 50) == fiftyHertz;
  return false;
}

const Raster* DVCodec::FullRaster(int height) const {
  for (const Raster& r : fullRasters)
    if (r.height == height && r.width > 0) return &r;
  return nullptr;
}

const CodedRaster* DVCProHDCodedRaster(uint32_t stored, int height) {
  for (const CodedRaster& r : kCodedRasters)
    if (r.stored == stored && (r.height == 0 || r.height == height)) return &r;
  return nullptr;
}

const FieldCodes& FieldCodesOf(int32_t fieldOrder) {
  for (const FieldCodes& f : kFieldCodes)
    if (f.fieldOrder == fieldOrder) return f;
  return kFieldCodes[2];  // anything else is written progressive
}

const ImageFormat kImageFormats[kNumImageFormats] = {
    {PnFourCC("bgr "), 8, 3, 1, "8-bit RGB 4:4:4 - Win", kPlain, nullptr},
    {PnFourCC("rgb "), 8, 3, 1, "8-bit RGB 4:4:4 - Apple", kPlain, nullptr},
    {PnFourCC("bgrA"), 8, 4, 1, "8-bit RGBA 4:4:4:4 - Win A", kPlain, nullptr},
    {PnFourCC("argB"), 8, 4, 1, "8-bit RGBA 4:4:4:4 - Win B", kPlain, nullptr},
    {PnFourCC("rgba"), 8, 4, 1, "8-bit RGBA 4:4:4:4 - Apple", kPlain, nullptr},
    {PnFourCC("RGB "), 16, 6, 1, "16-bit RGB 4:4:4 - 'b48r'", kPlain, nullptr},
    {PnFourCC("10rb"), 10, 4, 1, "10-bit RGB 4:4:4 - Log", kPlain, nullptr},
    {PnFourCC("11rb"), 10, 4, 1, "10-bit RGB 4:4:4 - Full A", kPlain, nullptr},
    {PnFourCC("11rQ"), 10, 4, 1, "10-bit RGB 4:4:4 - SMPTE A", kPlain, nullptr},
    {PnFourCC("2vuy"), 8, 2, 1, "8-bit YUV 4:2:2 - '2vuy'", kPlain, nullptr},
    {PnFourCC("yuy2"), 8, 2, 1, "8-bit YUV 4:2:2 - 'yuy2'", kPlain, nullptr},
    {PnFourCC("v219"), 10, 8, 3, "10-bit YUV 4:2:2 - 'v210'", kPadded422, nullptr},
    {PnFourCC("dv26"), 8, 2, 1, "8-bit YUV 4:2:2 - 'dv25'", kDV, &kDV25Codec},
    {PnFourCC("dv51"), 8, 2, 1, "QOR DV50", kDV, &kDV50Codec},
    {PnFourCC("dvhd"), 8, 2, 1, "QOR DVCProHD", kDVCProHD, &kDVCProHDCodec},
};

const ImageFormat* FindImageFormat(uint32_t code) {
  for (const auto& f : kImageFormats)
    if (f.code == code) return &f;
  return nullptr;
}

bool IsFiftyHertz(double fps) {
  // 25 frames (50 fields) and 50 frames per second; a little latitude for
  // rates given as imprecise pairs.
  return (fps > 24.5 && fps < 25.5) || (fps > 49.5 && fps < 50.5);
}

uint32_t StoredVideoCode(uint32_t internal, int height, bool fiftyHertz) {
  const int other = fiftyHertz ? 60 : 50;
  const StoredRow* any = nullptr;
  for (const auto& r : kStoredRows) {
    if (r.internal != internal || (r.only1080 && height != 1080)) continue;
    if (r.hz != other) return r.stored;
    if (!any) any = &r;
  }
  return any ? any->stored : internal;
}

uint32_t InternalVideoCode(uint32_t stored, int depth) {
  if (stored == Code("raw ")) {
    if (depth == 24) return PnFourCC("rgb ");
    if (depth == 32) return PnFourCC("argB");
    return 0;
  }
  for (const auto& r : kReadRows)
    if (r.stored == stored) return r.internal;
  return 0;
}

uint16_t StoredVideoDepth(uint32_t stored, uint32_t internal) {
  if (stored == Code("raw ")) return internal == PnFourCC("argB") ? 32 : 24;
  if (stored == Code("BGRA") || stored == Code("RGBA") || stored == Code("ARGB") ||
      stored == CodeFromNumber(32))
    return 32;
  if (stored == Code("b48r")) return 48;
  return 24;
}

bool StoresBigEndianWords(uint32_t internal) { return internal == PnFourCC("RGB "); }

void SwapWords16(uint8_t* data, size_t bytes) {
  for (size_t i = 0; i + 1 < bytes; i += 2) std::swap(data[i], data[i + 1]);
}

bool IsDVCode(uint32_t internal) {
  const ImageFormat* row = FindImageFormat(internal);
  return row && row->dv;
}

uint32_t PrecompressedCode(uint32_t internal) {
  const ImageFormat* row = FindImageFormat(internal);
  return row && row->dv ? row->dv->precompressed : 0;
}

uint32_t StoredAudioCode(uint32_t audioFormat, bool bigEndian) {
  const AudioRow* row = &kAudioRows[3];  // every other code is 16-bit
  for (const auto& r : kAudioRows)
    if (r.format == audioFormat) row = &r;
  return bigEndian ? row->bigEndianCode : Reversed(row->bigEndianCode);
}

bool AudioFromStoredCode(uint32_t stored, uint32_t& audioFormat, uint32_t& bits, bool& bigEndian) {
  for (const auto& r : kAudioRows) {
    if (stored == r.bigEndianCode || stored == Reversed(r.bigEndianCode)) {
      audioFormat = r.format;
      bits = r.bits;
      bigEndian = stored == r.bigEndianCode;
      return true;
    }
  }
  audioFormat = 0;
  bits = 0;
  bigEndian = false;
  return false;
}

}  // namespace pn_mov
