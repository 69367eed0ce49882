#include "frame/pn_yuv_levels.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/pn_pixel_layout.h"

namespace {

// 8-bit 4:2:2 samples of a row, clamped where they lie.
void LimitRow8(uint8_t* p, int bytes, bool lumaFirst, uint8_t low, uint8_t lumaHigh,
               uint8_t chromaHigh) {
  const uint8_t high0 = lumaFirst ? lumaHigh : chromaHigh,
                high1 = lumaFirst ? chromaHigh : lumaHigh;
  for (int i = 0; i + 1 < bytes; i += 2) {
    p[i] = std::clamp(p[i], low, high0);
    p[i + 1] = std::clamp(p[i + 1], low, high1);
  }
}

// v210 groups of a row (four words: Cb Y Cr, Y Cb Y, Cr Y Cb, Y Cr Y),
// each 10-bit field clamped where it lies.
void LimitRowV210(uint8_t* p, int groups, uint32_t low, uint32_t lumaHigh, uint32_t chromaHigh) {
  for (int i = 0; i < groups * 4; ++i) {
    const bool lumaInMiddle = i % 2 == 0;
    const uint32_t outer = lumaInMiddle ? chromaHigh : lumaHigh,
                   middle = lumaInMiddle ? lumaHigh : chromaHigh;
    uint32_t w;
    std::memcpy(&w, p + 4 * i, 4);
    const uint32_t f0 = std::clamp(w & 0x3FF, low, outer),
                   f1 = std::clamp(w >> 10 & 0x3FF, low, middle),
                   f2 = std::clamp(w >> 20 & 0x3FF, low, outer);
    w = (w & 0xC0000000u) | f0 | f1 << 10 | f2 << 20;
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
    for (int row = 0; row < height; ++row)
      LimitRow8(frame + std::ptrdiff_t(row) * pitch, 2 * width, layout->lumaFirst, uint8_t(low),
                uint8_t(lumaHigh), uint8_t(chromaHigh));
    return kPnErrSuccess;
  }
  if (tenBit && !layout->bigEndianWords && !layout->lumaFirst && width % 6 == 0) {
    for (int row = 0; row < height; ++row)
      LimitRowV210(frame + std::ptrdiff_t(row) * pitch, width / 6, uint32_t(low),
                   uint32_t(lumaHigh), uint32_t(chromaHigh));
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
