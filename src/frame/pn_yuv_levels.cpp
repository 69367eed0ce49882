#include "frame/pn_yuv_levels.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "frame/pn_pixel_layout.h"

PnErr PnLimitYuvLevels(uint8_t* frame, uint32_t code, int width, int height, int pitch,
                       bool allowSuperWhite, bool allowSuperBlack) {
  const PnPixelLayout* layout = PnFindPixelLayout(code);
  if (!layout || !PnIsYuv422(*layout)) return kPnErrParameterNotSupported;
  if (!frame || width <= 0 || height < 0 || std::abs(int64_t(pitch)) < PnMinRowBytes(*layout, width))
    return kPnErrInvalidParameter;
  if (allowSuperWhite && allowSuperBlack) return kPnErrSuccess;
  const bool tenBit = layout->family == PnPixelFamily::kYuv10;
  const int32_t scale = tenBit ? 4 : 1;
  const int32_t low = allowSuperBlack ? 0 : 16 * scale;
  const int32_t lumaHigh = allowSuperWhite ? 255 * scale + (tenBit ? 3 : 0) : 235 * scale;
  const int32_t chromaHigh = allowSuperWhite ? lumaHigh : 240 * scale;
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
