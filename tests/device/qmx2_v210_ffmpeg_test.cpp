// Our 10-bit line packing against an independent v210 codec: ffmpeg must read
// the lines we pack, and we must read the lines it packs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "device/qmx2_signal_utils.h"
#include "tool_runner.h"
#include "tool_test.h"

namespace {

class V210AgainstFfmpeg : public ToolTest {
 protected:
  void SetUp() override {
    if (!HaveTool("ffmpeg"))
      GTEST_SKIP() << "ffmpeg is not installed: cannot check v210 packing against its codec "
                      "(scripts/install-deps installs it)";
    ToolTest::SetUp();
  }

  // Runs ffmpeg single-threaded and quiet; its messages are shown when it
  // fails.
  void Ffmpeg(const std::string& args) {
    const std::string cmd = "ffmpeg -nostdin -hide_banner -v error -threads 1 -y " + args;
    const ToolRun ffmpeg = RunTool(cmd);
    ASSERT_EQ(ffmpeg.status, 0) << cmd << "\n" << ffmpeg.out;
  }
};

// A frame of random 10-bit 4:2:2 samples, held both as our interleaved lines
// (Cb, Y, Cr, Y, ...) and as ffmpeg's planar yuv422p10le. ffmpeg's v210
// encoder keeps samples inside 4-1019, so the frame does too.
struct TestFrame {
  TestFrame(uint32_t width, uint32_t height, uint32_t seed) : width(width), height(height) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> sample(4, 1019);
    lines.assign(height, std::vector<uint16_t>(2 * width));
    for (auto& line : lines)
      for (auto& s : line) s = static_cast<uint16_t>(sample(rng));
    for (const auto& line : lines)
      for (uint32_t x = 0; x < width; ++x) planar.push_back(line[2 * x + 1]);  // Y
    for (const auto& line : lines)
      for (uint32_t x = 0; x < width; x += 2) planar.push_back(line[2 * x]);  // Cb
    for (const auto& line : lines)
      for (uint32_t x = 0; x < width; x += 2) planar.push_back(line[2 * x + 2]);  // Cr
  }
  std::string Size() const { return std::to_string(width) + "x" + std::to_string(height); }
  // v210 lines are padded to a multiple of 48 pixels (128 bytes).
  uint32_t StrideWords() const { return (width + 47) / 48 * 32; }

  uint32_t width, height;
  std::vector<std::vector<uint16_t>> lines;
  std::vector<uint16_t> planar;
};

uint32_t PackedWords(uint32_t width) { return (2 * width + 11) / 12 * 4; }

// 1280 and 2048 leave a partial group of six pixels at the end of the line.
const uint32_t kWidths[] = {1920, 1280, 720, 2048};

TEST_F(V210AgainstFfmpeg, WeReadAndRepackWhatFfmpegPacks) {
  for (uint32_t width : kWidths) {
    SCOPED_TRACE(width);
    const TestFrame frame(width, 8, width);
    WriteRaw("in.yuv", frame.planar);
    ASSERT_NO_FATAL_FAILURE(Ffmpeg("-f rawvideo -pix_fmt yuv422p10le -video_size " + frame.Size() +
                                   " -i '" + Path("in.yuv") + "' -c:v v210 -f rawvideo '" +
                                   Path("out.v210") + "'"));
    const auto v210 = ReadRaw<uint32_t>("out.v210");
    const uint32_t stride = frame.StrideWords();
    ASSERT_EQ(v210.size(), size_t{stride} * frame.height);

    const uint32_t packed = PackedWords(width);
    ASSERT_LE(packed, stride);
    for (uint32_t y = 0; y < frame.height; ++y) {
      const uint32_t* theirs = v210.data() + size_t{y} * stride;
      std::vector<uint16_t> samples(3 * ((2 * width + 2) / 3));
      UnPackLineData(theirs, samples.data(), width);
      samples.resize(2 * width);
      EXPECT_EQ(samples, frame.lines[y]) << "line " << y;

      // ffmpeg pads the last partial group with zero samples, as we pack a
      // zero-padded line.
      std::vector<uint16_t> padded = frame.lines[y];
      padded.resize(packed * 3, 0);
      std::vector<uint32_t> ours(packed);
      PackLineData(padded.data(), ours.data(), width);
      EXPECT_EQ(ours, std::vector<uint32_t>(theirs, theirs + packed)) << "line " << y;
    }
  }
}

TEST_F(V210AgainstFfmpeg, FfmpegReadsWhatWePack) {
  for (uint32_t width : kWidths) {
    SCOPED_TRACE(width);
    const TestFrame frame(width, 8, width + 1);
    const uint32_t stride = frame.StrideWords();
    const uint32_t packed = PackedWords(width);
    std::vector<uint32_t> v210(size_t{stride} * frame.height, 0);
    for (uint32_t y = 0; y < frame.height; ++y) {
      std::vector<uint16_t> padded = frame.lines[y];
      padded.resize(packed * 3, 0);
      PackLineData(padded.data(), v210.data() + size_t{y} * stride, width);
    }
    WriteRaw("ours.v210", v210);
    ASSERT_NO_FATAL_FAILURE(Ffmpeg("-f v210 -video_size " + frame.Size() + " -i '" +
                                   Path("ours.v210") + "' -f rawvideo -pix_fmt yuv422p10le '" +
                                   Path("back.yuv") + "'"));
    EXPECT_EQ(ReadRaw<uint16_t>("back.yuv"), frame.planar);
  }
}

}  // namespace
