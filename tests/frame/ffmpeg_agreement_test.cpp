// Our conversions judged by ffmpeg's: the same raw frame goes through both
// and the results must agree within a few code values (the two differ in
// rounding and in how chroma is interpolated between pairs).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/frame_test_util.h"
#include "frame/pixel_format_codes.h"
#include "frame/pn_fast_convert.h"
#include "frame/pn_image_convert.h"
#include "tool_runner.h"
#include "tool_test.h"

namespace {

// Synthetic 96x32 frames are converted in-process and by an ffmpeg child process, and the two byte
// buffers are compared sample by sample. Run carries the ffmpeg side through in.raw and out.raw,
// Convert carries ours through PnImageConvert, and MaxDifference reduces both results to the worst
// error, which each test holds to a tolerance. One test drives FastConvert instead, with a decode
// table that must be built before the call and released after it. Both sides must have the same
// size and row layout, because the comparison knows nothing of rows or padding.
constexpr int kW = 96, kH = 32;  // v210 rows of 256 bytes, as ffmpeg's reader expects

class Ffmpeg : public ToolTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so the base set-up is not run and gtest leaves out
    // the test body.
    if (!HaveTool("ffmpeg"))
      GTEST_SKIP() << "ffmpeg is not installed; scripts/install-deps installs it";
    ToolTest::SetUp();
  }

  // ffmpeg [input options] -i in.raw -vf <filter> -f rawvideo -pix_fmt <out>
  std::vector<uint8_t> Run(const std::vector<uint8_t>& input, const std::string& inputOptions,
                           const std::string& filter, const std::string& outPixFmt) {
    const std::string in = Path("in.raw"), out = Path("out.raw");
    WriteRaw("in.raw", input);
    // Raw video has no header, so size and format must precede -i to describe the input; -pix_fmt
    // after the filter describes the output. -y lets successive cases overwrite the same out.raw.
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -y " +
                            inputOptions + " -s " + std::to_string(kW) + "x" + std::to_string(kH) +
                            " -i '" + in + "' -vf '" + filter + "' -f rawvideo -pix_fmt " +
                            outPixFmt + " '" + out + "'";
    const ToolRun ffmpeg = RunTool(cmd);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed run is
    // recorded here and execution goes on to the read.
    EXPECT_EQ(ffmpeg.status, 0) << cmd << "\n" << ffmpeg.out;
    return ReadRaw<uint8_t>("out.raw");
  }
};

// Starts with a colon because it is appended to the options of a scale filter.
const std::string kExact = ":flags=accurate_rnd+full_chroma_int+full_chroma_inp+bitexact";

// Largest difference between two buffers of 8-bit or little-endian 16-bit samples.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                  int bytesPerSample) {
  EXPECT_EQ(a.size(), b.size());
  int worst = 0;
  // Unequal sizes have already failed the test; the shared length keeps the reads in bounds, and
  // an incomplete last sample is ignored.
  for (size_t i = 0; i + bytesPerSample <= std::min(a.size(), b.size()); i += bytesPerSample) {
    // The shift binds tighter than the OR: bytes 0x34, 0x12 give 0x1234.
    const int va = bytesPerSample == 1 ? a[i] : a[i] | a[i + 1] << 8;
    const int vb = bytesPerSample == 1 ? b[i] : b[i] | b[i + 1] << 8;
    worst = std::max(worst, std::abs(va - vb));
  }
  return worst;
}

std::vector<uint8_t> Convert(const TestFrame& src, uint32_t from, uint32_t to, int dstPitch,
                             PnYUVMatrixType type) {
  std::vector<uint8_t> out(size_t(dstPitch) * kH);
  PnYUVMatrix m{};
  m.type = type;
  PnImageConvert c;
  EXPECT_EQ(c.Convert(src.bytes.data(), kW, kH, from, src.pitch, out.data(), kW, kH, to, dstPitch,
                      0, &m, 0, nullptr),
            0);
  return out;
}

TEST_F(Ffmpeg, YuvToRgb) {
  Planes422 p8 = SmoothPicture(kW, kH, 255);
  Planes422 p10 = SmoothPicture(kW, kH, 1023);
  const TestFrame uyvy = Pack2vuyForTest(p8);
  TestFrame yuyv(kW, kH, 2 * kW);
  // Swaps the bytes of each pair, so U Y V Y becomes Y U Y V with the same sample values.
  for (size_t i = 0; i < uyvy.bytes.size(); i += 2)
    yuyv.bytes[i] = uyvy.bytes[i + 1], yuyv.bytes[i + 1] = uyvy.bytes[i];
  const TestFrame v210 = PackV210ForTest(p10, 256);

  struct Case {
    const char* name;
    const TestFrame* src;
    uint32_t from, to;
    int bytesPerPixel;
    PnYUVMatrixType type;
    std::string inputOptions, matrix, outPixFmt;
    // Tolerance is in units of one output sample. For 16-bit output, 257 is one 8-bit step, since
    // 65535 / 255 = 257.
    int bytesPerSample, tolerance;
  } cases[] = {
      // clang-format off
      {"2vuy to rgba, 709", &uyvy, kPixFmt_2vuy, kPixFmt_rgba, 4, kPnYUV709Video, "-f rawvideo -pix_fmt uyvy422", "bt709", "rgba", 1, 2},
      {"2vuy to bgrA, 601", &uyvy, kPixFmt_2vuy, kPixFmt_bgrA, 4, kPnYUV601Video, "-f rawvideo -pix_fmt uyvy422", "bt601", "bgra", 1, 2},
      {"yuy2 to bgr, 601", &yuyv, kPixFmt_yuy2, kPixFmt_bgr_, 3, kPnYUV601Video, "-f rawvideo -pix_fmt yuyv422", "bt601", "bgr24", 1, 2},
      {"v210 to rgba, 709", &v210, kPixFmt_v210, kPixFmt_rgba, 4, kPnYUV709Video, "-f v210", "bt709", "rgba", 1, 2},
      {"v219 to RGB 16-bit, 709", &v210, kPixFmt_v219, kPixFmt_RGB_, 6, kPnYUV709Video, "-f v210", "bt709", "rgb48le", 2, 257},
      // clang-format on
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The pitch leaves no padding, matching ffmpeg's raw output: 96 pixels of 6 bytes give rows of
    // 576.
    const std::vector<uint8_t> ours = Convert(*k.src, k.from, k.to, kW * k.bytesPerPixel, k.type);
    const std::vector<uint8_t> theirs = Run(
        k.src->bytes, k.inputOptions,
        "scale=in_color_matrix=" + k.matrix + ":in_range=tv:out_range=pc" + kExact, k.outPixFmt);
    EXPECT_LE(MaxDifference(ours, theirs, k.bytesPerSample), k.tolerance);
  }
}

TEST_F(Ffmpeg, PreviewConverterAgreesAtFullSize) {
  Planes422 p10 = SmoothPicture(kW, kH, 1023);
  const TestFrame v210 = PackV210ForTest(p10, 256);
  PnYUVTable table;
  // The matrix type must be set before the table is built from it.
  table.type = kPnYUV709Video;
  ASSERT_EQ(BuildYUVTable(10, &table, kPnYUVTableDecode), 0);
  std::vector<uint8_t> ours(size_t(kW) * 4 * kH);
  // Source and destination sizes are equal, so no scaling blurs the comparison. A non-fatal check
  // lets the table be released even if the conversion fails.
  EXPECT_EQ(FastConvert(v210.bytes.data(), kW, kH, kPixFmt_v210, 256, ours.data(), kW, kH,
                        kPixFmt_rgba, kW * 4, 0, -1, &table, 0, 0, nullptr, 0, 0),
            0);
  DeallocateYUVTable(&table);
  const std::vector<uint8_t> theirs =
      Run(v210.bytes, "-f v210", "scale=in_color_matrix=bt709:in_range=tv:out_range=pc" + kExact,
          "rgba");
  EXPECT_LE(MaxDifference(ours, theirs, 1), 2);
}

// RGB with smooth colours well inside the cube.
TestFrame SmoothRgba() {
  TestFrame f(kW, kH, kW * 4);
  for (int r = 0; r < kH; ++r)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = f.Row(r) + 4 * x;
      // Red runs from 40 to 210 across, green from 60 to 190 down, and blue falls from 200 to 82
      // along the diagonal (120 * 126 / 128 = 118). Small steps between neighbours keep
      // differences in chroma filtering small.
      p[0] = uint8_t(40 + 170 * x / (kW - 1)), p[1] = uint8_t(60 + 130 * r / (kH - 1));
      p[2] = uint8_t(200 - 120 * (x + r) / (kW + kH)), p[3] = 255;
    }
  return f;
}

TEST_F(Ffmpeg, RgbToYuv) {
  const TestFrame rgba = SmoothRgba();
  {
    SCOPED_TRACE("rgba to 2vuy, 601");
    const std::vector<uint8_t> ours =
        Convert(rgba, kPixFmt_rgba, kPixFmt_2vuy, 2 * kW, kPnYUV601Video);
    const std::vector<uint8_t> theirs =
        Run(rgba.bytes, "-f rawvideo -pix_fmt rgba",
            "scale=out_color_matrix=bt601:out_range=tv" + kExact, "uyvy422");
    EXPECT_LE(MaxDifference(ours, theirs, 1), 2);
  }
  {
    // Our v210 is read back by ffmpeg's own v210 reader and compared with
    // ffmpeg's conversion of the same RGB picture.
    SCOPED_TRACE("rgba to v210, 709");
    const std::vector<uint8_t> ours =
        Convert(rgba, kPixFmt_rgba, kPixFmt_v210, 256, kPnYUV709Video);
    // v210 packs three 10-bit samples into each 32-bit word, so its bytes cannot be compared as
    // samples. The null filter changes no picture content; the output format unpacks it into
    // 16-bit planes.
    const std::vector<uint8_t> oursPlanar = Run(ours, "-f v210", "null", "yuv422p10le");
    const std::vector<uint8_t> theirs =
        Run(rgba.bytes, "-f rawvideo -pix_fmt rgba",
            "scale=out_color_matrix=bt709:out_range=tv" + kExact, "yuv422p10le");
    // Four 10-bit codes equal one 8-bit step.
    EXPECT_LE(MaxDifference(oursPlanar, theirs, 2), 4);
  }
}

}  // namespace
