/*
 * Exercises FastConvert: which pairs of pixel codes and which size ratios it takes, and the exact
 * bytes it writes. A test builds a source TestFrame, sends it through the Fast helper, with a
 * Table where Y'CbCr and RGB meet, and compares the destination with hand-worked values, with the
 * table's own entries or with the output of PnImageConvert. A refusal is a return of -2, and
 * destinations prefilled with 0xEE show that nothing was written in that case.
 */
#include "frame/pn_fast_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "frame/frame_test_util.h"
#include "frame/pixel_format_codes.h"
#include "frame/pn_image_convert.h"
#include "frame/pn_pixel_layout.h"

namespace {

// A decoding and encoding table per depth, released at the end of the test.
struct Table {
  // Conversions borrow this record through &t, so the Table has to stay in scope until the last
  // FastConvert call that uses it.
  PnYUVTable t;
  Table(int depth, PnYUVMatrixType type = kPnYUV601Video, int kind = kPnYUVTableBoth) {
    // The matrix type is an input to BuildYUVTable, so it is set first. A failed build is reported
    // with EXPECT because the fatal ASSERT macros cannot be used in a constructor.
    t.type = type;
    EXPECT_EQ(BuildYUVTable(depth, &t, kind), 0);
  }
  ~Table() { DeallocateYUVTable(&t); }
};

// Smallest pitch that holds a row in this layout. A code without a layout gets four bytes per
// pixel, so that a made-up code such as 'abcd' still comes with a real buffer and the refusal
// under test comes from FastConvert.
int RowBytes(uint32_t code, int width) {
  const PnPixelLayout* l = PnFindPixelLayout(code);
  return l ? int(PnMinRowBytes(*l, width)) : 4 * width;
}

// Passes both frames with their own sizes and pitches and returns the status. The defaults mean no
// flip, opaque alpha (-1) and no RGB lookup table. The two zeros after the colour table keep the
// luma limits in force, and the first zero after the lookup table keeps the first line, so tests
// of those options call FastConvert directly.
int Fast(const TestFrame& src, uint32_t srcCode, TestFrame& dst, uint32_t dstCode,
         const PnYUVTable* table, bool flip = false, double alpha = -1,
         const PnRGBLUT* lut = nullptr) {
  return FastConvert(src.bytes.data(), src.width, src.height, srcCode, src.pitch, dst.data(),
                     dst.width, dst.height, dstCode, dst.pitch, flip, alpha, table, 0, 0, lut, 0,
                     0);
}

TestFrame Frame(uint32_t code, int w, int h, uint8_t init = 0x80) {
  return TestFrame(w, h, RowBytes(code, w), init);
}

TEST(FastConvertRatios, PowersOfTwoOnly) {
  Table t8(8);
  // The 486 to 240 case fails in height alone: the width halves exactly, but 486 / 240 is 2.025.
  // At 1/16, 720x480 gives a whole 45x30, while at 1/32 the width would be 22.5.
  struct Case {
    int sw, sh, dw, dh;
    uint32_t from, to;
    int expected;
  } cases[] = {
      {1920, 1080, 960, 540, kPixFmt_2vuy, kPixFmt_rgba, 0},
      {1920, 1080, 480, 270, kPixFmt_2vuy, kPixFmt_rgba, 0},
      {720, 486, 360, 243, kPixFmt_2vuy, kPixFmt_rgba, 0},
      {720, 486, 360, 240, kPixFmt_2vuy, kPixFmt_rgba, -2},
      {1440, 1080, 480, 360, kPixFmt_2vuy, kPixFmt_rgba, -2},  // a factor of 3
      {720, 480, 45, 30, kPixFmt_2vuy, kPixFmt_rgba, 0},       // 16 both ways
      {720, 480, 22, 15, kPixFmt_2vuy, kPixFmt_rgba, -2},      // 32 is too far
      // Reducing families refuse to enlarge; the caller falls back.
      {360, 240, 720, 480, kPixFmt_2vuy, kPixFmt_rgba, -2},
      {360, 240, 720, 240, kPixFmt_2vuy, kPixFmt_rgba, -2},
      // Full walks repeat samples instead.
      {360, 240, 720, 480, kPixFmt_2vuy, kPixFmt_yuy2, 0},
      {360, 240, 720, 480, kPixFmt_rgba, kPixFmt_bgr_, 0},
      // Same-size families take nothing else.
      {64, 8, 32, 4, kPixFmt_rgba, kPixFmt_2vuy, -2},
      {64, 8, 32, 4, kPixFmt_2vuy, kPixFmt_vuyp, -2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.sw << "x" << k.sh << " -> " << k.dw << "x" << k.dh);
    const TestFrame src = Frame(k.from, k.sw, k.sh);
    TestFrame dst = Frame(k.to, k.dw, k.dh, 0xEE);
    EXPECT_EQ(Fast(src, k.from, dst, k.to, &t8.t), k.expected);
    // A caller may still convert into the same destination by another road after a refusal, so not
    // one byte may have changed.
    if (k.expected != 0) {
      EXPECT_EQ(dst.bytes, std::vector<uint8_t>(dst.bytes.size(), 0xEE));
    }
  }
}

TEST(FastConvertFamilies, WhichPairsConvert) {
  Table t8(8), t10(10), t16(16);
  // Pairs that stay within Y'CbCr or within RGB need no table, since no matrix is applied.
  // Crossing between the two needs a table whose depth fits the source: the 10-bit codes take t10,
  // and BGRA with its 16-bit components takes t16 even though 2vuy is 8-bit.
  struct Case {
    uint32_t from, to;
    const PnYUVTable* table;
    int expected;
  } cases[] = {
      // clang-format off
      {kPixFmt_2vuy, kPixFmt_rgba, &t8.t, 0},   {kPixFmt_v210, kPixFmt_rgba, &t10.t, 0},
      {kPixFmt_v219, kPixFmt_bgrA, &t10.t, 0},  {kPixFmt_10yb, kPixFmt_RGB_, &t10.t, 0},
      {kPixFmt_yuy2, kPixFmt_2vuy, nullptr, 0}, {kPixFmt_v210, kPixFmt_2vuy, nullptr, 0},
      {kPixFmt_2vuy, kPixFmt_v210, nullptr, 0}, {kPixFmt_vuyp, kPixFmt_2vuy, nullptr, 0},
      {kPixFmt_vuyp, kPixFmt_v210, nullptr, 0}, {kPixFmt_2vuy, kPixFmt_vuyp, nullptr, 0},
      {kPixFmt_YVrF, kPixFmt_yuy2, nullptr, 0}, {kPixFmt_v210, kPixFmt_YVrF, nullptr, 0},
      {kPixFmt_rgba, kPixFmt_2vuy, &t8.t, 0},   {kPixFmt_10rb, kPixFmt_v210, &t10.t, 0},
      {kPixFmt_BGRA, kPixFmt_2vuy, &t16.t, 0},  {kPixFmt_bgrA, kPixFmt_10rl, nullptr, 0},
      {kPixFmt_BPrF, kPixFmt_rgba, nullptr, 0},
      // Refused.
      {kPixFmt_v219, kPixFmt_v219, nullptr, -2},   // no 10-bit to 10-bit road
      {kPixFmt_RGB_, kPixFmt_2vuy, &t16.t, -2},    // 16-bit RGB has no encoding road
      {kPixFmt_2vuy, kPixFmt_rgba, nullptr, -2},   // a table is needed
      {kPixFmt_v210, kPixFmt_rgba, &t8.t, -2},     // a table too shallow for 10-bit values
      {kPixFmt_2vuy, kPixFmt_rgba, &t10.t, -2},    // offsets of another depth
      {kPixFmt_BGRA, kPixFmt_2vuy, &t8.t, -2},     // 16-bit indices in a 256-entry table
      {kPixFmt_rgba, kPixFmt_10RA, nullptr, -2},
      {PnFourCC("abcd"), kPixFmt_rgba, &t8.t, -2},
      // clang-format on
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.from << " -> " << k.to);
    // Twelve pixels make six chroma pairs and two full v210 groups of six, so no partial pair or
    // group affects the result.
    const TestFrame src = Frame(k.from, 12, 4, 0x40);
    TestFrame dst = Frame(k.to, 12, 4, 0xEE);
    EXPECT_EQ(Fast(src, k.from, dst, k.to, k.table), k.expected);
    if (k.expected != 0) {
      EXPECT_EQ(dst.bytes, std::vector<uint8_t>(dst.bytes.size(), 0xEE));
    }
  }
  // A table built without its decoding arrays cannot decode.
  Table encodeOnly(8, kPnYUV601Video, kPnYUVTableEncode);
  const TestFrame src = Frame(kPixFmt_2vuy, 12, 4);
  TestFrame dst = Frame(kPixFmt_rgba, 12, 4);
  EXPECT_EQ(Fast(src, kPixFmt_2vuy, dst, kPixFmt_rgba, &encodeOnly.t), -2);
}

TEST(FastConvertPreview, HalfSizeSamplesEveryOtherPairAndRow) {
  // Every pair has its own luma; chroma neutral so R = G = B follows luma.
  const int w = 16, h = 4;
  Planes422 p(w, h);
  for (int r = 0; r < h; ++r)
    for (int k = 0; k < w / 2; ++k) {
      // Luma steps by 20 per pair, and by 1 per row and within a pair, so taking the wrong pair or
      // row, or averaging, gives another value. The largest is 17 + 140 + 3 = 160, which still
      // fits a byte.
      p.Y(2 * k, r) = 16 + 20 * k + r, p.Y(2 * k + 1, r) = 17 + 20 * k + r;
      p.Cb(k, r) = 128, p.Cr(k, r) = 128;
    }
  Table t(8, kPnYUV601Full);  // full range: RGB equals luma
  const TestFrame src = Pack2vuyForTest(p);
  TestFrame dst = Frame(kPixFmt_rgba, w / 2, h / 2);
  ASSERT_EQ(Fast(src, kPixFmt_2vuy, dst, kPixFmt_rgba, &t.t), 0);
  for (int r = 0; r < h / 2; ++r)
    for (int k = 0; k < w / 4; ++k) {
      // Destination pair k comes from source pair 2k and row r from row 2r. For r = 1 and k = 1,
      // byte 8 must show Y(4, 2) = 16 + 40 + 2 = 58, and byte 12, the second pixel, Y(5, 2) = 59.
      EXPECT_EQ(dst.Row(r)[8 * k], p.Y(4 * k, 2 * r)) << r << "," << k;
      EXPECT_EQ(dst.Row(r)[8 * k + 4], p.Y(4 * k + 1, 2 * r)) << r << "," << k;
      EXPECT_EQ(dst.Row(r)[8 * k + 3], 255);
    }
}

TEST(FastConvertPreview, ChromaOfTheSecondPixel) {
  // Pairs with Cr 100, 140, 180: the second pixel of a pair averages with the
  // next pair, except in the last pair of the row.
  const uint8_t row[] = {128, 128, 100, 128, 128, 128, 140, 128, 128, 128, 180, 128};
  // The lambda lets src be const although its bytes are copied in after construction. Six 2vuy
  // pixels take 12 bytes, three groups of Cb Y Cr Y.
  const TestFrame src = [&] {
    TestFrame f(6, 1, 12);
    std::memcpy(f.data(), row, 12);
    return f;
  }();
  Table t(8, kPnYUV601Full);
  TestFrame dst = Frame(kPixFmt_rgba, 6, 1);
  ASSERT_EQ(Fast(src, kPixFmt_2vuy, dst, kPixFmt_rgba, &t.t), 0);
  auto red = [&](int x) { return int(dst.Row(0)[4 * x]); };
  // Rebuilds the expected red from the table's own entries, with Y fixed at 128 and a half added
  // for rounding, so the test checks which Cr is chosen and not the matrix.
  auto redFor = [&](int cr) { return int(t.t.redFromY[128] + t.t.redFromCr[cr] + 0.5); };
  EXPECT_EQ(red(0), redFor(100));
  // Pixel 1 takes (100 + 140) / 2 = 120 and pixel 3 takes (140 + 180) / 2 = 160.
  EXPECT_EQ(red(1), redFor(120));
  EXPECT_EQ(red(3), redFor(160));
  EXPECT_EQ(red(5), redFor(180));  // last pair keeps its own
}

TEST(FastConvertPreview, AlphaParameter) {
  Table t(8);
  const TestFrame src = Frame(kPixFmt_2vuy, 4, 2);
  // -1 asks for opaque, while the other values are clamped to a byte: 300 becomes 255 and -5
  // becomes 0. A plain test for negative alpha would therefore get -5 wrong.
  for (auto [alpha, expected] : {std::pair{-1.0, 255}, {300.0, 255}, {-5.0, 0}, {100.0, 100}}) {
    TestFrame dst = Frame(kPixFmt_bgrA, 4, 2);
    ASSERT_EQ(Fast(src, kPixFmt_2vuy, dst, kPixFmt_bgrA, &t.t, false, alpha), 0);
    // Byte 7 of a row is the alpha of its second bgrA pixel.
    EXPECT_EQ(dst.Row(1)[7], expected) << alpha;
  }
}

TEST(FastConvertPreview, AgreesWithTheLineConverter) {
  // Same size, same matrix: the table road and the arithmetic road agree.
  for (auto [code, depth] : {std::pair{kPixFmt_2vuy, 8}, std::pair{kPixFmt_v210, 10}}) {
    Planes422 p = SmoothPicture(48, 6, depth == 8 ? 255 : 1023);
    // 48 pixels are eight v210 groups of 16 bytes, hence the pitch of 128. The table below is
    // built at the same depth as the frame, or FastConvert would refuse it.
    const TestFrame src = depth == 8 ? Pack2vuyForTest(p) : PackV210ForTest(p, 128);
    Table t(depth, kPnYUV709Video, kPnYUVTableDecode);
    TestFrame fast = Frame(kPixFmt_rgba, 48, 6), line = Frame(kPixFmt_rgba, 48, 6);
    ASSERT_EQ(Fast(src, code, fast, kPixFmt_rgba, &t.t), 0);
    // Only the type is set, because Convert fills in the rest of the record from it.
    PnYUVMatrix m{};
    m.type = kPnYUV709Video;
    PnImageConvert c;
    ASSERT_EQ(c.Convert(src.bytes.data(), 48, 6, code, src.pitch, line.data(), 48, 6, kPixFmt_rgba,
                        line.pitch, 0, &m, 0, nullptr),
              0);
    for (size_t i = 0; i < fast.bytes.size(); ++i)
      ASSERT_NEAR(fast.bytes[i], line.bytes[i], 1) << depth << " at " << i;
  }
}

TEST(FastConvertLayouts, ReorderFlipAndRepeat) {
  const uint8_t yuy2[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18};  // 4x2
  // No byte value occurs twice, so a misplaced component shows. The first pair, Y Cb Y Cr = 1 2 3
  // 4, must come out as Cb Y Cr Y = 2 1 4 3.
  TestFrame src(4, 2, 8);
  std::memcpy(src.data(), yuy2, 16);
  TestFrame dst = Frame(kPixFmt_2vuy, 4, 2);
  ASSERT_EQ(Fast(src, kPixFmt_yuy2, dst, kPixFmt_2vuy, nullptr), 0);
  EXPECT_EQ(dst.bytes,
            (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 8, 7, 12, 11, 14, 13, 16, 15, 18, 17}));

  TestFrame flipped = Frame(kPixFmt_2vuy, 4, 2);
  ASSERT_EQ(Fast(src, kPixFmt_yuy2, flipped, kPixFmt_2vuy, nullptr, true), 0);
  // With two rows a flip swaps them, so row 1 here must equal row 0 of the plain result.
  EXPECT_EQ(std::vector<uint8_t>(flipped.Row(1), flipped.Row(1) + 8),
            std::vector<uint8_t>(dst.Row(0), dst.Row(0) + 8));

  // Doubling both ways repeats whole pairs and rows.
  TestFrame big = Frame(kPixFmt_2vuy, 8, 4);
  // Repeats go by pair because two pixels share one Cb and one Cr: pairs 0 and 1 come out as 0 0 1
  // 1.
  ASSERT_EQ(Fast(src, kPixFmt_yuy2, big, kPixFmt_2vuy, nullptr), 0);
  EXPECT_EQ(std::vector<uint8_t>(big.Row(0), big.Row(0) + 16),
            (std::vector<uint8_t>{2, 1, 4, 3, 2, 1, 4, 3, 6, 5, 8, 7, 6, 5, 8, 7}));
  EXPECT_EQ(std::vector<uint8_t>(big.Row(1), big.Row(1) + 16),
            std::vector<uint8_t>(big.Row(0), big.Row(0) + 16));
}

TEST(FastConvertLayouts, DepthChangesSampleAcrossTheRow) {
  // 8-bit to 10-bit at half width takes pairs 0, 2, 4 (not the left half).
  Planes422 p(12, 2);
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 12; ++x) p.Y(x, r) = 20 + 10 * x;
  for (int& c : p.cb) c = 128;
  for (int& c : p.cr) c = 128;
  const TestFrame src = Pack2vuyForTest(p);
  TestFrame dst = Frame(kPixFmt_v210, 6, 1);
  ASSERT_EQ(Fast(src, kPixFmt_2vuy, dst, kPixFmt_v210, nullptr), 0);
  PnImageConvert c;
  int y0, cb, cr, y1;
  // The third output pair begins in the third 32-bit word, hence offset 8 and phase 2. It comes
  // from source pixels 8 and 9 with luma 100 and 110, so 400 and 440 are expected; the left half
  // would have given 240 and 280.
  ASSERT_EQ(c.UnpackYUVPixel(kPixFmt_v210, dst.data() + 8, y0, cb, cr, y1, 2), 0);
  EXPECT_EQ(y0, 4 * p.Y(8, 0));
  EXPECT_EQ(y1, 4 * p.Y(9, 0));
  EXPECT_EQ(cb, 512);
}

TEST(FastConvertLayouts, OddWidthsStayInsideTheirRows) {
  // 720 / 16 = 45 pixels: the last pair is half a pair.
  Table t8(8), t10(10);
  struct Case {
    uint32_t from, to;
    const PnYUVTable* table;
  } cases[] = {{kPixFmt_2vuy, kPixFmt_rgba, &t8.t},
               {kPixFmt_v210, kPixFmt_bgr_, &t10.t},
               {kPixFmt_2vuy, kPixFmt_v210, nullptr},
               {kPixFmt_v210, kPixFmt_yuy2, nullptr},
               {kPixFmt_v210, kPixFmt_YVrF, nullptr}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.from << " -> " << k.to);
    const TestFrame src = Frame(k.from, 720, 32);
    const int row = RowBytes(k.to, 45);
    // Eight guard bytes follow the 45-pixel row inside the pitch, so writing a full last pair or
    // group lands in them and is noticed.
    TestFrame dst(45, 2, row + 8, 0xEE);
    ASSERT_EQ(Fast(src, k.from, dst, k.to, k.table), 0);
    for (int r = 0; r < 2; ++r)
      for (int i = row; i < row + 8; ++i) EXPECT_EQ(dst.Row(r)[i], 0xEE) << r << "," << i;
  }
}

TEST(FastConvertLayouts, VuypToYuvAndBack) {
  // 'vuyp' pixels Cr, Cb, Y, A.
  const uint8_t px[] = {100, 50, 16, 255, 102, 53, 235, 255, 10, 20, 30, 255, 12, 22, 32, 255};
  TestFrame src(4, 2, 16);
  std::memcpy(src.Row(0), px, 16);
  std::memcpy(src.Row(1), px, 16);
  // Marks the second row by its first luma, so that a result can be traced to its source row.
  src.Row(1)[2] = 99;
  TestFrame dst = Frame(kPixFmt_2vuy, 4, 2);
  ASSERT_EQ(Fast(src, kPixFmt_vuyp, dst, kPixFmt_2vuy, nullptr), 0);
  EXPECT_EQ(std::vector<uint8_t>(dst.Row(0), dst.Row(0) + 8),
            (std::vector<uint8_t>{51, 16, 101, 235, 21, 30, 11, 32}));
  EXPECT_EQ(dst.Row(1)[1], 99);

  // skipFirstLine converts from the second line and repeats the last row.
  TestFrame skipped = Frame(kPixFmt_2vuy, 4, 2);
  ASSERT_EQ(FastConvert(src.data(), 4, 2, kPixFmt_vuyp, 16, skipped.data(), 4, 2, kPixFmt_2vuy, 8,
                        0, -1, nullptr, 0, 0, nullptr, 1, 0),
            0);
  // This would be 16, the first luma of source row 0, if the first line had not been skipped.
  EXPECT_EQ(skipped.Row(0)[1], 99);
  EXPECT_EQ(skipped.Row(1)[1], 99);

  TestFrame back = Frame(kPixFmt_vuyp, 4, 2);
  ASSERT_EQ(Fast(dst, kPixFmt_2vuy, back, kPixFmt_vuyp, nullptr), 0);
  // The first pixel keeps its pair's chroma; the second averages with the next pair: Cr (101 + 11)
  // / 2 = 56 and Cb (51 + 21) / 2 = 36.
  EXPECT_EQ(std::vector<uint8_t>(back.Row(0), back.Row(0) + 8),
            (std::vector<uint8_t>{101, 51, 16, 255, 56, 36, 235, 255}));
}

TEST(FastConvertLayouts, RgbToYuvLimitsAndSuperRange) {
  Table t(8);
  const std::vector<uint8_t> white(8, 255);
  TestFrame src(2, 1, 8);
  std::memcpy(src.data(), white.data(), 8);
  TestFrame dst = Frame(kPixFmt_2vuy, 2, 1);
  ASSERT_EQ(Fast(src, kPixFmt_rgba, dst, kPixFmt_2vuy, &t.t), 0);
  EXPECT_EQ(dst.bytes, (std::vector<uint8_t>{128, 235, 128, 235}));

  // Full-range coefficients reach 255; the limits hold them at 235 unless
  // super whites are allowed.
  Table full(8, kPnYUV601Full);
  ASSERT_EQ(Fast(src, kPixFmt_rgba, dst, kPixFmt_2vuy, &full.t), 0);
  EXPECT_EQ(dst.Row(0)[1], 235);
  // Called directly because the helper passes 0 for the two flags after the table, and both are
  // set here.
  ASSERT_EQ(FastConvert(src.data(), 2, 1, kPixFmt_rgba, 8, dst.data(), 2, 1, kPixFmt_2vuy, 4, 0, -1,
                        &full.t, 1, 1, nullptr, 0, 0),
            0);
  EXPECT_EQ(dst.Row(0)[1], 255);
}

TEST(FastConvertLayouts, LutReplacesRgb) {
  std::vector<int32_t> inverse(1024), same(1024);
  for (int i = 0; i < 1024; ++i) inverse[i] = 1023 - i, same[i] = i;
  // The record points into the vectors, so they must outlive the conversions. Green and blue meet
  // an identity table. The expected red fits entry 800 for an input of 200: it holds 1023 - 800 =
  // 223, and 223 / 4 rounds to 56.
  const PnRGBLUT lut{inverse.data(), same.data(), same.data(), 0, 1024};
  TestFrame src(2, 1, 8);
  const uint8_t px[] = {200, 100, 0, 255, 200, 100, 0, 255};
  std::memcpy(src.data(), px, 8);
  TestFrame dst = Frame(kPixFmt_rgba, 2, 1);
  ASSERT_EQ(Fast(src, kPixFmt_rgba, dst, kPixFmt_rgba, nullptr, false, -1, &lut), 0);
  EXPECT_EQ((std::vector<uint8_t>(dst.data(), dst.data() + 4)),
            (std::vector<uint8_t>{56, 100, 0, 255}));
  const PnRGBLUT broken{nullptr, same.data(), same.data(), 0, 1024};
  // One missing channel table is enough for a refusal, even though the other two are present.
  EXPECT_EQ(Fast(src, kPixFmt_rgba, dst, kPixFmt_rgba, nullptr, false, -1, &broken), -2);
}

}  // namespace
