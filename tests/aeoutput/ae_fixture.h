// The output-module bundle loaded into the stand-in compositing host, as
// the host loads it: a fresh host per test, its modules registered by
// their entries, outputs with their options, and helpers to read what the
// modules wrote with the independent tools.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/temp_dir.h"
#include "host/ae_output_host.h"
#include "host/ae_render.h"
#include "host/loaded_module.h"
#include "host/synthetic_source.h"
#include "tool_runner.h"
#include "ui/test_hooks.h"

// Byte offsets of the options record the host stores for our outputs.
namespace ae_record {
inline constexpr size_t kSize = 528;
inline constexpr size_t kMagic = 0, kFormat = 4, kTimeScale = 8, kTimeRate = 12, kAudioInside = 16,
                        kSpare = 20, kSd = 24, kHd = 242, kTimebaseChosen = 460, kSmpte = 495,
                        kName = 496;
// Within a matrix block.
inline constexpr size_t kMatrixType = 0, kMatrixFlag = 4, kSuperWhite = 8, kSuperBlack = 9;
inline constexpr uint32_t kMagicValue = 0x12345788;
}  // namespace ae_record

inline int32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  int32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  std::memcpy(b.data() + at, &v, 4);
}

class AeOutputTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ui::test::Reset();
    std::string error;
    ASSERT_TRUE(bundle_.Load(QOR_AE_BUNDLE, &error)) << error;
    host_ = std::make_unique<host::AeOutputHost>();
  }

  void TearDown() override {
    if (host_ && checkProblems_) {
      std::string all;
      for (const auto& p : host_->Problems()) all += p + "\n";
      EXPECT_EQ(all, "");
    }
    host_.reset();
    ui::test::Reset();
    TempDirTest::TearDown();
  }

  static std::string EntryOf(const std::string& type) { return "GPMain_QORAEExport" + type; }

  // Calls the module's entry; the registration is the host's.
  host::AeModule* Register(const std::string& type) {
    auto entry =
        reinterpret_cast<AEGP_PluginInitFuncPrototype>(bundle_.Symbol(EntryOf(type).c_str()));
    EXPECT_NE(entry, nullptr) << type;
    host::AeModule* m = host_->CallEntry(entry, EntryOf(type));
    EXPECT_EQ(m->entryResult, A_Err_NONE) << type;
    EXPECT_TRUE(m->hasIO) << type;
    basic_ = host_->BasicData(*m);
    return m;
  }

  // Small renders keep the tests quick.
  host::AeOutputSettings Settings(const std::string& file) const {
    host::AeOutputSettings s;
    s.path = Path(file);
    s.width = 64;
    s.height = 48;
    s.frames = 3;
    return s;
  }

  // An output whose options the module made (InitOutputSpec).
  AEIO_OutSpecH NewOutput(const host::AeModule& m, const host::AeOutputSettings& s) {
    AEIO_OutSpecH out = host_->NewOutput(s);
    A_Boolean interacted = 0;
    EXPECT_EQ(m.callbacks.AEIO_InitOutputSpec(&basic_, out, &interacted), A_Err_NONE);
    return out;
  }

  std::vector<uint8_t> Record(AEIO_OutSpecH out) const {
    return host_->Memory().Bytes(host_->Options(out));
  }
  void SetRecord(AEIO_OutSpecH out, const std::vector<uint8_t>& bytes) {
    AEGP_MemHandle h = host_->Options(out);
    auto* p = static_cast<uint8_t*>(host_->Memory().Lock(h));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, bytes.data(), bytes.size());
    host_->Memory().Unlock(h);
  }
  void SetFormat(AEIO_OutSpecH out, int32_t index) {
    std::vector<uint8_t> r = Record(out);
    Put32(r, ae_record::kFormat, index);
    SetRecord(out, r);
  }
  void SetAudioInside(AEIO_OutSpecH out, int32_t value) {
    std::vector<uint8_t> r = Record(out);
    Put32(r, ae_record::kAudioInside, value);
    SetRecord(out, r);
  }

  host::AeRenderReport Render(const host::AeModule& m, AEIO_OutSpecH out) {
    return host::RenderAeOutput(*host_, m, out);
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& [level, text] : host_->Messages())
      out.push_back(std::to_string(level) + " " + text);
    return out;
  }

  host::LoadedModule bundle_;
  std::unique_ptr<host::AeOutputHost> host_;
  AEIO_BasicData basic_{};
  bool checkProblems_ = true;
};

// ---- Judging what was written -------------------------------------------------------

#define REQUIRE_TOOL(name) \
  if (!HaveTool(name))     \
  GTEST_SKIP() << name << " is not installed (scripts/install-deps installs it)"

struct PictureDiff {
  double mean = 1e9;  // mean absolute difference per component
  int max = 1 << 30;
};

// How far decoded RGB pixels lie from the host's picture of a frame:
// rgb24 (8 bits) or rgb48le (16 bits), in steps of those bits.
inline PictureDiff ComparePicture(const std::string& rgb, int32_t width, int32_t height,
                                  int64_t frame, int bits) {
  PictureDiff d;
  const size_t component = bits == 8 ? 1 : 2;
  if (rgb.size() != size_t(width) * size_t(height) * 3 * component) return d;
  const host::SyntheticPicture picture(width, height, frame);
  const float full = bits == 8 ? 255.0f : 65535.0f;
  double sum = 0;
  int max = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const host::Rgb c = picture.At(x, y);
      const float want[3] = {c.r, c.g, c.b};
      for (int i = 0; i < 3; ++i) {
        const size_t at = ((size_t(y) * width + x) * 3 + i) * component;
        uint16_t got = uint8_t(rgb[at]);
        if (component == 2) std::memcpy(&got, rgb.data() + at, 2);
        const int diff = std::abs(int(got) - int(std::lround(want[i] * full)));
        sum += diff;
        max = std::max(max, diff);
      }
    }
  }
  d.mean = sum / (double(width) * height * 3);
  d.max = max;
  return d;
}

inline PictureDiff CompareRgb8(const std::string& rgb, int32_t width, int32_t height,
                               int64_t frame) {
  return ComparePicture(rgb, width, height, frame, 8);
}
inline PictureDiff CompareRgb16(const std::string& rgb, int32_t width, int32_t height,
                                int64_t frame) {
  return ComparePicture(rgb, width, height, frame, 16);
}

// Every frame of a file (or of raw input described by inputArgs) decoded
// by ffmpeg into a raw pixel format, one after the other. One run of the
// tool for all of them: starting it is what takes the time.
inline std::string FfmpegFrames(const std::string& inputArgs, const char* pixFmt) {
  return RunTool("ffmpeg -v error " + inputArgs + " -f rawvideo -pix_fmt " + pixFmt + " -", false)
      .out;
}

// Frame f of what FfmpegFrames gave, frames of `bytes` each.
inline std::string FrameOf(const std::string& frames, size_t f, size_t bytes) {
  return (f + 1) * bytes <= frames.size() ? frames.substr(f * bytes, bytes) : std::string();
}

// A file's sound as interleaved 16-bit samples, decoded by sox.
inline std::vector<int16_t> SoxSamples16(const std::string& file) {
  const std::string raw =
      RunTool("sox " + Quote(file) + " -t raw -e signed-integer -b 16 -L -", false).out;
  std::vector<int16_t> out(raw.size() / 2);
  if (!out.empty()) std::memcpy(out.data(), raw.data(), out.size() * 2);
  return out;
}

// A file's sound as interleaved 16-bit samples, decoded by ffmpeg.
inline std::vector<int16_t> FfmpegSamples16(const std::string& file) {
  const std::string raw =
      RunTool("ffmpeg -v error -i " + Quote(file) + " -f s16le -acodec pcm_s16le -", false).out;
  std::vector<int16_t> out(raw.size() / 2);
  if (!out.empty()) std::memcpy(out.data(), raw.data(), out.size() * 2);
  return out;
}

// The host's sound of a whole render as 16-bit samples.
inline std::vector<int16_t> HostSamples16(host::AeOutputSettings s) {
  const int64_t total =
      host::AeSamplesBefore(s.frames, s.soundRate, s.rateNumerator, s.rateDenominator);
  s.soundSampleSize = 2;
  const std::vector<uint8_t> bytes = host::AeSound(s, 0, total);
  std::vector<int16_t> out(bytes.size() / 2);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}
