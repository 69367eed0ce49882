// Legal-range limits of Y'CbCr frames, 8-bit and v210 (a 1280-pixel row,
// whose last group is partly used, and rows of whole groups, included).
#include <gtest/gtest.h>

#include <vector>

#include "frame/pixel_format_codes.h"
#include "frame/pn_pixel_layout.h"
#include "frame/pn_yuv_levels.h"

namespace {

TEST(PnYuvLevels, LimitsUnlessSuperWhitesOrBlacksAreAllowed) {
  struct Case {
    uint32_t code;
    int width;
    int32_t high, low;  // samples to limit
    bool white, black;
    int32_t wantHigh, wantLow;  // luma after the limits
  };
  const Case cases[] = {
      {kPixFmt_2vuy, 6, 250, 2, false, false, 235, 16},
      {kPixFmt_2vuy, 6, 250, 2, true, false, 250, 16},
      {kPixFmt_yuy2, 6, 250, 2, false, true, 235, 2},
      {kPixFmt_v219, 1280, 1010, 8, false, false, 940, 64},
      {kPixFmt_v219, 1280, 1010, 8, true, true, 1010, 8},
      // Whole pairs and whole v210 groups: clamped where the samples lie.
      {kPixFmt_2vuy, 1920, 250, 2, false, false, 235, 16},
      {kPixFmt_v219, 1920, 1010, 8, false, false, 940, 64},
      {kPixFmt_v219, 1920, 1023, 0, true, false, 1023, 64},
      {kPixFmt_yuy2, 1920, 250, 2, false, false, 235, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const PnPixelLayout& layout = *PnFindPixelLayout(c.code);
    const int pitch = int(PnMinRowBytes(layout, c.width)) + 32, pairs = PnPairCount(c.width);
    std::vector<uint8_t> frame(size_t(pitch) * 2);
    std::vector<int32_t> y(static_cast<size_t>(c.width)), cb(static_cast<size_t>(pairs)),
        cr(static_cast<size_t>(pairs));
    for (int x = 0; x < c.width; ++x) y[size_t(x)] = x % 2 ? c.low : c.high;
    for (int k = 0; k < pairs; ++k) cb[size_t(k)] = c.high, cr[size_t(k)] = c.low;
    for (int row = 0; row < 2; ++row)
      PnPackYuvLine(layout, &frame[size_t(row) * pitch], c.width, y.data(), cb.data(), cr.data());
    ASSERT_EQ(PnLimitYuvLevels(frame.data(), c.code, c.width, 2, pitch, c.white, c.black),
              kPnErrSuccess);
    PnUnpackYuvLine(layout, &frame[size_t(pitch)], c.width, y.data(), cb.data(), cr.data());
    // The row's last pixels too.
    for (int x : {0, 1, c.width - 2, c.width - 1})
      EXPECT_EQ(y[size_t(x)], x % 2 ? c.wantLow : c.wantHigh) << x;
    const int32_t chromaHigh = c.white ? c.high : (c.code == kPixFmt_v219 ? 960 : 240);
    EXPECT_EQ(cb[size_t(pairs - 1)], chromaHigh);
    EXPECT_EQ(cr[size_t(pairs - 1)], c.wantLow);
  }
  std::vector<uint8_t> rgb(16);
  EXPECT_EQ(PnLimitYuvLevels(rgb.data(), kPixFmt_bgrA, 4, 1, 16, false, false),
            kPnErrParameterNotSupported);
  EXPECT_EQ(PnLimitYuvLevels(rgb.data(), kPixFmt_2vuy, 16, 1, 16, false, false),
            kPnErrInvalidParameter);
}

}  // namespace
