/*
 * Checks PnImageConvert: where a picture lands in a frame of another size, how pixel layouts are
 * packed and rescaled, how Y'CbCr and RGB convert, and which requests are refused. Helpers that
 * move rows within a frame or expand planar pictures come last. The geometry tests use pixels that
 * encode their own coordinates, so a destination pixel tells which source pixel it came from. The
 * colour tests compare against hand-worked bytes or a trip there and back. Convert returns 0 on
 * success, and destinations prefilled with 0xEE show which bytes were left alone.
 */
#include "frame/pn_image_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/frame_test_util.h"
#include "frame/pixel_format_codes.h"

namespace {

// 'bgrA' pixels that carry their own position, so a test can tell which
// source pixel landed where.
TestFrame PositionFrame(int w, int h) {
  TestFrame f(w, h, 4 * w);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = f.Row(r) + 4 * x;
      // The low eight bits of x and r get a byte each, and their next four bits share byte 2, so
      // coordinates must stay below 4096. For x = 1917 (0x77D) and r = 1077 (0x435) the bytes are
      // 7D 35 47. The constant alpha 0x77 keeps a position pixel from equalling the sentinel or a
      // fill colour used here.
      p[0] = uint8_t(x), p[1] = uint8_t(r), p[2] = uint8_t((x >> 8) | (r >> 8) << 4), p[3] = 0x77;
    }
  return f;
}
struct Pos {
  int x, y;
  bool operator==(const Pos&) const = default;
};
// Undoes the packing of PositionFrame, so the result has meaning only for a pixel copied from such
// a frame. An untouched 0xEE pixel decodes to 3822, 3822, which lies outside every picture used
// here and so fails a position check.
Pos PositionAt(const TestFrame& f, int x, int r) {
  const uint8_t* p = f.Row(r) + 4 * x;
  return {p[0] | (p[2] & 0xF) << 8, p[1] | (p[2] >> 4) << 8};
}
bool IsFill(const TestFrame& f, int x, int r, uint32_t bgra) {
  uint32_t v;
  // Copying the four bytes avoids an unaligned or wrongly typed read. The comparison value is
  // written for a little-endian host, with blue in the lowest byte and alpha in the highest.
  std::memcpy(&v, f.Row(r) + 4 * x, 4);
  return v == bgra;
}
// Four untouched 0xEE bytes read as one pixel.
constexpr uint32_t kSentinel = 0xEEEEEEEE;

// Source and destination use the same code, so pixels pass through with their bytes intact and the
// encoded positions stay readable. No matrix is needed for RGB, hence the null pointer.
int ConvertBgrA(const TestFrame& src, TestFrame& dst, bool keepAspect, const PnFillPixel* fill,
                bool flip = false) {
  PnImageConvert c;
  return c.Convert(src.bytes.data(), src.width, src.height, kPixFmt_bgrA, src.pitch, dst.data(),
                   dst.width, dst.height, kPixFmt_bgrA, dst.pitch, keepAspect, nullptr, flip, fill);
}

TEST(ImageConvertGeometry, HeightLimitsAndThePictureIsCentredAcross) {
  const TestFrame src = PositionFrame(720, 480);
  TestFrame dst(1920, 1080, 1920 * 4, 0xEE);
  // Without a fill colour the columns beside the picture must keep what the caller had there,
  // which the sentinel checks below rely on.
  ASSERT_EQ(ConvertBgrA(src, dst, true, nullptr), 0);
  // 1080/480 is below 1920/720: the picture is 1620 wide from column 150.
  for (int r : {0, 540, 1079}) {
    EXPECT_TRUE(IsFill(dst, 149, r, kSentinel));
    EXPECT_EQ(PositionAt(dst, 150, r).x, 0);
    EXPECT_EQ(PositionAt(dst, 1769, r).x, 719);
    EXPECT_TRUE(IsFill(dst, 1770, r, kSentinel));
  }
  EXPECT_EQ(PositionAt(dst, 150, 0).y, 0);
  // The scale is 2.25 and the source row is rounded down: 1079 / 2.25 = 479.6 gives 479, and 540 /
  // 2.25 gives exactly 240.
  EXPECT_EQ(PositionAt(dst, 150, 1079).y, 479);
  EXPECT_EQ(PositionAt(dst, 150, 540).y, 240);

  // With a fill colour the columns beside the picture take it.
  const PnFillPixel fill = PnMakeFillPixel(1, 2, 3, 4);
  TestFrame filled(1920, 1080, 1920 * 4, 0xEE);
  ASSERT_EQ(ConvertBgrA(src, filled, true, &fill), 0);
  const uint32_t fillBgra = 0x04010203;  // bytes B G R A = 3 2 1 4
  EXPECT_TRUE(IsFill(filled, 0, 10, fillBgra));
  EXPECT_TRUE(IsFill(filled, 149, 10, fillBgra));
  EXPECT_TRUE(IsFill(filled, 1770, 10, fillBgra));
  // Adding a fill must not move the picture, so the same destination pixel still shows the same
  // source pixel.
  EXPECT_EQ(PositionAt(filled, 150, 10), PositionAt(dst, 150, 10));
}

TEST(ImageConvertGeometry, WidthLimitsAndBandsAreFilled) {
  const TestFrame src = PositionFrame(1920, 1080);
  TestFrame dst(720, 576, 720 * 4, 0xEE);
  // Opaque black reads as 0xFF000000 in IsFill, because alpha is the top byte.
  const PnFillPixel fill = PnMakeFillPixel(0, 0, 0, 255);
  ASSERT_EQ(ConvertBgrA(src, dst, true, &fill), 0);
  // t = 405 lines from row 86; rows 0..85 and 491..575 are band.
  for (int r : {0, 85, 491, 575}) EXPECT_TRUE(IsFill(dst, 360, r, 0xFF000000)) << r;
  // The spare 576 - 405 = 171 rows do not split evenly: 86 go above the picture and 85 below.
  EXPECT_EQ(PositionAt(dst, 0, 86), (Pos{0, 0}));
  // The scale is 0.375, so column 719 reads 719 / 0.375 = 1917.3, rounded down to 1917, and row
  // 490, the 404th after the first picture row, reads 1077.
  EXPECT_EQ(PositionAt(dst, 719, 490), (Pos{1917, 1077}));
}

// At these sizes nothing is scaled. The difference is halved and either cropped from the source or
// left as a margin in the destination, in height and in width alike.
TEST(ImageConvertGeometry, WithoutKeepAspectPicturesAreCentred) {
  {  // 486 lines into 480 show lines 3..482
    const TestFrame src = PositionFrame(8, 486);
    TestFrame dst(8, 480, 32, 0xEE);
    ASSERT_EQ(ConvertBgrA(src, dst, false, nullptr), 0);
    EXPECT_EQ(PositionAt(dst, 0, 0).y, 3);
    EXPECT_EQ(PositionAt(dst, 0, 479).y, 482);
  }
  {  // 480 lines into 486 with a fill: three band rows above and below
    const TestFrame src = PositionFrame(8, 480);
    TestFrame dst(8, 486, 32, 0xEE);
    const PnFillPixel fill = PnMakeFillPixel(9, 9, 9, 9);
    ASSERT_EQ(ConvertBgrA(src, dst, false, &fill), 0);
    EXPECT_TRUE(IsFill(dst, 0, 2, 0x09090909));
    EXPECT_EQ(PositionAt(dst, 0, 3).y, 0);
    EXPECT_EQ(PositionAt(dst, 0, 482).y, 479);
    EXPECT_TRUE(IsFill(dst, 0, 483, 0x09090909));
  }
  {  // across: 8 into 12 from column 2, 12 into 8 from source column 2
    const TestFrame narrow = PositionFrame(8, 2);
    TestFrame wide(12, 2, 48, 0xEE);
    ASSERT_EQ(ConvertBgrA(narrow, wide, false, nullptr), 0);
    // No fill is given, so the margin columns keep the sentinel.
    EXPECT_TRUE(IsFill(wide, 1, 0, kSentinel));
    EXPECT_EQ(PositionAt(wide, 2, 0).x, 0);
    EXPECT_EQ(PositionAt(wide, 9, 0).x, 7);
    EXPECT_TRUE(IsFill(wide, 10, 0, kSentinel));
    const TestFrame wideSrc = PositionFrame(12, 2);
    TestFrame cropped(8, 2, 32);
    ASSERT_EQ(ConvertBgrA(wideSrc, cropped, false, nullptr), 0);
    EXPECT_EQ(PositionAt(cropped, 0, 0).x, 2);
    EXPECT_EQ(PositionAt(cropped, 7, 0).x, 9);
  }
}

TEST(ImageConvertGeometry, FlipReadsTheBottomLineFirst) {
  const TestFrame src = PositionFrame(4, 5);
  TestFrame dst(4, 5, 16);
  ASSERT_EQ(ConvertBgrA(src, dst, false, nullptr, true), 0);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(PositionAt(dst, 1, r), (Pos{1, 4 - r}));
  // A negative pitch walks the same rows the other way round.
  TestFrame dst2(4, 5, 16);
  PnImageConvert c;
  // The pointer starts at the last source row and each step of -16 moves one row up, so the flip
  // flag stays 0.
  ASSERT_EQ(c.Convert(src.Row(4), 4, 5, kPixFmt_bgrA, -16, dst2.data(), 4, 5, kPixFmt_bgrA, 16, 0,
                      nullptr, 0, nullptr),
            0);
  EXPECT_EQ(dst2.bytes, dst.bytes);
}

// --- RGB layouts ------------------------------------------------------------

TEST(ImageConvertRgb, EachLayoutStoresItsBytes) {
  // The expected bytes follow from bit positions. For 10rb, red is in the top ten bits of a
  // big-endian word: 1023 shifted by 22 is 0xFFC00000, stored as FF C0 00 00. 10rl stores the same
  // word lowest byte first. For 10RG, red is in the lowest ten bits and green starts at bit 10, so
  // 1023 and 1 give 0x7FF, stored as FF 07 00 00.
  struct Case {
    uint32_t code;
    // Layouts that carry no alpha are read back with the largest component value, so those rows
    // expect 255, 1023 or 65535 here.
    int r, g, b, a;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {kPixFmt_rgba, 10, 20, 30, 40, {10, 20, 30, 40}},
      {kPixFmt_bgrA, 10, 20, 30, 40, {30, 20, 10, 40}},
      {kPixFmt_argB, 10, 20, 30, 40, {40, 10, 20, 30}},
      {kPixFmt_abgr, 10, 20, 30, 40, {40, 30, 20, 10}},
      {kPixFmt_rgb_, 10, 20, 30, 255, {10, 20, 30}},
      {kPixFmt_bgr_, 10, 20, 30, 255, {30, 20, 10}},
      {kPixFmt_10rb, 1023, 0, 0, 1023, {0xFF, 0xC0, 0x00, 0x00}},
      {kPixFmt_10rb, 0, 0, 1023, 1023, {0x00, 0x00, 0x0F, 0xFC}},
      {kPixFmt_10rl, 1023, 0, 0, 1023, {0x00, 0x00, 0xC0, 0xFF}},
      {kPixFmt_10RG, 1023, 1, 0, 1023, {0xFF, 0x07, 0x00, 0x00}},
      {kPixFmt_RGB_, 0x1234, 0x5678, 0x9ABC, 65535, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}},
      {kPixFmt_RGb_, 0x1234, 0x5678, 0x9ABC, 65535, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
      {kPixFmt_BGRA, 1, 2, 3, 4, {3, 0, 2, 0, 1, 0, 4, 0}},
      {kPixFmt_ARgB, 1, 2, 3, 4, {4, 0, 1, 0, 2, 0, 3, 0}},
      {kPixFmt_10RA, 1023, 0, 0, 1, {0xFF, 0xC0, 0x00, 0x00, 0x01}},
  };
  PnImageConvert c;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.code);
    int r, g, b, a, max, min;
    // One byte longer than the pixel; the extra byte is a guard against a write that is too wide.
    std::vector<uint8_t> pixel(k.bytes.size() + 1, 0xAB);
    // Run first only to learn max and min for this code, which PackRGBPixel needs from its caller.
    // The component values read here come from filler bytes and are not used.
    ASSERT_EQ(c.UnpackRGBPixel(k.code, pixel.data(), r, g, b, a, max, min), 0);
    ASSERT_EQ(c.PackRGBPixel(k.code, pixel.data(), k.r, k.g, k.b, k.a, max, min), 0);
    EXPECT_EQ(std::vector<uint8_t>(pixel.begin(), pixel.end() - 1), k.bytes);
    EXPECT_EQ(pixel.back(), 0xAB);  // nothing past the pixel
    // Reading the packed pixel back proves that both directions agree on the layout, not just that
    // packing gives the listed bytes.
    ASSERT_EQ(c.UnpackRGBPixel(k.code, pixel.data(), r, g, b, a, max, min), 0);
    EXPECT_EQ(r, k.r);
    EXPECT_EQ(g, k.g);
    EXPECT_EQ(b, k.b);
    EXPECT_EQ(a, k.a);
  }
}

TEST(ImageConvertRgb, RangesAreRescaledEndToEnd) {
  PnImageConvert c;
  struct Case {
    uint32_t from;
    // The results are rounded to nearest on the new scale. 512 * 255 / 1023 = 127.6 becomes 128,
    // and 128 * 1023 / 255 = 513.5 becomes 514. For a code that runs from 64 to 940, 128 becomes
    // 64 + 128 * 876 / 255 = 503.7, so 504, and back again 502 gives (502 - 64) * 255 / 876 =
    // 127.5, so 128.
    std::vector<int> in;  // r, g, b of one pixel on the source's scale
    uint32_t to;
    std::vector<int> out;
  } cases[] = {
      {kPixFmt_10rb, {1023, 512, 0}, kPixFmt_bgrA, {255, 128, 0}},
      {kPixFmt_bgrA, {255, 128, 0}, kPixFmt_10RG, {1023, 514, 0}},
      // SMPTE-range codes keep black at 64 and white at 940.
      {kPixFmt_bgrA, {255, 0, 128}, kPixFmt_11rQ, {940, 64, 504}},
      {kPixFmt_10RS, {940, 64, 502}, kPixFmt_rgba, {255, 0, 128}},
      {kPixFmt_RGB_, {65535, 0, 32896}, kPixFmt_rgb_, {255, 0, 128}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.from << " -> " << k.to);
    int r, g, b, a, max, min;
    // Sixteen bytes hold one pixel of any code in the table, and they double as the pitch of the
    // one-row frames.
    uint8_t in[16] = {}, out[16] = {};
    // Reads zero bytes just to obtain the source code's max and min for the packing step. The max
    // is also passed as alpha, which makes the pixel opaque.
    ASSERT_EQ(c.UnpackRGBPixel(k.from, in, r, g, b, a, max, min), 0);
    ASSERT_EQ(c.PackRGBPixel(k.from, in, k.in[0], k.in[1], k.in[2], max, max, min), 0);
    ASSERT_EQ(c.Convert(in, 1, 1, k.from, 16, out, 1, 1, k.to, 16, 0, nullptr, 0, nullptr), 0);
    // This call replaces max and min with those of the destination code, so the components are
    // compared on the destination's scale.
    ASSERT_EQ(c.UnpackRGBPixel(k.to, out, r, g, b, a, max, min), 0);
    EXPECT_EQ((std::vector<int>{r, g, b}), k.out);
  }
}

TEST(ImageConvertRgb, SameCodeCopiesEveryPixelUnchanged) {
  TestFrame src(6, 3, 24);
  // 37 is odd, so the 72 bytes of the frame all differ and a swapped or altered byte cannot go
  // unnoticed. Alpha is part of the comparison.
  for (size_t i = 0; i < src.bytes.size(); ++i) src.bytes[i] = uint8_t(i * 37);
  TestFrame dst(6, 3, 24);
  PnImageConvert c;
  ASSERT_EQ(c.Convert(src.data(), 6, 3, kPixFmt_rgba, 24, dst.data(), 6, 3, kPixFmt_rgba, 24, 0,
                      nullptr, 0, nullptr),
            0);
  EXPECT_EQ(dst.bytes, src.bytes);
}

// --- Y'CbCr -----------------------------------------------------------------

std::vector<uint8_t> Rgba(PnImageConvert& c, const uint8_t* src, int w, uint32_t code, int pitch,
                          PnYUVMatrix* m) {
  std::vector<uint8_t> out(size_t(w) * 4);
  EXPECT_EQ(
      c.Convert(src, w, 1, code, pitch, out.data(), w, 1, kPixFmt_rgba, w * 4, 0, m, 0, nullptr),
      0);
  return out;
}

TEST(ImageConvertYuv, VideoRangeBlackAndWhiteAreOpaque) {
  const uint8_t pairs[] = {128, 16, 128, 235};  // black then white
  PnImageConvert c;
  // Everything but the type starts at zero, so the offset and coefficient checked below can only
  // have been written by Convert.
  PnYUVMatrix m{};
  m.type = kPnYUV601Video;
  EXPECT_EQ(Rgba(c, pairs, 2, kPixFmt_2vuy, 4, &m),
            (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 255, 255}));
  // Convert fills the caller's record for the source code.
  EXPECT_EQ(double(m.lumaOffset), 16);
  EXPECT_EQ(double(m.kr), 0.2567882);
}

TEST(ImageConvertYuv, YuvDestinationsAreWritten) {
  PnYUVMatrix m{};
  m.type = kPnYUV601Video;
  PnImageConvert c;
  const uint8_t white[] = {255, 255, 255, 255, 255, 255, 255, 255};
  const uint8_t black[] = {0, 0, 0, 255, 0, 0, 0, 255};
  uint8_t out[4];
  ASSERT_EQ(c.Convert(white, 2, 1, kPixFmt_rgba, 8, out, 2, 1, kPixFmt_2vuy, 4, 0, &m, 0, nullptr),
            0);
  // White has no colour, so both chroma bytes are the neutral 128, and luma stops at 235, the top
  // of the video range.
  EXPECT_EQ((std::vector<uint8_t>(out, out + 4)), (std::vector<uint8_t>{128, 235, 128, 235}));
  ASSERT_EQ(c.Convert(black, 2, 1, kPixFmt_rgba, 8, out, 2, 1, kPixFmt_yuy2, 4, 0, &m, 0, nullptr),
            0);
  EXPECT_EQ((std::vector<uint8_t>(out, out + 4)), (std::vector<uint8_t>{16, 128, 16, 128}));

  // 10-bit: white is 940 with chroma 512 in every component slot.
  std::vector<uint8_t> w6(6 * 4, 255), v210(16);
  // Six pixels fill exactly one v210 group of 16 bytes.
  ASSERT_EQ(c.Convert(w6.data(), 6, 1, kPixFmt_rgba, 24, v210.data(), 6, 1, kPixFmt_v210, 16, 0, &m,
                      0, nullptr),
            0);
  // Joins the bytes lowest first, so the check does not depend on the host's byte order. The top
  // byte is cast before the shift because it could otherwise reach the sign bit of int.
  const uint32_t word0 = v210[0] | v210[1] << 8 | v210[2] << 16 | uint32_t(v210[3]) << 24;
  EXPECT_EQ(word0, 512u | 940u << 10 | 512u << 20);
}

TEST(ImageConvertYuv, YuvToYuvReordersAndRescales) {
  PnImageConvert c;
  // The first pair, Cb Y Cr Y = 100 50 200 60, must become Y Cb Y Cr = 50 100 60 200. The same
  // depth on both sides means no value changes.
  const uint8_t uyvy[] = {100, 50, 200, 60, 110, 70, 210, 80};
  uint8_t yuy2[8];
  ASSERT_EQ(
      c.Convert(uyvy, 4, 1, kPixFmt_2vuy, 8, yuy2, 4, 1, kPixFmt_yuy2, 8, 0, nullptr, 0, nullptr),
      0);
  EXPECT_EQ((std::vector<uint8_t>(yuy2, yuy2 + 8)),
            (std::vector<uint8_t>{50, 100, 60, 200, 70, 110, 80, 210}));

  // 8 -> 10 -> 10 (DPX packing) -> 10 -> 8 gives the bytes back.
  Planes422 p = SmoothPicture(12, 2, 255);
  TestFrame src = Pack2vuyForTest(p);
  // Twelve pixels are two groups of six, 16 bytes each in both 10-bit packings, and 24 bytes in
  // 2vuy.
  TestFrame v210(12, 2, 32), dpx(12, 2, 32), v210b(12, 2, 32), back(12, 2, 24);
  // clang-format off
  ASSERT_EQ(c.Convert(src.data(), 12, 2, kPixFmt_2vuy, 24, v210.data(), 12, 2, kPixFmt_v219, 32, 0, nullptr, 0, nullptr), 0);
  ASSERT_EQ(c.Convert(v210.data(), 12, 2, kPixFmt_v219, 32, dpx.data(), 12, 2, kPixFmt_10yb, 32, 0, nullptr, 0, nullptr), 0);
  ASSERT_EQ(c.Convert(dpx.data(), 12, 2, kPixFmt_10yb, 32, v210b.data(), 12, 2, kPixFmt_v210, 32, 0, nullptr, 0, nullptr), 0);
  ASSERT_EQ(c.Convert(v210b.data(), 12, 2, kPixFmt_v210, 32, back.data(), 12, 2, kPixFmt_2vuy, 24, 0, nullptr, 0, nullptr), 0);
  // clang-format on
  EXPECT_EQ(v210b.bytes, v210.bytes);
  // Nothing is lost on the way because going to ten bits multiplies by four and coming back
  // divides by four.
  EXPECT_EQ(back.bytes, src.bytes);
  // The v210 samples are the 8-bit ones times four.
  Planes422 p4 = p;
  for (int& v : p4.y) v *= 4;
  for (int& v : p4.cb) v *= 4;
  for (int& v : p4.cr) v *= 4;
  // PackV210ForTest builds the same frame without the converter, so a mistake made alike in both
  // directions would still show here.
  EXPECT_EQ(v210.bytes, PackV210ForTest(p4, 32).bytes);
  // DPX packing: Cb0 Y0 Cr0 from the top bits of a big-endian word.
  const uint32_t w0 =
      uint32_t(dpx.bytes[0]) << 24 | dpx.bytes[1] << 16 | dpx.bytes[2] << 8 | dpx.bytes[3];
  // The three 10-bit values sit at bits 22, 12 and 2, which leaves the two lowest bits of the word
  // as padding.
  EXPECT_EQ(w0 >> 22, uint32_t(p4.Cb(0, 0)));
  EXPECT_EQ(w0 >> 12 & 0x3FF, uint32_t(p4.Y(0, 0)));
  EXPECT_EQ(w0 >> 2 & 0x3FF, uint32_t(p4.Cr(0, 0)));
}

TEST(ImageConvertYuv, RoundTripThroughRgbStaysClose) {
  // A smooth picture keeps neighbouring chroma values close. Sharing chroma between two pixels
  // then costs little, and the tolerance of 2 is enough.
  Planes422 p = SmoothPicture(48, 4, 255);
  TestFrame src = Pack2vuyForTest(p);
  TestFrame rgb(48, 4, 48 * 3), back(48, 4, 96);
  PnYUVMatrix m{};
  m.type = kPnYUV709Video;
  PnImageConvert c;
  // clang-format off
  ASSERT_EQ(c.Convert(src.data(), 48, 4, kPixFmt_2vuy, 96, rgb.data(), 48, 4, kPixFmt_bgr_, 144, 0, &m, 0, nullptr), 0);
  ASSERT_EQ(c.Convert(rgb.data(), 48, 4, kPixFmt_bgr_, 144, back.data(), 48, 4, kPixFmt_2vuy, 96, 0, &m, 0, nullptr), 0);
  // clang-format on
  for (size_t i = 0; i < src.bytes.size(); ++i) EXPECT_NEAR(back.bytes[i], src.bytes[i], 2) << i;
}

TEST(ImageConvertYuv, LetterboxIntoYuvIsBlack) {
  // 16x4 centred in 16x12: four band rows above and below.
  Planes422 p = SmoothPicture(16, 4, 255);
  TestFrame src = Pack2vuyForTest(p);
  TestFrame dst(16, 12, 32, 0xEE);
  const PnFillPixel black = PnMakeFillPixel(0, 0, 0, 255);
  // The fill colour is given as RGB, so painting the bands of a Y'CbCr frame needs a matrix even
  // though the picture itself stays 2vuy. With this one black becomes Y 16 and chroma 128.
  PnYUVMatrix m{};
  m.type = kPnYUV601Video;
  PnImageConvert c;
  ASSERT_EQ(c.Convert(src.data(), 16, 4, kPixFmt_2vuy, 32, dst.data(), 16, 12, kPixFmt_2vuy, 32, 0,
                      &m, 0, &black),
            0);
  // These are the first and last rows of both bands, where a band one row too short or too long
  // would show.
  for (int r : {0, 3, 8, 11})
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ((std::vector<uint8_t>(dst.Row(r) + 4 * k, dst.Row(r) + 4 * k + 4)),
                (std::vector<uint8_t>{128, 16, 128, 16}));
  // The picture is not scaled here, so its first row must arrive byte for byte right after the
  // upper band.
  EXPECT_EQ(std::memcmp(dst.Row(4), src.Row(0), 32), 0);

  // Pillarbox: 8x8 fitted into 16x12 is 12 wide from column 2, and the side
  // columns are painted.
  Planes422 q = SmoothPicture(8, 8, 255);
  TestFrame small = Pack2vuyForTest(q);
  TestFrame wide(16, 12, 32, 0xEE);
  ASSERT_EQ(c.Convert(small.data(), 8, 8, kPixFmt_2vuy, 16, wide.data(), 16, 12, kPixFmt_2vuy, 32,
                      1, &m, 0, &black),
            0);
  // Byte 5 is the luma of pixel 2, the first picture column, since the painted pixels 0 and 1 take
  // up bytes 0 to 3.
  EXPECT_NE(wide.Row(5)[5], 16);  // inside the picture
  EXPECT_EQ(wide.Row(5)[0], 128);
  EXPECT_EQ(wide.Row(5)[1], 16);
  // Byte 31 is the luma of pixel 15, the last one in the right-hand band.
  EXPECT_EQ(wide.Row(5)[31], 16);
}

TEST(ImageConvertYuv, ScaledV210ReadsOnlyItsLine) {
  // Exactly 5120 bytes per 1920-pixel row: the sanitizer build catches any
  // read past the frame.
  Planes422 p = SmoothPicture(1920, 2, 1023);
  TestFrame src = PackV210ForTest(p, 5120);
  TestFrame dst(960, 2, 960 * 4);
  PnImageConvert c;
  // 1920 / 6 * 16 = 5120, so there is no spare byte behind the last group. The picture is halved,
  // which makes the converter pick pixels across the row, and the last picks fall into that final
  // group. Only the status is compared; the pixel values are covered by other tests.
  EXPECT_EQ(c.Convert(src.data(), 1920, 2, kPixFmt_v210, 5120, dst.data(), 960, 2, kPixFmt_rgba,
                      3840, 1, nullptr, 0, nullptr),
            0);
}

TEST(ImageConvertYuv, OddWidthsWriteNothingPastTheRow) {
  struct Case {
    uint32_t from, to;
  } cases[] = {{kPixFmt_rgba, kPixFmt_2vuy}, {kPixFmt_rgba, kPixFmt_v210},
               {kPixFmt_2vuy, kPixFmt_rgba}, {kPixFmt_v210, kPixFmt_rgba},
               {kPixFmt_v210, kPixFmt_yuy2}, {kPixFmt_2vuy, kPixFmt_10yb}};
  constexpr int kWidth = 7, kRows = 3;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.from << " -> " << k.to);
    auto rowBytes = [](uint32_t code) {  // 7 pixels
      // The seventh pixel is half of a pair. In the 8-bit layouts it adds two bytes, 7 * 2 = 14.
      // In v210 and 10yb it adds one word after a full group of six, 16 + 4 = 20.
      return code == kPixFmt_rgba ? 28 : (code == kPixFmt_2vuy || code == kPixFmt_yuy2) ? 14 : 20;
    };
    const int srcRow = rowBytes(k.from), dstRow = rowBytes(k.to);
    // Source rows are packed without spare bytes, so the converter also has to accept a source
    // whose last pair is incomplete.
    std::vector<uint8_t> src(size_t(srcRow) * kRows, 0x80);
    // Each destination row is followed by guard bytes the converter must not touch.
    const int pitch = dstRow + 8;
    std::vector<uint8_t> dst(size_t(pitch) * kRows, 0xEE);
    PnImageConvert c;
    ASSERT_EQ(c.Convert(src.data(), kWidth, kRows, k.from, srcRow, dst.data(), kWidth, kRows, k.to,
                        pitch, 0, nullptr, 0, nullptr),
              0);
    for (int r = 0; r < kRows; ++r)
      for (int i = dstRow; i < pitch; ++i)
        EXPECT_EQ(dst[size_t(r) * pitch + i], 0xEE) << r << "," << i;
  }
}

TEST(ImageConvertYuv, MissingMatrixFollowsThePictureHeight) {
  Planes422 p = SmoothPicture(16, 2, 255);
  TestFrame src = Pack2vuyForTest(p);
  // 576 lines must choose the 601 matrix and 1080 lines the 709 one. Heights in between are not
  // pinned down by this test.
  for (auto [height, type] : {std::pair{576, kPnYUV601Video}, std::pair{1080, kPnYUV709Video}}) {
    TestFrame tall(16, height, 32);
    // Repeats the two picture rows down the frame, because only the height decides the matrix and
    // the content may be anything that has colour.
    for (int r = 0; r < height; ++r) std::memcpy(tall.Row(r), src.Row(r % 2), 32);
    TestFrame a(16, height, 64), b(16, height, 64);
    PnYUVMatrix m{};
    m.type = type;
    // Two converters, so that nothing kept from the first call can influence the second.
    PnImageConvert c1, c2;
    // clang-format off
    ASSERT_EQ(c1.Convert(tall.data(), 16, height, kPixFmt_2vuy, 32, a.data(), 16, height, kPixFmt_rgba, 64, 0, nullptr, 0, nullptr), 0);
    ASSERT_EQ(c2.Convert(tall.data(), 16, height, kPixFmt_2vuy, 32, b.data(), 16, height, kPixFmt_rgba, 64, 0, &m, 0, nullptr), 0);
    // clang-format on
    EXPECT_EQ(a.bytes, b.bytes) << height;
  }
}

TEST(ImageConvertErrors, NothingIsWrittenOnFailure) {
  uint8_t src[64] = {};
  // The rows separate the kinds of refusal: an unknown code or a pair without a conversion, a
  // known layout that the converter does not take, and pitches or a matrix type out of range. A
  // pitch of 15 is one byte short of four rgba pixels.
  struct Case {
    uint32_t from, to;
    int srcPitch, dstPitch;
    // An integer type, which is why a value outside the known matrices, such as 9, can be passed.
    PnYUVMatrixType matrixType;
    int expected;
  } cases[] = {
      // clang-format off
      {PnFourCC("abcd"), kPixFmt_rgba, 16, 16, 1, kPnErrUnsupportedRequest},
      {kPixFmt_rgba, kPixFmt_vuyp, 16, 16, 1, kPnErrUnsupportedRequest},
      {kPixFmt_RgBA, kPixFmt_rgba, 32, 16, 1, kPnErrParameterNotSupported},
      {kPixFmt_rgba, kPixFmt_ARgF, 16, 64, 1, kPnErrParameterNotSupported},
      {kPixFmt_rgba, kPixFmt_rgba, 15, 16, 1, kPnErrInvalidParameter},
      {kPixFmt_2vuy, kPixFmt_v210, 8, 8, 1, kPnErrInvalidParameter},  // v210 needs 12 bytes for 4 pixels
      {kPixFmt_2vuy, kPixFmt_rgba, 8, 16, 9, kPnErrInvalidParameter},
      // clang-format on
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> dst(64, 0xEE);
    PnYUVMatrix m{};
    m.type = k.matrixType;
    PnImageConvert c;
    EXPECT_EQ(c.Convert(src, 4, 2, k.from, k.srcPitch, dst.data(), 4, 2, k.to, k.dstPitch, 0, &m, 0,
                        nullptr),
              k.expected);
    // The checks must come before the first write, so a refused request leaves the destination as
    // it was.
    EXPECT_EQ(dst, std::vector<uint8_t>(64, 0xEE));
  }
  PnImageConvert c;
  uint8_t dst[16];
  // A null source and, below, a width of zero are refused with 1 even though the codes and pitches
  // are fine.
  EXPECT_EQ(
      c.Convert(nullptr, 2, 2, kPixFmt_rgba, 8, dst, 2, 2, kPixFmt_rgba, 8, 0, nullptr, 0, nullptr),
      1);
  EXPECT_EQ(
      c.Convert(src, 0, 2, kPixFmt_rgba, 8, dst, 2, 2, kPixFmt_rgba, 8, 0, nullptr, 0, nullptr), 1);
  int y0, cb, cr, y1;
  // There is no Y'CbCr pair to read from an RGB code, and this call reports that with 2.
  EXPECT_EQ(c.UnpackYUVPixel(kPixFmt_rgba, src, y0, cb, cr, y1, 0), 2);
}

TEST(ImageConvertYuv, UnpackYuvPixelReadsEachV210Phase) {
  Planes422 p(6, 1);
  // Luma, Cb and Cr use separate hundreds, so a component read from the wrong slot is recognised
  // by its value.
  for (int x = 0; x < 6; ++x) p.Y(x, 0) = 100 + x;
  for (int k = 0; k < 3; ++k) p.Cb(k, 0) = 200 + k, p.Cr(k, 0) = 300 + k;
  TestFrame f = PackV210ForTest(p, 16);
  PnImageConvert c;
  for (int phase = 0; phase < 3; ++phase) {
    int y0, cb, cr, y1;
    // Pair number phase starts in 32-bit word number phase, but at a different bit position and
    // with parts in the next word, so the pointer and the phase must be advanced together. Phase 1
    // starts at byte 4 and must give Cb 201, Y 102, Cr 301, Y 103. The frame is packed as v210 and
    // read as v219, which have the same layout.
    ASSERT_EQ(c.UnpackYUVPixel(kPixFmt_v219, f.data() + 4 * phase, y0, cb, cr, y1, phase), 0);
    EXPECT_EQ((std::vector<int>{cb, y0, cr, y1}),
              (std::vector<int>{200 + phase, 100 + 2 * phase, 300 + phase, 101 + 2 * phase}));
  }
}

// --- Frame utilities ----------------------------------------------------------

std::vector<uint8_t> Rows(std::initializer_list<char> rows) {
  std::vector<uint8_t> f;
  for (char r : rows) f.insert(f.end(), 4, uint8_t(r));
  return f;
}

TEST(FrameUtils, RowMovesAndFlips) {
  struct Case {
    const char* name;
    std::vector<uint8_t> in, out;
    // The operations work in place on the frame. Lambdas without captures convert to this plain
    // function pointer, which lets differently shaped calls share one table.
    int (*op)(uint8_t*, int);
  } cases[] = {
      {"fields down", Rows({'A', 'B', 'C'}), Rows({'A', 'A', 'B'}),
       [](uint8_t* f, int h) { return int(ReverseFields(f, 1, h, kPixFmt_dv26, 4, true)); }},
      {"fields up", Rows({'A', 'B', 'C'}), Rows({'B', 'C', 'C'}),
       [](uint8_t* f, int h) { return int(ReverseFields(f, 1, h, kPixFmt_dv26, 4, false)); }},
      {"flip odd", Rows({'A', 'B', 'C'}), Rows({'C', 'B', 'A'}),
       [](uint8_t* f, int h) { return PnImageConvert().Flip(f, 1, h, 4); }},
      {"flip even", Rows({'A', 'B', 'C', 'D'}), Rows({'D', 'C', 'B', 'A'}),
       [](uint8_t* f, int h) { return PnImageConvert().Flip(f, 1, h, 4, 4); }},
      {"first field up", Rows({'A', 'B', 'C', 'D', 'E'}), Rows({'A', 'C', 'E', 'D', 'E'}),
       [](uint8_t* f, int h) { return PnImageConvert().FlipEHalf(f, 1, h, 4, 0); }},
      {"one row", Rows({'A'}), Rows({'A'}),
       [](uint8_t* f, int h) { return int(ReverseFields(f, 1, h, 0, 4, true)); }},
  };
  // Not const, because each operation overwrites its own input. Moving rows down must start at the
  // bottom: copying A over B first would leave A A A instead of A A B. In the FlipEHalf case rows
  // 0, 2 and 4 gather at the top and the rows below keep their old content.
  for (Case& k : cases) {
    // Four bytes make one row, so the height is the size divided by four.
    EXPECT_EQ(k.op(k.in.data(), int(k.in.size() / 4)), 0) << k.name;
    EXPECT_EQ(k.in, k.out) << k.name;
  }
}

TEST(FrameUtils, Planar420ToVuypIsUpsideDown) {
  const char y[] = {1, 2, 3, 4, 5, 6};  // 3x2
  // A width of 3 needs two chroma samples per line, and the two luma lines share a single chroma
  // line.
  const char cb[] = {10, 11}, cr[] = {20, 21};
  std::vector<char> out(2 * 12, 0);
  PnImageConvert c;
  ASSERT_EQ(c.Convert420To4444(y, 3, cb, 2, cr, 2, out.data(), 12, 3, 2, nullptr, false), 0);
  // Output row 1 holds source row 0; both use chroma row 0; the odd last
  // pixel takes the chroma of its own half pair.
  EXPECT_EQ(std::vector<char>(out.begin() + 12, out.end()),
            (std::vector<char>{20, 10, 1, char(255), 20, 10, 2, char(255), 21, 11, 3, char(255)}));
  // Byte 2 of a 'vuyp' pixel is luma. Output row 0 comes from the second source line, whose first
  // value is 4.
  EXPECT_EQ(out[2], 4);
}

TEST(FrameUtils, NormalizeRgb) {
  PnImageConvert c;
  int r = 1023, g = 512, b = 0, a = 1023;
  // Rescales the four values in place from 0..1023 to 0..255: 512 * 255 / 1023 = 127.6 rounds to
  // 128. Alpha is scaled like the colours.
  EXPECT_EQ(c.NormalizeRGB(r, g, b, a, 1023, 0, 255, 0), 0);
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{255, 128, 0, 255}));
  int same = 700, s2 = 1, s3 = 2, s4 = 3;
  // With the same range on both sides the value must come back exactly, with no rounding drift.
  c.NormalizeRGB(same, s2, s3, s4, 1023, 5, 1023, 5);
  EXPECT_EQ(same, 700);
}

}  // namespace
