// The pixel-format tables and the lookups over them: pitches of media
// pixel types, the host layouts a target is made from, frame kinds, and the
// conversions each row stands for.
#include "frame/pixel_format_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "device/qmx2_enums.h"
#include "frame/ip_kernels_copy.h"
#include "frame/pixel_format_codes.h"
#include "frame/util_frame.h"
#include "frame_test_support.h"

namespace {

using frame_test::Bytes;
using frame_test::FrameTest;
using frame_test::PelionFrame;

TEST(PixelFormatTables, ShapeOfTheTables) {
  std::set<uint32_t> sources;
  for (const AdobeToQorRecord& row : AdobeToQorTable) sources.insert(row.source);
  EXPECT_EQ(sources.size(), 60u);
  // The first row for 'bgra' goes to the card's BGRA layout by plain copy.
  EXPECT_EQ(AdobeToQorTable[0].source, kPixFmt_bgra);
  EXPECT_EQ(AdobeToQorTable[0].target, uint32_t{QMX2_FBF_ARGB});
  EXPECT_EQ(AdobeToQorTable[0].copy, &IpFrame_Copy);
  // Both rows of the one repeated pair stay.
  EXPECT_EQ(AdobeToQorTable[45].source, AdobeToQorTable[48].source);
  EXPECT_EQ(AdobeToQorTable[45].target, AdobeToQorTable[48].target);
  EXPECT_EQ(AdobeToQorTable[100].source, kPixFmt_bgrx);
  EXPECT_STREQ(QorTypeTable[14].name, "10-bit YUV 4:2:2 - 'v210'");
  EXPECT_STREQ(QorTypeTable[14].wideName, L"10-bit YUV 4:2:2 - 'v210'");
  EXPECT_EQ(QorTypeTable[14].code, kPixFmt_v219);
}

TEST(PixelFormatTables, PitchByType) {
  struct Case {
    uint32_t code;
    int width;
    int pitch;
  } cases[] = {
      {kPixFmt_v219, 1280, 3456},
      {kPixFmt_v219, 1920, 5120},
      {kPixFmt_v219, 720, 1920},
      // v210 rows are whole 128-byte blocks of 48 pixels.
      // clang-format off
      {kPixFmt_V219, 1281, 3456}, {kPixFmt_V219, 1280, 3456}, {kPixFmt_v219, 2048, 5504},
      {kPixFmt_v219, 5, 128}, {kPixFmt_rgb_, 1920, 5760},
      {kPixFmt_10rl, 1920, 7680}, {kPixFmt_11rl, 1920, 7680},
      {kPixFmt_RGB_, 1920, 11520}, {kPixFmt_2vuy, 721, 1442}, {kPixFmt_bgrA, 0, 0},
      // clang-format on
      {kPixFmt_bgra, 1920, 0},  // a host layout, not a media pixel type
      {PnFourCC("zzzz"), 1920, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CUtilFrame::FindPitchByType(c.code, c.width), c.pitch)
        << std::hex << c.code << std::dec << " " << c.width;
}

TEST(PixelFormatTables, SourcesForATargetInTableOrder) {
  struct Case {
    uint32_t target;
    int capacity;
    std::vector<uint32_t> sources;
  } cases[] = {
      {QMX2_FBF_8BIT_YCBCR,
       6,
       {kPixFmt_bgra, kPixFmt_vuya, kPixFmt_Bgra, kPixFmt_Argb, kPixFmt_uyvy, kPixFmt_uyv7}},
      {kPixFmt_v219, 6, {kPixFmt_v210, kPixFmt_uyvy, kPixFmt_bgra}},
      {kPixFmt_10rb, 6, {kPixFmt_bgra}},
      {QMX2_FBF_8BIT_YCBCR_YUY2,
       16,
       {kPixFmt_yuy2, kPixFmt_yuy3, kPixFmt_dv26, kPixFmt_dv51, kPixFmt_dvhd, kPixFmt__cvd,
        kPixFmt_dvsd, kPixFmt_1pvd, kPixFmt_CFHD}},
      // 'bgrA' twice: two rows carry it. The host's float layouts are not
      // offered for the 10-bit card layouts: nothing converts them.
      {QMX2_FBF_ARGB, 3, {kPixFmt_bgra, kPixFmt_argb, kPixFmt_Bgra}},
      {QMX2_FBF_10BIT_YCBCR, 16, {kPixFmt_v210, kPixFmt_v211, kPixFmt_v219, kPixFmt_V219}},
      {QMX2_FBF_10BIT_RGB, 16, {kPixFmt_10RG, kPixFmt_10RS, kPixFmt_RGB_}},
      {QMX2_FBF_8BIT_YCBCR, 0, {}},
      {QMX2_FBF_8BIT_YCBCR, -3, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> out(16, 0xEEEEEEEE);
    const int n = CUtilFrame::FindAdobeSourcesForFourcc(out.data(), c.capacity, c.target);
    ASSERT_EQ(n, int(c.sources.size())) << c.target;
    out.resize(n);
    EXPECT_EQ(out, c.sources) << c.target;
  }
  unsigned int all[40];
  const int n = CUtilFrame::FindAdobeSourcesForFourcc(all, 40, QMX2_FBF_ARGB);
  EXPECT_EQ(std::count(all, all + n, kPixFmt_bgrA), 2);
}

TEST(PixelFormatTables, FrameTypeAndYuvAnswers) {
  struct Case {
    uint32_t code;
    int frameType;
    bool yuv;
  } cases[] = {
      // clang-format off
      {kPixFmt_bgra, 1, true},  {kPixFmt_yv12, 2, true},  {kPixFmt_dvsd, 5, true},
      {kPixFmt_2vuy, 6, true},  {kPixFmt_uyvy, 1, true},  {kPixFmt_v210, 1, true},
      {kPixFmt_rgb_, 6, true},  {kPixFmt_CFHD, 5, true},  {kPixFmt_argb, 1, false},
      {kPixFmt_BGra, 1, false}, {kPixFmt_10rb, 6, false}, {PnFourCC("zzzz"), 0, false},
      // Listed for the card's 10-bit Y'CbCr layout, but without a conversion.
      {kPixFmt_VUya, 1, false},
      // clang-format on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CUtilFrame::FindClosestFrameType(c.code), c.frameType) << std::hex << c.code;
    EXPECT_EQ(CUtilFrame::QueryCanProduceYuv(c.code), c.yuv) << std::hex << c.code;
  }
}

TEST(PixelFormatTables, MinimumRowBytes) {
  struct Case {
    uint32_t format;
    int width;
    int bytes;
  } cases[] = {
      // clang-format off
      {QMX2_FBF_10BIT_YCBCR, 1280, 3424}, {QMX2_FBF_10BIT_YCBCR, 1920, 5120},
      {QMX2_FBF_8BIT_YCBCR, 721, 1444},   {QMX2_FBF_ARGB, 10, 40},
      {kPixFmt_RGB_, 10, 60},            {kPixFmt_rgb_, 3, 9},
      {kPixFmt_BGra, 2, 32},             {kPixFmt_dvsd, 720, -1},
      {kPixFmt_badf, 10, -1},            {QMX2_FBF_ARGB, -1, -1},
      // clang-format on
  };
  for (const Case& c : cases)
    EXPECT_EQ(PixelFormatMinRowBytes(c.format, c.width), c.bytes) << c.format << " " << c.width;
}

// Two pixels of one layout, converted through the table's row into another
// layout: what the card or the file receives.
class TableConversions : public FrameTest {};

TEST_F(TableConversions, ChannelsReachTheirPlaces) {
  struct Case {
    const char* what;
    uint32_t source;
    Bytes pixels;  // two pixels
    uint32_t target;
    Bytes expected;
  } cases[] = {
      {"rgbb to card BGRA",
       kPixFmt_rgbb,
       {1, 2, 3, 4, 5, 6, 7, 8},
       QMX2_FBF_ARGB,
       {3, 2, 1, 4, 7, 6, 5, 8}},
      {"abgr to card BGRA",
       kPixFmt_abgr,
       {4, 3, 2, 1, 8, 7, 6, 5},
       QMX2_FBF_ARGB,
       {3, 2, 1, 4, 7, 6, 5, 8}},
      {"rgba to card BGRA",
       kPixFmt_rgba,
       {1, 2, 3, 4, 5, 6, 7, 8},
       QMX2_FBF_ARGB,
       {3, 2, 1, 4, 7, 6, 5, 8}},
      {"argB to card BGRA",
       kPixFmt_argB,
       {4, 1, 2, 3, 8, 5, 6, 7},
       QMX2_FBF_ARGB,
       {3, 2, 1, 4, 7, 6, 5, 8}},
      {"bgr to card BGRA",
       kPixFmt_bgr_,
       {3, 2, 1, 7, 6, 5},
       QMX2_FBF_ARGB,
       {3, 2, 1, 255, 7, 6, 5, 255}},
      {"rgb to card BGRA",
       kPixFmt_rgb_,
       {1, 2, 3, 5, 6, 7},
       QMX2_FBF_ARGB,
       {3, 2, 1, 255, 7, 6, 5, 255}},
      // The DV working layouts are Cb Y0 Cr Y1; the card's is Y0 Cb Y1 Cr.
      {"dv26 to card YUY2",
       kPixFmt_dv26,
       {0x80, 0x10, 0x90, 0x20},
       QMX2_FBF_8BIT_YCBCR_YUY2,
       {0x10, 0x80, 0x20, 0x90}},
      {"dvhd to card YUY2",
       kPixFmt_dvhd,
       {0x80, 0x10, 0x90, 0x20},
       QMX2_FBF_8BIT_YCBCR_YUY2,
       {0x10, 0x80, 0x20, 0x90}},
      {"uyvy to card UYVY",
       kPixFmt_uyvy,
       {0x80, 0x10, 0x90, 0x20},
       QMX2_FBF_8BIT_YCBCR,
       {0x80, 0x10, 0x90, 0x20}},
      // Media 'RGB ' holds little-endian 16-bit R, G, B at full scale (255
      // is 65535).
      {"bgra to RGB16LE",
       kPixFmt_bgra,
       {3, 2, 1, 255, 30, 20, 255, 255},
       kPixFmt_RGB_,
       {1, 1, 2, 2, 3, 3, 255, 255, 20, 20, 30, 30}},
      // The SMPTE-range layouts hold black at 64 and white at 940.
      {"bgra to 11rQ",
       kPixFmt_bgra,
       {0, 128, 255, 255, 255, 255, 255, 255},
       kPixFmt_11rQ,
       {0xEB, 0x1F, 0x81, 0x00, 0xEB, 0x3A, 0xCE, 0xB0}},
      {"bgra to 11rl",
       kPixFmt_bgra,
       {3, 2, 1, 255, 3, 2, 1, 255},
       kPixFmt_11rl,
       {0x30, 0x80, 0x00, 0x01, 0x30, 0x80, 0x00, 0x01}},
      {"10rl to card DPX BE",
       kPixFmt_10rl,
       {1, 2, 3, 4, 5, 6, 7, 8},
       QMX2_FBF_10BIT_DPX,
       {4, 3, 2, 1, 8, 7, 6, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int sourceRow = int(c.pixels.size()), targetRow = int(c.expected.size());
    auto source = PelionFrame(c.source, 2, 1, sourceRow, c.pixels);
    auto target = PelionFrame(c.target, 2, 1, targetRow);
    ASSERT_TRUE(source && target);
    ASSERT_TRUE(target->Copy(source.get(), false));
    EXPECT_EQ(Bytes(target->QueryBuffer(), target->QueryBuffer() + targetRow), c.expected);
  }
}

TEST_F(TableConversions, MediaUyv9IsWrittenLike2vuy) {
  // A grey ramp with colour: the two targets take the same kernel.
  Bytes bgra(6 * 4);
  for (int i = 0; i < 24; ++i) bgra[i] = uint8_t(40 * i % 251);
  auto source = PelionFrame(kPixFmt_bgra, 6, 1, 24, bgra);
  auto uyv9 = PelionFrame(kPixFmt_uyv9, 6, 1, 12);
  auto twoVuy = PelionFrame(kPixFmt_2vuy, 6, 1, 12);
  ASSERT_TRUE(uyv9->Copy(source.get(), false));
  ASSERT_TRUE(twoVuy->Copy(source.get(), false));
  EXPECT_EQ(frame_test::FrameBytes(*uyv9), frame_test::FrameBytes(*twoVuy));
}

TEST_F(TableConversions, UyvyIsPackedIntoMediaV210Groups) {
  // One group by hand: Cb Y0 Cr | Y1 Cb Y2 | Cr Y3 Cb | Y4 Cr Y5, x4.
  const Bytes six = {0x80, 0x10, 0x90, 0x20, 0x81, 0x30, 0x91, 0x40, 0x82, 0x50, 0x92, 0x60};
  auto pack = [](uint32_t a, uint32_t b, uint32_t c) { return a << 2 | b << 12 | c << 22; };
  const uint32_t group[4] = {pack(0x80, 0x10, 0x90), pack(0x20, 0x81, 0x30), pack(0x91, 0x40, 0x82),
                             pack(0x50, 0x92, 0x60)};
  for (uint32_t target : {kPixFmt_v219, kPixFmt_V219}) {
    auto source = PelionFrame(kPixFmt_uyvy, 6, 1, 12, six);
    auto packed = PelionFrame(target, 6, 1, 16, Bytes(16, 0xEE));
    ASSERT_TRUE(packed->Copy(source.get(), false));
    EXPECT_EQ(std::memcmp(packed->QueryBuffer(), group, 16), 0) << target;
  }

  // 1280-pixel lines end inside a group: the last two pixels are written
  // and the rest of their group repeats the last one. Read back through the
  // unpacker (Y0 Cb Y1 Cr order).
  const int width = 1280, groups = (width + 5) / 6;
  Bytes uyvy(size_t(2) * width);
  for (int i = 0; i < 2 * width; ++i) uyvy[i] = uint8_t(16 + (i * 7) % 224);
  auto source = PelionFrame(kPixFmt_uyvy, width, 1, 2 * width, uyvy);
  auto packed = PelionFrame(kPixFmt_v219, width, 1,
                            CUtilFrame::FindPitchByType(kPixFmt_v219, width), Bytes(3456, 0xEE));
  ASSERT_TRUE(packed->Copy(source.get(), false));
  Bytes back(size_t(12) * groups);
  IpFrame_Copy_v210_To_YCbYCr8(back.data(), int(back.size()), packed->QueryBuffer(), 3456,
                               6 * groups, 1);
  for (int x = 0; x < 6 * groups; x += 2) {
    const int pair = 2 * std::min(x, width - 2);  // the chroma the padding repeats
    ASSERT_EQ(back[2 * x], uyvy[2 * std::min(x, width - 1) + 1]) << x;          // Y0
    ASSERT_EQ(back[2 * x + 1], uyvy[pair]) << x;                                // Cb
    ASSERT_EQ(back[2 * x + 2], uyvy[2 * std::min(x + 1, width - 1) + 1]) << x;  // Y1
    ASSERT_EQ(back[2 * x + 3], uyvy[pair + 2]) << x;                            // Cr
  }
}

TEST_F(TableConversions, PairsWithoutAConversionWriteNothing) {
  // The host's float layouts have no kernel into the 10-bit card layouts;
  // the planar layouts are converted by their own frame kind when opened.
  struct Case {
    uint32_t source;
    int sourceBytesPerPixel;
    uint32_t target;
  } cases[] = {
      {kPixFmt_BGra, 16, QMX2_FBF_10BIT_RGB},  {kPixFmt_VUya, 16, QMX2_FBF_10BIT_YCBCR},
      {kPixFmt_ARgb, 16, QMX2_FBF_10BIT_RGB},  {kPixFmt_yv12, 1, QMX2_FBF_8BIT_YCBCR},
      {kPixFmt_bgra, 4, QMX2_FBF_10BIT_YCBCR},  // no row pairs them at all
  };
  for (const Case& c : cases) {
    auto source = PelionFrame(c.source, 12, 2, 12 * c.sourceBytesPerPixel,
                              Bytes(size_t(24) * c.sourceBytesPerPixel, 0x33));
    auto target = PelionFrame(c.target, 12, 2, 64, Bytes(128, 0x5A));
    ASSERT_TRUE(source && target);
    EXPECT_FALSE(target->Copy(source.get(), false)) << c.source << " " << c.target;
    EXPECT_EQ(frame_test::FrameBytes(*target), Bytes(128, 0x5A));
  }
}

}  // namespace
