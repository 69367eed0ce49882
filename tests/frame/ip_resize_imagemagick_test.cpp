// Linear resizes against ImageMagick's triangle-filtered resize of the
// same smooth picture, and the square-pixel resize that centres a picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "frame/ip_kernels_color.h"
#include "frame/ip_kernels_scale.h"
#include "ip_test_frames.h"
#include "ip_tools.h"

namespace {

using ip_test::Picture;
using Bytes = std::vector<std::uint8_t>;

constexpr int kSrcW = 64, kSrcH = 48;

// Smooth RGB8 content: gentle waves, no edges for the filters to differ on.
Picture SmoothRgb() {
  Picture p(3 * kSrcW, kSrcH);
  for (int y = 0; y < kSrcH; ++y)
    for (int x = 0; x < kSrcW; ++x) {
      std::uint8_t* q = p.Row(y) + 3 * x;
      // The waves stay inside a byte: 128 plus or minus 100 spans 28 to 228, and 128 plus or minus
      // 110 spans 18 to 238, so no cast wraps and makes a hard edge.
      q[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(x / 7.0 + y / 11.0));
      q[1] = static_cast<std::uint8_t>(128 + 100 * std::cos(x / 9.0 - y / 8.0));
      q[2] = static_cast<std::uint8_t>(128 + 110 * std::sin((x + y) / 13.0));
    }
  return p;
}

Bytes Ppm(const Picture& rgb, int w, int h) {
  const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  Bytes out(head.begin(), head.end());
  for (int y = 0; y < h; ++y) out.insert(out.end(), rgb.Row(y), rgb.Row(y) + 3 * w);
  return out;
}

// The pixel bytes of a binary PPM, empty when it is not one of w x h.
Bytes PpmPixels(const Bytes& file, int w, int h) {
  int fw = 0, fh = 0, maxv = 0, used = 0;
  const std::string text(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 64));
  // %n does not count towards sscanf's result, so 3 means that all three numbers were read and
  // `used` is set.
  if (std::sscanf(text.c_str(), "P6 %d %d %d%n", &fw, &fh, &maxv, &used) != 3 || fw != w ||
      fh != h || maxv != 255)
    return {};
  // Exactly one whitespace byte follows the maximum value. It is stepped over by hand because a
  // scanf space would also swallow pixel bytes that look like whitespace. For "P6\n64 48\n255\n",
  // used is 12 and the pixels start at 13.
  const std::size_t start = static_cast<std::size_t>(used) + 1;
  if (file.size() < start + static_cast<std::size_t>(3) * w * h) return {};
  return Bytes(file.begin() + start, file.begin() + start + 3 * w * h);
}

TEST(ResizeAgainstImageMagick, RgbAndBgraScalers) {
  const std::string convert = ImageMagickConvert();
  if (convert.empty()) GTEST_SKIP() << "ImageMagick is not installed; resize not cross-checked";
  Picture src = SmoothRgb();
  // The same picture with red and blue swapped, so that one ImageMagick result can judge both
  // scalers.
  Picture bgra(4 * kSrcW, kSrcH);
  for (int y = 0; y < kSrcH; ++y)
    for (int x = 0; x < kSrcW; ++x) {
      const std::uint8_t* s = src.Row(y) + 3 * x;
      std::uint8_t* d = bgra.Row(y) + 4 * x;
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      d[3] = 255;
    }
  ip_test::TempDir dir;
  ip_test::WriteFile(dir / "in.ppm", Ppm(src, kSrcW, kSrcH));
  struct Size {
    int w, h;
    int tolerance;
  };
  // From 64 x 48: enlarged both ways, shrunk by a fraction, halved, and doubled across while
  // halved down. Sizes that shrink along either axis get the wider tolerance.
  for (const Size s : {Size{100, 75, 3}, Size{40, 30, 6}, Size{32, 24, 6}, Size{128, 24, 6}}) {
    // Only the width goes into the name, so two sizes of equal width would share an output file.
    const std::string out = dir / ("out" + std::to_string(s.w) + ".ppm");
    // The "!" makes ImageMagick ignore the aspect ratio. Without it 128x24 would come out as
    // 32x24, and PpmPixels would return nothing.
    ASSERT_EQ(RunTool(convert + " " + Quote(dir / "in.ppm") + " -filter Triangle -resize " +
                      std::to_string(s.w) + "x" + std::to_string(s.h) + "! " + Quote(out))
                  .status,
              0);
    const Bytes theirs = PpmPixels(ip_test::ReadFile(out), s.w, s.h);
    ASSERT_FALSE(theirs.empty()) << "unreadable ImageMagick output";

    Picture rgb(3 * s.w, s.h), scaled(4 * s.w, s.h, 0x3C);
    IpFrame_Scale_RGB8_To_RGB8(rgb.First(false), rgb.pitch, s.w, s.h, src.First(false), src.pitch,
                               kSrcW, kSrcH);
    // This call runs bottom-up: both pictures start at their last row with a negative pitch. The
    // two flips cancel, so Row(y) still lines up with row y of the reference.
    IpFrame_Scale_BGRA8_To_BGRA8(scaled.First(true), -scaled.pitch, s.w, s.h, bgra.First(true),
                                 -bgra.pitch, kSrcW, kSrcH);
    int worst = 0, worstBgra = 0;
    double sum = 0;
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x)
        for (int c = 0; c < 3; ++c) {
          const int want = theirs[3 * (y * s.w + x) + c];
          const int d = std::abs(rgb.Row(y)[3 * x + c] - want);
          worst = std::max(worst, d);
          sum += d;
          // 2 - c turns the reference's R, G, B order into B, G, R positions: red, c = 0, is byte
          // 2.
          worstBgra = std::max(worstBgra, std::abs(scaled.Row(y)[4 * x + 2 - c] - want));
          ASSERT_EQ(0x3C, scaled.Row(y)[4 * x + 3]) << "the fourth byte is left alone";
        }
    EXPECT_LE(worst, s.tolerance) << s.w << "x" << s.h;
    EXPECT_LE(worstBgra, s.tolerance) << s.w << "x" << s.h;
    // The mean over all channels catches a steady offset that the looser per-pixel limit would let
    // through.
    EXPECT_LT(sum / (3.0 * s.w * s.h), 1.5) << s.w << "x" << s.h;
  }
}

// Expand-and-centre: a 4 x 2 picture doubled into the middle of a 16 x 8
// frame fills exactly its region; the rest is left as it was.
TEST(SquarePixelResize, CentresIntoItsRegion) {
  Picture src(4 * 4, 2), dst(4 * 16, 8, 0x11);
  // All four bytes are 200, the fourth too, so a kernel that copied alpha would show up against
  // the 0x11 of the destination.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) std::memset(src.Row(y) + 4 * x, 200, 4);
  std::vector<std::uint8_t> work(4096);
  // The kernel is run without and with a work buffer from the caller, each time on a fresh copy of
  // the destination; both must give the same picture.
  for (bool ownBuffer : {false, true}) {
    Picture out = dst;
    IpFrame_Resize_BGRA8_To_BGRA8(out.First(false), out.pitch, 16, 8, 4, 2, 8, 4, src.First(false),
                                  src.pitch, 4, 2, 0, 0, 4, 2, 2.0, 2.0, 4.0, 2.0,
                                  ownBuffer ? work.data() : nullptr);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool inside = x >= 4 && x < 12 && y >= 2 && y < 6;
        ASSERT_EQ(inside ? 200 : 0x11, out.Row(y)[4 * x]) << x << "," << y;
        ASSERT_EQ(0x11, out.Row(y)[4 * x + 3]) << "alpha is left alone";
      }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

// Shrinking 4:2:2 previews convert the shrunk picture: a flat colour comes
// out as the full-size conversion gives it, and the fourth byte stays.
TEST(PreviewScale, ShrunkYCbCrMatchesFullSizeConversion) {
  const int w = 24, h = 600;  // BT.709 above 288 lines
  Picture uyvy(2 * w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) {
      const std::uint8_t px[4] = {90, 150, 170, 150};
      std::memcpy(uyvy.Row(y) + 4 * x, px, 4);
    }
  // 24 to 11 pixels is no whole ratio, and the odd width leaves a last pixel without a partner.
  Picture full(4 * w, h), half(4 * 11, 300, 0x22);
  IpFrame_Copy_CbYCrY8_To_BGRA8_709(full.First(false), full.pitch, uyvy.First(false), uyvy.pitch, w,
                                    h);
  IpFrame_Scale_CbYCrY8_To_BGRA8(half.First(false), half.pitch, 11, 300, uyvy.First(false),
                                 uyvy.pitch, w, h);
  for (int y = 0; y < 300; y += 37)
    for (int x = 0; x < 11; ++x) {
      // The source is flat, so the first full-size pixel stands for the whole picture; one level
      // is allowed for rounding.
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(full.Row(0)[c], half.Row(y)[4 * x + c], 1) << x << "," << y;
      ASSERT_EQ(0x22, half.Row(y)[4 * x + 3]);
    }
  EXPECT_TRUE(half.GuardsIntact());
}

// A 4:2:2 resize keeps luma per pixel and chroma per pair.
TEST(YuvResize, ConstantChromaStaysPutAndLumaInterpolates) {
  Picture src(2 * 8, 2), dst(2 * 16, 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) {
      // Luma climbs from 16 to 16 + 20 * 7 = 156, the two end values checked below.
      src.Row(y)[2 * x] = static_cast<std::uint8_t>(16 + 20 * x);
      src.Row(y)[2 * x + 1] = (x % 2) ? 200 : 60;  // Cb 60, Cr 200
    }
  IpFrame_Scale_YCbCr8_To_YCbCr8(dst.First(false), dst.pitch, 16, 4, src.First(false), src.pitch, 8,
                                 2);
  for (int x = 0; x < 16; ++x) EXPECT_EQ((x % 2) ? 200 : 60, dst.Row(3)[2 * x + 1]) << x;
  for (int x = 1; x < 16; ++x) EXPECT_LE(dst.Row(1)[2 * (x - 1)], dst.Row(1)[2 * x]) << x;
  // The outermost pixels must keep the source's end values exactly: byte 30 is the luma of pixel
  // 15, the last one.
  EXPECT_EQ(16, dst.Row(0)[0]);
  EXPECT_EQ(156, dst.Row(0)[30]);
}

}  // namespace
