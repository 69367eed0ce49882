/*
 * Maps render depths to pixel formats and rewrites deep layers as four 16-bit components per
 * pixel. One table drives the lookups and the conversion, so a layout's size, alpha and number
 * type are stated once. AEExportToARgB walks the source by its row stride and packs its output
 * without padding.
 */
#include "aeoutput/ae_export_layer.h"

#include <cmath>
#include <cstring>

#include "frame/pixel_format_codes.h"

namespace {

// Full scale is 32768, not 65535; a word of 40000 is cut to it.
constexpr uint16_t kFull16 = 32768;

struct LayerLayout {
  uint32_t code;
  int depth;  // bits per pixel
  int pixelBytes;
  bool alpha;
  bool floats;
};

constexpr LayerLayout kLayouts[] = {
    // clang-format off
    {kPixFmt_rgb_, 24, 3, false, false},  {kPixFmt_argB, 32, 4, true, false},
    {kPixFmt__RgB, 48, 6, false, false},  {kPixFmt_ARgB, 64, 8, true, false},
    {kPixFmt__RgF, 96, 12, false, true},  {kPixFmt_ARgF, 128, 16, true, true},
    // clang-format on
};

const LayerLayout* Find(uint32_t code) {
  for (const auto& l : kLayouts) {
    if (l.code == code) return &l;
  }
  return nullptr;
}

uint16_t FromWord(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v > kFull16 ? kFull16 : v;
}

uint16_t FromFloat(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  // Written as a negated comparison because every ordered comparison with not-a-number is false.
  if (!(v > 0.0f)) return 0;  // negative and not-a-number
  if (v >= 1.0f) return kFull16;
  // Rounds to the nearest step: 0.5 becomes 16384.
  return uint16_t(std::lround(v * float(kFull16)));
}

}  // namespace

uint32_t AEExportLayerFormat(int depth) {
  for (const auto& l : kLayouts)
    if (l.depth == depth) return l.code;
  return 0;
}

int AEExportLayerPixelBytes(uint32_t code) {
  const LayerLayout* l = Find(code);
  return l ? l->pixelBytes : 0;
}

bool AEExportNeedsConversion(uint32_t code) {
  const LayerLayout* l = Find(code);
  return l && l->pixelBytes > 4;
}

bool AEExportToARgB(const uint8_t* pixels, int64_t rowBytes, int32_t width, int32_t height,
                    uint32_t code, std::vector<uint8_t>* out) {
  const LayerLayout* l = Find(code);
  // The row size is computed in 64 bits to avoid overflow: 1920 pixels of 'ARgB' need 15360 bytes.
  if (!l || l->pixelBytes <= 4 || !pixels || !out || width <= 0 || height <= 0 ||
      rowBytes < int64_t(l->pixelBytes) * width) {
    return false;
  }
  const int component = l->floats ? 4 : 2;
  // Written into out as it is: a caller that keeps it for every frame
  // touches no new memory.
  out->resize(size_t(width) * 8 * size_t(height));
  uint8_t* d = out->data();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = pixels + y * rowBytes;
    for (int32_t x = 0; x < width; ++x, s += l->pixelBytes, d += 8) {
      uint16_t v[4];
      v[0] = kFull16;
      const uint8_t* c = s;
      // Without alpha the loop starts at red, while c still begins at the pixel's first byte, and
      // v[0] keeps full scale.
      for (int i = l->alpha ? 0 : 1; i < 4; ++i, c += component) {
        v[i] = l->floats ? FromFloat(c) : FromWord(c);
      }
      std::memcpy(d, v, 8);
    }
  }
  return true;
}
