// The colour conversions against ffmpeg's (libswscale's) on generated
// frames: within two codes. Chroma is constant along each row so that the
// two sides' different chroma filters do not enter the comparison.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "frame/ip_kernels_color.h"
#include "frame/ip_kernels_copy.h"
#include "ip_test_frames.h"
#include "ip_tools.h"

namespace {

using ip_test::Picture;

constexpr int kW = 96;  // whole v210 groups and ffmpeg's 48-pixel blocks

std::string Size(int h) { return std::to_string(kW) + "x" + std::to_string(h); }
// Follows the converter's own switch, BT.601 up to 576 lines and BT.709 above, so the heights 576
// and 1080 used below put both matrices to the test.
std::string Matrix(int h) { return h <= 576 ? "bt601" : "bt709"; }

// Largest byte difference, taken over the first `used` bytes of each `stride`. With 4 and 3, bytes
// 3, 7, 11 and so on are skipped, which leaves BGRA's fourth byte out. Only the length common to
// both buffers is compared, so callers assert equal sizes first; a short or empty output would
// otherwise pass as 0.
int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                  int stride, int used) {
  int worst = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (static_cast<int>(i % stride) < used) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

TEST(ColourAgainstFfmpeg, BgraToUyvy) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed; colour not cross-checked";
  for (int h : {576, 1080}) {
    ip_test::TempDir dir;
    Picture src(4 * kW, h);
    // Seeding with the height gives the same picture on every run, so a failure can be repeated.
    std::mt19937 rng(h);
    for (int y = 0; y < h; ++y) {
      // One colour for the whole row: every pixel pair then averages to itself, whatever filter
      // makes the chroma. The conversion keeps the low 8 bits of each draw.
      const std::uint8_t b = rng(), g = rng(), r = rng();
      for (int x = 0; x < kW; ++x) {
        std::uint8_t* p = src.Row(y) + 4 * x;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 255;
      }
    }
    ip_test::WriteFile(dir / "in.raw", src.Rows());
    // clang-format off
    ASSERT_EQ(RunTool("ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s " + Size(h) + " -i " + Quote(dir / "in.raw") +
                             " -vf scale=out_color_matrix=" + Matrix(h) + ":out_range=tv:flags=accurate_rnd+full_chroma_int"
                             " -pix_fmt uyvy422 -f rawvideo " + Quote(dir / "out.raw")).status, 0);
    // clang-format on
    Picture ours(2 * kW, h);
    IpFrame_Copy_BGRA8_To_CbYCrY8(ours.First(false), ours.pitch, src.First(false), src.pitch, kW,
                                  h);
    const auto theirs = ip_test::ReadFile(dir / "out.raw");
    ASSERT_EQ(ours.Rows().size(), theirs.size());
    // UYVY has no spare byte, so all four of each group count.
    EXPECT_LE(MaxDifference(ours.Rows(), theirs, 4, 4), 2) << "height " << h;
  }
}

TEST(ColourAgainstFfmpeg, UyvyAndV210ToBgra) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed; colour not cross-checked";
  for (int h : {576, 1080}) {
    ip_test::TempDir dir;
    Picture uyvy(2 * kW, h);
    std::mt19937 rng(h + 1);
    for (int y = 0; y < h; ++y) {
      // Chroma kept inside the legal RGB gamut's neighbourhood, luma free.
      const std::uint8_t cb = 64 + rng() % 128, cr = 64 + rng() % 128;
      for (int x = 0; x < kW / 2; ++x) {
        std::uint8_t* p = uyvy.Row(y) + 4 * x;
        p[0] = cb;
        // 16 + 0..219 spans 16 to 235, the whole video luma range. Luma is drawn anew for each
        // pixel because, unlike chroma, it is not filtered.
        p[1] = 16 + rng() % 220;
        p[2] = cr;
        p[3] = 16 + rng() % 220;
      }
    }
    ip_test::WriteFile(dir / "in.raw", uyvy.Rows());
    // clang-format off
    const std::string scale = " -vf scale=in_color_matrix=" + Matrix(h) + ":in_range=tv:flags=accurate_rnd+full_chroma_int -pix_fmt bgra -f rawvideo ";
    ASSERT_EQ(RunTool("ffmpeg -v error -y -f rawvideo -pix_fmt uyvy422 -s " + Size(h) + " -i " + Quote(dir / "in.raw") +
                             scale + Quote(dir / "uyvy.bgra")).status, 0);
    // clang-format on
    Picture ours(4 * kW, h);
    IpFrame_Copy_CbYCrY8_To_BGRA8(ours.First(false), ours.pitch, uyvy.First(false), uyvy.pitch, kW,
                                  h);
    auto theirs = ip_test::ReadFile(dir / "uyvy.bgra");
    ASSERT_EQ(ours.Rows().size(), theirs.size());
    // Three bytes of four: the alpha byte is not compared.
    EXPECT_LE(MaxDifference(ours.Rows(), theirs, 4, 3), 2) << "CbYCrY8 height " << h;

    // The same picture as v210, decoded by ffmpeg's v210 codec.
    Picture yuyv(2 * kW, h), v210(16 * kW / 6, h);
    // Exchanging the two bytes of each pixel is its own inverse, so this kernel also turns CbYCrY8
    // into the YCbYCr8 that the v210 packer takes.
    IpFrame_Copy_YCbYCr8_To_CbYCrY8(yuyv.First(false), yuyv.pitch, uyvy.First(false), uyvy.pitch,
                                    kW, h);
    IpFrame_Copy_YCbYCr8_To_v210(v210.First(false), v210.pitch, yuyv.First(false), yuyv.pitch, kW,
                                 h);
    // A row of 96 pixels is 16 groups of 16 bytes, 256 in all, or two whole 48-pixel blocks of 128
    // bytes. ffmpeg therefore expects no padding at the row ends.
    ip_test::WriteFile(dir / "in.v210", v210.Rows());
    ASSERT_EQ(RunTool("ffmpeg -v error -y -f v210 -video_size " + Size(h) + " -i " +
                      Quote(dir / "in.v210") + scale + Quote(dir / "v210.bgra"))
                  .status,
              0);
    Picture fromV210(4 * kW, h);
    // Both sides decode the same packed bytes, so the difference measures the v210 decoding and
    // not the packing.
    IpFrame_Copy_v210_To_BGRA8(fromV210.First(false), fromV210.pitch, v210.First(false), v210.pitch,
                               kW, h);
    theirs = ip_test::ReadFile(dir / "v210.bgra");
    ASSERT_EQ(fromV210.Rows().size(), theirs.size());
    EXPECT_LE(MaxDifference(fromV210.Rows(), theirs, 4, 3), 2) << "v210 height " << h;
  }
}

}  // namespace
