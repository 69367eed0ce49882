// Transform, flip, black lines, fills, LUTs, test pattern and the dispatch
// tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device/qmx2_enums.h"
#include "frame/ip_dispatch.h"
#include "frame/ip_kernels.h"
#include "frame/ip_kernels_paint.h"
#include "frame/ip_kernels_scale.h"
#include "ip_test_frames.h"

using ip_test::Picture;
using ip_test::Word;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A BGRA8 source whose every pixel names its row and column.
Picture Numbered(int w, int h) {
  Picture p(4 * w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The 0x01 in the top byte keeps even pixel (0, 0) different from black, which is 0. Row and
      // column get twelve bits each, so neither may exceed 4095; row 1079, column 5 gives
      // 0x01437005.
      const std::uint32_t v =
          0x01000000u | static_cast<std::uint32_t>(y) << 12 | static_cast<std::uint32_t>(x);
      std::memcpy(p.Row(y) + 4 * x, &v, 4);
    }
  return p;
}

std::uint32_t Px(const Picture& p, int x, int y) { return Word(p.Row(y) + 4 * x); }
// Holds only for pictures made by Numbered, where every pixel is non-zero. An unwritten 0x5A5A5A5A
// pixel passes too, but it decodes to row 1445, beyond every height used here, so the row
// comparison that follows catches it.
bool IsSource(std::uint32_t v) { return v != 0; }
int SrcRow(std::uint32_t v) { return (v >> 12) & 0xFFF; }
int SrcCol(std::uint32_t v) { return v & 0xFFF; }

// One transform and what it should leave in the destination. Crops are percentages and stay zero
// in the cases that set pixels; offsets are non-zero only in those cases, so they count pixels and
// rows.
struct TransformCase {
  const char* name;
  int w, h;
  float hOff, vOff, left, top, right, bottom;
  bool pixels, flip;
  int firstSourceRow;                // destination row 0 shows this source row, -1 black
  int blackTopRows;                  // how many destination rows at the top are black
  // Half-open range: endCopiedCol is the first column after the copied ones. Columns outside the
  // range must be black.
  int firstCopiedCol, endCopiedCol;  // destination columns taken from the source
};

TEST(IpTransform, CropsOffsetsAndFlip) {
  // Horizontal work goes in groups of six pixels, so a width of 20 copies 18 columns and blackens
  // two. A 10% top crop of 1080 rows blackens 108. A vertical offset of 5 moves 4 rows and brings
  // source row 4 to the top. Crops of 60% and 50% overlap, so no column survives and all four rows
  // are black.
  const TransformCase cases[] = {
      {"identity", 24, 8, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 0, 24},
      {"width not on a group", 20, 4, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 0, 18},
      {"top crop 10% of 1080", 6, 1080, 0, 0, 0, 10, 0, 0, false, false, -1, 108, 0, 6},
      {"offset of 5 rows moves 4", 12, 10, 0, 5, 0, 0, 0, 0, true, false, 4, 0, 0, 12},
      {"left 60% and right 50%", 24, 4, 0, 0, 60, 0, 50, 0, false, false, -1, 4, 0, 0},
      {"flip", 12, 6, 0, 0, 0, 0, 0, 0, true, true, 5, 0, 0, 12},
      {"shift right by a group", 24, 4, 6, 0, 0, 0, 0, 0, true, false, 0, 0, 6, 24},
      {"shift left by a group", 24, 4, -6, 0, 0, 0, 0, 0, true, false, 0, 0, 0, 18},
  };
  for (const auto& c : cases) {
    Picture src = Numbered(c.w, c.h), dst(4 * c.w, c.h, 0x5A);
    IpTransformArg arg;
    arg.dst = dst.First(true);  // bottom-up destination: walked from memory's lowest row
    arg.dstPitch = -dst.pitch;
    arg.dstWidth = c.w;
    arg.dstHeight = c.h;
    // The source runs top-down while the destination runs bottom-up, yet the identity case expects
    // source row 0 in memory row 0. Opposite pitch signs alone must not turn the picture over;
    // only flipVertical does.
    arg.src = src.First(false);
    arg.srcPitch = src.pitch;
    arg.srcWidth = c.w;
    arg.srcHeight = c.h;
    arg.hOffset = c.hOff;
    arg.vOffset = c.vOff;
    arg.leftCrop = c.left;
    arg.topCrop = c.top;
    arg.rightCrop = c.right;
    arg.bottomCrop = c.bottom;
    arg.inPixels = c.pixels;
    arg.flipVertical = c.flip;
    IpFrame_Transform_Char4(arg);
    EXPECT_TRUE(dst.GuardsIntact()) << c.name;
    for (int y = 0; y < c.blackTopRows; ++y)
      for (int x = 0; x < c.w; ++x) ASSERT_EQ(0u, Px(dst, x, y)) << c.name << " row " << y;
    // Minus one means the top row is black, which the loop above has already checked.
    if (c.firstSourceRow >= 0) {
      for (int x = 0; x < c.w; ++x) {
        const std::uint32_t v = Px(dst, x, 0);
        if (x >= c.firstCopiedCol && x < c.endCopiedCol) {
          ASSERT_TRUE(IsSource(v)) << c.name << " col " << x;
          EXPECT_EQ(c.firstSourceRow, SrcRow(v)) << c.name;
          // A positive offset moves the picture right: with hOff 6, destination column 6 shows
          // source column 0. With hOff -6, column 0 shows source column 6.
          EXPECT_EQ(x - static_cast<int>(c.hOff), SrcCol(v)) << c.name << " col " << x;
        } else {
          EXPECT_EQ(0u, v) << c.name << " col " << x;
        }
      }
    }
  }
}

// The 4:2:2 and v210 transforms blacken with video black.
TEST(IpTransform, YCbCrLayoutsBlackenWithVideoBlack) {
  // Comes before the black words are read and the kernels run, so both sides of the comparison use
  // the same initialised state.
  IpInitialize();
  struct Case {
    const char* name;
    IpFrameTransformFn fn;
    // Bytes for twelve pixels: 24 at two bytes a pixel, or 32 for two v210 groups of 16 bytes.
    int rowBytes;
    Bytes black;
  };
  // A v210 group holds six pixels in 16 bytes, so the expected pattern is the even eight-byte half
  // followed by the odd one.
  const Bytes v210Black = [] {
    Bytes b(16);
    std::memcpy(b.data(), &g_blackV210Even, 8);
    std::memcpy(b.data() + 8, &g_blackV210Odd, 8);
    return b;
  }();
  const Case cases[] = {{"UYVY8", IpFrame_Transform_UYVY8, 24, {128, 16, 128, 16}},
                        {"YUYV8", IpFrame_Transform_YUYV8, 24, {16, 128, 16, 128}},
                        {"v210", IpFrame_Transform_v210, 32, v210Black}};
  for (const auto& c : cases) {
    Picture src(c.rowBytes, 4), dst(c.rowBytes, 4, 0x5A);
    src.Randomise(4);
    IpTransformArg arg;
    arg.dst = dst.First(false);
    arg.dstPitch = dst.pitch;
    arg.dstWidth = 12;
    arg.dstHeight = 4;
    arg.src = src.First(false);
    arg.srcPitch = src.pitch;
    arg.srcWidth = 12;
    arg.srcHeight = 4;
    arg.hOffset = 6;  // first six pixels black, then the source
    arg.inPixels = true;
    c.fn(arg);
    // Six of twelve pixels is exactly half a row in each layout: 12 bytes of 4:2:2, which is three
    // pixel pairs, or one whole v210 group. The black pattern therefore ends on a group boundary.
    const int half = c.rowBytes / 2;
    for (int y = 0; y < 4; ++y) {
      for (int i = 0; i < half; ++i)
        ASSERT_EQ(c.black[i % c.black.size()], dst.Row(y)[i]) << c.name;
      // The first half of the source lands in the second half of the destination; the source's
      // last six pixels fall off the right edge.
      EXPECT_EQ(0, std::memcmp(dst.Row(y) + half, src.Row(y), half)) << c.name;
    }
  }
}

TEST(IpFlip, ExchangesRowsAndIgnoresNegativePitch) {
  Picture p = Numbered(3, 5);
  const Bytes before = p.Rows();
  IpFrame_Flip(p.First(false), p.pitch, 5);
  for (int y = 0; y < 5; ++y) EXPECT_EQ(4 - y, SrcRow(Px(p, 1, y)));
  // The picture is upside down at this point. If this call exchanged rows, the next one would turn
  // the picture over again and the final comparison would fail, so equality shows that a negative
  // pitch changes nothing.
  IpFrame_Flip(p.First(true), -p.pitch, 5);
  IpFrame_Flip(p.First(false), p.pitch, 5);
  EXPECT_EQ(before, p.Rows());
}

// One solid fill. With normalised set, channels run from 0 to 1; otherwise they are 8-bit codes,
// limited to 255. A pixelBytes of 0 marks v210, whose size is counted in groups.
struct FillCase {
  const char* name;
  IpScanFillFn fill;
  int pixelBytes;
  float r, g, b, a;
  bool normalised;
  Bytes want;  // one pixel (a pixel pair for 4:2:2, a group for v210)
};

TEST(IpFill, LayoutsAndLevels) {
  IpInitialize();
  Bytes v210Black(16);
  std::memcpy(v210Black.data(), &g_blackV210Even, 8);
  std::memcpy(v210Black.data() + 8, &g_blackV210Odd, 8);
  const auto le32 = [](std::uint32_t w) {
    return Bytes{std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(w >> 16),
                 std::uint8_t(w >> 24)};
  };
  // Halves round up: 0.5 gives 128 in eight bits and 0x8000 in sixteen. Alpha code 300 is limited
  // to 255. DPX codes are widened by two bits and red sits at bit 22, so 255 becomes 0xFF << 24,
  // whereas normalised white fills all ten bits.
  const FillCase cases[] = {
      {"BGRA8", IpScan_Fill_BGRA8, 4, 1, 0.5f, 0, 1, true, {0, 128, 255, 255}},
      {"RGBA8", IpScan_Fill_RGBA8, 4, 1, 0.5f, 0, 1, true, {255, 128, 0, 255}},
      {"ARGB8 codes", IpScan_Fill_ARGB8, 4, 10, 20, 30, 300, false, {255, 10, 20, 30}},
      {"BGRA16", IpScan_Fill_BGRA16, 8, 1, 0, 0.5f, 0, true, {0x00, 0x80, 0, 0, 0xFF, 0xFF, 0, 0}},
      {"ARGB16", IpScan_Fill_ARGB16, 8, 0, 0, 0, 1, true, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
      {"RGB10", IpScan_Fill_RGB10, 4, 1, 0, 1, 1, true, le32(0x3FF | 0x3FFu << 20)},
      {"DpxLe white", IpScan_Fill_DpxLe, 4, 1, 1, 1, 1, true, le32(0xFFFFFFFC)},
      {"DpxLe codes", IpScan_Fill_DpxLe, 4, 255, 0, 1, 0, false, le32(0xFFu << 24 | 1u << 4)},
      {"DpxBe white", IpScan_Fill_DpxBe, 4, 1, 1, 1, 1, true, le32(0xFCFFFFFF)},
      {"UYVY8 white", IpScan_Fill_UYVY8, 2, 1, 1, 1, 1, true, {128, 235, 128, 235}},
      {"UYVY8 black", IpScan_Fill_UYVY8, 2, 0, 0, 0, 1, true, {128, 16, 128, 16}},
      {"YUYV8 black", IpScan_Fill_YUYV8, 2, 0, 0, 0, 1, true, {16, 128, 16, 128}},
      {"YUYV8 codes", IpScan_Fill_YUYV8, 2, 256, 256, 256, 0, false, {235, 128, 235, 128}},
      {"v210 any colour", IpScan_Fill_v210, 0, 1, 0, 0, 1, true, v210Black},
  };
  for (const auto& c : cases) {
    Bytes line(96 + 8, 0xEE);  // 12 pixels of up to 8 bytes, then a guard
    c.fill(line.data(), 0, 12, c.r, c.g, c.b, c.a, c.normalised);
    // Twelve v210 pixels are two groups, 32 bytes. The widest layout uses 96 bytes, so line[used]
    // still falls inside the guard.
    const int used = c.pixelBytes ? 12 * c.pixelBytes : 32;
    for (int i = 0; i < used; ++i)
      ASSERT_EQ(c.want[i % c.want.size()], line[i]) << c.name << " byte " << i;
    EXPECT_EQ(0xEE, line[used]) << c.name << " wrote past the count";
  }
  // Red's luma in video levels.
  std::uint8_t pair[4];
  // Byte 1 is the first luma in U, Y, V, Y order. The value fits the BT.601 red weight: 16 + 0.299
  // * 219 is about 81.5, where the BT.709 weight would give about 63.
  IpScan_Fill_UYVY8(pair, 0, 2, 1, 0, 0, 1, true);
  EXPECT_EQ(81, pair[1]);
  // Floats are limited to 0..1.
  float px[4];
  // Arguments come as R, G, B, A but memory holds B, G, R, A, so the blue 0.25 is px[0] and the
  // red 2, limited to 1, is px[2].
  IpScan_Fill_BGRA32Float(px, 0, 1, 2, -1, 0.25f, 1, true);
  EXPECT_EQ(0.25f, px[0]);
  EXPECT_EQ(0.0f, px[1]);
  EXPECT_EQ(1.0f, px[2]);
}

TEST(IpFill, FrameFillWithNegativePitch) {
  Picture up(4 * 3, 4, 0), down(4 * 3, 4, 0);
  // The walk starts at the last row in memory and steps backwards. Both pictures begin as zeros,
  // so a row that was missed would show up as zero bytes.
  IpFrame_Fill_BGRA8(up.First(true), -up.pitch, 3, 4, 1, 1, 1, 1, true);
  IpFrame_Fill_BGRA8(down.First(false), down.pitch, 3, 4, 1, 1, 1, 1, true);
  EXPECT_EQ(down.Rows(), up.Rows());
  EXPECT_EQ(Bytes(48, 255), up.Rows());
  EXPECT_TRUE(up.GuardsIntact());
}

TEST(IpLut, TablesPerChannelAndInPlace) {
  IpInitialize();
  std::uint8_t red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) {
    // Each channel gets a table of a different shape (inverted, halved, constant), so a channel
    // sent through the wrong table changes the result.
    red[i] = static_cast<std::uint8_t>(255 - i);
    green[i] = static_cast<std::uint8_t>(i / 2);
    blue[i] = 7;
  }
  Picture p(8, 2);
  const std::uint8_t rgba[8] = {10, 20, 30, 40, 200, 100, 0, 255};
  for (int y = 0; y < 2; ++y) std::memcpy(p.Row(y), rgba, 8);
  // Source and destination are the same memory. Red 10 becomes 245, green 20 becomes 10, blue 30
  // becomes 7, and alpha 40 passes through unchanged.
  IpFrame_Lut_RGBA8(p.First(false), p.pitch, p.First(false), p.pitch, 2, 2, red, green, blue);
  EXPECT_EQ((Bytes{245, 10, 7, 40, 55, 50, 7, 255}), Bytes(p.Row(1), p.Row(1) + 8));
  std::uint8_t bgra[4] = {10, 20, 30, 40}, out[4];
  IpFrame_Lut_BGRA8(out, 4, bgra, 4, 1, 1, red, green, blue);
  EXPECT_EQ((Bytes{7, 10, 225, 40}), Bytes(out, out + 4));

  // These tables have 1024 entries, so a 16-bit sample is shifted right by six to index them and
  // the result is shifted back. Red 0x0040 is index 1, which yields 1022 << 6.
  std::uint16_t r10[1024], g10[1024], b10[1024];
  for (int i = 0; i < 1024; ++i) {
    r10[i] = static_cast<std::uint16_t>(1023 - i);
    g10[i] = static_cast<std::uint16_t>(i);
    b10[i] = 512;
  }
  const std::uint16_t px16[4] = {0xFFFF, 0x8000, 0x0040, 0x1234};  // B G R A
  std::uint16_t o16[4];
  IpFrame_Lut_BGRA16(o16, 8, px16, 8, 1, 1, r10, g10, b10);
  EXPECT_EQ(512 << 6, o16[0]);
  EXPECT_EQ(0x8000, o16[1]);
  EXPECT_EQ((1023 - 1) << 6, o16[2]);
  // Alpha skips the tables but still goes through ten bits, losing its low six: 0x1234 becomes
  // 0x1200.
  EXPECT_EQ(0x1234 >> 6 << 6, o16[3]);
  const float pxf[4] = {1.0f, 0.5f, -3.0f, 1.0f};
  float of[4];
  // Floats are limited to 0..1, scaled by 1023 and truncated: 0.5 gives 511.5 and so index 511.
  // Red -3 becomes index 0, whose inverted entry 1023 comes back as 1.0.
  IpFrame_Lut_BGRAFloat(of, 16, pxf, 16, 1, 1, r10, g10, b10);
  EXPECT_FLOAT_EQ(512 / 1023.0f, of[0]);
  EXPECT_FLOAT_EQ(511 / 1023.0f, of[1]);
  EXPECT_FLOAT_EQ(1.0f, of[2]);
  EXPECT_FLOAT_EQ(1.0f, of[3]);
}

TEST(IpTestPattern, RowsAndEdges) {
  const int w = 720, h = 486;
  Picture p(4 * w, h, 0);
  IpFrame_Test_BGRA8(p.First(false), p.pitch, w, h, 0);
  for (int y = 0; y < h; ++y) {
    // The whole rows are the first two, the middle one (486 / 2 = 243) and the last two. Every
    // other row has just two painted pixels.
    const bool full = y == 0 || y == 1 || y == 243 || y == 484 || y == 485;
    int painted = 0;
    for (int x = 0; x < w; ++x) painted += Px(p, x, y) == 0xFFFFFFFFu;
    ASSERT_EQ(full ? w : 2, painted) << y;
  }
  Picture u(2 * 8, 6, 0);
  IpFrame_Test_UYVY8(u.First(false), u.pitch, 8, 6, 0);
  // With six rows, row 2 is the one that is not whole. Its left edge is four bytes wide because a
  // 4:2:2 pair shares its chroma.
  EXPECT_EQ((Bytes{0xFF, 0x80, 0xFF, 0x80, 0, 0, 0, 0}), Bytes(u.Row(2), u.Row(2) + 8));
  Picture v(64, 4, 0x11);
  IpFrame_Test_v210(v.First(false), v.pitch, 24, 4, 0);
  IpFrame_Test_BGRA16(v.First(false), v.pitch, 8, 4, 0);
  // Neither of the two calls above may paint anything, so all 64 * 4 bytes keep their starting
  // value.
  EXPECT_EQ(Bytes(256, 0x11), v.Rows());
  Picture m(4 * 4, 7, 0);  // rows 0, 1, 3, 5 and 6 are whole
  // The 7 goes to the two edge pixels and the 9 to the pixels between them, as row 2 shows.
  IpFrame_Test_Long_Mono(m.First(false), m.pitch, 4, 7, 0, 7, 9, true);
  EXPECT_EQ((std::vector<std::uint32_t>{7, 9, 9, 7}),
            (std::vector<std::uint32_t>{Px(m, 0, 2), Px(m, 1, 2), Px(m, 2, 2), Px(m, 3, 2)}));
}

TEST(IpDispatch, TablesInOrderAndMissingFormats) {
  const std::uint32_t ipOrder[] = {QMX2_FBF_ARGB,        QMX2_FBF_8BIT_YCBCR,
                                   QMX2_FBF_10BIT_RGB,   QMX2_FBF_8BIT_YCBCR_YUY2,
                                   QMX2_FBF_10BIT_YCBCR, QMX2_FBF_10BIT_DPX_LITTLEENDIAN,
                                   QMX2_FBF_10BIT_DPX};
  // The loop runs to the table's own row count, so a row added to the table needs its format added
  // to the expected list at the same position.
  for (int i = 0; i < kQorIpTableRows; ++i) EXPECT_EQ(ipOrder[i], QorIpTable[i].format);
  // clang-format off
  const std::uint32_t rgbaOrder[] = {QMX2_FBF_10BIT_YCBCR, QMX2_FBF_8BIT_YCBCR_YUY2, QMX2_FBF_8BIT_YCBCR, QMX2_FBF_10BIT_RGB,
                                     QMX2_FBF_ARGB, QMX2_FBF_10BIT_DPX, QMX2_FBF_10BIT_DPX_LITTLEENDIAN};
  // clang-format on
  for (int i = 0; i < kQorToRgbaTableRows; ++i) EXPECT_EQ(rgbaOrder[i], QorToRgbaTable[i].format);

  const QorIpTableEntry* uyvy = QorIpTableFind(QMX2_FBF_8BIT_YCBCR);
  ASSERT_NE(nullptr, uyvy);
  EXPECT_EQ(&IpFrame_Transform_UYVY8, uyvy->transform);
  EXPECT_EQ(&IpFrame_Fill_UYVY8, uyvy->frameFill);
  // This lookup returns the scale kernel itself, while QorIpTableFind returns a whole row. Both
  // give null for a format without a row, such as RGBA.
  EXPECT_EQ(&IpFrame_Scale_v210_To_BGRA8, QorToRgbaTableFind(QMX2_FBF_10BIT_YCBCR));
  EXPECT_EQ(nullptr, QorIpTableFind(QMX2_FBF_RGBA));
  EXPECT_EQ(nullptr, QorToRgbaTableFind(QMX2_FBF_RGBA));

  // Every row's fill paints the frame it names; black through the table.
  for (const auto& row : QorIpTable) {
    // Four bytes a pixel is enough for every format in the table; v210 needs only 32 of the 48
    // bytes in a row. The 0x77 start lets even a black fill of zeros show as a change.
    Picture f(4 * 12, 2, 0x77);
    row.frameFill(f.First(false), f.pitch, 12, 2, 0, 0, 0, 1, true);
    EXPECT_NE(Bytes(96, 0x77), f.Rows()) << row.format;
    EXPECT_TRUE(f.GuardsIntact()) << row.format;
  }
}

}  // namespace
