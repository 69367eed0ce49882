// Our v210 packing against ffmpeg's v210 codec, both directions.
#include <gtest/gtest.h>

#include <random>

#include "frame/ip_kernels_copy.h"
#include "ip_test_frames.h"
#include "ip_tools.h"

namespace {

using ip_test::Picture;

// 1280 pixels leave a partial group (213 whole groups) and ffmpeg pads the
// row to 3456 bytes, the card's pitch for that width.
constexpr int kW = 1280, kH = 8, kPitch = 3456, kWhole = 1278;

TEST(V210AgainstFfmpeg, UnpacksWhatFfmpegPacks) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed; v210 not cross-checked";
  ip_test::TempDir dir;
  std::mt19937 rng(21);
  // Planar 4:2:2 10-bit: Y, Cb, Cr planes.
  std::vector<std::uint16_t> y(kW * kH), cb(kW / 2 * kH), cr(kW / 2 * kH);
  for (auto* plane : {&y, &cb, &cr})
    for (auto& v : *plane)
      v = static_cast<std::uint16_t>(4 + rng() % 1016);  // ffmpeg keeps 4..1019
  // yuv422p10le stores each sample in two bytes, low byte first, with the whole Y plane before Cb
  // and then Cr.
  std::vector<std::uint8_t> planar;
  for (auto* plane : {&y, &cb, &cr})
    for (auto v : *plane) {
      planar.push_back(std::uint8_t(v));
      planar.push_back(std::uint8_t(v >> 8));
    }
  ip_test::WriteFile(dir / "in.yuv", planar);
  ASSERT_EQ(RunTool("ffmpeg -v error -y -f rawvideo -pix_fmt yuv422p10le -s 1280x8 -i " +
                    Quote(dir / "in.yuv") + " -c:v v210 -f rawvideo " + Quote(dir / "out.v210"))
                .status,
            0);
  const auto v210 = ip_test::ReadFile(dir / "out.v210");
  // 3456 x 8 = 27648 bytes. This must hold before the kernel walks the buffer with kPitch, or it
  // could read past the end.
  ASSERT_EQ(static_cast<size_t>(kPitch * kH), v210.size());

  Picture out(2 * kW, kH);
  IpFrame_Copy_v210_To_YCbYCr8(out.First(false), out.pitch, v210.data(), kPitch, kW, kH);
  // Only the 213 whole groups are compared; the last two pixels of each row are left out.
  for (int r = 0; r < kH; ++r)
    for (int x = 0; x < kWhole; ++x) {
      const std::uint8_t* p = out.Row(r) + 2 * x;
      // Ten bits become eight by dropping the low two, without rounding: 1019 gives 254.
      ASSERT_EQ(y[r * kW + x] >> 2, p[0]) << r << "," << x;
      // Each chroma plane has 640 samples a row. Even pixels carry the pair's Cb and odd ones its
      // Cr, so pixels 6 and 7 both use sample 3.
      const int c = r * kW / 2 + x / 2;
      ASSERT_EQ(((x % 2) ? cr[c] : cb[c]) >> 2, p[1]) << r << "," << x;
    }
}

TEST(V210AgainstFfmpeg, FfmpegDecodesWhatWePack) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed; v210 not cross-checked";
  ip_test::TempDir dir;
  Picture yuv(2 * kW, kH);
  yuv.Randomise(22);
  // Brings the bytes into 1..254. Times four that is 4..1016, inside the range ffmpeg keeps, so
  // clipping cannot spoil the comparison.
  for (int r = 0; r < kH; ++r)
    for (int i = 0; i < 2 * kW; ++i) yuv.Row(r)[i] = std::uint8_t(1 + yuv.Row(r)[i] % 254);
  std::vector<std::uint8_t> v210(kPitch * kH, 0);
  IpFrame_Copy_YCbYCr8_To_v210(v210.data(), kPitch, yuv.First(false), yuv.pitch, kW, kH);
  ip_test::WriteFile(dir / "in.v210", v210);
  ASSERT_EQ(RunTool("ffmpeg -v error -y -f v210 -video_size 1280x8 -i " + Quote(dir / "in.v210") +
                    " -f rawvideo -pix_fmt yuv422p10le " + Quote(dir / "out.yuv"))
                .status,
            0);
  const auto planar = ip_test::ReadFile(dir / "out.yuv");
  // 10240 luma and twice 5120 chroma samples, two bytes each: 40960 bytes.
  ASSERT_EQ(static_cast<size_t>(kW * kH * 4), planar.size());
  const auto at = [&](size_t index) { return planar[2 * index] | planar[2 * index + 1] << 8; };
  // Offsets in samples, not bytes: Cb starts at 10240 and Cr at 15360.
  const size_t cbBase = kW * kH, crBase = cbBase + kW / 2 * kH;
  for (int r = 0; r < kH; ++r)
    for (int x = 0; x < kWhole; ++x) {
      const std::uint8_t* p = yuv.Row(r) + 2 * x;
      // Widening appends two zero bits, so the match is exact.
      ASSERT_EQ(p[0] * 4, at(r * kW + x)) << r << "," << x;
      const size_t c = r * kW / 2 + x / 2;
      ASSERT_EQ(p[1] * 4, at(((x % 2) ? crBase : cbBase) + c)) << r << "," << x;
    }
}

}  // namespace
