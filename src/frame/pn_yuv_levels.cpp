#include "frame/pn_yuv_levels.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/pn_pixel_layout.h"

namespace {

// Each loop is built for AVX-512, AVX2 and the baseline processor from the
// same plain C++; the loader picks one at start-up.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define PN_LEVEL_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define PN_LEVEL_CLONES
#endif

// The limits repeat every four bytes (8-bit) or every four words (v210):
// a block of them, laid out once, lets the loops below run over the row
// with one compare per sample and lane.
constexpr int kBlock = 64;

// 8-bit 4:2:2 samples, `bytes` a multiple of 4, clamped where they lie.
PN_LEVEL_CLONES void LimitBytes(uint8_t* __restrict p, int bytes, const uint8_t* __restrict high,
                                uint8_t low) {
  int i = 0;
  for (; i + kBlock <= bytes; i += kBlock)
    for (int k = 0; k < kBlock; ++k) {
      const uint8_t v = p[i + k] < low ? low : p[i + k];
      p[i + k] = v > high[k] ? high[k] : v;
    }
  for (; i < bytes; ++i) p[i] = std::clamp(p[i], low, high[i % kBlock]);
}

// v210 groups of a row (four words: Cb Y Cr, Y Cb Y, Cr Y Cb, Y Cr Y),
// each 10-bit field compared where it lies, against limits shifted to its
// position: low[f][k] and high[f][k] are field f's limits in word k of a
// block.
PN_LEVEL_CLONES void LimitWords(uint8_t* p, int words, const uint32_t (*__restrict low)[kBlock / 4],
                                const uint32_t (*__restrict high)[kBlock / 4]) {
  constexpr int kWords = kBlock / 4;
  constexpr uint32_t kField[3] = {0x3FFu, 0x3FFu << 10, 0x3FFu << 20};
  const auto limit = [&](uint32_t w, int k) {
    uint32_t out = w & 0xC0000000u;
    for (int f = 0; f < 3; ++f) {
      uint32_t v = w & kField[f];
      v = v < low[f][k] ? low[f][k] : v;
      out |= v > high[f][k] ? high[f][k] : v;
    }
    return out;
  };
  int i = 0;
  for (; i + kWords <= words; i += kWords)
    for (int k = 0; k < kWords; ++k) {
      uint32_t w;
      std::memcpy(&w, p + 4 * (i + k), 4);
      w = limit(w, k);
      std::memcpy(p + 4 * (i + k), &w, 4);
    }
  // The row's last words, fewer than a block.
  for (int k = 0; i < words; ++i, ++k) {
    uint32_t w;
    std::memcpy(&w, p + 4 * i, 4);
    w = limit(w, k);
    std::memcpy(p + 4 * i, &w, 4);
  }
}

}  // namespace

PnErr PnLimitYuvLevels(uint8_t* frame, uint32_t code, int width, int height, int pitch,
                       bool allowSuperWhite, bool allowSuperBlack) {
  const PnPixelLayout* layout = PnFindPixelLayout(code);
  if (!layout || !PnIsYuv422(*layout)) return kPnErrParameterNotSupported;
  if (!frame || width <= 0 || height < 0 ||
      std::abs(int64_t(pitch)) < PnMinRowBytes(*layout, width))
    return kPnErrInvalidParameter;
  if (allowSuperWhite && allowSuperBlack) return kPnErrSuccess;
  const bool tenBit = layout->family == PnPixelFamily::kYuv10;
  const int32_t scale = tenBit ? 4 : 1;
  const int32_t low = allowSuperBlack ? 0 : 16 * scale;
  const int32_t lumaHigh = allowSuperWhite ? 255 * scale + (tenBit ? 3 : 0) : 235 * scale;
  const int32_t chromaHigh = allowSuperWhite ? lumaHigh : 240 * scale;
  // Rows of whole pairs (8-bit) or whole v210 groups are clamped where
  // the samples lie; other widths go through the line unpacking, which
  // knows their last partial pair or group.
  if (layout->family == PnPixelFamily::kYuv8 && width % 2 == 0) {
    uint8_t high[kBlock];
    for (int k = 0; k < kBlock; ++k)
      high[k] = uint8_t((k % 2 == 0) == layout->lumaFirst ? lumaHigh : chromaHigh);
    // Rows that lie back to back are one run.
    if (pitch == 2 * width && int64_t(pitch) * height <= INT32_MAX) {
      LimitBytes(frame, pitch * height, high, uint8_t(low));
      return kPnErrSuccess;
    }
    for (int row = 0; row < height; ++row)
      LimitBytes(frame + std::ptrdiff_t(row) * pitch, 2 * width, high, uint8_t(low));
    return kPnErrSuccess;
  }
  if (tenBit && !layout->bigEndianWords && !layout->lumaFirst && width % 6 == 0) {
    uint32_t lows[3][kBlock / 4], highs[3][kBlock / 4];
    for (int k = 0; k < kBlock / 4; ++k) {
      const bool lumaInMiddle = k % 2 == 0;
      const uint32_t outer = uint32_t(lumaInMiddle ? chromaHigh : lumaHigh),
                     middle = uint32_t(lumaInMiddle ? lumaHigh : chromaHigh);
      for (int f = 0; f < 3; ++f) {
        lows[f][k] = uint32_t(low) << (10 * f);
        highs[f][k] = (f == 1 ? middle : outer) << (10 * f);
      }
    }
    for (int row = 0; row < height; ++row)
      LimitWords(frame + std::ptrdiff_t(row) * pitch, width / 6 * 4, lows, highs);
    return kPnErrSuccess;
  }
  const int pairs = PnPairCount(width);
  std::vector<int32_t> y(size_t(width) + 1), cb(size_t(pairs) + 1), cr(size_t(pairs) + 1);
  for (int row = 0; row < height; ++row) {
    uint8_t* line = frame + std::ptrdiff_t(row) * pitch;
    PnUnpackYuvLine(*layout, line, width, y.data(), cb.data(), cr.data());
    for (int x = 0; x < width; ++x) y[size_t(x)] = std::clamp(y[size_t(x)], low, lumaHigh);
    for (int k = 0; k < pairs; ++k) {
      cb[size_t(k)] = std::clamp(cb[size_t(k)], low, chromaHigh);
      cr[size_t(k)] = std::clamp(cr[size_t(k)], low, chromaHigh);
    }
    PnPackYuvLine(*layout, line, width, y.data(), cb.data(), cr.data());
  }
  return kPnErrSuccess;
}
