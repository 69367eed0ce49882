// Copy and layout-conversion kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/ip_kernels.h"
#include "frame/ip_kernels_copy.h"
#include "ip_test_frames.h"

using ip_test::Picture;
using ip_test::Word;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Le32(std::uint32_t w) {
  return {std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(w >> 16), std::uint8_t(w >> 24)};
}
Bytes Le16s(std::initializer_list<std::uint16_t> ws) {
  Bytes b;
  for (auto w : ws) {
    b.push_back(std::uint8_t(w));
    b.push_back(std::uint8_t(w >> 8));
  }
  return b;
}

struct PixelCase {
  const char* name;
  IpScanCopyFn line;
  Bytes src;   // one pixel
  Bytes want;  // its destination bytes
};

// One pixel of each layout change, with the bytes the layouts promise.
TEST(IpScanCopy, PixelLayouts) {
  const PixelCase cases[] = {
      // clang-format off
      {"RGBA8->BGRA8", IpScan_Copy_RGBA8_To_BGRA8, {1, 2, 3, 4}, {3, 2, 1, 4}},
      {"ARGB8->BGRA8", IpScan_Copy_ARGB8_To_BGRA8, {1, 2, 3, 4}, {4, 3, 2, 1}},
      {"BGRA->RGBA", IpScan_Copy_BGRA_To_RGBA, {1, 2, 3, 4}, {3, 2, 1, 4}},
      {"BGRA->ABGR", IpScan_Copy_BGRA_To_ABGR, {1, 2, 3, 4}, {4, 1, 2, 3}},
      {"BGRA->ARGB", IpScan_Copy_BGRA_To_ARGB, {1, 2, 3, 4}, {4, 3, 2, 1}},
      {"BGRA->RGB", IpScan_Copy_BGRA_To_RGB, {1, 2, 3, 4}, {3, 2, 1}},
      {"BGRA->BGR", IpScan_Copy_BGRA_To_BGR, {1, 2, 3, 4}, {1, 2, 3}},
      {"RGB->RGBA8", IpScan_Copy_RGB_To_RGBA8, {1, 2, 3}, {1, 2, 3, 255}},
      {"RGB->ARGB8", IpScan_Copy_RGB_To_ARGB8, {1, 2, 3}, {255, 1, 2, 3}},
      {"RGB->BGRA8", IpScan_Copy_RGB_To_BGRA8, {1, 2, 3}, {3, 2, 1, 255}},
      {"BGR->BGRA8", IpScan_Copy_BGR_To_BGRA8, {1, 2, 3}, {1, 2, 3, 255}},
      {"Endian32", IpScan_Copy_Endian32, {1, 2, 3, 4}, {4, 3, 2, 1}},
      // The hosts' 16-bit layouts are white at 32768; above it is clamped.
      {"BGRA16->BGRA8", IpScan_Copy_BGRA16_To_BGRA8, Le16s({32768, 16384, 0, 40000}), {255, 128, 0, 255}},
      {"ARGB16->BGRA8", IpScan_Copy_ARGB16_To_BGRA8, Le16s({32768, 16384, 8192, 0}), {0, 64, 128, 255}},
      {"RGB16->BGRA8", IpScan_Copy_RGB16_To_BGRA8, Le16s({0xA100, 0xB200, 0xC300}), {0xC3, 0xB2, 0xA1, 255}},
      {"ARGB16->RGB16", IpScan_Copy_ARGB16_To_RGB16, Le16s({1, 2, 3, 4}), Le16s({2, 3, 4})},
      {"BGRA->RGB16", IpScan_Copy_BGRA_To_RGB16, {1, 2, 3, 4}, {3, 0, 2, 0, 1, 0}},
      {"BGRA->RGB10 blue", IpScan_Copy_BGRA_To_RGB10, {255, 0, 0, 9}, Le32(0x3FC00000)},
      {"RGB8->RGB10 black", IpScan_Copy_RGB8_To_RGB10, {0, 0, 0}, Le32(0xC0000000)},
      {"RGB8->RGB10", IpScan_Copy_RGB8_To_RGB10, {1, 2, 3}, Le32(0xC0000000 | 4 | (8 << 10) | (12 << 20))},
      {"RGB16LE->RGB10", IpScan_Copy_RGB16LE_To_RGB10, Le16s({0xFFFF, 0x0040, 0x8000}), Le32(0x3FF | (1 << 10) | (0x200 << 20))},
      {"RGB10->BGRA8", IpScan_Copy_RGB10_To_BGRA8, Le32(0x3FF | (0x200 << 10) | (0x004 << 20)), {1, 0x80, 0xFF, 255}},
      {"BGRA->DpxLE", IpScan_Copy_BGRA_To_DpxLE, {3, 2, 1, 0}, Le32((4u << 22) | (8u << 12) | (12u << 2))},
      {"BGRA->DpxBE", IpScan_Copy_BGRA_To_DpxBE, {3, 2, 1, 0}, Le32(__builtin_bswap32((4u << 22) | (8u << 12) | (12u << 2)))},
      {"DpxLE->BGRA8", IpScan_Copy_DpxLE_To_BGRA8, Le32((0x3FFu << 22) | (0x200u << 12) | (0x7u << 2)), {1, 0x80, 0xFF, 255}},
      {"DpxBE->BGRA8", IpScan_Copy_DpxBE_To_BGRA8, Le32(__builtin_bswap32((0x3FFu << 22) | (0x200u << 12) | (0x7u << 2))), {1, 0x80, 0xFF, 255}},
      // clang-format on
  };
  for (const auto& c : cases) {
    Bytes dst(c.want.size() + 4, 0xEE);
    c.line(dst.data(), 0, c.src.data(), 0, 1);
    EXPECT_EQ(c.want, Bytes(dst.begin(), dst.begin() + c.want.size())) << c.name;
    EXPECT_EQ(Bytes(4, 0xEE), Bytes(dst.end() - 4, dst.end())) << c.name << " wrote past its pixel";
  }
}

// Float pictures beyond 0..1 (super-whites, negative excursions) are limited,
// never wrapped.
TEST(IpScanCopy, FloatsAreClampedNotWrapped) {
  const float src[8] = {1.5f, -0.25f, 0.5f, 1.0f, 100.0f, 0.0f, NAN, 0.999f};
  std::uint8_t out[8];
  IpScan_Copy_BGRX32f_To_BGRA8(out, 0, src, 0, 2);
  EXPECT_EQ((Bytes{255, 0, 127, 255, 255, 0, 0, 254}), Bytes(out, out + 8));
  std::uint8_t rgb[6];
  IpScan_Copy_BGRX32f_To_BGR8(rgb, 0, src, 0, 2);
  EXPECT_EQ((Bytes{255, 0, 127, 255, 0, 0}), Bytes(rgb, rgb + 6));
}

TEST(IpScanCopy, GeneralOffsetFormsMatchTheFixedOnes) {
  Picture src(4 * 7, 1);
  src.Randomise(3);
  Bytes a(28), b(28);
  IpScan_Copy_BGRA_To_DpxBE(a.data(), 0, src.Row(0), 0, 7);
  IpScan_Copy_RGBA_To_Dpx_General(b.data(), 0, src.Row(0), 0, 7, 2, 1, 0, 4, true);
  EXPECT_EQ(a, b);
  IpScan_Copy_BGRA_To_RGB10(a.data(), 0, src.Row(0), 0, 7);
  IpScan_Copy_RGBA_To_RGB10_General(b.data(), 0, src.Row(0), 0, 7, 2, 1, 0, 4);
  EXPECT_EQ(a, b);

  // RGB (3-byte) source to BGRA, then three bytes only when an offset is -1.
  const std::uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
  Bytes out(8, 0xEE);
  IpScan_Copy_RGBA_To_RGBA_General(out.data(), 2, 1, 0, 3, 4, rgb, 0, 1, 2, -1, 3, 2);
  EXPECT_EQ((Bytes{3, 2, 1, 0xEE, 6, 5, 4, 0xEE}), out);
}

// A forward kernel and its inverse give back the picture (alpha made opaque
// for the layouts that do not carry it).
struct RoundTrip {
  const char* name;
  IpFrameCopyFn forward;
  IpFrameCopyFn back;
  int midBytesPerPixel;
  bool keepsAlpha;
};

TEST(IpFrameCopy, LayoutRoundTripsWithSignedPitchesAndOddWidths) {
  const RoundTrip trips[] = {
      {"RGBA8", IpFrame_Copy_BGRA8_To_RGBA8, IpFrame_Copy_RGBA8_To_BGRA8, 4, true},
      {"ARGB8", IpFrame_Copy_BGRA8_To_ARGB8, IpFrame_Copy_ARGB8_To_BGRA8, 4, true},
      {"Endian32", IpFrame_Copy_Endian32, IpFrame_Copy_Endian32, 4, true},
      {"RGB8", IpFrame_Copy_BGRA8_To_RGB8, IpFrame_Copy_RGB8_To_BGRA8, 3, false},
      {"BGR8", IpFrame_Copy_BGRA8_To_BGR8, IpFrame_Copy_BGR8_To_BGRA8, 3, false},
      {"RGB10", IpFrame_Copy_BGRA8_To_RGB10, IpFrame_Copy_RGB10_To_BGRA8, 4, false},
      {"DpxLE", IpFrame_Copy_BGRA8_To_DpxLE, IpFrame_Copy_DpxLE_To_BGRA8, 4, false},
      {"DpxBE", IpFrame_Copy_BGRA8_To_DpxBE, IpFrame_Copy_DpxBE_To_BGRA8, 4, false},
      {"RGB16", IpFrame_Copy_BGRA8_To_RGB16, nullptr, 6, false},
  };
  for (const auto& t : trips) {
    for (int width : {1, 7, 64}) {
      for (bool up : {false, true}) {
        const int h = 3;
        Picture src(4 * width, h), mid(t.midBytesPerPixel * width + 4, h), back(4 * width, h);
        src.Randomise(width);
        t.forward(mid.First(up), mid.Signed(up), src.First(false), src.pitch, width, h);
        if (t.back) {
          t.back(back.First(up), back.Signed(up), mid.First(up), mid.Signed(up), width, h);
        } else {
          // RGB16 is big-endian R, G, B: read it back by hand.
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < width; ++x) {
              const std::uint8_t* m = mid.Row(y) + 6 * x;
              std::uint8_t* b = back.Row(y) + 4 * x;
              b[0] = m[4];
              b[1] = m[2];
              b[2] = m[0];
              b[3] = 255;
            }
        }
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
              const int want = (c == 3 && !t.keepsAlpha) ? 255 : src.Row(y)[4 * x + c];
              ASSERT_EQ(want, back.Row(y)[4 * x + c]) << t.name << " w" << width << " up" << up;
            }
        EXPECT_TRUE(mid.GuardsIntact() && back.GuardsIntact()) << t.name;
      }
    }
  }
}

// Frames whose rows lie back to back go through the four-byte reorders as
// one run; each pixel must land where the row-by-row walk puts it, with
// the flip switch off (no flip whatever the signs) and on (a negative
// pitch on one side flips), and nothing may be written past the frame.
TEST(IpFrameCopy, FourByteReordersOfBackToBackRowsLandWhereTheRowWalkPutsThem) {
  struct Kernel {
    const char* name;
    IpFrameCopyFn frame;
    int order[4];  // destination byte k takes source byte order[k]
  } kernels[] = {
      {"RGBA8->BGRA8", IpFrame_Copy_RGBA8_To_BGRA8, {2, 1, 0, 3}},
      {"BGRA8->RGBA8", IpFrame_Copy_BGRA8_To_RGBA8, {2, 1, 0, 3}},
      {"BGRA8->ARGB8", IpFrame_Copy_BGRA8_To_ARGB8, {3, 2, 1, 0}},
      {"BGRA8->ABGR8", IpFrame_Copy_BGRA8_To_ABGR8, {3, 0, 1, 2}},
      {"ARGB8->BGRA8", IpFrame_Copy_ARGB8_To_BGRA8, {3, 2, 1, 0}},
  };
  for (const Kernel& k : kernels)
    for (bool honourFlip : {false, true})
      for (int width : {1, 5, 16, 67})
        for (int signs = 0; signs < 4; ++signs) {
          const bool srcUp = signs & 1, dstUp = signs & 2;
          const int h = 5;
          IpSetFlip(honourFlip);
          Picture src(4 * width, h), dst(4 * width, h, 0);
          src.Randomise(unsigned(width + signs));
          k.frame(dst.First(dstUp), dst.Signed(dstUp), src.First(srcUp), src.Signed(srcUp), width,
                  h);
          IpSetFlip(false);
          // Rows are copied in memory order unless the switch honours a
          // difference of direction.
          const bool flips = honourFlip && srcUp != dstUp;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < width; ++x)
              for (int c = 0; c < 4; ++c)
                ASSERT_EQ(dst.Row(flips ? h - 1 - y : y)[4 * x + c], src.Row(y)[4 * x + k.order[c]])
                    << k.name << " w" << width << " signs " << signs << " flip " << honourFlip;
          EXPECT_TRUE(dst.GuardsIntact()) << k.name;
        }
}

TEST(IpFrameCopy, CopiesTheSmallerPitchWhateverTheWidth) {
  Picture src(5200, 2), dst(5120, 2, 0);
  src.Randomise(5);
  IpFrame_Copy(dst.First(false), 5120, src.First(false), 5200, 1, 2);
  for (int y = 0; y < 2; ++y) EXPECT_EQ(0, std::memcmp(dst.Row(y), src.Row(y), 5120));
  EXPECT_TRUE(dst.GuardsIntact());

  // A bottom-up source with the flip switch off still copies memory order.
  Picture same(64, 4, 0), from(64, 4);
  from.Randomise(6);
  IpFrame_Copy(same.First(false), 64, from.First(true), -64, 16, 4);
  EXPECT_EQ(from.Rows(), same.Rows());
}

// v210 <-> 8-bit 4:2:2 keeps every byte of whole groups; a 1280-wide row
// converts 213 groups and leaves the last two pixels alone.
// A v210 row is whole groups of six pixels, the last partly used: every
// pixel of a width that is no multiple of six survives the round trip, and
// nothing is written past the last group the pixels need.
TEST(IpFrameCopy, V210RepackingRoundTripKeepsEveryPixel) {
  for (const int w : {1280, 1, 2, 3, 4, 5, 7, 11}) {
    const int h = 2, pitch = (w + 47) / 48 * 128;
    Picture yuv(2 * w, h), v210(pitch, h, 0), back(2 * w, h, 0x77);
    yuv.Randomise(7);
    IpFrame_Copy_YCbYCr8_To_v210(v210.First(true), -pitch, yuv.First(true), -2 * w, w, h);
    IpFrame_Copy_v210_To_YCbYCr8(back.First(false), 2 * w, v210.First(false), pitch, w, h);
    const int used = (w + 5) / 6 * 16;
    for (int y = 0; y < h; ++y) {
      // An odd width ends in half a pair (Y, Cb), which comes back too.
      EXPECT_EQ(0, std::memcmp(back.Row(y), yuv.Row(y), 2 * w)) << w << " row " << y;
      EXPECT_EQ(Bytes(pitch - used, 0), Bytes(v210.Row(y) + used, v210.Row(y) + pitch)) << w;
    }
    EXPECT_TRUE(back.GuardsIntact()) << w;
  }
  // The unused pixels of a last group repeat the row's last pixel.
  const std::uint8_t two[4] = {40, 100, 60, 200};  // Y0 Cb Y1 Cr
  std::uint8_t group[16] = {};
  IpScan_Copy_YCbYCr8_To_v210(group, 0, two, 0, 2);
  std::uint8_t wide[12];
  IpScan_Copy_v210_To_YCbYCr8(wide, 0, group, 0, 6);
  const std::uint8_t want[12] = {40, 100, 60, 200, 60, 100, 60, 200, 60, 100, 60, 200};
  EXPECT_EQ(Bytes(want, want + 12), Bytes(wide, wide + 12));
}

TEST(IpScanCopy, V210FieldOrder) {
  // Y0..Y5 = 1..6, Cb0..2 = 11..13, Cr0..2 = 21..23 as 8-bit YCbYCr8.
  const std::uint8_t yuv[12] = {1, 11, 2, 21, 3, 12, 4, 22, 5, 13, 6, 23};
  std::uint8_t v210[16];
  IpScan_Copy_YCbYCr8_To_v210(v210, 0, yuv, 0, 6);
  const auto pack = [](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return (a * 4) | (b * 4) << 10 | (c * 4) << 20;
  };
  EXPECT_EQ(pack(11, 1, 21), Word(v210));
  EXPECT_EQ(pack(2, 12, 3), Word(v210 + 4));
  EXPECT_EQ(pack(22, 4, 13), Word(v210 + 8));
  EXPECT_EQ(pack(5, 23, 6), Word(v210 + 12));
  // Narrowing keeps the top 8 of 10 bits: 1023 -> 255, 3 -> 0.
  std::uint32_t w[4] = {0x3FF | 3u << 10 | 0x200u << 20, 0, 0, 0};
  std::uint8_t out[12];
  IpScan_Copy_v210_To_YCbYCr8(out, 0, w, 0, 6);
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(255, out[1]);
  EXPECT_EQ(128, out[3]);
}

// VUYA8 host pictures go to the card's 2-byte-per-pixel 4:2:2 rows: the row
// must not be overrun, chroma is the rounded pair mean.
TEST(IpFrameCopy, VuyaToPacked422FitsTheDestinationRow) {
  const int w = 5, h = 2;
  Picture src(4 * w, h), uyvy(2 * w, h), yuyv(2 * w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = src.Row(y) + 4 * x;
      p[0] = std::uint8_t(100 + x);          // V
      p[1] = std::uint8_t(50 + 2 * x);       // U
      p[2] = std::uint8_t(16 + 10 * x + y);  // Y
      p[3] = 255;
    }
  IpFrame_Copy_VUYA8_To_VUY8(uyvy.First(false), uyvy.pitch, src.First(false), src.pitch, w, h);
  IpFrame_Copy_VUYA8_To_YCbYCr8(yuyv.First(false), yuyv.pitch, src.First(false), src.pitch, w, h);
  EXPECT_TRUE(uyvy.GuardsIntact());
  EXPECT_TRUE(yuyv.GuardsIntact());
  EXPECT_EQ((Bytes{51, 16, 101, 26, 55, 36, 103, 46, 58, 56}),
            Bytes(uyvy.Row(0), uyvy.Row(0) + 10));
  EXPECT_EQ((Bytes{17, 51, 27, 101, 37, 55, 47, 103, 57, 58}),
            Bytes(yuyv.Row(1), yuyv.Row(1) + 10));
}

// The 16-bit narrowing kernels read their source and write only the
// destination; the source is often the host's own rendered picture.
TEST(IpFrameCopy, SixteenBitSourcesAreLeftUntouched) {
  struct Case {
    const char* name;
    IpFrameCopyFn fn;
    int srcBpp;
    Bytes pixel;
    Bytes want;
  };
  const Case cases[] = {
      // clang-format off
      {"BGRA16", IpFrame_Copy_BGRA16_To_BGRA8, 8, Le16s({0x1111, 0x2222, 0x3333, 0x4444}), {0x22, 0x44, 0x66, 0x88}},
      {"ARGB16", IpFrame_Copy_ARGB16_To_BGRA8, 8, Le16s({0x1111, 0x2222, 0x3333, 0x4444}), {0x88, 0x66, 0x44, 0x22}},
      {"RGB16", IpFrame_Copy_RGB16_To_BGRA8, 6, Le16s({0x1111, 0x2222, 0x3333}), {0x33, 0x22, 0x11, 0xFF}},
      // clang-format on
  };
  for (const auto& c : cases) {
    for (bool up : {false, true}) {
      const int w = 600, h = 2;  // wider than one internal chunk
      Picture src(c.srcBpp * w, h), dst(4 * w, h, 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          std::memcpy(src.Row(y) + c.srcBpp * x, c.pixel.data(), c.srcBpp);
      const Bytes before = src.mem;
      c.fn(dst.First(up), dst.Signed(up), src.First(up), src.Signed(up), w, h);
      EXPECT_EQ(before, src.mem) << c.name;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(c.want, Bytes(dst.Row(y) + 4 * x, dst.Row(y) + 4 * x + 4)) << c.name;
      EXPECT_TRUE(dst.GuardsIntact()) << c.name;
    }
  }
}

// Kernels that hand signed pitches to the vector primitives keep display
// order: a bottom-up source into a top-down destination comes out flipped in
// memory.
TEST(IpFrameCopy, ThreeToFourHonoursSignedPitchRowByRow) {
  Picture src(3 * 2, 3), dst(4 * 2, 3, 0);
  src.Randomise(9);
  IpFrame_Copy_RGB8_To_BGRA8(dst.First(false), dst.pitch, src.First(true), -src.pitch, 2, 3);
  for (int y = 0; y < 3; ++y) {
    const std::uint8_t* s = src.Row(2 - y);
    EXPECT_EQ((Bytes{s[2], s[1], s[0], 255}), Bytes(dst.Row(y), dst.Row(y) + 4)) << y;
  }
}

TEST(IpFrameSwap, InPlaceOrdersWithNegativePitch) {
  struct Case {
    const char* name;
    void (*fn)(void*, int, int, int);
    Bytes want;
  };
  const Case cases[] = {
      {"ARGB8->BGRA8", IpFrame_Swap_ARGB8_To_BGRA8, {4, 3, 2, 1}},
      {"RGBA8->BGRA8", IpFrame_Swap_RGBA8_To_BGRA8, {3, 2, 1, 4}},
      {"ABGR8->BGRA8", IpFrame_Swap_ABGR8_To_BGRA8, {2, 3, 4, 1}},
      {"ARGB8->ABGR8", IpFrame_Swap_ARGB8_To_ABGR8, {1, 4, 3, 2}},
  };
  const int w = 9;  // two whole 4-pixel blocks and a tail
  for (const auto& c : cases) {
    Picture pic(4 * w + 4, 2);  // 4 spare bytes per row must stay untouched
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 4; ++k) pic.Row(y)[4 * x + k] = std::uint8_t(k + 1);
    c.fn(pic.First(true), -pic.pitch, w, 2);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(c.want, Bytes(pic.Row(y) + 4 * x, pic.Row(y) + 4 * x + 4)) << c.name << x;
      EXPECT_EQ(Bytes(4, ip_test::kGuard), Bytes(pic.Row(y) + 4 * w, pic.Row(y) + 4 * w + 4))
          << c.name;
    }
  }
  Picture bgr(3 * 11, 1);
  for (int i = 0; i < 33; ++i) bgr.Row(0)[i] = std::uint8_t(i);
  IpFrame_Swap_BGR8_To_RGB8(bgr.First(true), -33, 11, 1);
  for (int x = 0; x < 11; ++x)
    EXPECT_EQ((Bytes{std::uint8_t(3 * x + 2), std::uint8_t(3 * x + 1), std::uint8_t(3 * x)}),
              Bytes(bgr.Row(0) + 3 * x, bgr.Row(0) + 3 * x + 3))
        << x;
}

TEST(IpFrameCopy, ByteSwap422WithOddWidth) {
  Picture src(6, 2), dst(6, 2, 0);
  src.Randomise(11);
  IpFrame_Copy_YCbYCr8_To_CbYCrY8(dst.First(false), 6, src.First(false), 6, 3, 2);
  for (int y = 0; y < 2; ++y)
    for (int u = 0; u < 3; ++u) {
      EXPECT_EQ(src.Row(y)[2 * u], dst.Row(y)[2 * u + 1]);
      EXPECT_EQ(src.Row(y)[2 * u + 1], dst.Row(y)[2 * u]);
    }
}

// Planar 4:2:0: each chroma row serves two output rows; an odd width is
// taken down to even and the last pixel is not written.
TEST(IpPlanarCopy, ChromaRowsServeTwoLines) {
  const int w = 5, h = 4;
  Picture luma(w, h), cb(3, 2), cr(3, 2);
  luma.Randomise(12);
  cb.Randomise(13);
  cr.Randomise(14);
  struct Case {
    const char* name;
    IpPlanarCopyFn fn;
    bool cbFirst;
  };
  const Case cases[] = {{"_2", IpPlanar_Copy_420_To_CbYCrY8_2, true},
                        {"CbYCrY8", IpPlanar_Copy_420_To_CbYCrY8, true},
                        {"YCbYCr8", IpPlanar_Copy_420_To_YCbYCr8, false}};
  for (const auto& c : cases) {
    Picture out(2 * w, h, 0);
    c.fn(out.First(false), out.pitch, luma.First(false), luma.pitch, cb.First(false), cb.pitch,
         cr.First(false), cr.pitch, w, h);
    for (int y = 0; y < h; ++y) {
      for (int p = 0; p < 2; ++p) {
        const std::uint8_t y0 = luma.Row(y)[2 * p], y1 = luma.Row(y)[2 * p + 1];
        const std::uint8_t u = cb.Row(y / 2)[p], v = cr.Row(y / 2)[p];
        const Bytes want = c.cbFirst ? Bytes{u, y0, v, y1} : Bytes{y0, u, y1, v};
        EXPECT_EQ(want, Bytes(out.Row(y) + 4 * p, out.Row(y) + 4 * p + 4)) << c.name << y;
      }
      EXPECT_EQ((Bytes{0, 0}), Bytes(out.Row(y) + 8, out.Row(y) + 10)) << c.name;
    }
  }
}

}  // namespace
