// Test patterns judged by ffmpeg: all thirteen, rendered into the card in
// every frame-buffer format a Tavi 3 accepts, must decode as that format,
// and the decoded pictures must carry the patterns' levels (colour bars,
// flat field, check field, black). The formats run in 625, the smallest
// raster that takes them; DVCPRO and HDV, which have no SD layout, in 720p.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/qmx2_board_caps.h"
#include "test_pattern_fixture.h"

namespace {

namespace fs = std::filesystem;

// How ffmpeg reads a format: what to tell it about the input, and what to
// decode it to (planar Y'CbCr or packed RGB, 8 or 16 bits a sample).
struct Decoder {
  QMX2FrameBufferFormat format;
  const char* input;  // "dpx" for a DPX sequence
  bool ycbcr;
  bool eightBit;  // 8-bit source: decoded to 8 bits, else to 16 (v210: 10)
  bool reduced;   // a narrower layout, drawn in 720p
};

const Decoder kDecoders[] = {
    {QMX2_FBF_10BIT_YCBCR, "-f v210 -c:v v210", true, false, false},
    {QMX2_FBF_8BIT_YCBCR, "-f rawvideo -pix_fmt uyvy422", true, true, false},
    {QMX2_FBF_ARGB, "-f rawvideo -pix_fmt bgra", false, true, false},
    {QMX2_FBF_RGBA, "-f rawvideo -pix_fmt argb", false, true, false},
    {QMX2_FBF_10BIT_RGB, "-f rawvideo -pix_fmt x2bgr10le", false, false, false},
    {QMX2_FBF_8BIT_YCBCR_YUY2, "-f rawvideo -pix_fmt yuyv422", true, true, false},
    {QMX2_FBF_ABGR, "-f rawvideo -pix_fmt rgba", false, true, false},
    {QMX2_FBF_10BIT_DPX, "dpx", false, false, false},
    {QMX2_FBF_8BIT_DVCPRO, "-f rawvideo -pix_fmt uyvy422", true, true, true},
    {QMX2_FBF_8BIT_HDV, "-f rawvideo -pix_fmt uyvy422", true, true, true},
    {QMX2_FBF_24BIT_RGB, "-f rawvideo -pix_fmt rgb24", false, true, false},
    {QMX2_FBF_24BIT_BGR, "-f rawvideo -pix_fmt bgr24", false, true, false},
    {QMX2_FBF_10BIT_DPX_LITTLEENDIAN, "dpx", false, false, false},
    {QMX2_FBF_48BIT_RGB, "-f rawvideo -pix_fmt rgb48le", false, false, false},
};

const Decoder* DecoderFor(QMX2FrameBufferFormat f) {
  for (const Decoder& d : kDecoders) {
    if (d.format == f) return &d;
  }
  return nullptr;
}

// A 10-bit Y'CbCr level and the RGB (0..1) it stands for, in BT.601 (SD)
// or BT.709 (HD).
struct Level {
  int cb, y, cr;
  double Y() const { return (y - 64) / 876.0; }
  double Cb() const { return (cb - 512) / 896.0; }
  double Cr() const { return (cr - 512) / 896.0; }
  double R(bool sd) const { return Clamp(Y() + (sd ? 1.402 : 1.5748) * Cr()); }
  double G(bool sd) const {
    return Clamp(Y() - (sd ? 0.344136 : 0.1873) * Cb() - (sd ? 0.714136 : 0.4681) * Cr());
  }
  double B(bool sd) const { return Clamp(Y() + (sd ? 1.772 : 1.8556) * Cb()); }
  static double Clamp(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
};

// A point in the middle of a run and its level in the HD and SD lines.
// Bars are eighths of the line; every line named lies inside its run in
// both 625 and 720p; line -1 is the last.
struct Probe {
  const char* what;
  uint16_t pattern;
  int line;
  double across;
  Level hd, sd;
};

constexpr Level kWhite = {512, 940, 512}, kBlack = {512, 64, 512};
const Probe kProbes[] = {
    {"100% white", 0, 300, 1 / 16.0, kWhite, kWhite},
    {"100% yellow", 0, 300, 3 / 16.0, {64, 877, 553}, {64, 840, 585}},
    {"100% cyan", 0, 300, 5 / 16.0, {615, 754, 64}, {663, 678, 64}},
    {"100% green", 0, 300, 7 / 16.0, {167, 690, 105}, {215, 578, 137}},
    {"100% magenta", 0, 300, 9 / 16.0, {857, 314, 919}, {809, 426, 887}},
    {"100% red", 0, 300, 11 / 16.0, {409, 250, 960}, {361, 326, 960}},
    {"100% blue", 0, 300, 13 / 16.0, {960, 127, 471}, {960, 164, 439}},
    {"100% black", 0, 300, 15 / 16.0, kBlack, kBlack},
    {"75% white", 1, 100, 1 / 16.0, kWhite, kWhite},
    {"75% yellow", 1, 100, 3 / 16.0, {176, 674, 543}, {176, 646, 567}},
    {"75% cyan", 1, 100, 5 / 16.0, {589, 581, 176}, {625, 525, 176}},
    {"75% green", 1, 100, 7 / 16.0, {253, 534, 207}, {289, 450, 231}},
    {"75% magenta", 1, 100, 9 / 16.0, {771, 251, 817}, {735, 335, 793}},
    {"75% red", 1, 100, 11 / 16.0, {435, 204, 848}, {399, 260, 848}},
    {"75% blue", 1, 100, 13 / 16.0, {848, 111, 481}, {848, 139, 457}},
    {"check field C", 5, 200, 0.5, {768, 408, 768}, {768, 408, 768}},
    {"check field D", 5, 500, 0.5, {512, 272, 512}, {512, 272, 512}},
    {"flat field", 6, 400, 0.3, {512, 502, 512}, {512, 502, 512}},
    {"black top", 8, 0, 0.1, kBlack, kBlack},
    {"black bottom", 8, -1, 0.9, kBlack, kBlack},
};

// The patterns whose levels are judged, and ffmpeg's filter that picks them.
constexpr uint16_t kJudgedPatterns[] = {0, 1, 5, 6, 8};
constexpr const char* kJudged = "select='eq(n\\,0)+eq(n\\,1)+eq(n\\,5)+eq(n\\,6)+eq(n\\,8)'";

class TestPatternFfmpegTest : public TestPatternTest {
 protected:
  void SetUp() override {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps installs it)";
    }
    TestPatternTest::SetUp();
    std::string tmpl = (fs::temp_directory_path() / "qor-pattern-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
    TestPatternTest::TearDown();
  }

  void Ffmpeg(const std::string& args) {
    const fs::path log = dir_ / "ffmpeg.log";
    const std::string cmd = "cd '" + dir_.string() +
                            "' && ffmpeg -nostdin -hide_banner -v error -y " + args + " >'" +
                            log.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(log);
    ASSERT_EQ(rc, 0) << cmd << "\n" << std::string(std::istreambuf_iterator<char>(in), {});
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // One DPX file around a frame of 10-bit RGB words: method A packing, big
  // or little endian as the frame is.
  static std::string Dpx(const std::string& frame, uint32_t width, uint32_t height, bool be) {
    std::string h(2048, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) h[at + i] = char(be ? v >> (24 - 8 * i) : v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) {
      h[at] = char(be ? v >> 8 : v);
      h[at + 1] = char(be ? v : v >> 8);
    };
    h.replace(0, 4, be ? "SDPX" : "XPDS");
    put32(4, 2048);
    h.replace(8, 4, "V1.0");
    put32(16, uint32_t(2048 + frame.size()));
    put16(770, 1);
    put32(772, width);
    put32(776, height);
    h[800] = 50;  // RGB
    h[801] = 2;
    h[802] = 2;
    h[803] = 10;
    put16(804, 1);  // filled to 32 bits, padding at the bottom
    put16(806, 0);
    put32(808, 2048);
    return h + frame;
  }

  // Renders the thirteen patterns of each format into the card, hands them
  // all to one ffmpeg run, and judges what it decoded.
  void RenderDecodeAndJudge(QMX2VideoFormat videoFormat,
                            const std::vector<const Decoder*>& decoders) {
    UseFormat(videoFormat);
    bool sd = false;
    ASSERT_TRUE(pattern_->IsSDStandard(&sd));
    uint32_t width = 0, height = 0;
    std::string inputs, outputs;
    for (size_t i = 0; i < decoders.size(); ++i) {
      const Decoder& d = *decoders[i];
      const std::string tag = "f" + std::to_string(d.format);
      SCOPED_TRACE(tag);
      pattern_->SetTestPatternFrameBufferFormat(d.format);
      const bool dpx = std::string(d.input) == "dpx";
      std::ofstream raw;
      if (!dpx) raw.open(dir_ / (tag + ".raw"), std::ios::binary);
      for (uint16_t p = 0; p < CQMX2TestPattern::kNumPatterns; ++p) {
        const uint32_t bytes = pattern_->GetPatternBufferSize(&width, &height, nullptr, nullptr);
        ASSERT_TRUE(pattern_->DownloadTestPattern(p)) << "pattern " << p;
        const char* frame = reinterpret_cast<const char*>(cardsim::FrameMemory(board_));
        if (dpx) {
          char name[32];
          std::snprintf(name, sizeof(name), "_%02u.dpx", p);
          Write(tag + name,
                Dpx(std::string(frame, bytes), width, height, d.format == QMX2_FBF_10BIT_DPX));
        } else {
          raw.write(frame, bytes);
        }
      }
      const std::string size = std::to_string(width) + "x" + std::to_string(height);
      inputs += dpx ? " -start_number 0 -i " + tag + "_%02d.dpx"
                    : " " + std::string(d.input) + " -video_size " + size + " -i " + tag + ".raw";
      const char* output =
          d.ycbcr ? (d.eightBit ? "yuv422p" : "yuv422p10le") : (d.eightBit ? "rgb24" : "rgb48le");
      // A checksum of every decoded frame shows that all thirteen were read;
      // the frames whose levels are judged come out as pictures.
      const std::string map = " -map " + std::to_string(i) + ":v";
      outputs += map + " -f framecrc " + tag + ".crc" + map + " -vf " + kJudged +
                 " -vsync passthrough -f rawvideo -pix_fmt " + output + " " + tag + ".out";
    }
    ASSERT_NO_FATAL_FAILURE(Ffmpeg(inputs + outputs));

    for (const Decoder* d : decoders) {
      const std::string tag = "f" + std::to_string(d->format);
      SCOPED_TRACE(tag);
      const std::string crc = Read(tag + ".crc");
      EXPECT_EQ(std::count(crc.begin(), crc.end(), '\n') - std::count(crc.begin(), crc.end(), '#'),
                CQMX2TestPattern::kNumPatterns)
          << "ffmpeg read all thirteen frames";
      Judge(*d, sd, width, height);
    }
  }

  void Judge(const Decoder& d, bool sd, uint32_t w, uint32_t h) {
    const fs::path out = dir_ / ("f" + std::to_string(d.format) + ".out");
    const size_t sample = d.eightBit ? 1 : 2;
    const size_t frameBytes = size_t(w) * h * (d.ycbcr ? 2 : 3) * sample;
    ASSERT_EQ(fs::file_size(out), frameBytes * std::size(kJudgedPatterns));
    std::ifstream decoded(out, std::ios::binary);
    auto at = [&](uint16_t p, size_t index) {
      const size_t slot =
          size_t(std::find(std::begin(kJudgedPatterns), std::end(kJudgedPatterns), p) -
                 std::begin(kJudgedPatterns));
      uint8_t b[2] = {};
      decoded.seekg(std::streamoff(slot * frameBytes + index * sample));
      decoded.read(reinterpret_cast<char*>(b), std::streamsize(sample));
      return sample == 1 ? int(b[0]) : int(b[0] | b[1] << 8);
    };
    // Resampled layouts may land a code off at the middle of a run.
    const int slack = d.reduced ? 1 : 0;
    for (const Probe& probe : kProbes) {
      SCOPED_TRACE(probe.what);
      const Level& level = sd ? probe.sd : probe.hd;
      const size_t x = size_t(probe.across * w), y = probe.line < 0 ? h - 1 : size_t(probe.line);
      if (d.ycbcr) {
        const int shift = d.eightBit ? 2 : 0;
        const size_t chroma = size_t(w) * h + y * (w / 2) + x / 2;
        EXPECT_NEAR(at(probe.pattern, y * w + x), level.y >> shift, slack);
        EXPECT_NEAR(at(probe.pattern, chroma), level.cb >> shift, slack);
        EXPECT_NEAR(at(probe.pattern, chroma + w / 2 * h), level.cr >> shift, slack);
      } else {
        // 8-bit and 10-bit RGB against the matrix, within a few codes.
        const double scale = d.eightBit ? 255 : 1023;
        const int shift = d.eightBit ? 0 : 6;
        const double tolerance = d.eightBit ? 2 : 6;
        const size_t px = (y * w + x) * 3;
        EXPECT_NEAR(at(probe.pattern, px) >> shift, level.R(sd) * scale, tolerance);
        EXPECT_NEAR(at(probe.pattern, px + 1) >> shift, level.G(sd) * scale, tolerance);
        EXPECT_NEAR(at(probe.pattern, px + 2) >> shift, level.B(sd) * scale, tolerance);
      }
    }
  }

  fs::path dir_;
};

TEST_F(TestPatternFfmpegTest, EveryAcceptedFormatDecodesWithThePatternsLevels) {
  std::vector<const Decoder*> full, reduced;
  for (uint32_t f = 0; f <= 20; ++f) {
    const auto format = QMX2FrameBufferFormat(f);
    if (!QMX2BoardCanDoFrameBufferFormat(BOARD_ID_TAVI3, format)) continue;
    const Decoder* d = DecoderFor(format);
    ASSERT_NE(d, nullptr) << "no way to judge format " << f << ", which the board accepts";
    (d->reduced ? reduced : full).push_back(d);
  }
  ASSERT_EQ(full.size() + reduced.size(), 14u);
  {
    SCOPED_TRACE("625");
    RenderDecodeAndJudge(QMX2_FORMAT_625_5000, full);
  }
  {
    SCOPED_TRACE("720p");
    RenderDecodeAndJudge(QMX2_FORMAT_720p_5994, reduced);
  }
}

}  // namespace
