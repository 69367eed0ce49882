// Legal-range limits of Y'CbCr frames, 8-bit and v210 (a 1280-pixel row,
// whose last group is partly used, and rows of whole groups, included).
#include <gtest/gtest.h>

#include <cstring>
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

// Every sample value in every place of a pair or a v210 group, rows back
// to back and rows with room after them, blocks of the loops and the
// words after the last block: each sample ends clamped to its own limits
// and nothing else changes (the two top bits of a v210 word included).
TEST(PnYuvLevels, EveryValueInEveryPlaceIsClampedToItsOwnLimits) {
  struct Limits {
    bool white, black;
  } limits[] = {{false, false}, {true, false}, {false, true}};
  for (const Limits& l : limits)
    for (uint32_t code : {kPixFmt_2vuy, kPixFmt_yuy2})
      for (int pad : {0, 12}) {
        const int width = 2 * 256 + 6, height = 3, pitch = 2 * width + pad;
        std::vector<uint8_t> frame(size_t(pitch) * height);
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i / 4 + i * 7);
        const std::vector<uint8_t> before = frame;
        ASSERT_EQ(PnLimitYuvLevels(frame.data(), code, width, height, pitch, l.white, l.black),
                  kPnErrSuccess);
        const bool lumaFirst = code == kPixFmt_yuy2;
        for (int row = 0; row < height; ++row)
          for (int i = 0; i < pitch; ++i) {
            const size_t at = size_t(row) * pitch + i;
            int want = before[at];
            if (i < 2 * width) {
              const bool luma = (i % 2 == 0) == lumaFirst;
              const int high = l.white ? 255 : luma ? 235 : 240, low = l.black ? 0 : 16;
              want = want < low ? low : want > high ? high : want;
            }
            ASSERT_EQ(int(frame[at]), want) << "row " << row << " byte " << i << " pad " << pad;
          }
      }
  for (const Limits& l : limits)
    for (int groups : {4 * 64, 4 * 64 + 3}) {
      const int width = 6 * groups, height = 2, words = 4 * groups, pitch = 4 * words + 16;
      std::vector<uint8_t> frame(size_t(pitch) * height);
      for (int row = 0; row < height; ++row)
        for (int i = 0; i < pitch / 4; ++i) {
          // Field f of word i runs through every 10-bit value.
          const uint32_t v = uint32_t(i * 3 + row), top = uint32_t(i % 4) << 30;
          const uint32_t w = top | (v & 0x3FF) | ((v + 341) & 0x3FF) << 10 | ((v + 682) & 0x3FF) << 20;
          std::memcpy(&frame[size_t(row) * pitch + 4 * i], &w, 4);
        }
      const std::vector<uint8_t> before = frame;
      ASSERT_EQ(PnLimitYuvLevels(frame.data(), kPixFmt_v210, width, height, pitch, l.white, l.black),
                kPnErrSuccess);
      for (int row = 0; row < height; ++row)
        for (int i = 0; i < pitch / 4; ++i) {
          uint32_t w, was;
          std::memcpy(&w, &frame[size_t(row) * pitch + 4 * i], 4);
          std::memcpy(&was, &before[size_t(row) * pitch + 4 * i], 4);
          uint32_t want = was;
          if (i < words) {
            want = was & 0xC0000000u;
            for (int f = 0; f < 3; ++f) {
              // Words alternate Cb Y Cr / Y Cb Y: luma in the middle of even words.
              const bool luma = (f == 1) == (i % 2 == 0);
              const uint32_t high = l.white ? 1023 : luma ? 940 : 960, low = l.black ? 0 : 64;
              uint32_t v = was >> (10 * f) & 0x3FF;
              v = v < low ? low : v > high ? high : v;
              want |= v << (10 * f);
            }
          }
          ASSERT_EQ(w, want) << "row " << row << " word " << i << " groups " << groups;
        }
    }
}

}  // namespace
