// Colour-space conversion kernels: levels, standard choice, range handling.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frame/ip_color_rows.h"
#include "frame/ip_kernels.h"
#include "frame/ip_kernels_color.h"
#include "frame/ip_kernels_copy.h"
#include "frame/ip_kernels_scale.h"
#include "frame/pixel_format_codes.h"
#include "frame/pn_yuv_matrix.h"
#include "ip_test_frames.h"
#include "ipp/ipp_color.h"
#include "ipp/ipp_geometry.h"

using ip_test::Picture;
using ip_test::Word;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int kW = 12;  // two v210 groups

Picture Solid(int bytesPerPixel, int height, const Bytes& pixel) {
  Picture p(bytesPerPixel * kW, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < kW; x += static_cast<int>(pixel.size()) / bytesPerPixel)
      std::memcpy(p.Row(y) + x * bytesPerPixel, pixel.data(), pixel.size());
  return p;
}

// Every field of a v210 row as 10-bit codes: Cb Y Cr Y Cb Y Cr Y ... order.
std::vector<int> V210Fields(const std::uint8_t* row, int groups) {
  std::vector<int> out;
  for (int w = 0; w < 4 * groups; ++w)
    for (int f = 0; f < 3; ++f) out.push_back((Word(row + 4 * w) >> (10 * f)) & 0x3FF);
  return out;
}

// Luma positions within the 12 fields of a v210 group.
bool IsLumaField(int f) { return f % 2 == 1; }

const int kHeights[] = {486, 576, 720, 1080};

// RGB black and white become legal video levels in every RGB -> Y'CbCr
// kernel, in both standards (chosen by height).
TEST(IpColourLevels, RgbToYCbCrGivesLegalLevels) {
  struct Case {
    const char* name;
    IpFrameCopyFn fn;
    bool cbFirst;
  };
  const Case cases[] = {{"BGRA8->CbYCrY8", IpFrame_Copy_BGRA8_To_CbYCrY8, true},
                        {"BGRA8->YCbYCr8", IpFrame_Copy_BGRA8_To_YCbYCr8, false}};
  for (int h : kHeights) {
    for (const auto& level : {std::pair<int, int>{0, 16}, {255, 235}, {128, 126}}) {
      const std::uint8_t v = static_cast<std::uint8_t>(level.first);
      Picture src = Solid(4, h, {v, v, v, 255});
      for (const auto& c : cases) {
        Picture dst(2 * kW, h, 0);
        c.fn(dst.First(false), dst.pitch, src.First(false), src.pitch, kW, h);
        for (int y : {0, h - 1}) {
          const std::uint8_t* p = dst.Row(y);
          const int luma = c.cbFirst ? p[1] : p[0], cb = c.cbFirst ? p[0] : p[1];
          EXPECT_NEAR(level.second, luma, 1) << c.name << " h" << h << " rgb " << level.first;
          EXPECT_NEAR(128, cb, 1) << c.name << " h" << h;
        }
      }
      Picture v210(16 * 2, h, 0);
      IpFrame_Copy_BGRA8_To_v210(v210.First(false), v210.pitch, src.First(false), src.pitch, kW, h);
      const auto fields = V210Fields(v210.Row(h / 2), 2);
      for (int f = 0; f < 24; ++f)
        EXPECT_NEAR(IsLumaField(f % 12) ? 4 * level.second : 512, fields[f], 4)
            << "BGRA8->v210 h" << h << " field " << f;
    }
  }
}

// Video black and white decode to RGB 0 and 255 on every 4:2:2 path, in
// both standards: no path leaves studio-range RGB behind.
TEST(IpColourLevels, YCbCrToRgbExpandsEveryPath) {
  for (int h : kHeights) {
    for (const auto& level : {std::pair<int, int>{16, 0}, {235, 255}}) {
      const std::uint8_t y8 = static_cast<std::uint8_t>(level.first);
      Picture uyvy = Solid(2, h, {128, y8, 128, y8});
      Picture yuyv = Solid(2, h, {y8, 128, y8, 128});
      Picture v210(16 * 2, h, 0);
      // clang-format off
      IpFrame_Copy_YCbYCr8_To_v210(v210.First(false), v210.pitch, yuyv.First(false), yuyv.pitch, kW, h);
      struct Case { const char* name; IpFrameCopyFn fn; Picture* src; };
      // clang-format on
      const Case cases[] = {{"YCbYCr8", IpFrame_Copy_YCbYCr8_To_BGRA8, &yuyv},
                            {"CbYCrY8", IpFrame_Copy_CbYCrY8_To_BGRA8, &uyvy},
                            {"v210", IpFrame_Copy_v210_To_BGRA8, &v210}};
      for (const auto& c : cases) {
        Picture dst(4 * kW, h, 0);
        c.fn(dst.First(false), dst.pitch, c.src->First(false), c.src->pitch, kW, h);
        const std::uint8_t* p = dst.Row(h - 1);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(level.second, p[4 * 5 + k]) << c.name << " h" << h;
        EXPECT_EQ(255, p[4 * 5 + 3]) << c.name;
      }
      // The preview scalers at the same size convert the same way.
      struct Scale {
        const char* name;
        IpFrameScaleFn fn;
        Picture* src;
      };
      const Scale scales[] = {{"scale YCbYCr8", IpFrame_Scale_YCbYCr8_To_BGRA8, &yuyv},
                              {"scale CbYCrY8", IpFrame_Scale_CbYCrY8_To_BGRA8, &uyvy},
                              {"scale v210", IpFrame_Scale_v210_To_BGRA8, &v210}};
      for (const auto& s : scales) {
        Picture dst(4 * kW, h, 0);
        s.fn(dst.First(false), dst.pitch, kW, h, s.src->First(false), s.src->pitch, kW, h);
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(level.second, dst.Row(h / 2)[4 * 3 + k]) << s.name << " h" << h;
      }
    }
  }
}

// The preview at exactly half the size goes a row at a time; it must give
// what resizing the whole 4:2:2 picture linearly and converting the small
// one gives (each side of the BT.709 switch, both pitch signs, the flip
// switch both ways for v210, whose rows are unpacked first), and leave the
// destination's fourth bytes alone.
TEST(IpPreviewScale, HalfSizeGivesTheResizeThenConvert) {
  struct Source {
    const char* name;
    IpFrameScaleFn fn;
    bool v210, cbFirst;
  } sources[] = {{"CbYCrY8", IpFrame_Scale_CbYCrY8_To_BGRA8, false, true},
                 {"YCbYCr8", IpFrame_Scale_YCbYCr8_To_BGRA8, false, false},
                 {"v210", IpFrame_Scale_v210_To_BGRA8, true, false}};
  for (const Source& src : sources)
    for (int h : {64, 580})
      for (int up = 0; up < 2; ++up)
        for (bool honourFlip : {false, true}) {
          const int w = 36, dw = w / 2, dh = h / 2;
          const int pitch = src.v210 ? 16 * (w / 6) + 16 : 2 * w + 8;
          Picture in(pitch, h), out(4 * dw, dh, 0x3C), want(4 * dw, dh, 0x3C);
          in.Randomise(unsigned(h + up));
          if (src.v210)
            for (int y = 0; y < h; ++y)
              for (int i = 3; i < pitch; i += 4) in.Row(y)[i] &= 0x3F;
          IpSetFlip(honourFlip);
          src.fn(out.First(false), out.pitch, dw, dh, in.First(up), in.Signed(up), w, h);
          // The composition, step by step.
          Picture yuv(2 * w, h), small(2 * dw, dh), bgra(4 * dw, dh);
          const void* yuvFirst = in.First(up);
          int yuvPitch = in.Signed(up);
          if (src.v210) {
            IpFrame_Copy_v210_To_YCbYCr8(yuv.First(false), yuv.pitch, in.First(up), in.Signed(up),
                                         w, h);
            yuvFirst = yuv.First(false), yuvPitch = yuv.pitch;
          }
          IpSetFlip(false);
          const auto resize = src.cbFirst ? ippiResizeCbYCr422_8u_C2R : ippiResizeYUV422_8u_C2R;
          ASSERT_EQ(resize(static_cast<const std::uint8_t*>(yuvFirst), IppiSize{w, h}, yuvPitch,
                           IppiRect{0, 0, w, h}, small.Base(), small.pitch, IppiSize{dw, dh}, 0.5,
                           0.5, IPPI_INTER_LINEAR),
                    ippStsNoErr);
          ip_detail::Frame422ToBgra(bgra.Base(), bgra.pitch, small.Base(), small.pitch, dw, dh,
                                    src.cbFirst, h > 288);
          for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x)
              for (int c = 0; c < 3; ++c) want.Row(y)[4 * x + c] = bgra.Row(y)[4 * x + c];
          ASSERT_EQ(out.Rows(), want.Rows())
              << src.name << " h" << h << " up " << up << " flip " << honourFlip;
          EXPECT_TRUE(out.GuardsIntact());
        }
}

// BT.601 up to 576 lines, BT.709 above: a saturated colour tells them apart.
TEST(IpColourStandard, ChosenByHeight) {
  for (int h : kHeights) {
    Picture src = Solid(4, h, {0, 0, 255, 255});  // pure red
    Picture any(2 * kW, h), s601(2 * kW, h), s709(2 * kW, h);
    IpFrame_Copy_BGRA8_To_CbYCrY8(any.First(false), any.pitch, src.First(false), src.pitch, kW, h);
    IpFrame_Copy_BGRA8_To_CbYCrY8_601(s601.First(false), s601.pitch, src.First(false), src.pitch,
                                      kW, h);
    IpFrame_Copy_BGRA8_To_CbYCrY8_709(s709.First(false), s709.pitch, src.First(false), src.pitch,
                                      kW, h);
    EXPECT_EQ(h <= 576 ? s601.Rows() : s709.Rows(), any.Rows()) << h;
    // Red's luma: 0.299 x 219 + 16 = 81 in BT.601, 0.2126 x 219 + 16 = 63 in BT.709.
    EXPECT_NEAR(h <= 576 ? 81 : 63, any.Row(0)[1], 1) << h;
  }
}

// The conversions agree with the frame layer's own coefficient records
// (BT.709 goes through studio-range RGB first, one more rounding).
TEST(IpColourStandard, AgreesWithTheMatrixRecords) {
  const struct {
    PnYUVMatrixType type;
    IpFrameCopyFn toYuv;
    IpFrameCopyFn toRgb;
  } cases[] = {
      {kPnYUV601Video, IpFrame_Copy_BGRA8_To_CbYCrY8_601, IpFrame_Copy_CbYCrY8_To_BGRA8_601},
      {kPnYUV709Video, IpFrame_Copy_BGRA8_To_CbYCrY8_709, IpFrame_Copy_CbYCrY8_To_BGRA8_709}};
  const std::uint8_t colours[][3] = {
      {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 100, 50}, {30, 220, 140}};
  for (const auto& c : cases) {
    PnYUVMatrix m{};
    m.type = c.type;
    ASSERT_EQ(0, FillYUVMatrix(c.type, kPixFmt_2vuy, &m));
    for (const auto& rgb : colours) {
      const double r = rgb[0], g = rgb[1], b = rgb[2];
      const std::uint8_t bgra[8] = {rgb[2], rgb[1], rgb[0], 255, rgb[2], rgb[1], rgb[0], 255};
      std::uint8_t uyvy[4];
      c.toYuv(uyvy, 4, bgra, 8, 2, 1);
      EXPECT_NEAR(m.kr * r + m.kg * g + m.kb * b + m.lumaOffset, uyvy[1], 1.5) << c.type;
      EXPECT_NEAR(-m.cbR * r - m.cbG * g + m.cbB * b + m.cbOffset, uyvy[0], 1.5) << c.type;
      EXPECT_NEAR(m.crR * r - m.crG * g - m.crB * b + m.crOffset, uyvy[2], 1.5) << c.type;
      // And back: the record's decoding of our codes matches our decoding.
      std::uint8_t back[8];
      c.toRgb(back, 8, uyvy, 4, 2, 1);
      const double y = uyvy[1], cb = uyvy[0], cr = uyvy[2];
      const double rr = m.redLumaScale * (y - m.redLumaOffset) + m.redCr * (cr - m.redCrOffset);
      const double bb = m.blueLumaScale * (y - m.blueLumaOffset) + m.blueCb * (cb - m.blueCbOffset);
      EXPECT_NEAR(std::clamp(rr, 0.0, 255.0), back[2], 2.0) << c.type;
      EXPECT_NEAR(std::clamp(bb, 0.0, 255.0), back[0], 2.0) << c.type;
    }
  }
}

// The v210 encoders of the line kernels: legal levels, chroma from each
// pixel pair's mean.
TEST(IpColourV210, LineKernelsUseLegalLevelsAndPairMeans) {
  // red, blue, white, white, black, black as RGB8.
  const std::uint8_t rgb[18] = {255, 0,   0,   0, 0, 255, 255, 255, 255,
                                255, 255, 255, 0, 0, 0,   0,   0,   0};
  std::uint8_t rgba[24], bgra[24];
  for (int i = 0; i < 6; ++i) {
    // clang-format off
    rgba[4 * i] = rgb[3 * i]; rgba[4 * i + 1] = rgb[3 * i + 1]; rgba[4 * i + 2] = rgb[3 * i + 2]; rgba[4 * i + 3] = 9;
    bgra[4 * i] = rgb[3 * i + 2]; bgra[4 * i + 1] = rgb[3 * i + 1]; bgra[4 * i + 2] = rgb[3 * i]; bgra[4 * i + 3] = 9;
    // clang-format on
  }
  std::uint8_t a[16], b[16], c[16], d[16];
  IpScan_Copy_RGB_To_v210(a, 0, rgb, 0, 6);
  IpScan_Copy_RGBA_To_v210(b, 0, rgba, 0, 6);
  IpScan_Copy_BGRA_To_v210(c, 0, bgra, 0, 6);
  IpScan_Copy_RGB_To_v210_General(d, 0, rgb, 0, 6, 0, 2, 1, 3);
  EXPECT_EQ(Bytes(a, a + 16), Bytes(b, b + 16));
  EXPECT_EQ(Bytes(a, a + 16), Bytes(c, c + 16));
  EXPECT_EQ(Bytes(a, a + 16), Bytes(d, d + 16));
  const auto f = V210Fields(a, 1);  // Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5
  EXPECT_EQ(940, f[5]);
  EXPECT_EQ(940, f[7]);
  EXPECT_EQ(64, f[9]);
  EXPECT_EQ(64, f[11]);
  EXPECT_EQ(512, f[4]);  // white pair
  EXPECT_EQ(512, f[6]);
  EXPECT_EQ(512, f[8]);  // black pair
  EXPECT_EQ(512, f[10]);
  // Red + blue mean (127.5, 0, 127.5): Cb and Cr both above neutral.
  EXPECT_NEAR(512 + (127.5 - 0.299 * 127.5 - 0.114 * 127.5) / 1.772 * 896 / 255, f[0], 1);
  EXPECT_NEAR(512 + (127.5 - 0.299 * 127.5 - 0.114 * 127.5) / 1.402 * 896 / 255, f[2], 1);
}

// A row that ends in part of a group is packed whole: its last pixels
// reach the row (the rest of the group repeats the last one), and unpacking
// a 1280-pixel row converts all 1280 pixels.
TEST(IpColourV210, PartGroupsCarryTheRowsLastPixels) {
  // Eight pixels: six grey, then white and black.
  std::uint8_t rgb[24];
  std::memset(rgb, 128, 18);
  std::memset(rgb + 18, 255, 3);
  std::memset(rgb + 21, 0, 3);
  std::uint8_t v210[32];
  std::memset(v210, 0xEE, sizeof v210);
  IpScan_Copy_RGB_To_v210(v210, 0, rgb, 0, 8);
  const auto f = V210Fields(v210, 2);
  EXPECT_EQ(940, f[12 + 1]);                                  // pixel 6, white
  EXPECT_EQ(64, f[12 + 3]);                                   // pixel 7, black
  for (int k : {5, 7, 9, 11}) EXPECT_EQ(64, f[12 + k]) << k;  // repeats of the last pixel

  const int w = 1280, h = 2, pitch = 3456;
  Picture bgra(4 * w, h), packed(pitch, h, 0), back(4 * w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = bgra.Row(y) + 4 * x;
      p[0] = p[1] = p[2] = x < w - 2 ? 40 : 200, p[3] = 255;
    }
  IpFrame_Copy_BGRA8_To_v210(packed.First(false), pitch, bgra.First(false), bgra.pitch, w, h);
  IpFrame_Copy_v210_To_BGRA8(back.First(false), back.pitch, packed.First(false), pitch, w, h);
  for (int x : {0, w - 3, w - 2, w - 1})
    EXPECT_NEAR(x < w - 2 ? 40 : 200, back.Row(1)[4 * x], 3) << x;
}

// The hosts' 16-bit pictures are white at 32768: white into Y'CbCr is
// video white, half is mid grey.
TEST(IpColourSixteenBit, HostWhiteIsVideoWhite) {
  Picture src(8 * kW, 2), out(2 * kW, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::uint16_t v = x < kW / 2 ? 32768 : 16384;
      const std::uint16_t px[4] = {v, v, v, 32768};
      std::memcpy(src.Row(y) + 8 * x, px, 8);
    }
  IpFrame_Copy_BGRA16_To_CbYCrY8(out.First(false), out.pitch, src.First(false), src.pitch, kW, 2);
  EXPECT_EQ(235, out.Row(1)[1]);
  EXPECT_NEAR(126, out.Row(1)[2 * kW - 1], 1);
}

// Every value of every byte through the range line kernels, on a line
// longer than the stretches they work in, beside the source and in place.
TEST(IpColourRange, LineKernelsMatchTheRangeTables) {
  IpInitializeRgbTable();
  const int w = 1000;
  Bytes src(4 * w);
  for (int i = 0; i < 4 * w; ++i) src[i] = static_cast<std::uint8_t>((i / 4 + 97 * (i % 4)) % 256);
  Bytes up(4 * w), down(4 * w), upInPlace = src, downInPlace = src;
  IpScan_Copy_BGRA8_16To235_To_BGRA8_0To255(up.data(), 0, src.data(), 0, w);
  IpScan_Copy_BGRA8_0To255_To_BGRA8_16To235(down.data(), 0, src.data(), 0, w);
  IpScan_Copy_BGRA8_16To235_To_BGRA8_0To255(upInPlace.data(), 0, upInPlace.data(), 0, w);
  IpScan_Copy_BGRA8_0To255_To_BGRA8_16To235(downInPlace.data(), 0, downInPlace.data(), 0, w);
  for (int i = 0; i < 4 * w; ++i) {
    const std::uint8_t v = src[i];
    const bool fourth = i % 4 == 3;  // copied
    ASSERT_EQ(fourth ? v : g_rgb16To235_To_rgb0To255[v], up[i]) << i;
    ASSERT_EQ(fourth ? v : g_rgb0To255_To_rgb16To235[v], down[i]) << i;
  }
  EXPECT_EQ(up, upInPlace);
  EXPECT_EQ(down, downInPlace);
}

// The BT.709 frame kernels are their steps, for every input: the IPP
// entry's studio-range pixels through the range table (decoding, every Y,
// Cb, Cr), and the range table's pixels through the IPP entry (encoding,
// every R, G, B in a pair with itself and with the next colour up).
TEST(IpColourStandard, Bt709FramesAreTheirStepsForEveryInput) {
  IpInitializeRgbTable();
  const IppiSize size{512, 256};  // 256 pairs a row: every Cb; a Y per row
  Picture uyvy(2 * size.width, size.height), bgra(4 * size.width, size.height);
  Picture studio(4 * size.width, size.height);
  for (int cr = 0; cr < 256; ++cr) {
    for (int y = 0; y < size.height; ++y)
      for (int k = 0; k < size.width / 2; ++k) {
        std::uint8_t* p = uyvy.Row(y) + 4 * k;
        p[0] = std::uint8_t(k), p[1] = std::uint8_t(y), p[2] = std::uint8_t(cr);
        p[3] = std::uint8_t(y + 101 * k);
      }
    IpFrame_Copy_CbYCrY8_To_BGRA8_709(bgra.Base(), bgra.pitch, uyvy.Base(), uyvy.pitch, size.width,
                                      size.height);
    ASSERT_EQ(ippiCbYCr422ToBGR_709HDTV_8u_C2C4R(uyvy.Base(), uyvy.pitch, studio.Base(),
                                                 studio.pitch, size, 255),
              ippStsNoErr);
    for (int y = 0; y < size.height; ++y)
      for (int i = 0; i < 4 * size.width; ++i) {
        const std::uint8_t s = studio.Row(y)[i];
        ASSERT_EQ(i % 4 == 3 ? s : g_rgb16To235_To_rgb0To255[s], bgra.Row(y)[i])
            << "Cr " << cr << " row " << y << " byte " << i;
      }
  }
  Picture rgb(4 * size.width, size.height), out(2 * size.width, size.height);
  Picture want(2 * size.width, size.height);
  for (int up = 0; up < 2; ++up)
    for (int r = 0; r < 256; ++r) {
      // Pair k of row g: (r, g, k) and itself, or the next colour up.
      for (int g = 0; g < size.height; ++g)
        for (int k = 0; k < size.width / 2; ++k) {
          std::uint8_t* p = rgb.Row(g) + 8 * k;
          const auto next = [up](int v) { return std::uint8_t(std::min(255, v + up)); };
          p[0] = std::uint8_t(k), p[1] = std::uint8_t(g), p[2] = std::uint8_t(r), p[3] = 255;
          p[4] = next(k), p[5] = next(g), p[6] = next(r), p[7] = std::uint8_t(g);
        }
      IpFrame_Copy_BGRA8_To_CbYCrY8_709(out.Base(), out.pitch, rgb.Base(), rgb.pitch, size.width,
                                        size.height);
      for (int g = 0; g < size.height; ++g)
        for (int i = 0; i < 4 * size.width; ++i) studio.Row(g)[i] = g_rgb0To255_To_rgb16To235[rgb.Row(g)[i]];
      ASSERT_EQ(ippiBGRToCbYCr422_709HDTV_8u_AC4C2R(studio.Base(), studio.pitch, want.Base(),
                                                    want.pitch, size),
                ippStsNoErr);
      ASSERT_EQ(out.Rows(), want.Rows()) << "R " << r << (up ? " beside the next colour" : "");
    }
}

// 16-bit sources are narrowed into a scratch, never in place.
TEST(IpColourSixteenBit, SourceIsLeftUntouched) {
  for (IpFrameCopyFn fn : {IpFrame_Copy_BGRA16_To_CbYCrY8, IpFrame_Copy_ARGB16_To_CbYCrY8}) {
    Picture src(8 * kW, 4), dst(2 * kW, 4, 0);
    src.Randomise(31);
    const Bytes before = src.mem;
    fn(dst.First(false), dst.pitch, src.First(false), src.pitch, kW, 4);
    EXPECT_EQ(before, src.mem);
    EXPECT_NE(Bytes(2 * kW, 0), Bytes(dst.Row(0), dst.Row(0) + 2 * kW));
  }
  // ARGB16 white is white whatever the channel order.
  Picture white(8 * kW, 2, 0xFF), out(2 * kW, 2);
  IpFrame_Copy_ARGB16_To_CbYCrY8(out.First(false), out.pitch, white.First(false), white.pitch, kW,
                                 2);
  EXPECT_EQ((Bytes{128, 235, 128, 235}), Bytes(out.Row(1), out.Row(1) + 4));
}

TEST(IpColourPitch, TooSmallPitchesWriteNothing) {
  Picture src = Solid(4, 2, {1, 2, 3, 4}), dst(2 * kW, 2, 0x33);
  IpFrame_Copy_BGRA8_To_CbYCrY8(dst.First(false), 2 * kW - 1, src.First(false), src.pitch, kW, 2);
  IpFrame_Copy_BGRA8_To_YCbYCr8(dst.First(true), -dst.pitch, src.First(false), src.pitch, kW, 2);
  EXPECT_EQ(Bytes(4 * kW, 0x33), dst.Rows());
}

TEST(IpColourGammaLab, CurvesAndWhitePoint) {
  Picture src(4 * 256, 1), fwd(4 * 256, 1, 0x44), back(4 * 256, 1);
  for (int v = 0; v < 256; ++v)
    for (int k = 0; k < 4; ++k) src.Row(0)[4 * v + k] = static_cast<std::uint8_t>(v);
  IpFrame_Copy_BGRA8_To_BGRA8Gamma(fwd.First(false), fwd.pitch, src.First(false), src.pitch, 256,
                                   1);
  EXPECT_EQ(0, fwd.Row(0)[0]);
  EXPECT_EQ(255, fwd.Row(0)[4 * 255]);
  EXPECT_GT(fwd.Row(0)[4 * 64], 64);        // the curve lifts the mid-tones
  EXPECT_EQ(0x44, fwd.Row(0)[4 * 64 + 3]);  // the fourth byte is left alone
  std::memcpy(back.Row(0), fwd.Row(0), 4 * 256);
  IpFrame_Copy_BGRA8Gamma_To_BGRA8(back.First(false), back.pitch, back.First(false), back.pitch,
                                   256, 1);  // in place
  for (int v = 32; v < 256; ++v) ASSERT_NEAR(v, back.Row(0)[4 * v], 2) << v;

  const std::uint8_t lab[6] = {255, 128, 128, 0, 128, 128};  // white, black
  std::uint8_t argb[8], bgra[8];
  IpFrame_Copy_Lab_To_ARGB8(argb, 8, lab, 6, 2, 1);
  IpFrame_Copy_Lab_To_BGRA8(bgra, 8, lab, 6, 2, 1);
  EXPECT_EQ((Bytes{255, 255, 255, 255, 255, 0, 0, 0}), Bytes(argb, argb + 8));
  EXPECT_EQ((Bytes{255, 255, 255, 255, 0, 0, 0, 255}), Bytes(bgra, bgra + 8));
}

}  // namespace
