// What the exporter tests share: exports through the module into a
// folder of their own, the host's source pictures to judge them by, and the
// independent tools' readings of the files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "exporter_fixture.h"
#include "host/host_pixel_formats.h"
#include "host/synthetic_source.h"
#include "synthetic_pictures.h"
#include "tool_runner.h"

namespace export_files {

namespace fs = std::filesystem;
using host::PixelCode;

struct Setting {
  const char* id;
  int32_t value;
};

inline int32_t Code(const char* text) {
  uint32_t code = 0;
  host::ParsePixelCode(text, &code);
  return int32_t(code);
}

// Samples of frames [0, n) at 48 kHz and 29.97 fps: whole samples of each
// frame's exact share.
inline int64_t SamplesOfFrames(int64_t n) { return n * 48000 * 1001 / 30000; }

inline std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

using synthetic_pictures::Code8;
using synthetic_pictures::Compare;
using synthetic_pictures::SourceIn;
using synthetic_pictures::SourceRgb;

class ExportTest : public ExporterTest {
 protected:
  // One export of the whole sequence; ends the instance and checks that
  // the exporter gave back every picture, renderer and suite.
  int32_t Export(const char* type, const fs::path& output, const std::vector<Setting>& settings,
                 const host::SequenceSpec& sequence, bool video = true, bool audio = true) {
    StartInstance(type, sequence);
    for (const Setting& s : settings) Set(s.id, s.value);
    const int32_t result = session_->Export(output.string(), 0, sequence.Duration(), video, audio);
    session_->EndInstance();
    const auto problems = host_->Problems();
    EXPECT_TRUE(problems.empty()) << problems.front();
    return result;
  }

  static host::SequenceSpec Small(int64_t frames = 6) {
    host::SequenceSpec s;
    s.width = 720;
    s.height = 480;
    s.frames = frames;
    return s;
  }

  // ffmpeg's raw decoding of frame `frame` of a file, through more filters
  // when given (a matrix and range to read Y'CbCr with, say).
  std::vector<uint8_t> Decode(const fs::path& file, const std::string& pixFmt, int frame = 0,
                              const std::string& filter = "") {
    const fs::path raw = dir_ / "decoded.raw";
    const ToolRun r =
        RunTool("ffmpeg -nostdin -hide_banner -v error -y -i " + Quote(file.string()) +
                " -vf 'select=eq(n\\," + std::to_string(frame) + ")" +
                (filter.empty() ? "" : "," + filter) + "' -frames:v 1 -f rawvideo -pix_fmt " +
                pixFmt + " " + Quote(raw.string()));
    EXPECT_EQ(r.status, 0) << r.out;
    return ReadAll(raw);
  }

  // ImageMagick's 8-bit RGB of an image file: the stored code values as
  // they are (the tool would otherwise treat linear or log DPX and Cineon
  // as light to re-encode).
  // `orient` turns files stored bottom row first (as their header says)
  // top row first: -auto-orient, or for Cineon, whose bottom-to-top code the
  // tool takes for a mirrored picture, -flip.
  std::vector<uint8_t> ImageRgb(const fs::path& file, const std::string& orient = "-auto-orient") {
    const fs::path raw = dir_ / "image.rgb";
    const ToolRun r = RunTool("convert " + Quote(file.string()) + " " + orient +
                              " -set colorspace sRGB -depth 8 rgb:" + Quote(raw.string()));
    EXPECT_EQ(r.status, 0) << r.out;
    return ReadAll(raw);
  }
};

inline bool NeedTools(std::initializer_list<const char*> tools) {
  for (const char* t : tools) {
    if (!HaveTool(t)) return false;
  }
  return true;
}

#define REQUIRE_TOOLS(...)                                                                    \
  if (!NeedTools({__VA_ARGS__})) {                                                            \
    GTEST_SKIP() << "a tool that judges the files is missing (scripts/install-deps installs " \
                    "ffmpeg, imagemagick, libtiff-tools and sox)";                            \
  }

}  // namespace export_files
