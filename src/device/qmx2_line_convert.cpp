/*
 * Converts single lines of video between Y'CbCr and RGB, repacks them into frame-buffer layouts,
 * and resizes or blends them. The colour conversions share two templates, one for each direction,
 * which take a fixed-point matrix chosen by the SD flag; the public functions add the offsets, the
 * output ceiling and the way a pixel is stored. Resizing copies the line with padded ends, steps
 * through output positions and sums four neighbours with weights from a table built at compile
 * time. Nothing is kept between calls, and a line function given a null line returns without
 * writing.
 */
#include "device/qmx2_line_convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Matrices, in 16.16 fixed point.

// Y'CbCr (studio range) to full-range RGB.
struct ToRgb {
  // Luma gain, Cr into red, Cb into blue, then the Cb and Cr shares of green. The green shares are
  // stored positive and subtracted during conversion.
  int32_t ky, kr, kb, kgb, kgr;
};
// Output at the input's depth (8 to 8, 10 to 10 or 16) and 10-bit input to
// 8-bit output. The BT.709 rows are the BT.709 coefficients worked out the
// same way as the BT.601 ones.
constexpr ToRgb kToRgbSD = {76309, 104597, 132201, 25674, 53279};
// The luma gain 76309 / 65536 is 255 / 219, so 8-bit white 235 gives 219 x 1.1644 = 255.
constexpr ToRgb kToRgbHD = {76309, 117489, 138438, 13975, 34925};
// About a quarter of the full-depth rows, so one multiplication converts the colour and drops from
// 10 bits to 8.
constexpr ToRgb kToRgb10To8SD = {19078, 26150, 33051, 6419, 13320};
constexpr ToRgb kToRgb10To8HD = {19078, 29373, 34610, 3494, 8732};

// Full-range RGB to studio-range Y'CbCr: rows Y, Cb, Cr of R, G, B.
struct ToYCbCr {
  int32_t y[3], cb[3], cr[3];
};
// In both matrices the Y row adds up to 56283, about 219 / 255 of 65536, and the chroma rows add
// up to 0 or 1, so greys come out with neutral chroma. Changing one coefficient alone would tint
// them.
constexpr ToYCbCr kToYCbCrSD = {
    {16828, 33039, 6416}, {-9713, -19070, 28784}, {28784, -24103, -4681}};
constexpr ToYCbCr kToYCbCrHD = {
    {11966, 40254, 4063}, {-6596, -22188, 28784}, {28784, -26145, -2639}};

// x / 65536 rounded to nearest, halves away from zero.
inline int32_t RoundShift16(int64_t x) {
  // Negative values are mirrored because a right shift rounds them downwards: -1.5 becomes -2
  // here, where adding a half and shifting would give -1.
  return x >= 0 ? int32_t((x + 32768) >> 16) : -int32_t((-x + 32768) >> 16);
}

inline int32_t Clamp(int32_t v, int32_t hi) { return std::clamp(v, 0, hi); }

// Already clamped to the output ceiling when `put` receives it, so the narrowing casts in the
// callers lose nothing.
struct Rgb {
  int32_t r, g, b;
};

// Walks a 4:2:2 line and hands each pixel's RGB to `put`.
template <typename Sample, typename Put>
void YCbCrLineToRgb(const Sample* in, uint32_t pixels, const ToRgb& m, int32_t y0, int32_t c0,
                    int32_t maxOut, Put put) {
  // Rounded up, so an odd last pixel still has its chroma pair; the input must hold the Cb and Cr
  // of that pair.
  const uint32_t pairs = (pixels + 1) / 2;
  for (uint32_t i = 0; i < pixels; ++i) {
    const uint32_t pair = i / 2;
    int32_t cb = in[4 * pair], cr = in[4 * pair + 2];
    // Chroma is stored at even pixels, so an odd pixel takes the mean of its own pair and the
    // next. The last pair has no successor and uses its own values, which keeps the read inside
    // the line.
    if ((i & 1) && pair + 1 < pairs) {
      cb = (cb + int32_t(in[4 * pair + 4])) / 2;
      cr = (cr + int32_t(in[4 * pair + 6])) / 2;
    }
    // In 64 bits, since a 16-bit sample far above 1023 would overflow a 32-bit product. Samples
    // below black go negative here and are clamped after the matrix.
    const int64_t y = int64_t(m.ky) * (int32_t(in[2 * i + 1]) - y0);
    const int64_t dcb = cb - c0, dcr = cr - c0;
    put(i, Rgb{Clamp(RoundShift16(y + m.kr * dcr), maxOut),
               Clamp(RoundShift16(y - m.kgb * dcb - m.kgr * dcr), maxOut),
               Clamp(RoundShift16(y + m.kb * dcb), maxOut)});
  }
}

struct YCbCrValue {
  int32_t y, cb, cr;
};

// One RGB pixel to Y'CbCr at 8 or 10 bits.
YCbCrValue PixelToYCbCr(const RGBAlphaPixel& p, const ToYCbCr& m, bool tenBit) {
  // 32 bits are enough for 8-bit input: the largest luma sum is 56283 x 255, about 14.4 million.
  const int32_t r = p.red, g = p.green, b = p.blue;
  const int32_t sy = m.y[0] * r + m.y[1] * g + m.y[2] * b;
  const int32_t scb = m.cb[0] * r + m.cb[1] * g + m.cb[2] * b;
  const int32_t scr = m.cr[0] * r + m.cr[1] * g + m.cr[2] * b;
  if (tenBit) {
    // Shifting by 14 instead of 16 keeps the two extra bits. This path rounds down: white sums to
    // 14352165, which gives 875 + 64 = 939.
    return {Clamp((sy >> 14) + 64, 1023), Clamp((scb >> 14) + 512, 1023),
            Clamp((scr >> 14) + 512, 1023)};
  }
  // No clamp is needed: byte input keeps luma within 16-235 and chroma within 16-240. White rounds
  // to 219 + 16 = 235.
  return {((sy + 32768) >> 16) + 16, 128 + RoundShift16(scb), 128 + RoundShift16(scr)};
}

template <typename Sample>
void RgbLineToYCbCr(const RGBAlphaPixel* in, Sample* out, int pixels, int startPixel, bool isSD,
                    bool tenBit) {
  if (in == nullptr || out == nullptr || pixels <= 0) return;
  const ToYCbCr& m = isSD ? kToYCbCrSD : kToYCbCrHD;
  // Starts on an even pixel because only those write chroma: startPixel 5 begins at 4. Input and
  // output are both indexed from the start of the line, not from startPixel.
  for (int i = std::max(startPixel, 0) & ~1; i < pixels; ++i) {
    const YCbCrValue v = PixelToYCbCr(in[i], m, tenBit);
    Sample* pair = out + 4 * (i / 2);
    // Chroma comes from the even pixel alone, with no averaging over the pair. With an odd count
    // the second luma of the last pair is left as it was.
    if ((i & 1) == 0) {
      pair[0] = Sample(v.cb);
      pair[1] = Sample(v.y);
      pair[2] = Sample(v.cr);
    } else {
      pair[3] = Sample(v.y);
    }
  }
}

// ---------------------------------------------------------------------------
// Cubic resampling.

constexpr int32_t CubicEntry(int k) {
  // Entry 64 is the centre and 32 entries make one pixel, so the table spans two pixels to either
  // side. The curve is the cubic convolution kernel with a = -0.5. At k = 48, d is 16 and the
  // result is 12288 - 40960 + 65536 = 36864, or 0.5625.
  if (k < 0 || k >= 128) return 0;
  // K((k - 64) / 32) x 65536, exact in integers: |x| = d / 32.
  const int64_t d = k < 64 ? 64 - k : k - 64;
  if (d <= 32) return int32_t(3 * d * d * d - 160 * d * d + 65536);
  if (d < 64) return int32_t(-d * d * d + 160 * d * d - 8192 * d + 131072);
  return 0;
}

// 129 entries and not 128, because a position without a fraction reads entry 128.
constexpr std::array<int32_t, 129> MakeCubicTable() {
  std::array<int32_t, 129> t{};
  for (int k = 0; k < 129; ++k) t[size_t(k)] = CubicEntry(k);
  return t;
}
constexpr std::array<int32_t, 129> kCubic = MakeCubicTable();
// Pins the centre, both half-pixel weights and the zeros at whole pixels; those zeros are what
// lets an unscaled line pass through unchanged.
static_assert(kCubic[64] == 65536 && kCubic[48] == 36864 && kCubic[16] == -4096);
static_assert(kCubic[0] == 0 && kCubic[32] == 0 && kCubic[96] == 0 && kCubic[128] == 0);

// A line with one copy of its first element before it and two of its last
// after it, so every tap of every position lands on the line.
template <typename T>
std::vector<T> Padded(const T* in, int width, int stride = 1) {
  // A position p from 0 to width - 1 reads elements p - 1 to p + 2, hence three extra places.
  // Callers ensure a width of at least 1. `stride` picks one component out of interleaved samples.
  std::vector<T> line(size_t(width) + 3);
  for (int i = 0; i < width; ++i) line[size_t(i) + 1] = in[i * stride];
  line[0] = line[1];
  line[size_t(width) + 1] = line[size_t(width) + 2] = line[size_t(width)];
  return line;
}

// The four-tap sum at 16.16 position `at` of a padded line (element p of the
// line is padded[p + 1]).
template <typename Get>
int64_t CubicSum(uint32_t at, Get get) {
  const int p = int(at >> 16);
  // Keeps the top five bits of the fraction, giving 32 phases. At position 1.5, h is 16 and the
  // weights are -4096, 36864, 36864, -4096, which add up to 65536, so flat areas keep their level.
  const int h = int((at >> 11) & 31);
  return int64_t(get(p)) * kCubic[size_t(32 - h)] + int64_t(get(p + 1)) * kCubic[size_t(64 - h)] +
         int64_t(get(p + 2)) * kCubic[size_t(96 - h)] +
         int64_t(get(p + 3)) * kCubic[size_t(128 - h)];
}

// The outer weights are negative, so sharp edges can overshoot the range on both sides; the clamp
// has to come before the narrowing.
inline int16_t TenBit(int64_t sum) { return int16_t(std::clamp<int64_t>(sum >> 16, 0, 1023)); }

inline uint8_t ByteFromSum(int64_t sum) {
  if (sum < 0) return 0;
  // 1 << 24 stands for 256.0 in 16.16, the first value that no longer fits a byte.
  if (sum >= (int64_t(1) << 24)) return 255;
  return uint8_t(sum >> 16);
}

// Output positions of input pixels [start, end), each with its 16.16 input
// position; `put(i, at)` computes position i.
template <typename Put>
void ForEachOutput(uint16_t startPixel, uint16_t endPixel, int inWidth, int outWidth, Put put) {
  if (inWidth <= 0 || outWidth <= 0) return;
  const int end = std::min<int>(endPixel, inWidth);
  // Rounded down, so the last output position can't step past the end of the input. From 720 to
  // 1920 pixels the step is 24576, or 0.375.
  const uint32_t step = uint32_t((int64_t(inWidth) << 16) / outWidth);
  // Both ends are scaled with the same rounding, so adjoining input ranges give adjoining output
  // ranges: 0-360 and 360-720 of 720 fill 0-960 and 960-1920 of 1920. `put` gets positions in the
  // whole output line.
  const int64_t first = int64_t(outWidth) * startPixel / inWidth;
  const int64_t last = int64_t(outWidth) * end / inWidth;
  for (int64_t i = first; i < last; ++i) put(int(i), uint32_t(i * step));
}

// Copies bytes so that a word can be stored over a line of another type without breaking aliasing
// or alignment rules. The byte order is the machine's.
inline void Store32(void* at, uint32_t v) { std::memcpy(at, &v, 4); }

}  // namespace

int32_t QMX2CubicTableEntry(int k) { return (k >= 0 && k <= 128) ? kCubic[size_t(k)] : 0; }

// ---------------------------------------------------------------------------

void ConvertLinetoRGB(const uint8_t* ycbcr, RGBAlphaPixel* out, uint32_t pixels, bool isSD) {
  if (ycbcr == nullptr || out == nullptr) return;
  YCbCrLineToRgb(ycbcr, pixels, isSD ? kToRgbSD : kToRgbHD, 16, 128, 255, [out](uint32_t i, Rgb c) {
    out[i] = {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), uint8_t(c.g)};
  });
}

void ConvertLinetoRGB(const uint16_t* ycbcr, RGBAlphaPixel* out, uint32_t pixels, bool isSD) {
  if (ycbcr == nullptr || out == nullptr) return;
  // The ceiling is 255 though the offsets are for 10 bits, because the matrix also scales down:
  // 940 gives 876 x 19078 / 65536 = 255.
  YCbCrLineToRgb(ycbcr, pixels, isSD ? kToRgb10To8SD : kToRgb10To8HD, 64, 512, 255,
                 [out](uint32_t i, Rgb c) {
                   out[i] = {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), uint8_t(c.g)};
                 });
}

void ConvertLineto10BitRGB(const uint16_t* ycbcr, RGBAlpha10BitPixel* out, uint32_t pixels,
                           bool isSD) {
  if (ycbcr == nullptr || out == nullptr) return;
  // Here the matrix keeps the depth, so white at 940 gives 1020; values up to 1023 come from
  // samples above white.
  YCbCrLineToRgb(ycbcr, pixels, isSD ? kToRgbSD : kToRgbHD, 64, 512, 1023,
                 [out](uint32_t i, Rgb c) {
                   out[i] = {uint16_t(c.b), uint16_t(c.g), uint16_t(c.r), uint16_t(c.g)};
                 });
}

void ConvertLineto16BitRGB(const uint16_t* ycbcr, RGBAlpha16BitPixel* out, uint32_t pixels,
                           bool isSD) {
  if (ycbcr == nullptr || out == nullptr) return;
  YCbCrLineToRgb(
      ycbcr, pixels, isSD ? kToRgbSD : kToRgbHD, 64, 512, 1023, [out](uint32_t i, Rgb c) {
        // The colours are worked out at 10 bits and moved to the top of the 16, so the low six
        // bits are zero and the largest value is 65472.
        out[i] = {uint16_t(c.b << 6), uint16_t(c.g << 6), uint16_t(c.r << 6), uint16_t(c.g)};
      });
}

void ConvertLineToYCbCr422(const RGBAlphaPixel* in, uint8_t* out, int pixels, int startPixel,
                           bool isSD) {
  // The depth flag must agree with the sample type: 10-bit results would be cut off by the cast to
  // a byte.
  RgbLineToYCbCr(in, out, pixels, startPixel, isSD, false);
}

void ConvertLineToYCbCr422(const RGBAlphaPixel* in, uint16_t* out, int pixels, int startPixel,
                           bool isSD) {
  RgbLineToYCbCr(in, out, pixels, startPixel, isSD, true);
}

void ConvertLineto10BitYCbCrA(const uint16_t* in, uint32_t* out, uint32_t pixels) {
  if (in == nullptr || out == nullptr) return;
  for (uint32_t i = 0; i < pixels; ++i) {
    // Limited before packing, as a value above 1023 would spill into the neighbouring field of the
    // word.
    const uint32_t luma = std::min<uint32_t>(in[2 * i + 1], 1023);
    const uint32_t chroma = std::min<uint32_t>(in[2 * i], 1023);
    // Luma sits in bits 0-9, chroma in 10-19 and the key in 20-29. The key is constant at 940,
    // 10-bit studio white, so each pixel is opaque.
    out[i] = luma | (chroma << 10) | (940u << 20);
  }
}

void ConvertLineto10BitRGB(const RGBAlphaPixel* in, uint32_t* out, uint32_t pixels) {
  if (in == nullptr || out == nullptr) return;
  for (uint32_t i = 0; i < pixels; ++i) {
    // Each byte lands two bits above the foot of its 10-bit field (red at 0, green at 10, blue at
    // 20), which multiplies it by four: 255 becomes 1020.
    out[i] =
        (uint32_t(in[i].blue) << 22) + (uint32_t(in[i].green) << 12) + (uint32_t(in[i].red) << 2);
  }
}

void ConvertRGBLineto10BitRGB(const RGBAlphaPixel* in, RGBAlpha10BitPixel* out, uint32_t pixels) {
  if (in == nullptr || out == nullptr) return;
  for (uint32_t i = 0; i < pixels; ++i) {
    out[i] = {uint16_t(in[i].blue << 2), uint16_t(in[i].green << 2), uint16_t(in[i].red << 2),
              uint16_t(in[i].alpha << 2)};
  }
}

void ConvertLineto8BitYCbCr(const uint16_t* in, uint8_t* out, uint32_t pixels) {
  if (in == nullptr || out == nullptr) return;
  // The limit comes first because 1024 >> 2 is 256, which would wrap to 0 in a byte.
  for (uint32_t i = 0; i < 2 * pixels; ++i) out[i] = uint8_t(std::min<uint16_t>(in[i], 1023) >> 2);
}

void Convert8BitYCbCrToYUY2(uint8_t* line, uint32_t pixels) {
  if (line == nullptr) return;
  for (uint32_t pair = 0; pair < pixels / 2; ++pair, line += 4) {
    // All four bytes are read before any is written, since the line is rearranged in place. An odd
    // last pixel is left alone.
    const uint8_t cb = line[0], y0 = line[1], cr = line[2], y1 = line[3];
    line[0] = y0;
    line[1] = cb;
    line[2] = y1;
    line[3] = cr;
  }
}

void ConvertARGBYCbCrToRGBA(uint8_t* line, uint32_t pixels) {
  if (line == nullptr) return;
  for (uint32_t i = 0; i < pixels; ++i, line += 4) {
    // The two swaps reverse the four bytes of a pixel, so a second call restores the line.
    std::swap(line[0], line[3]);
    std::swap(line[1], line[2]);
  }
}

void ConvertARGBYCbCrToABGR(uint8_t* line, uint32_t pixels) {
  if (line == nullptr) return;
  for (uint32_t i = 0; i < pixels; ++i, line += 4) std::swap(line[0], line[2]);
}

void ConvertARGBToRGB(const uint8_t* in, uint8_t* out, uint32_t pixels) {
  if (in == nullptr || out == nullptr) return;
  for (uint32_t i = 0; i < pixels; ++i) {
    // The bytes lie in memory as blue, green, red, alpha. A pixel is read whole before its three
    // bytes are written, and the output position stays at or behind the input, so packing a line
    // onto itself works.
    const uint8_t b = in[4 * i], g = in[4 * i + 1], r = in[4 * i + 2];
    out[3 * i] = r;
    out[3 * i + 1] = g;
    out[3 * i + 2] = b;
  }
}

void ConvertARGBToBGR(const uint8_t* in, uint8_t* out, uint32_t pixels) {
  if (in == nullptr || out == nullptr) return;
  for (uint32_t i = 0; i < pixels; ++i) {
    const uint8_t b = in[4 * i], g = in[4 * i + 1], r = in[4 * i + 2];
    out[3 * i] = b;
    out[3 * i + 1] = g;
    out[3 * i + 2] = r;
  }
}

void Convert16BitARGBTo16BitRGBEx(const uint16_t* in, uint16_t* out, uint32_t pixels) {
  if (in == nullptr || out == nullptr) return;
  for (uint32_t i = 0; i < pixels; ++i) {
    const uint16_t b = in[4 * i], g = in[4 * i + 1], r = in[4 * i + 2];
    out[3 * i] = r;
    out[3 * i + 1] = g;
    out[3 * i + 2] = b;
  }
}

void Convert16BitARGBTo16BitRGB(const RGBAlpha16BitPixel* in, uint16_t* out, uint32_t pixels) {
  if (in == nullptr || out == nullptr) return;
  // Relies on the pixel struct being four adjacent 16-bit words, with blue, green and red first.
  const auto* words = reinterpret_cast<const uint16_t*>(in);
  Convert16BitARGBTo16BitRGBEx(words, out, pixels);
}

void PackRGB10BitFor10BitRGB(RGBAlpha10BitPixel* line, uint32_t pixels) {
  if (line == nullptr) return;
  auto* bytes = reinterpret_cast<uint8_t*>(line);
  for (uint32_t i = 0; i < pixels; ++i) {
    // Copied out first because the packed words overwrite the same line. A word takes half the
    // room of a pixel, so writing stays behind the pixels still to be read.
    const RGBAlpha10BitPixel p = line[i];
    Store32(bytes + 4 * i, std::min<uint32_t>(p.red, 1023) |
                               (std::min<uint32_t>(p.green, 1023) << 10) |
                               (std::min<uint32_t>(p.blue, 1023) << 20));
  }
}

void PackRGB10BitFor10BitDPX(RGBAlpha10BitPixel* line, uint32_t pixels, bool bigEndian) {
  if (line == nullptr) return;
  auto* bytes = reinterpret_cast<uint8_t*>(line);
  for (uint32_t i = 0; i < pixels; ++i) {
    const RGBAlpha10BitPixel p = line[i];
    uint32_t word = (std::min<uint32_t>(p.red, 1023) << 22) |
                    (std::min<uint32_t>(p.green, 1023) << 12) |
                    (std::min<uint32_t>(p.blue, 1023) << 2);
    // On a little-endian machine the swap puts the top eight bits of red in the first byte: full
    // red alone is stored as FF C0 00 00.
    if (bigEndian) word = __builtin_bswap32(word);
    Store32(bytes + 4 * i, word);
  }
}

void PackRGB10BitFor10BitRGBPacked(RGBAlpha10BitPixel* line, uint32_t pixels) {
  if (line == nullptr) return;
  auto* bytes = reinterpret_cast<uint8_t*>(line);
  for (uint32_t i = 0; i < pixels; ++i) {
    const RGBAlpha10BitPixel p = line[i];
    const uint32_t r = std::min<uint32_t>(p.red, 1023), g = std::min<uint32_t>(p.green, 1023),
                   b = std::min<uint32_t>(p.blue, 1023);
    bytes[4 * i] = uint8_t(b >> 2);
    bytes[4 * i + 1] = uint8_t(g >> 2);
    bytes[4 * i + 2] = uint8_t(r >> 2);
    // Collects the low two bits of each colour, whose upper eight fill the bytes before it. Red
    // 1023, green 0 and blue 513 give 128, 0, 255 and 49.
    bytes[4 * i + 3] = uint8_t(((r & 3) << 4) | ((g & 3) << 2) | (b & 3));
  }
}

void ReSampleLine(const RGBAlphaPixel* in, RGBAlphaPixel* out, uint16_t startPixel,
                  uint16_t endPixel, int inWidth, int outWidth) {
  if (in == nullptr || out == nullptr || inWidth <= 0) return;
  // The whole line is copied even for a partial range, because the taps reach beyond the range's
  // ends; the copy also lets `out` be `in`.
  const std::vector<RGBAlphaPixel> line = Padded(in, inWidth);
  ForEachOutput(startPixel, endPixel, inWidth, outWidth, [&](int i, uint32_t at) {
    out[i] = {ByteFromSum(CubicSum(at, [&](int p) { return line[size_t(p)].blue; })),
              ByteFromSum(CubicSum(at, [&](int p) { return line[size_t(p)].green; })),
              ByteFromSum(CubicSum(at, [&](int p) { return line[size_t(p)].red; })),
              ByteFromSum(CubicSum(at, [&](int p) { return line[size_t(p)].alpha; }))};
  });
}

void ReSampleLine(const int16_t* in, int16_t* out, uint16_t startPixel, uint16_t endPixel,
                  int inWidth, int outWidth) {
  if (in == nullptr || out == nullptr || inWidth <= 0) return;
  const std::vector<int16_t> line = Padded(in, inWidth);
  ForEachOutput(startPixel, endPixel, inWidth, outWidth, [&](int i, uint32_t at) {
    out[i] = TenBit(CubicSum(at, [&](int p) { return line[size_t(p)]; }));
  });
}

void ReSampleYCbCrSampleLine(const int16_t* in, int16_t* out, int inWidth, int outWidth) {
  if (in == nullptr || out == nullptr || inWidth < 2 || outWidth <= 0) return;
  // Copies first, since out may be in.
  const std::vector<int16_t> luma = Padded(in + 1, inWidth, 2);
  // One chroma sample of each kind serves two pixels, hence half the width and a stride of four.
  // The width check above guarantees at least one.
  const std::vector<int16_t> cb = Padded(in, inWidth / 2, 4);
  const std::vector<int16_t> cr = Padded(in + 2, inWidth / 2, 4);
  const uint32_t step = uint32_t((int64_t(inWidth) << 16) / outWidth);
  for (int i = 0; i < outWidth; ++i) {
    out[2 * i + 1] = TenBit(CubicSum(uint32_t(i) * step, [&](int p) { return luma[size_t(p)]; }));
  }
  for (int j = 0; j < outWidth / 2; ++j) {
    // The luma step serves chroma as well, since both widths are halved. From 1920 to 1280 the
    // step is 1.5: luma pixel 2 reads at 3.0 and chroma pair 1 at 1.5.
    const uint32_t at = uint32_t(j) * step;
    out[4 * j] = TenBit(CubicSum(at, [&](int p) { return cb[size_t(p)]; }));
    out[4 * j + 2] = TenBit(CubicSum(at, [&](int p) { return cr[size_t(p)]; }));
  }
}

void VerticalFilterLine(const RGBAlphaPixel* above, const RGBAlphaPixel* line,
                        const RGBAlphaPixel* below, RGBAlphaPixel* out, int pixels) {
  if (above == nullptr || line == nullptr || below == nullptr || out == nullptr) return;
  // Weights of a half and two quarters, each divided before adding, so the sum can't exceed a
  // byte. The truncation darkens slightly: three values of 255 give 127 + 63 + 63 = 253.
  auto mix = [](uint8_t a, uint8_t l, uint8_t b) { return uint8_t(l / 2 + a / 4 + b / 4); };
  for (int i = 0; i < pixels; ++i) {
    out[i] = {mix(above[i].blue, line[i].blue, below[i].blue),
              mix(above[i].green, line[i].green, below[i].green),
              mix(above[i].red, line[i].red, below[i].red),
              mix(above[i].alpha, line[i].alpha, below[i].alpha)};
  }
}

void FieldInterpolateLine(const RGBAlphaPixel* a, const RGBAlphaPixel* b, RGBAlphaPixel* out,
                          int pixels) {
  if (a == nullptr || b == nullptr || out == nullptr) return;
  // The sum is formed as an int, so it can't wrap at 255; halves round down, and 255 with 254
  // gives 254.
  auto mean = [](uint8_t x, uint8_t y) { return uint8_t((x + y) >> 1); };
  for (int i = 0; i < pixels; ++i) {
    out[i] = {mean(a[i].blue, b[i].blue), mean(a[i].green, b[i].green), mean(a[i].red, b[i].red),
              mean(a[i].alpha, b[i].alpha)};
  }
}
