// The pixel layouts the image converters read and write, by pixel-format
// code, and the line packers and unpackers both converters share. Components
// travel between them as plain int32 values: 4:2:2 lines as one luma per
// pixel and one Cb and Cr per pair of pixels, RGB lines as four planes.
#pragma once

#include <cstdint>

enum class PnPixelFamily : uint8_t {
  kUnknown,
  kYuv8,   // 8-bit 4:2:2, two pixels in four bytes
  kYuv10,  // 10-bit 4:2:2, six pixels in four 32-bit words
  kRgb,
  kVuyp,  // 8-bit 4:4:4: Cr, Cb, Y, A
  kYVrF,  // float 4:4:4: Cr, Cb, Y, A, normalised
};

enum class PnRgbPacking : uint8_t {
  kBytes,      // one byte per component at the positions r, g, b, a
  kWords16LE,  // one little-endian 16-bit word per component
  kWords16BE,
  kWord10RG,   // little-endian word: R bits 0-9, G 10-19, B 20-29
  kWordDpxBE,  // word R bits 22-31, G 12-21, B 2-11, stored big-endian
  kWordDpxLE,  // the same word stored little-endian
  kBits40BE,   // 40-bit big-endian: R bits 30-39, G 20-29, B 10-19, A 0-9
  kFloat32,    // 32-bit floats 0..1 at the positions r, g, b, a
  kNoLayout,   // known by size and range only
};

struct PnPixelLayout {
  uint32_t code;
  PnPixelFamily family;
  // 4:2:2 families.
  bool lumaFirst;       // Y0 Cb Y1 Cr rather than Cb Y0 Cr Y1
  bool bigEndianWords;  // 10-bit: DPX word packing rather than v210
  // RGB family.
  PnRgbPacking packing;
  uint8_t bytesPerPixel;
  int8_t r, g, b, a;  // component positions; a < 0: no alpha
  int32_t max;        // value of full intensity (float layouts: 65535)
  int32_t min;        // value of black (64 for the SMPTE-range codes)
};

// The layout of a code, or null when the converters do not know it.
const PnPixelLayout* PnFindPixelLayout(uint32_t code);

// Smallest number of bytes a row of `width` pixels occupies; 0 when unknown.
// 10-bit 4:2:2 rows end at the last word that holds a component.
int64_t PnMinRowBytes(const PnPixelLayout& layout, int width);

inline int PnPairCount(int width) { return (width + 1) / 2; }

inline bool PnIsYuv422(const PnPixelLayout& l) {
  return l.family == PnPixelFamily::kYuv8 || l.family == PnPixelFamily::kYuv10;
}

// Component i of a 10-bit 4:2:2 line, whose components run Cb0 Y0 Cr0 Y1
// Cb1 Y2 ... three to a 32-bit word: v210 from the low bits of little-endian
// words, DPX from the high bits of big-endian words.
inline int32_t PnComponent10(const uint8_t* line, bool dpx, int i) {
  const uint8_t* p = line + (i / 3) * 4;
  const uint32_t w =
      dpx ? uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24
          : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  const int slot = i % 3;
  return int32_t(w >> (dpx ? 22 - 10 * slot : 10 * slot) & 0x3FF);
}

// 4:2:2 lines. y has `width` entries, cb and cr PnPairCount(width). An odd
// width ends in half a pair: its missing Cr repeats the previous pair's (or
// is neutral), and on packing only the bytes of that half are written.
void PnUnpackYuvLine(const PnPixelLayout& layout, const uint8_t* src, int width, int32_t* y,
                     int32_t* cb, int32_t* cr);
void PnPackYuvLine(const PnPixelLayout& layout, uint8_t* dst, int width, const int32_t* y,
                   const int32_t* cb, const int32_t* cr);
// One pair, read straight from a line (no other bytes are touched).
void PnReadYuvPair(const PnPixelLayout& layout, const uint8_t* line, int width, int pair,
                   int32_t& cb, int32_t& y0, int32_t& cr, int32_t& y1);

// RGB lines. A layout without alpha reads alpha as its maximum; packing
// limits every value to the code's field. False for kNoLayout.
bool PnUnpackRgbLine(const PnPixelLayout& layout, const uint8_t* src, int n, int32_t* r, int32_t* g,
                     int32_t* b, int32_t* a);
bool PnPackRgbLine(const PnPixelLayout& layout, uint8_t* dst, int n, const int32_t* r,
                   const int32_t* g, const int32_t* b, const int32_t* a);

// Maps a component from one range to another: black to black, full to full,
// rounded, never above the destination's maximum nor below 0.
inline int32_t PnRescale(int32_t v, int32_t fromMax, int32_t fromMin, int32_t toMax,
                         int32_t toMin) {
  if (fromMax == toMax && fromMin == toMin) return v;
  const double x =
      double(v - fromMin) / double(fromMax - fromMin) * double(toMax - toMin) + double(toMin) + 0.5;
  if (x <= 0) return 0;
  if (x >= double(toMax)) return toMax;
  return int32_t(x);
}
