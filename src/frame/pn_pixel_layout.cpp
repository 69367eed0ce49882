/*
 * Describes how the pixel-format codes in one table lay out a row, and moves single rows between
 * packed bytes and separate arrays of int32 components. A caller looks up a code once with
 * PnFindPixelLayout, then hands the entry to PnMinRowBytes and to the line readers and writers,
 * which branch on its family or packing. Components keep the scale of their storage throughout:
 * nothing here rescales to the entry's min and max or converts between Y'CbCr and RGB. There is no
 * mutable state, so calls do not depend on each other, and row buffers must already be large
 * enough because only the width bounds the loops.
 */
#include "frame/pn_pixel_layout.h"

#include <algorithm>
#include <cstring>

#include "frame/pixel_format_codes.h"

namespace {

using F = PnPixelFamily;
using P = PnRgbPacking;

// Bytes per pixel stays 0 because a 4:2:2 pixel has no whole layout of its own: chroma is shared
// by a pair. PnMinRowBytes works out these rows by family instead, and the -1 offsets mark the RGB
// positions as unused.
constexpr PnPixelLayout Yuv8(uint32_t code, bool lumaFirst) {
  return {code, F::kYuv8, lumaFirst, false, P::kNoLayout, 0, -1, -1, -1, -1, 255, 0};
}
// The dpx flag lands in bigEndianWords and selects both the byte order and the bit positions:
// components fill a word from its top bits when set, from its lowest bits otherwise.
constexpr PnPixelLayout Yuv10(uint32_t code, bool dpx) {
  return {code, F::kYuv10, false, dpx, P::kNoLayout, 0, -1, -1, -1, -1, 1023, 0};
}
// The r, g, b and a offsets count storage units of the packing: bytes for kBytes, 16-bit words for
// kWords16LE and kWords16BE, floats for kFloat32. The bit-packed word formats have fixed positions
// in code and ignore them. An a of -1 means no stored alpha.
constexpr PnPixelLayout Rgb(uint32_t code, P packing, int bpp, int r, int g, int b, int a, int max,
                            int min = 0) {
  // clang-format off
  return {code,     F::kRgb,      false,        false,        packing, uint8_t(bpp),
          int8_t(r), int8_t(g), int8_t(b), int8_t(a), max,     min};
  // clang-format on
}

// Searched from the top, so the first entry for a code is the one used. Entries are static, which
// lets PnFindPixelLayout hand out pointers that never expire.
constexpr PnPixelLayout kLayouts[] = {
    // 8-bit 4:2:2, Cb Y0 Cr Y1; the DV working codes hold decoded DV this way.
    // clang-format off
    Yuv8(kPixFmt_2vuy, false), Yuv8(kPixFmt_2Vuy, false), Yuv8(kPixFmt_uyv9, false),
    Yuv8(kPixFmt_dv51, false), Yuv8(kPixFmt_dvhd, false), Yuv8(kPixFmt_dv26, false),
    Yuv8(kPixFmt_jpgq, false),
    // 8-bit 4:2:2, Y0 Cb Y1 Cr.
    Yuv8(kPixFmt_yuy2, true), Yuv8(kPixFmt_mjai, true),
    // 10-bit 4:2:2. 'v210' and 'V210' are the host's names for the media
    // library's 'v219' and 'V219'.
    Yuv10(kPixFmt_v219, false), Yuv10(kPixFmt_V219, false), Yuv10(kPixFmt_v210, false),
    Yuv10(kPixFmt_V210, false), Yuv10(kPixFmt_aphq, false), Yuv10(kPixFmt_apnq, false),
    // clang-format on
    // DPX 10-bit Cb Y Cr Y, three components per big-endian word from the top bits.
    Yuv10(kPixFmt_10yb, true),
    // RGB.
    Rgb(kPixFmt_rgba, P::kBytes, 4, 0, 1, 2, 3, 255),
    Rgb(kPixFmt_rgbb, P::kBytes, 4, 0, 1, 2, 3, 255),
    Rgb(kPixFmt_bgrA, P::kBytes, 4, 2, 1, 0, 3, 255),
    Rgb(kPixFmt_rleq, P::kBytes, 4, 2, 1, 0, 3, 255),
    Rgb(kPixFmt_argB, P::kBytes, 4, 1, 2, 3, 0, 255),
    Rgb(kPixFmt_abgr, P::kBytes, 4, 3, 2, 1, 0, 255),
    Rgb(kPixFmt_rgb_, P::kBytes, 3, 0, 1, 2, -1, 255),
    Rgb(kPixFmt_rg2b, P::kBytes, 3, 0, 1, 2, -1, 255),
    Rgb(kPixFmt_mjbi, P::kBytes, 3, 0, 1, 2, -1, 255),
    Rgb(kPixFmt_bgr_, P::kBytes, 3, 2, 1, 0, -1, 255),
    Rgb(kPixFmt_10RG, P::kWord10RG, 4, 0, 0, 0, -1, 1023),
    Rgb(kPixFmt_10RS, P::kWord10RG, 4, 0, 0, 0, -1, 940, 64),
    Rgb(kPixFmt_10rb, P::kWordDpxBE, 4, 0, 0, 0, -1, 1023),
    Rgb(kPixFmt_11rb, P::kWordDpxBE, 4, 0, 0, 0, -1, 1023),
    Rgb(kPixFmt_11rQ, P::kWordDpxBE, 4, 0, 0, 0, -1, 940, 64),
    Rgb(kPixFmt_10rl, P::kWordDpxLE, 4, 0, 0, 0, -1, 1023),
    Rgb(kPixFmt_11rl, P::kWordDpxLE, 4, 0, 0, 0, -1, 1023),
    Rgb(kPixFmt_RGB_, P::kWords16LE, 6, 0, 1, 2, -1, 65535),
    Rgb(kPixFmt_RGBA, P::kWords16LE, 8, 0, 1, 2, 3, 65535),
    Rgb(kPixFmt_BGRA, P::kWords16LE, 8, 2, 1, 0, 3, 65535),
    Rgb(kPixFmt_ARGB, P::kWords16LE, 8, 1, 2, 3, 0, 65535),
    Rgb(kPixFmt_ARgB, P::kWords16LE, 8, 1, 2, 3, 0, 32768),
    Rgb(kPixFmt_BRgB, P::kWords16LE, 8, 2, 1, 0, 3, 32768),
    Rgb(kPixFmt_RGb_, P::kWords16BE, 6, 0, 1, 2, -1, 65535),
    Rgb(kPixFmt_10RA, P::kBits40BE, 5, 0, 0, 0, 0, 1023),
    Rgb(kPixFmt_BPrF, P::kFloat32, 16, 2, 1, 0, 3, 65535),
    // Known by size and range only: nothing can be read from or stored in them.
    Rgb(kPixFmt_RgBA, P::kNoLayout, 8, 0, 0, 0, 0, 32768),
    Rgb(kPixFmt__RgB, P::kNoLayout, 6, 0, 0, 0, -1, 32768),
    Rgb(kPixFmt_ARgF, P::kNoLayout, 16, 0, 0, 0, 0, 65535),
    Rgb(kPixFmt_BGrF, P::kNoLayout, 16, 0, 0, 0, 0, 65535),
    Rgb(kPixFmt_RgBF, P::kNoLayout, 16, 0, 0, 0, 0, 65535),
    Rgb(kPixFmt__RgF, P::kNoLayout, 12, 0, 0, 0, -1, 65535),
    // 4:4:4 Y'CbCr layouts of the preview converter.
    {kPixFmt_vuyp, F::kVuyp, false, false, P::kNoLayout, 4, -1, -1, -1, -1, 255, 0},
    {kPixFmt_YVrF, F::kYVrF, false, false, P::kNoLayout, 16, -1, -1, -1, -1, 255, 0},
};

// These four helpers build words from single bytes, so the result does not depend on the host's
// byte order and the pointer needs no alignment.
inline uint32_t Load32LE(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t Load32BE(const uint8_t* p) {
  return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
inline void Store32LE(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
inline void Store32BE(uint8_t* p, uint32_t v) {
  p[3] = uint8_t(v), p[2] = uint8_t(v >> 8), p[1] = uint8_t(v >> 16), p[0] = uint8_t(v >> 24);
}

// Negative values become 0 as well, which matters because the later cast to an unsigned type would
// otherwise wrap them to large codes.
inline int32_t Clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }

// Components in a 10-bit row. An odd width still stores the Cr of its last pixel, hence the extra
// one: 3 pixels give 7 components, Cb Y Cr Y Cb Y Cr, where 4 pixels give 8.
int ComponentCount(int width) { return 2 * width + (width & 1); }

}  // namespace

// Returns null for a code that is not in the table, so callers must test the result before using
// it.
const PnPixelLayout* PnFindPixelLayout(uint32_t code) {
  for (const PnPixelLayout& l : kLayouts)
    if (l.code == code) return &l;
  return nullptr;
}

// Bytes the pixels of one row need, without any alignment padding; a width of zero or less gives
// 0. The sum is done in 64 bits so that a large width times 16 bytes does not overflow.
int64_t PnMinRowBytes(const PnPixelLayout& layout, int width) {
  if (width <= 0) return 0;
  switch (layout.family) {
    case F::kYuv8: return int64_t(width) * 2;
    // Rounds up to whole 32-bit words of three components: width 5 has 11 components, (11 + 2) / 3
    // = 4 words, 16 bytes.
    case F::kYuv10: return (int64_t(ComponentCount(width)) + 2) / 3 * 4;
    case F::kUnknown: return 0;
    default: return int64_t(width) * layout.bytesPerPixel;
  }
}

// Reads one pair and fills in what an odd width lacks, so callers get four values every time. The
// second luma repeats the first. `pair` must lie below (width + 1) / 2.
void PnReadYuvPair(const PnPixelLayout& layout, const uint8_t* line, int width, int pair,
                   int32_t& cb, int32_t& y0, int32_t& cr, int32_t& y1) {
  const bool half = 2 * pair + 1 >= width;  // the last pixel of an odd width
  if (layout.family == F::kYuv8) {
    const uint8_t* p = line + 4 * pair;
    // An 8-bit row of odd width ends after two bytes, before the last Cr. It is borrowed from the
    // previous pair, which sits at p[-1] or p[-2] depending on the byte order; a one-pixel row has
    // no previous pair and takes the neutral 128.
    if (layout.lumaFirst)
      y0 = p[0], cb = p[1], y1 = half ? p[0] : p[2], cr = half ? (pair ? p[-1] : 128) : p[3];
    else
      cb = p[0], y0 = p[1], cr = half ? (pair ? p[-2] : 128) : p[2], y1 = half ? p[1] : p[3];
    return;
  }
  const bool dpx = layout.bigEndianWords;
  const int i = 4 * pair;
  cb = PnComponent10(line, dpx, i);
  y0 = PnComponent10(line, dpx, i + 1);
  // Read even for half a pair, since 10-bit rows do store the last Cr.
  cr = PnComponent10(line, dpx, i + 2);
  y1 = half ? y0 : PnComponent10(line, dpx, i + 3);
}

// Spreads a row over `width` luma values and (width + 1) / 2 values each of Cb and Cr, which the
// output arrays must hold. Whole pairs are read here, and the odd last pixel goes through
// PnReadYuvPair so that both follow the same rule for missing components.
void PnUnpackYuvLine(const PnPixelLayout& layout, const uint8_t* src, int width, int32_t* y,
                     int32_t* cb, int32_t* cr) {
  const int pairs = width / 2;
  if (layout.family == F::kYuv8) {
    const int c0 = layout.lumaFirst ? 1 : 0, y0 = layout.lumaFirst ? 0 : 1;
    for (int k = 0; k < pairs; ++k) {
      const uint8_t* p = src + 4 * k;
      cb[k] = p[c0], y[2 * k] = p[y0], cr[k] = p[c0 + 2], y[2 * k + 1] = p[y0 + 2];
    }
  } else if (!layout.bigEndianWords) {
    // Whole v210 groups first: six pixels in four words.
    int k = 0;
    // The component order shifts by one slot per word, so it only repeats after 12 components,
    // which is three pairs in 16 bytes. Width 8 has four pairs: one pass takes pairs 0 to 2 and
    // the loop below takes pair 3.
    for (; k + 3 <= pairs; k += 3) {
      const uint8_t* g = src + (k / 3) * 16;
      const uint32_t w0 = Load32LE(g), w1 = Load32LE(g + 4), w2 = Load32LE(g + 8),
                     w3 = Load32LE(g + 12);
      cb[k] = w0 & 0x3FF, y[2 * k] = w0 >> 10 & 0x3FF, cr[k] = w0 >> 20 & 0x3FF;
      y[2 * k + 1] = w1 & 0x3FF, cb[k + 1] = w1 >> 10 & 0x3FF, y[2 * k + 2] = w1 >> 20 & 0x3FF;
      cr[k + 1] = w2 & 0x3FF, y[2 * k + 3] = w2 >> 10 & 0x3FF, cb[k + 2] = w2 >> 20 & 0x3FF;
      y[2 * k + 4] = w3 & 0x3FF, cr[k + 2] = w3 >> 10 & 0x3FF, y[2 * k + 5] = w3 >> 20 & 0x3FF;
    }
    for (; k < pairs; ++k) {
      cb[k] = PnComponent10(src, false, 4 * k), y[2 * k] = PnComponent10(src, false, 4 * k + 1);
      cr[k] = PnComponent10(src, false, 4 * k + 2),
      y[2 * k + 1] = PnComponent10(src, false, 4 * k + 3);
    }
  } else {
    for (int k = 0; k < pairs; ++k) {
      cb[k] = PnComponent10(src, true, 4 * k), y[2 * k] = PnComponent10(src, true, 4 * k + 1);
      cr[k] = PnComponent10(src, true, 4 * k + 2),
      y[2 * k + 1] = PnComponent10(src, true, 4 * k + 3);
    }
  }
  if (width & 1) {
    // Receives the repeated luma and is dropped, because y has no entry for a pixel beyond the
    // width.
    int32_t y1;
    PnReadYuvPair(layout, src, width, pairs, cb[pairs], y[width - 1], cr[pairs], y1);
  }
}

// The inverse of PnUnpackYuvLine, clamping each component to its storage range. For an odd width
// cb and cr need an entry for the last pixel too, although the 8-bit layouts do not store that Cr.
void PnPackYuvLine(const PnPixelLayout& layout, uint8_t* dst, int width, const int32_t* y,
                   const int32_t* cb, const int32_t* cr) {
  const int pairs = width / 2;
  if (layout.family == F::kYuv8) {
    const int c0 = layout.lumaFirst ? 1 : 0, y0 = layout.lumaFirst ? 0 : 1;
    for (int k = 0; k < pairs; ++k) {
      uint8_t* p = dst + 4 * k;
      p[c0] = uint8_t(Clamp(cb[k], 255)), p[y0] = uint8_t(Clamp(y[2 * k], 255));
      p[c0 + 2] = uint8_t(Clamp(cr[k], 255)), p[y0 + 2] = uint8_t(Clamp(y[2 * k + 1], 255));
    }
    // Stopping at two bytes keeps the row at 2 * width bytes, the size PnMinRowBytes gives: width
    // 5 writes 8 + 2 = 10.
    if (width & 1) {  // half a pair: its first two bytes only
      uint8_t* p = dst + 4 * pairs;
      if (layout.lumaFirst)
        p[0] = uint8_t(Clamp(y[width - 1], 255)), p[1] = uint8_t(Clamp(cb[pairs], 255));
      else
        p[0] = uint8_t(Clamp(cb[pairs], 255)), p[1] = uint8_t(Clamp(y[width - 1], 255));
    }
    return;
  }
  const bool dpx = layout.bigEndianWords;
  const int count = ComponentCount(width);
  if (!dpx) {
    int k = 0;
    for (; k + 3 <= pairs; k += 3) {
      uint8_t* g = dst + (k / 3) * 16;
      auto c = [](int32_t v) { return uint32_t(Clamp(v, 1023)); };
      Store32LE(g, c(cb[k]) | c(y[2 * k]) << 10 | c(cr[k]) << 20);
      Store32LE(g + 4, c(y[2 * k + 1]) | c(cb[k + 1]) << 10 | c(y[2 * k + 2]) << 20);
      Store32LE(g + 8, c(cr[k + 1]) | c(y[2 * k + 3]) << 10 | c(cb[k + 2]) << 20);
      Store32LE(g + 12, c(y[2 * k + 4]) | c(cr[k + 2]) << 10 | c(y[2 * k + 5]) << 20);
    }
    // With a width that is a multiple of 6 the groups have covered every component; otherwise the
    // word loop below finishes the row.
    if (k == pairs && !(width & 1)) return;
  }
  // The remaining components word by word; slots past the last component are 0.
  auto component = [&](int i) -> uint32_t {
    // Component i belongs to pair i / 4. For an odd width the last index is 2 * width, which
    // leaves remainder 2, so the second luma of the half pair is never asked for and y is not read
    // past its end.
    const int k = i / 4;
    switch (i % 4) {
      case 0: return uint32_t(Clamp(cb[k], 1023));
      case 1: return uint32_t(Clamp(y[2 * k], 1023));
      case 2: return uint32_t(Clamp(cr[k], 1023));
      default: return uint32_t(Clamp(y[2 * k + 1], 1023));
    }
  };
  // Continues after the whole groups of four words. Width 8 without dpx starts at word 4 and has
  // 16 components, so words 4 and 5 hold components 12 to 15 and two zero slots. DPX rows have no
  // group path and start at 0.
  const int firstWord = dpx ? 0 : (pairs / 3) * 4;
  for (int w = firstWord; 3 * w < count; ++w) {
    uint32_t word = 0;
    for (int slot = 0; slot < 3; ++slot) {
      const int i = 3 * w + slot;
      if (i >= count) break;
      // DPX slots sit at bits 22, 12 and 2, leaving the two lowest bits zero; the other packing
      // uses bits 0, 10 and 20 and leaves the top two zero.
      word |= component(i) << (dpx ? 22 - 10 * slot : 10 * slot);
    }
    if (dpx)
      Store32BE(dst + 4 * w, word);
    else
      Store32LE(dst + 4 * w, word);
  }
}

// Reads n pixels into four arrays as raw codes, so a 64 to 940 format yields those numbers
// unscaled. Formats without alpha get an opaque value. Returns false with the arrays untouched
// when the entry has no RGB packing, which includes the Y'CbCr entries.
bool PnUnpackRgbLine(const PnPixelLayout& l, const uint8_t* src, int n, int32_t* r, int32_t* g,
                     int32_t* b, int32_t* a) {
  const int bpp = l.bytesPerPixel;
  switch (l.packing) {
    case P::kBytes:
      for (int x = 0; x < n; ++x, src += bpp) {
        r[x] = src[l.r], g[x] = src[l.g], b[x] = src[l.b];
        a[x] = l.a >= 0 ? src[l.a] : 255;
      }
      return true;
    case P::kWords16LE:
    case P::kWords16BE: {
      const bool be = l.packing == P::kWords16BE;
      auto word = [be](const uint8_t* p) {
        return be ? int32_t(p[0] << 8 | p[1]) : int32_t(p[1] << 8 | p[0]);
      };
      for (int x = 0; x < n; ++x, src += bpp) {
        r[x] = word(src + 2 * l.r), g[x] = word(src + 2 * l.g), b[x] = word(src + 2 * l.b);
        a[x] = l.a >= 0 ? word(src + 2 * l.a) : l.max;
      }
      return true;
    }
    case P::kWord10RG:
      for (int x = 0; x < n; ++x, src += 4) {
        const uint32_t w = Load32LE(src);
        r[x] = w & 0x3FF, g[x] = w >> 10 & 0x3FF, b[x] = w >> 20 & 0x3FF, a[x] = l.max;
      }
      return true;
    case P::kWordDpxBE:
    case P::kWordDpxLE: {
      const bool be = l.packing == P::kWordDpxBE;
      for (int x = 0; x < n; ++x, src += 4) {
        const uint32_t w = be ? Load32BE(src) : Load32LE(src);
        // Red needs no mask, since shifting a 32-bit word by 22 leaves just its ten bits.
        r[x] = w >> 22, g[x] = w >> 12 & 0x3FF, b[x] = w >> 2 & 0x3FF, a[x] = l.max;
      }
      return true;
    }
    case P::kBits40BE:
      for (int x = 0; x < n; ++x, src += 5) {
        // Four 10-bit components fill 40 bits with red on top, one byte more than a 32-bit word,
        // so the first byte is placed above the other four. Alpha is really stored here, in the
        // lowest ten bits.
        const uint64_t v = uint64_t(src[0]) << 32 | uint64_t(Load32BE(src + 1));
        r[x] = v >> 30 & 0x3FF, g[x] = v >> 20 & 0x3FF, b[x] = v >> 10 & 0x3FF, a[x] = v & 0x3FF;
      }
      return true;
    case P::kFloat32: {
      auto value = [](const uint8_t* p) {
        float f;
        std::memcpy(&f, p, 4);
        // Range is tested before the cast because converting an out-of-range float to int is
        // undefined. Values in between round to nearest: 0.5 becomes 32767.5 + 0.5 = 32768.
        if (!(f > 0.0f)) return int32_t(0);  // also NaN
        if (f >= 1.0f) return int32_t(65535);
        return int32_t(f * 65535.0f + 0.5f);
      };
      for (int x = 0; x < n; ++x, src += bpp) {
        r[x] = value(src + 4 * l.r), g[x] = value(src + 4 * l.g), b[x] = value(src + 4 * l.b);
        a[x] = value(src + 4 * l.a);
      }
      return true;
    }
    case P::kNoLayout: break;
  }
  return false;
}

// Writes n pixels, clamping to what the storage can hold rather than to the entry's min and max,
// so codes outside a 64 to 940 range survive. `a` is read only where the format stores alpha.
// Returns false with nothing written when there is no RGB packing.
bool PnPackRgbLine(const PnPixelLayout& l, uint8_t* dst, int n, const int32_t* r, const int32_t* g,
                   const int32_t* b, const int32_t* a) {
  const int bpp = l.bytesPerPixel;
  switch (l.packing) {
    case P::kBytes:
      for (int x = 0; x < n; ++x, dst += bpp) {
        dst[l.r] = uint8_t(Clamp(r[x], 255)), dst[l.g] = uint8_t(Clamp(g[x], 255));
        dst[l.b] = uint8_t(Clamp(b[x], 255));
        if (l.a >= 0) dst[l.a] = uint8_t(Clamp(a[x], 255));
      }
      return true;
    case P::kWords16LE:
    case P::kWords16BE: {
      const bool be = l.packing == P::kWords16BE;
      auto put = [be](uint8_t* p, int32_t v) {
        const uint16_t w = uint16_t(Clamp(v, 65535));
        // The low byte goes second in big-endian words and first in little-endian ones.
        p[be ? 1 : 0] = uint8_t(w), p[be ? 0 : 1] = uint8_t(w >> 8);
      };
      for (int x = 0; x < n; ++x, dst += bpp) {
        put(dst + 2 * l.r, r[x]), put(dst + 2 * l.g, g[x]), put(dst + 2 * l.b, b[x]);
        if (l.a >= 0) put(dst + 2 * l.a, a[x]);
      }
      return true;
    }
    case P::kWord10RG:
      for (int x = 0; x < n; ++x, dst += 4)
        Store32LE(dst, uint32_t(Clamp(r[x], 1023)) | uint32_t(Clamp(g[x], 1023)) << 10 |
                           uint32_t(Clamp(b[x], 1023)) << 20);
      return true;
    case P::kWordDpxBE:
    case P::kWordDpxLE: {
      const bool be = l.packing == P::kWordDpxBE;
      for (int x = 0; x < n; ++x, dst += 4) {
        const uint32_t w = uint32_t(Clamp(r[x], 1023)) << 22 | uint32_t(Clamp(g[x], 1023)) << 12 |
                           uint32_t(Clamp(b[x], 1023)) << 2;
        if (be)
          Store32BE(dst, w);
        else
          Store32LE(dst, w);
      }
      return true;
    }
    case P::kBits40BE:
      for (int x = 0; x < n; ++x, dst += 5) {
        // Widened to 64 bits before shifting, because red at bit 30 would lose its upper eight
        // bits in a 32-bit word; those are the bits that go into the first byte.
        const uint64_t v = uint64_t(Clamp(r[x], 1023)) << 30 | uint64_t(Clamp(g[x], 1023)) << 20 |
                           uint64_t(Clamp(b[x], 1023)) << 10 | uint64_t(Clamp(a[x], 1023));
        dst[0] = uint8_t(v >> 32);
        Store32BE(dst + 1, uint32_t(v));
      }
      return true;
    case P::kFloat32: {
      auto put = [](uint8_t* p, int32_t v) {
        // Maps 65535 to exactly 1.0, the inverse of the scaling in PnUnpackRgbLine. The memcpy
        // stores the float in the host's byte order without needing an aligned row.
        const float f = float(Clamp(v, 65535)) / 65535.0f;
        std::memcpy(p, &f, 4);
      };
      for (int x = 0; x < n; ++x, dst += bpp) {
        put(dst + 4 * l.r, r[x]), put(dst + 4 * l.g, g[x]), put(dst + 4 * l.b, b[x]);
        put(dst + 4 * l.a, a[x]);
      }
      return true;
    }
    case P::kNoLayout: break;
  }
  return false;
}
