// Line packing, line makers, frame layouts and signal conversions. The
// per-value columns of the enumerations (rates, geometries, the standard and
// rate of a video format) live with their texts in qmx2_enum_tables.cpp.

#include "device/qmx2_signal_utils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The highest standard and format that have table rows. They size the tables below and bound the
// checks made before a table is indexed. A table with fewer rows than its size still compiles and
// is zero-filled, so add the row when moving either constant.
constexpr uint32_t kLastStandard = QMX2_STANDARD_2K;
constexpr uint32_t kLastFrameBufferFormat = QMX2_FBF_10BIT_RGB_PACKED;

// Video-range levels: the 10-bit values are the 8-bit ones times four (16 to 64, 235 to 940, 128
// to 512). Chroma at its midpoint means no colour, so black and white share it.
constexpr uint16_t kBlackLuma10 = 64;
constexpr uint16_t kWhiteLuma10 = 940;
constexpr uint16_t kBlackChroma10 = 512;
constexpr uint8_t kBlackLuma8 = 16;
constexpr uint8_t kWhiteLuma8 = 235;
constexpr uint8_t kBlackChroma8 = 128;

inline uint32_t ByteSwap(uint32_t v) { return __builtin_bswap32(v); }

// Writes 2 x pixels values that repeat with period four.
template <typename T>
void RepeatQuad(T* line, uint32_t pixels, T a, T b, T c, T d) {
  // Two values go to each pixel, so a quad covers two pixels and an odd count stops halfway
  // through one: 3 pixels give a b c d a b.
  const T quad[4] = {a, b, c, d};
  const uint32_t n = 2 * pixels;
  for (uint32_t i = 0; i < n; ++i) line[i] = quad[i % 4];
}

// Rounds 2 x pixels samples up to whole groups of twelve. 1920 pixels give exactly 320 groups;
// 1280 pixels need 213.3 and give 214. The 64-bit product keeps a large pixel count from wrapping.
uint32_t PackedGroups(uint32_t pixels) { return static_cast<uint32_t>((2ull * pixels + 11) / 12); }

// ---------------------------------------------------------------------------
// Frame layout table: lines x pixels and pitch in 32-bit words of each
// frame-buffer format in each standard. 1080 and 1080p share a layout.

struct Cell {
  uint32_t lines, pixels, pitch;
};

// Indexes LayoutRow::cells, so the order must stay that in which Raster and HDOnly list their
// cells.
enum Column { k1080, k720, k525, k625, k2K, kColumns };

struct LayoutRow {
  std::array<Cell, kColumns> cells;
  uint32_t widePitch;  // pitch of a 2048-wide 1080 line; 0: no such layout
};

// A cell without a picture. Its zero pixel count is what the frame fills test to find that there
// is nothing to paint.
constexpr Cell kNoLayout{0, 0, 0};

// The full-size rasters, with the pitch of each standard.
constexpr LayoutRow Raster(uint32_t p1080, uint32_t p720, uint32_t p525, uint32_t p625,
                           uint32_t p2K, uint32_t widePitch) {
  return {{{{1080, 1920, p1080},
            {720, 1280, p720},
            {486, 720, p525},
            {576, 720, p625},
            {1556, 2048, p2K}}},
          widePitch};
}

// The reduced HD rasters of the compressed-source formats: no SD or 2K.
constexpr LayoutRow HDOnly(Cell c1080, Cell c720) {
  return {{{c1080, c720, kNoLayout, kNoLayout, kNoLayout}}, 0};
}

// Six pixels take four words, and the pitch is then padded to a multiple of 32 words: 1920 pixels
// need 1280 words and get 1280, but 1280 pixels need 856 and get 864, and 2048 need 1368 and get
// 1376.
constexpr LayoutRow kYCbCr10 = Raster(1280, 864, 480, 480, 1376, 1376);
// Two bytes a pixel, so the pitch in words is half the width: 1920 pixels give 960.
constexpr LayoutRow kYCbCr8 = Raster(960, 640, 360, 360, 1024, 1024);
constexpr LayoutRow kPixel32 = Raster(1920, 1280, 720, 720, 2048, 2048);
// Three bytes a pixel: 1920 x 3 / 4 gives 1440 words.
constexpr LayoutRow kPixel24 = Raster(1440, 960, 540, 540, 1536, 1536);
constexpr LayoutRow kCompressed{{{kNoLayout, kNoLayout, kNoLayout, kNoLayout, kNoLayout}}, 0};

// Indexed by the numeric value of the frame-buffer format, so the rows must keep the order of that
// enumeration. A last Raster argument of 0, as in row 8, makes a 2048-wide request fail.
constexpr std::array<LayoutRow, kLastFrameBufferFormat + 1> kLayouts = {{
    kYCbCr10,                                    // 0 10-bit YCbCr
    kYCbCr8,                                     // 1 8-bit YCbCr UYVY
    kPixel32,                                    // 2 ARGB
    kPixel32,                                    // 3 RGBA
    kPixel32,                                    // 4 10-bit RGB
    kYCbCr8,                                     // 5 8-bit YCbCr YUY2
    kPixel32,                                    // 6 ABGR
    kPixel32,                                    // 7 10-bit DPX
    Raster(1280, 864, 480, 480, 2048, 0),        // 8 10-bit YCbCr DPX
    HDOnly({1080, 1280, 640}, {720, 960, 480}),  // 9 DVCPRO
    HDOnly({540, 960, 480}, {360, 640, 320}),    // 10 QREZ
    HDOnly({1080, 1440, 720}, {720, 960, 480}),  // 11 HDV
    kPixel24,                                    // 12 24-bit RGB
    kPixel24,                                    // 13 24-bit BGR
    kPixel32,                                    // 14 10-bit YCbCrA
    kPixel32,                                    // 15 10-bit DPX little-endian
    Raster(2880, 1920, 1080, 1080, 3072, 3072),  // 16 48-bit RGB
    kCompressed,                                 // 17
    kCompressed,                                 // 18
    kCompressed,                                 // 19
    kPixel32,                                    // 20 10-bit RGB packed
}};

// Indexed by the numeric value of the standard. Entries 0 and 4 both lead to the 1080 column,
// which is how interlaced and progressive 1080 come to share cells.
constexpr std::array<Column, kLastStandard + 1> kColumnOfStandard = {k1080, k720,  k525,
                                                                     k625,  k1080, k2K};

// Lines of a frame that carries vertical ancillary data. In 1080 the formats
// with four bytes or more a pixel, and the DPX YCbCr layout, have room for
// fewer of them.
uint32_t VancLines(QMX2Standard standard, QMX2FrameBufferFormat format, bool tallVanc) {
  // The table index and the format shift below have no check of their own; GetFormatDescriptor
  // tests both values before calling.
  switch (kColumnOfStandard[standard]) {
    case k1080: {
      // Bit n stands for format n. Format 2 has its bit set and gets 1092 lines, 12 above the
      // picture; format 0 does not and gets 1112, 32 above it.
      constexpr uint32_t kShortVanc = (1u << 2) | (1u << 3) | (1u << 4) | (1u << 6) | (1u << 7) |
                                      (1u << 8) | (1u << 12) | (1u << 13) | (1u << 14) |
                                      (1u << 15) | (1u << 20);
      return ((kShortVanc >> format) & 1) ? 1092 : 1112;
    }
    case k720: return 740;
    // The tall form matters in the two SD standards alone: 525 gets 28 extra lines over its 486
    // instead of 22, and 625 gets 36 over its 576 instead of 22.
    case k525: return tallVanc ? 514 : 508;
    case k625: return tallVanc ? 612 : 598;
    case k2K: return 1588;
    default: return 0;
  }
}

bool IsWide2KVideoFormat(QMX2VideoFormat f) {
  // A range test, so it depends on the enumeration keeping the 2048-wide 1080 formats together
  // between these two values.
  return f >= QMX2_FORMAT_1080p_2K_2398 && f <= QMX2_FORMAT_1080psf_2K_2400;
}

// ---------------------------------------------------------------------------
// Converter modes

struct ConversionRow {
  QMX2VideoFormat in, out;
};

// The row number is the mode value, so rows can't be reordered or removed; modes that convert
// nothing keep a placeholder to hold the later ones in position.
constexpr std::array<ConversionRow, QMX2_CONVERSIONMODE_UNKNOWN> kConversions = {{
    {QMX2_FORMAT_1080i_5994, QMX2_FORMAT_525_5994},     // 0
    {QMX2_FORMAT_1080i_5000, QMX2_FORMAT_625_5000},     // 1
    {QMX2_FORMAT_720p_5994, QMX2_FORMAT_525_5994},      // 2
    {QMX2_FORMAT_720p_5000, QMX2_FORMAT_625_5000},      // 3
    {QMX2_FORMAT_525_5994, QMX2_FORMAT_1080i_5994},     // 4
    {QMX2_FORMAT_525_5994, QMX2_FORMAT_720p_5994},      // 5
    {QMX2_FORMAT_625_5000, QMX2_FORMAT_1080i_5000},     // 6
    {QMX2_FORMAT_625_5000, QMX2_FORMAT_720p_5000},      // 7
    {QMX2_FORMAT_720p_5000, QMX2_FORMAT_1080i_5000},    // 8
    {QMX2_FORMAT_720p_5994, QMX2_FORMAT_1080i_5994},    // 9
    {QMX2_FORMAT_720p_6000, QMX2_FORMAT_1080i_6000},    // 10
    {QMX2_FORMAT_1080psf_2398, QMX2_FORMAT_525_2398},   // 11
    {QMX2_FORMAT_1080psf_2398, QMX2_FORMAT_525_5994},   // 12
    {QMX2_FORMAT_UNKNOWN, QMX2_FORMAT_UNKNOWN},         // 13
    {QMX2_FORMAT_UNKNOWN, QMX2_FORMAT_UNKNOWN},         // 14
    {QMX2_FORMAT_UNKNOWN, QMX2_FORMAT_UNKNOWN},         // 15
    {QMX2_FORMAT_UNKNOWN, QMX2_FORMAT_UNKNOWN},         // 16
    {QMX2_FORMAT_1080i_5000, QMX2_FORMAT_720p_5000},    // 17
    {QMX2_FORMAT_1080i_5994, QMX2_FORMAT_720p_5994},    // 18
    {QMX2_FORMAT_1080i_6000, QMX2_FORMAT_720p_6000},    // 19
    {QMX2_FORMAT_1080psf_2398, QMX2_FORMAT_720p_2398},  // 20
    {QMX2_FORMAT_720p_2398, QMX2_FORMAT_1080psf_2398},  // 21
    {QMX2_FORMAT_525_2398, QMX2_FORMAT_1080psf_2398},   // 22
    {QMX2_FORMAT_525_5994, QMX2_FORMAT_525_5994},       // 23
    {QMX2_FORMAT_625_5000, QMX2_FORMAT_625_5000},       // 24
}};

constexpr ConversionRow kNoConversion{QMX2_FORMAT_UNKNOWN, QMX2_FORMAT_UNKNOWN};

// Returns a reference into constant tables that outlive the call. A mode past the table,
// QMX2_CONVERSIONMODE_UNKNOWN included, gets the row with no formats.
const ConversionRow& ConversionFor(QMX2T2ConversionMode mode) {
  return mode < kConversions.size() ? kConversions[mode] : kNoConversion;
}

// ---------------------------------------------------------------------------
// SMPTE line numbers

constexpr std::array<QMX2SmpteLineNumber, kLastStandard + 1> kSmpteLines = {{
    {21, 584, true},    // 1080
    {26, 27, true},     // 720
    {21, 283, false},   // 525
    {23, 336, true},    // 625
    {42, 43, true},     // 1080p
    {211, 1201, true},  // 2K
}};

}  // namespace

// ---------------------------------------------------------------------------
// 10-bit lines

void UnPackLineData(const uint32_t* words, uint16_t* samples, uint32_t pixels) {
  // Rounds up to whole words, each of which yields three samples. 1280 pixels are 2560 samples, so
  // 854 words are read and 2562 samples written.
  const uint32_t count = static_cast<uint32_t>((2ull * pixels + 2) / 3);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t w = words[i];
    samples[3 * i] = w & 0x3FF;
    samples[3 * i + 1] = (w >> 10) & 0x3FF;
    samples[3 * i + 2] = (w >> 20) & 0x3FF;
  }
}

void PackLineData(const uint16_t* samples, uint32_t* words, uint32_t pixels) {
  // The whole group count is computed up front: a 16-bit sample counter would
  // never reach the end of a line of 32768 pixels or more.
  const uint32_t count = 4 * PackedGroups(pixels);
  // Whole groups are packed even when the line ends inside one, so the samples past its end are
  // read and packed too and should be set by the caller. For 1280 pixels that is 2568 samples into
  // 856 words.
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t* s = samples + 3 * i;
    // The masks keep an oversized sample from spilling into its neighbour's bits. Samples 512, 64,
    // 512 become 0x20010200.
    words[i] =
        uint32_t{s[0] & 0x3FFu} | (uint32_t{s[1] & 0x3FFu} << 10) | (uint32_t{s[2] & 0x3FFu} << 20);
  }
}

void RePackLineDataForYCbCrDPX(uint32_t* words, uint32_t count) {
  // The shift moves the three samples from bits 0-29 to bits 2-31: 0x20010200 becomes 0x80040800,
  // stored as 0x00080480. A second pass would shift again and spoil the line, so run this once on
  // each packed line.
  for (uint32_t i = 0; i < count; ++i) words[i] = ByteSwap(words[i] << 2);
}

void UnPack10BitDPXtoRGBAlpha10BitPixel(RGBAlpha10BitPixel* out, const uint32_t* words,
                                        uint32_t count, bool bigEndian) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = bigEndian ? ByteSwap(words[i]) : words[i];
    out[i].red = (v >> 22) & 0x3FF;
    out[i].green = (v >> 12) & 0x3FF;
    out[i].blue = (v >> 2) & 0x3FF;
  }
}

void UnPack10BitDPXtoForRP215withEndianSwap(uint16_t* out, const uint32_t* words, uint32_t count) {
  // Bits 12-21 are the ones read as green by UnPack10BitDPXtoRGBAlpha10BitPixel.
  for (uint32_t i = 0; i < count; ++i) out[i] = (ByteSwap(words[i]) >> 12) & 0x3FF;
}

void UnPack10BitDPXtoForRP215(uint16_t* out, const uint32_t* words, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) out[i] = (words[i] >> 12) & 0x3FF;
}

void MaskYCbCrLine(uint16_t* samples, uint16_t signalMask, uint32_t pixels) {
  if (signalMask >= 7) return;
  const bool keepLuma = signalMask & 1, keepCb = signalMask & 2, keepCr = signalMask & 4;
  const uint32_t n = 2 * pixels;
  for (uint32_t i = 0; i < n; ++i) {
    // The position within four samples tells the component, so the line must start on a Cb sample.
    // A mask of 1 keeps luma and sets both chromas to 512, leaving a grey picture.
    switch (i % 4) {
      // clang-format off
      case 0: if (!keepCb) samples[i] = kBlackChroma10; break;
      case 2: if (!keepCr) samples[i] = kBlackChroma10; break;
      default: if (!keepLuma) samples[i] = kBlackLuma10; break;
        // clang-format on
    }
  }
}

// ---------------------------------------------------------------------------
// Line makers

void Make10BitBlackLine(uint16_t* line, uint16_t pixels) {
  Make10BitLine(line, kBlackLuma10, kBlackChroma10, kBlackChroma10, pixels);
}

void Make10BitWhiteLine(uint16_t* line, uint16_t pixels) {
  Make10BitLine(line, kWhiteLuma10, kBlackChroma10, kBlackChroma10, pixels);
}

void Make10BitLine(uint16_t* line, uint16_t y, uint16_t cb, uint16_t cr, uint16_t pixels) {
  // Values are stored as given, without a limit to ten bits; PackLineData later drops any higher
  // bits.
  RepeatQuad<uint16_t>(line, pixels, cb, y, cr, y);
}

void Make8BitBlackLine(uint8_t* line, uint16_t pixels, QMX2FrameBufferFormat format) {
  Make8BitLine(line, kBlackLuma8, kBlackChroma8, kBlackChroma8, pixels, format);
}

void Make8BitWhiteLine(uint8_t* line, uint16_t pixels, QMX2FrameBufferFormat format) {
  Make8BitLine(line, kWhiteLuma8, kBlackChroma8, kBlackChroma8, pixels, format);
}

void Make8BitLine(uint8_t* line, uint8_t y, uint8_t cb, uint8_t cr, uint16_t pixels,
                  QMX2FrameBufferFormat format) {
  // The two byte orders differ in whether chroma or luma comes first: black is 128, 16, 128, 16
  // here and 16, 128, 16, 128 in the other branch.
  if (format == QMX2_FBF_8BIT_YCBCR)
    RepeatQuad<uint8_t>(line, pixels, cb, y, cr, y);
  else
    RepeatQuad<uint8_t>(line, pixels, y, cb, y, cr);
}

// ---------------------------------------------------------------------------
// Frame layout

QMX2FormatDescriptor GetFormatDescriptor(QMX2Standard standard, QMX2FrameBufferFormat format,
                                         bool vanc, bool wide2K, bool tallVanc) {
  // Guards both table lookups below, and VancLines as well. The all-zero result makes sizes come
  // out as 0 and the fills do nothing.
  if (standard > kLastStandard || format > kLastFrameBufferFormat) return {};
  const LayoutRow& row = kLayouts[format];
  const Cell& cell = row.cells[kColumnOfStandard[standard]];
  QMX2FormatDescriptor d{cell.lines, cell.pixels, cell.pitch, 0};
  if (vanc) {
    const uint32_t lines = VancLines(standard, format, tallVanc);
    // The ancillary lines sit above the picture, so their count is the index of the first picture
    // line: 1112 - 1080 gives 32 for 10-bit YCbCr in 1080. Without them it stays 0.
    d.firstActiveLine = lines - cell.lines;
    d.numLines = lines;
  }
  if (wide2K) {
    // Only width and pitch are replaced below; the line count stays that of the standard, so
    // wide2K belongs with the 1080 standards. Without a wide pitch the whole descriptor is
    // dropped, ancillary lines included.
    if (row.widePitch == 0) return {};
    d.numPixels = 2048;
    d.linePitch = row.widePitch;
  }
  return d;
}

uint32_t GetVideoActiveSize(QMX2VideoFormat videoFormat, QMX2FrameBufferFormat format, bool vanc,
                            bool tallVanc) {
  const QMX2Standard standard = GetQMX2StandardFromVideoFormat(videoFormat);
  const QMX2FormatDescriptor d =
      GetFormatDescriptor(standard, format, vanc, IsWide2KVideoFormat(videoFormat), tallVanc);
  // The pitch is in 32-bit words, hence the 4. A 525 frame in 10-bit YCbCr takes 486 x 480 x 4 =
  // 933120 bytes.
  return d.numLines * d.linePitch * 4;
}

uint32_t GetVideoWriteSize(QMX2VideoFormat videoFormat, QMX2FrameBufferFormat format, bool vanc,
                           bool tallVanc) {
  constexpr uint32_t kPage = 4096;
  const uint32_t size = GetVideoActiveSize(videoFormat, format, vanc, tallVanc);
  // Rounds up to a whole page: 933120 bytes become 228 pages, or 933888, while an exact multiple
  // such as 5529600 is unchanged. A size of 0 stays 0.
  return (size + kPage - 1) / kPage * kPage;
}

void Fill8BitYCbCrVideoFrame(uint32_t* frame, QMX2Standard standard, QMX2FrameBufferFormat format,
                             YCbCrPixel pixel, bool vanc, bool wide2K, bool tallVanc) {
  if (!frame) return;
  const QMX2FormatDescriptor d = GetFormatDescriptor(standard, format, vanc, wide2K, tallVanc);
  // The pixel count is the test, not the line count: with vanc, a cell without a layout still
  // receives the ancillary line total.
  if (d.numPixels == 0) return;
  // Ancillary lines are painted along with the picture, so the buffer must hold numLines x
  // linePitch words. Where the pitch is longer than two bytes a pixel, the rest of each line keeps
  // its old content.
  for (uint32_t line = 0; line < d.numLines; ++line)
    Make8BitLine(reinterpret_cast<uint8_t*>(frame + size_t{line} * d.linePitch), pixel.y, pixel.cb,
                 pixel.cr, static_cast<uint16_t>(d.numPixels), format);
}

void Fill10BitYCbCrVideoFrame(uint32_t* frame, QMX2Standard standard, QMX2FrameBufferFormat format,
                              YCbCr10BitPixel pixel, bool vanc, bool wide2K, bool tallVanc) {
  if (!frame) return;
  const QMX2FormatDescriptor d = GetFormatDescriptor(standard, format, vanc, wide2K, tallVanc);
  if (d.numPixels == 0) return;
  // One packed line, written into each frame line only as far as the line
  // holds: an 8-bit or reduced layout has a shorter pitch than the packed
  // 10-bit line of its pixel count.
  const uint32_t groups = PackedGroups(d.numPixels);
  // Sized in whole groups because PackLineData reads and writes whole groups.
  std::vector<uint16_t> samples(12 * size_t{groups});
  // Six pixels a group fill the samples past the line's end with the same colour. 1280 pixels give
  // 214 groups, so 1284 pixels are made.
  RepeatQuad<uint16_t>(samples.data(), 6 * groups, pixel.cb, pixel.y, pixel.cr, pixel.y);
  std::vector<uint32_t> packed(4 * size_t{groups});
  PackLineData(samples.data(), packed.data(), d.numPixels);
  // In 720 the packed line has 856 words. A 10-bit frame with its pitch of 864 takes them all and
  // its last 8 words are left alone; an 8-bit frame with a pitch of 640 takes the first 640, so no
  // line runs into the next.
  const uint32_t words = std::min<uint32_t>(static_cast<uint32_t>(packed.size()), d.linePitch);
  for (uint32_t line = 0; line < d.numLines; ++line)
    std::memcpy(frame + size_t{line} * d.linePitch, packed.data(), words * sizeof(uint32_t));
}

// ---------------------------------------------------------------------------
// Conversions

QMX2Standard GetQMX2StandardFromScanGeometry(uint8_t scanGeometry, bool progressive) {
  // The progressive flag matters for codes 4 and 8 alone; the other known codes each fix their
  // standard.
  switch (scanGeometry) {
    case 1: return QMX2_STANDARD_525;
    case 2: return QMX2_STANDARD_625;
    case 3: return QMX2_STANDARD_720;
    case 4:
    case 8: return progressive ? QMX2_STANDARD_1080p : QMX2_STANDARD_1080;
    case 9: return QMX2_STANDARD_2K;
    default: return QMX2_STANDARD_UNKNOWN;
  }
}

QMX2FrameRate GetFrameRateFromScale(int64_t scale, int64_t duration, QMX2FrameRate hint) {
  if (duration == 100) {
    struct Row {
      int64_t scale;
      QMX2FrameRate rate;
    };
    static constexpr Row kByScale[] = {
        {1498, QMX2_FRAMERATE_1498}, {1500, QMX2_FRAMERATE_1500}, {2398, QMX2_FRAMERATE_2398},
        {2400, QMX2_FRAMERATE_2400}, {2500, QMX2_FRAMERATE_2500}, {2997, QMX2_FRAMERATE_2997},
        {3000, QMX2_FRAMERATE_3000}, {5000, QMX2_FRAMERATE_5000}, {5994, QMX2_FRAMERATE_5994},
    };
    for (const Row& r : kByScale)
      if (r.scale == scale) return r.rate;
    // 60 has no row of its own, so a scale of 6000 and every unlisted scale end here. The hint
    // plays no part when the duration is 100.
    return QMX2_FRAMERATE_6000;
  }
  // Avoids a division by zero: with no duration there is nothing to measure, so the caller's hint
  // stands.
  if (duration == 0) return hint;

  // Frames per second x 100, from the truncated quotient. The quotient is
  // clamped first: the thresholds below are small, and a huge scale must not
  // overflow.
  const int64_t q = (duration == -1 && scale == std::numeric_limits<int64_t>::min())
                        ? std::numeric_limits<int64_t>::max()
                        : scale / duration;
  const int64_t r = std::clamp<int64_t>(q, -1000000, 1000000) * 100;

  // The hint picks the family, and the thresholds leave room for the truncation. 30000 / 1001
  // truncates to 29, so r is 2900: that gives 30 in the integer family and 29.97 in the other.
  // Zero and negative quotients fall to the lowest rate.
  switch (hint) {
    case QMX2_FRAMERATE_6000:
    case QMX2_FRAMERATE_3000:
    case QMX2_FRAMERATE_2500:
    case QMX2_FRAMERATE_2400:
    case QMX2_FRAMERATE_5000:
    case QMX2_FRAMERATE_1500:
      if (r <= 1600) return QMX2_FRAMERATE_1500;
      if (r <= 2450) return QMX2_FRAMERATE_2400;
      if (r <= 2600) return QMX2_FRAMERATE_2500;
      if (r <= 3100) return QMX2_FRAMERATE_3000;
      if (r <= 5100) return QMX2_FRAMERATE_5000;
      return QMX2_FRAMERATE_6000;
    case QMX2_FRAMERATE_5994:
    case QMX2_FRAMERATE_2997:
    case QMX2_FRAMERATE_2398:
    case QMX2_FRAMERATE_1498:
      if (r < 1599) return QMX2_FRAMERATE_1498;
      // 24000 / 1001 truncates to 23 and gives 23.98, whereas an exact 25 gives 2500, passes this
      // limit and becomes 29.97, as this family has no 25.
      if (r < 2499) return QMX2_FRAMERATE_2398;
      if (r > 3097) return QMX2_FRAMERATE_5994;
      return QMX2_FRAMERATE_2997;
    // A hint outside both families gives 60 whatever the quotient is.
    default: return QMX2_FRAMERATE_6000;
  }
}

QMX2T2ConversionMode GetConversionMode(QMX2VideoFormat in, QMX2VideoFormat out) {
  // The empty modes 13-16 convert nothing, so no pair names them.
  for (size_t mode = 0; mode < kConversions.size(); ++mode) {
    const ConversionRow& r = kConversions[mode];
    // Both formats must match, since one input can feed several modes: 1080i 59.94 is mode 0
    // towards 525 and mode 18 towards 720p.
    if (r.in != QMX2_FORMAT_UNKNOWN && r.in == in && r.out == out)
      return static_cast<QMX2T2ConversionMode>(mode);
  }
  return QMX2_CONVERSIONMODE_UNKNOWN;
}

QMX2VideoFormat GetInputForConversionMode(QMX2T2ConversionMode mode) {
  return ConversionFor(mode).in;
}

QMX2VideoFormat GetOutputForConversionMode(QMX2T2ConversionMode mode) {
  return ConversionFor(mode).out;
}

QMX2SmpteLineNumber GetSmpteLineNumber(QMX2Standard standard) {
  // A standard outside the table gets line numbers of 0, which no row holds, so callers can
  // recognise it.
  return standard <= kLastStandard ? kSmpteLines[standard] : QMX2SmpteLineNumber{0, 0, true};
}

int64_t ConvertFusionAnalogToTempCentigrade(uint32_t reading) {
  // Widened to a signed 64-bit value before subtracting, so low readings go negative instead of
  // wrapping: 300 gives 14 and 200 gives -86.
  return static_cast<int64_t>(reading) - 286;
}

uint64_t ConvertFusionAnalogToMilliVolts(uint32_t reading, uint32_t scale) {
  // Widening one factor first makes the product 64-bit, which holds any product of two 32-bit
  // values.
  return uint64_t{reading} * scale;
}
