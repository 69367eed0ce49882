// The stand-in host's synthetic pictures as tests judge output by them:
// the source as 8-bit RGB or as the host renders it in a pixel format, and
// the comparison of two 8-bit images.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/four_cc.h"
#include "host/host_pixel_formats.h"
#include "host/synthetic_source.h"

namespace synthetic_pictures {

inline uint8_t Code8(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// The source picture as 8-bit RGB, top row first.
inline std::vector<uint8_t> SourceRgb(int32_t w, int32_t h, int64_t frame) {
  const host::SyntheticPicture pic(w, h, frame);
  std::vector<uint8_t> rgb(size_t(3) * w * h);
  std::vector<host::Rgb> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    pic.Row(y, row.data());
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &rgb[size_t(3) * (size_t(y) * w + x)];
      p[0] = Code8(row[size_t(x)].r), p[1] = Code8(row[size_t(x)].g),
      p[2] = Code8(row[size_t(x)].b);
    }
  }
  return rgb;
}

// The source picture as the host renders it in a pixel format (given as
// its four characters), top row first.
inline std::vector<uint8_t> SourceIn(const char* format, int32_t w, int32_t h, int64_t frame) {
  uint32_t code = 0;
  host::ParsePixelCode(format, &code);
  const int32_t rowBytes = host::HostRowBytes(code, w);
  std::vector<uint8_t> out(size_t(rowBytes) * h);
  host::RenderPicture(host::SyntheticPicture(w, h, frame), code, out.data(), rowBytes);
  return out;
}

// Largest and mean absolute difference of two byte images of 8-bit values.
inline void Compare(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int maxDiff,
                    double maxMean, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  int worst = 0;
  double sum = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const int d = std::abs(int(got[i]) - int(want[i]));
    worst = std::max(worst, d);
    sum += d;
  }
  EXPECT_LE(worst, maxDiff) << what;
  EXPECT_LE(sum / double(got.size()), maxMean) << what;
}

}  // namespace synthetic_pictures
