/*
 * Pins the Y'CbCr coefficient record that FillYUVMatrix writes and the lookup arrays that
 * BuildYUVTable makes. The record tests compare filled records with expected coefficients, then
 * check the offsets by pixel format and the calls that must write nothing. The table tests build
 * at a given depth, convert single colours by summing array entries, and release the arrays at the
 * end. A table's type has to be set before the build; it outlasts a release, so the same table can
 * be built again at another depth.
 */
#include "frame/pn_yuv_matrix.h"

#include <gtest/gtest.h>

#include <cstring>

#include "frame/pixel_format_codes.h"

namespace {

// Expected values for one type. crR has no column because it is compared with cbB, and one
// lumaScale serves red, green and blue. videoRange picks the 8-bit luma offset, 16 or 0.
struct MatrixCase {
  PnYUVMatrixType type;
  double kr, kg, kb, cbR, cbG, cbB, crG, crB, lumaScale, rFromCr, bFromCb, gFromCr, gFromCb;
  bool videoRange;
};

constexpr MatrixCase kMatrices[] = {
    {0, 0.29901, 0.58698, 0.11401, 0.17261, 0.33881, 0.51141, 0.42822, 0.08319, 1.0, 1.37073,
     1.73242, -0.69824, -0.33655, false},
    {1, 0.2567882, 0.5041294, 0.0979059, 0.1482235, 0.2909922, 0.4392157, 0.3677882, 0.0714275,
     1.16438355, 1.59602715, 2.01723105, -0.81296805, -0.3911598, true},
    {2, 0.21252, 0.71539, 0.07208, 0.11713, 0.39429, 0.51141, 0.4646, 0.04681, 1.0, 1.53979,
     1.81439, -0.45746, -0.1828, false},
    {3, 0.18258431, 0.61423137, 0.06200784, 0.10064314, 0.33857255, 0.43921569, 0.39894118,
     0.04027451, 1.16438355, 1.7927418, 2.11240215, -0.5329092, -0.21324885, true},
    {4, 0.21259, 0.71521, 0.0722, 0.11719, 0.39423, 0.51141, 0.46454, 0.04688, 1.0, 1.53967,
     1.81421, -0.45764, -0.18311, false},
    {5, 0.18256, 0.61426, 0.06201, 0.10065, 0.33856, 0.43921, 0.39893, 0.04028, 1.16437, 1.79285,
     2.11243, -0.53284, -0.21326, true},
};

// A refused fill is reported but the record still comes back: ASSERT_EQ cannot be used in a
// function that returns a value.
PnYUVMatrix Filled(PnYUVMatrixType type, uint32_t code) {
  PnYUVMatrix m{};
  m.type = type;
  EXPECT_EQ(FillYUVMatrix(type, code, &m), 0);
  return m;
}

TEST(YuvMatrix, EachTypeHasItsOwnCoefficients) {
  for (const MatrixCase& c : kMatrices) {
    SCOPED_TRACE(c.type);
    const PnYUVMatrix m = Filled(c.type, kPixFmt_2vuy);
    // Compared exactly, not within a tolerance: types 2 and 4 differ by only 0.00007 here (0.21252
    // and 0.21259), so a loose check could take one for the other.
    EXPECT_EQ(double(m.kr), c.kr);
    EXPECT_EQ(double(m.kg), c.kg);
    EXPECT_EQ(double(m.kb), c.kb);
    EXPECT_EQ(double(m.cbR), c.cbR);
    EXPECT_EQ(double(m.cbG), c.cbG);
    EXPECT_EQ(double(m.cbB), c.cbB);
    EXPECT_EQ(double(m.crR), c.cbB);  // Cr for R always equals Cb for B
    EXPECT_EQ(double(m.crG), c.crG);
    EXPECT_EQ(double(m.crB), c.crB);
    for (double s : {m.redLumaScale, m.blueLumaScale, m.greenLumaScale}) EXPECT_EQ(s, c.lumaScale);
    EXPECT_EQ(double(m.redCr), c.rFromCr);
    EXPECT_EQ(double(m.blueCb), c.bFromCb);
    EXPECT_EQ(double(m.greenCr), c.gFromCr);
    EXPECT_EQ(double(m.greenCb), c.gFromCb);
    const double luma = c.videoRange ? 16 : 0;
    for (double o : {m.redLumaOffset, m.blueLumaOffset, m.greenLumaOffset, m.lumaOffset})
      EXPECT_EQ(o, luma);
    for (double o :
         {m.redCrOffset, m.blueCbOffset, m.greenCrOffset, m.greenCbOffset, m.cbOffset, m.crOffset})
      EXPECT_EQ(o, 128);
  }
}

// Both offsets grow by the same factor from their 8-bit values: 128 and 16 times 4 give 512 and
// 64, times 128 give 16384 and 2048, times 256 give 32768 and 4096.
TEST(YuvMatrix, OffsetsFollowTheCodesDepth) {
  struct Case {
    uint32_t code;
    double chroma, luma;
  } cases[] = {
      // clang-format off
      {kPixFmt_2vuy, 128, 16},    {kPixFmt_bgrA, 128, 16},    {kPixFmt_v219, 512, 64},
      {kPixFmt_v210, 512, 64},    {kPixFmt_V210, 512, 64},    {kPixFmt_10yb, 512, 64},
      {kPixFmt_10rb, 512, 64},    {kPixFmt_ARgB, 16384, 2048}, {kPixFmt__RgB, 16384, 2048},
      {kPixFmt_RGB_, 32768, 4096}, {kPixFmt_ARgF, 32768, 4096},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const PnYUVMatrix video = Filled(kPnYUV709Video, c.code);
    EXPECT_EQ(double(video.cbOffset), c.chroma);
    EXPECT_EQ(double(video.redCrOffset), c.chroma);
    EXPECT_EQ(double(video.lumaOffset), c.luma);
    EXPECT_EQ(double(video.greenLumaOffset), c.luma);
    // Full range drops the luma offset at every depth but keeps the chroma one, since chroma is
    // still centred on its middle value.
    const PnYUVMatrix full = Filled(kPnYUV601Full, c.code);
    EXPECT_EQ(double(full.cbOffset), c.chroma);
    EXPECT_EQ(double(full.lumaOffset), 0);
  }
}

TEST(YuvMatrix, NoMatrixAndUnknownTypesLeaveTheRecordAlone) {
  PnYUVMatrix m;
  // A non-zero fill makes a stray write of zeros show up in the comparison as well.
  std::memset(&m, 0x5A, sizeof m);
  m.type = kPnYUVNoMatrix;
  const PnYUVMatrix before = m;
  EXPECT_EQ(FillYUVMatrix(kPnYUVNoMatrix, kPixFmt_2vuy, &m), 0);
  EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);

  for (PnYUVMatrixType bad : {7, -1, 100}) {
    // Set before the snapshot, so any difference found afterwards comes from the call itself.
    m.type = bad;
    const PnYUVMatrix snapshot = m;
    EXPECT_EQ(FillYUVMatrix(bad, kPixFmt_2vuy, &m), kPnErrInvalidParameter);
    EXPECT_EQ(std::memcmp(&m, &snapshot, sizeof m), 0);
  }
  EXPECT_EQ(FillYUVMatrix(1, kPixFmt_2vuy, nullptr), kPnErrInvalidParameter);
}

// Filled() starts from a zeroed record and could not show these fields being cleared, so here they
// are set to 1 before the call.
TEST(YuvMatrix, FillingNeverTouchesTheMediaLayersBytes) {
  PnYUVMatrix m{};
  m.type = kPnYUV601Video;
  m.flag = 1;
  m.allowSuperWhite = 1;
  m.allowSuperBlack = 1;
  ASSERT_EQ(FillYUVMatrix(m.type, kPixFmt_2vuy, &m), 0);
  EXPECT_EQ(double(m.flag), 1);
  EXPECT_EQ(double(m.allowSuperWhite), 1);
  EXPECT_EQ(double(m.allowSuperBlack), 1);
}

TEST(YuvTable, DecodingArraysMatchTheRecord) {
  // Y 16 / 235 with neutral chroma is black / white in Rec. 601 video range.
  PnYUVTable t;
  t.type = kPnYUV601Video;
  ASSERT_EQ(BuildYUVTable(8, &t, kPnYUVTableDecode), 0);
  EXPECT_EQ(t.count, 256);
  // The decoding arrays are simply added, for green too, whose matrix coefficients are already
  // negative. The 0.5 rounds before int() cuts the fraction: Y 235 gives 1.16438355 * 219 =
  // 254.9999975, which becomes 255.
  auto red = [&](int y, int cr) { return int(t.redFromY[y] + t.redFromCr[cr] + 0.5); };
  auto green = [&](int y, int cb, int cr) {
    return int(t.greenFromY[y] + t.greenFromCr[cr] + t.greenFromCb[cb] + 0.5);
  };
  auto blue = [&](int y, int cb) { return int(t.blueFromY[y] + t.blueFromCb[cb] + 0.5); };
  EXPECT_EQ(red(16, 128), 0);
  EXPECT_EQ(green(16, 128, 128), 0);
  EXPECT_EQ(blue(16, 128), 0);
  EXPECT_EQ(red(235, 128), 255);
  EXPECT_EQ(green(235, 128, 128), 255);
  EXPECT_EQ(blue(235, 128), 255);
  EXPECT_EQ(t.yFromRed, nullptr);  // encoding not asked for
  DeallocateYUVTable(&t);
}

TEST(YuvTable, EncodingArraysGiveVideoRangeLevels) {
  PnYUVTable t;
  t.type = kPnYUV709Video;
  ASSERT_EQ(BuildYUVTable(8, &t, kPnYUVTableBoth), 0);
  ASSERT_NE(t.redFromY, nullptr);
  auto y = [&](int r, int g, int b) {
    return int(t.yFromRed[r] + t.yFromGreen[g] + t.yFromBlue[b] + 0.5);
  };
  // Unlike decoding, the caller subtracts here: the arrays hold the size of the negative terms
  // without their sign. Only the added array can bring in the chroma offset with the right sign.
  auto cb = [&](int r, int g, int b) {
    return int(-t.cbFromRed[r] - t.cbFromGreen[g] + t.cbFromBlue[b] + 0.5);
  };
  auto cr = [&](int r, int g, int b) {
    return int(t.crFromRed[r] - t.crFromGreen[g] - t.crFromBlue[b] + 0.5);
  };
  EXPECT_EQ(y(0, 0, 0), 16);
  // The weights of type 3 add up to 219 / 255, so white gives 219 + 16 = 235. Pure blue below
  // gives 0.43921569 * 255 + 128 = 240.
  EXPECT_EQ(y(255, 255, 255), 235);
  EXPECT_EQ(cb(255, 255, 255), 128);
  EXPECT_EQ(cb(0, 0, 255), 240);
  EXPECT_EQ(cr(255, 0, 0), 240);
  DeallocateYUVTable(&t);
  // A 10-bit table carries the 10-bit offsets.
  ASSERT_EQ(BuildYUVTable(10, &t, kPnYUVTableEncode), 0);
  // The lambdas hold t by reference, so they read the arrays of the new build.
  EXPECT_EQ(y(0, 0, 0), 64);
  EXPECT_EQ(cb(0, 0, 0), 512);
  DeallocateYUVTable(&t);
}

TEST(YuvTable, DepthChoosesSizeAndOffsets) {
  PnYUVTable t;
  t.type = kPnYUV601Video;
  ASSERT_EQ(BuildYUVTable(32, &t, kPnYUVTableEncode), 0);
  // The entry count does not follow from the depth argument as a power of two: 32 gives 16384
  // entries, while 15 below gives 65536.
  EXPECT_EQ(t.count, 16384);
  EXPECT_EQ(t.depth, 32);
  // The whole offset sits in one array of each sum, red for Y and Cr and blue for Cb, so adding
  // three entries counts it once.
  EXPECT_EQ(t.yFromRed[0], 4096);
  EXPECT_EQ(t.cbFromBlue[0], 32768);
  EXPECT_EQ(t.crFromRed[0], 32768);
  EXPECT_EQ(t.redFromY, nullptr);
  // Rebuilding over a built table releases the old arrays first (the leak
  // checker of the sanitizer build watches this).
  ASSERT_EQ(BuildYUVTable(15, &t, kPnYUVTableBoth), 0);
  EXPECT_EQ(t.count, 65536);
  EXPECT_EQ(t.yFromRed[0], 2048);
  DeallocateYUVTable(&t);
}

TEST(YuvTable, RefusalsAndRelease) {
  PnYUVTable t;
  t.type = kPnYUV601Video;
  EXPECT_EQ(BuildYUVTable(12, &t, kPnYUVTableBoth), kPnErrFailure);
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(t.redFromY, nullptr);

  ASSERT_EQ(BuildYUVTable(8, &t, kPnYUVTableBoth), 0);
  // Built on top of a full table, so the nulls below show that the old arrays were dropped and not
  // merely never made.
  EXPECT_EQ(BuildYUVTable(8, &t, 0), 0);  // no kind: everything null
  for (const double* a : {t.redFromY, t.greenFromCb, t.yFromRed, t.crFromBlue})
    EXPECT_EQ(a, nullptr);

  t.type = 6;  // no coefficients to build from
  EXPECT_EQ(BuildYUVTable(8, &t, kPnYUVTableDecode), kPnErrFailure);
  EXPECT_EQ(t.redFromY, nullptr);

  t.type = kPnYUV709Video;
  ASSERT_EQ(BuildYUVTable(10, &t, kPnYUVTableDecode), 0);
  // Release nulls the pointers, which is what lets the second call find nothing to free; the type
  // stays.
  EXPECT_EQ(DeallocateYUVTable(&t), 0);
  EXPECT_EQ(DeallocateYUVTable(&t), 0);  // a second release is harmless
  EXPECT_EQ(t.redFromY, nullptr);
  EXPECT_EQ(t.type, kPnYUV709Video);
  EXPECT_EQ(DeallocateYUVTable(nullptr), 0);
}

}  // namespace
