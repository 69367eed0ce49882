// Shared kernel conventions: start-up state, row walking, utilities.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "frame/ip_kernels.h"
#include "frame/ip_kernels_copy.h"
#include "ip_test_frames.h"

using ip_test::Picture;

namespace {

// Holds the flip switch for one scope. The destructor turns it off even when an ASSERT leaves the
// test early, so later tests start with it off. It does not bring back an earlier setting, so an
// inner guard would also end an outer one.
struct FlipGuard {
  explicit FlipGuard(bool on) { IpSetFlip(on); }
  ~FlipGuard() { IpSetFlip(false); }
};

TEST(IpKernelState, BlackIsLegalVideoBlack) {
  IpInitialize();
  // Compared as bytes in memory, so the check does not depend on how the packed word is written as
  // a number.
  const std::uint8_t yuyv[4] = {16, 128, 16, 128}, uyvy[4] = {128, 16, 128, 16};
  EXPECT_EQ(0, std::memcmp(&g_blackYUYV8, yuyv, 4));
  EXPECT_EQ(0, std::memcmp(&g_blackUYVY8, uyvy, 4));
  EXPECT_EQ(64u, g_blackY10);
  EXPECT_EQ(512u, g_blackU10);
  EXPECT_EQ(512u, g_blackV10);

  // Every 10-bit field of the v210 black line: chroma 512 and luma 64 in
  // the group order Cb Y Cr | Y Cb Y | Cr Y Cb | Y Cr Y.
  const auto* v210 = static_cast<const std::uint32_t*>(IpScan_Black_v210());
  const bool isLuma[12] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
  // Field f lies in word f / 3 at bit 10 * (f % 3): f = 7 is word 2, bits 10 to 19, a luma. The
  // step of 97 samples groups along the line.
  for (int g = 0; g < kIpBlackScanV210Groups; g += 97)
    for (int f = 0; f < 12; ++f)
      ASSERT_EQ(isLuma[f] ? 64u : 512u, (v210[4 * g + f / 3] >> (10 * (f % 3))) & 0x3FF) << g;

  const auto* lineY = static_cast<const std::uint32_t*>(IpScan_Black_YUYV8());
  const auto* lineU = static_cast<const std::uint32_t*>(IpScan_Black_UYVY8());
  // One 32-bit word holds two pixels, so this index is the last word of the line.
  EXPECT_EQ(g_blackYUYV8, lineY[kIpBlackScanPixels / 2 - 1]);
  EXPECT_EQ(g_blackUYVY8, lineU[0]);
  EXPECT_EQ(0u, static_cast<const std::uint32_t*>(IpScan_Black_Char4())[100]);
}

TEST(IpKernelState, InitialiseFromManyThreadsGivesOneState) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([] {
      IpInitialize();
      IpInitializeRgbTable();
    });
  // The tables are read only after every thread has been joined, so the checks cannot race with
  // the filling.
  for (auto& t : threads) t.join();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(i, unityLut8[i]);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(i, unityLut10[i]);
  EXPECT_TRUE(gRgbTableInitialized.load());
}

TEST(IpKernelState, RangeTablesMapEndsAndInvertEachOther) {
  IpInitializeRgbTable();
  // Codes below 16 and above 235 clamp to the ends, so 0 and 16 both give 0, and 235 and 255 both
  // give 255.
  EXPECT_EQ(0, g_rgb16To235_To_rgb0To255[0]);
  EXPECT_EQ(0, g_rgb16To235_To_rgb0To255[16]);
  EXPECT_EQ(255, g_rgb16To235_To_rgb0To255[235]);
  EXPECT_EQ(255, g_rgb16To235_To_rgb0To255[255]);
  EXPECT_EQ(16, g_rgb0To255_To_rgb16To235[0]);
  EXPECT_EQ(235, g_rgb0To255_To_rgb16To235[255]);
  // Compressing and expanding again loses at most two codes (both truncate).
  for (int v = 0; v < 256; ++v)
    ASSERT_NEAR(v, g_rgb16To235_To_rgb0To255[g_rgb0To255_To_rgb16To235[v]], 2) << v;
}

TEST(IpKernelUtility, PitchesSwapAndCapability) {
  // The v210 pitch counts four 32-bit words per group begun, not bytes: 1280 / 6 rounds up to 214,
  // and 214 * 4 = 856. The pitches below are in bytes.
  EXPECT_EQ(856, IpScan_Pitch_v210(1280));  // 214 groups, the last partly used
  EXPECT_EQ(4, IpScan_Pitch_v210(1));
  EXPECT_EQ(2560, IpScan_Pitch_YUYV8(1280));
  EXPECT_EQ(2560, IpScan_Pitch_UYVY8(1280));
  EXPECT_EQ(5120, IpScan_Pitch_Char4(1280));
  EXPECT_EQ(10240, IpScan_Pitch_Short4(1280));
  EXPECT_EQ(20480, IpScan_Pitch_Float4(1280));
  EXPECT_EQ(0, IpScan_Capable(0, 1));

  std::uint8_t a[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
               b[10] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  IpScan_Swap(a, b, 7);  // one whole word only
  EXPECT_EQ(11, a[0]);
  EXPECT_EQ(14, a[3]);
  // Bytes 4 to 6 lie within the count of 7 but fill no whole word, so they stay where they were.
  EXPECT_EQ(5, a[4]);
  EXPECT_EQ(4, b[3]);
  EXPECT_EQ(15, b[4]);
}

TEST(IpKernelUtility, MakePitchPositiveMovesToLowestRow) {
  std::uint8_t buf[64];
  void* p = buf + 48;
  int pitch = -16;
  // Pointer and pitch are both changed in place. The four rows start at offsets 48, 32, 16 and 0,
  // so the pointer moves by 3 * -16 to the start of the buffer.
  IpFrame_Swap_MakePitchPositive(p, pitch, 4);
  EXPECT_EQ(static_cast<void*>(buf), p);
  EXPECT_EQ(16, pitch);
  IpFrame_Swap_MakePitchPositive(p, pitch, 4);  // positive: untouched
  EXPECT_EQ(static_cast<void*>(buf), p);
}

// Every sign combination copies rows in memory order while the flip switch
// is off; with it on, opposite signs flip the picture.
TEST(IpCopyMaster, SignedPitchesCopyMemoryOrderUnlessFlipHonoured) {
  Picture src(16, 5);
  src.Randomise(1);
  for (bool flip : {false, true}) {
    FlipGuard guard(flip);
    for (int combo = 0; combo < 4; ++combo) {
      // Bit 0 of combo picks the source's direction and bit 1 the destination's, which covers all
      // four sign pairs.
      const bool srcUp = combo & 1, dstUp = combo & 2;
      Picture dst(16, 5, 0);
      IpFrame_Copy_Master(IpScan_Copy, dst.First(dstUp), dst.Signed(dstUp), src.First(srcUp),
                          src.Signed(srcUp), 4, 5);
      // Equal signs walk both pictures the same way, so even with the switch on they copy row to
      // row.
      const bool flipped = flip && srcUp != dstUp;
      for (int y = 0; y < 5; ++y)
        ASSERT_EQ(0, std::memcmp(dst.Row(y), src.Row(flipped ? 4 - y : y), 16))
            << "flip " << flip << " combo " << combo << " row " << y;
    }
  }
}

int g_lineCalls = 0;
void CountingLine(void*, int, const void*, int, int) { ++g_lineCalls; }
// Writes as well as counts, so that a test can see which rows were reached. It takes first and
// count as bytes, hence the width of 8 for 8-byte rows below.
void CountingFill(void* line, int first, int count, float, float, float, float, bool) {
  ++g_lineCalls;
  std::memset(static_cast<std::uint8_t*>(line) + first, 0x11, count);
}
void CountingLut(void*, const void*, int, const void*, const void*, const void*, const void*) {
  ++g_lineCalls;
}

TEST(IpMasters, HeightZeroCallsNoLineKernel) {
  std::uint8_t buf[16] = {};
  // The counter is shared by the three kernels and by other tests, so it must be cleared before
  // use.
  g_lineCalls = 0;
  IpFrame_Copy_Master(CountingLine, buf, 4, buf, 4, 1, 0);
  IpFrame_Fill_Master(CountingFill, buf, 4, 1, 0, 0, 0, 0, 0, true);
  IpFrame_Lut_Master(CountingLut, buf, 4, buf, 4, 1, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(0, g_lineCalls);
}

TEST(IpMasters, FillWithNegativePitchWritesTheSameRows) {
  Picture top(8, 3, 0), bottom(8, 3, 0);
  IpFrame_Fill_Master(CountingFill, top.First(false), 8, 8, 3, 0, 0, 0, 0, true);
  // Starts at the last row and steps upwards, yet must fill the same three rows.
  IpFrame_Fill_Master(CountingFill, bottom.First(true), -8, 8, 3, 0, 0, 0, 0, true);
  EXPECT_EQ(top.Rows(), bottom.Rows());
  // Equality alone would also hold if neither call wrote anything; this demands all 8 * 3 = 24
  // bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(24, 0x11), top.Rows());
}

}  // namespace
