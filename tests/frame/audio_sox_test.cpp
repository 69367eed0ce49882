// Eight channels of float tones through the card's sample words at the
// five-frame cadences, judged by sox reading the raw words back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../foundation/temp_dir.h"
#include "frame/pn_audio_convert.h"
#include "frame/util_audio.h"
#include "tool_runner.h"

namespace {

constexpr int kChannels = 8;
constexpr double kPi = 3.14159265358979323846;

// Channel c carries a tone of (c + 1) × 250 Hz at amplitude (c + 1) / 10.
double Frequency(int c) { return 250.0 * (c + 1); }
double Amplitude(int c) { return 0.1 * (c + 1); }

struct CadenceRun {
  const char* name;
  float sampleRate;
  int rate, scale;
  int frames;  // a whole number of cadences, about a second
};

const CadenceRun kRuns[] = {
    {"29.97 at 48 kHz", 48000, 30000, 1001, 30},  {"59.94 at 48 kHz", 48000, 60000, 1001, 60},
    {"23.976 at 48 kHz", 48000, 24000, 1001, 25}, {"29.97 at 96 kHz", 96000, 30000, 1001, 30},
    {"59.94 at 96 kHz", 96000, 60000, 1001, 60},  {"23.976 at 96 kHz", 96000, 24000, 1001, 25},
};

// Writes `frames` frames of sound as the player sends them: one chunk per
// frame, handed on in two time slices. `dropAt`, when not negative, loses
// that one sample on the way, to show that the check sees a gap.
uint64_t WriteCardAudio(const CadenceRun& run, const std::string& path, int64_t dropAt) {
  PnAudioConvert cadence;
  CUtilAudio chunk;
  EXPECT_TRUE(chunk.Open());
  std::ofstream out(path, std::ios::binary);
  uint64_t start = 0;
  std::vector<float> channel[kChannels];
  float* pointers[kChannels];
  for (int frame = 0; frame < run.frames; ++frame) {
    const uint32_t n = cadence.GetFrameNumSamples(frame, run.sampleRate, run.rate, run.scale);
    for (int c = 0; c < kChannels; ++c) {
      channel[c].resize(n);
      for (uint32_t s = 0; s < n; ++s) {
        uint64_t index = start + s;
        if (dropAt >= 0 && index >= static_cast<uint64_t>(dropAt)) ++index;
        const double t = static_cast<double>(index) / run.sampleRate;
        channel[c][s] = static_cast<float>(Amplitude(c) * std::sin(2 * kPi * Frequency(c) * t));
      }
      pointers[c] = channel[c].data();
    }
    start += n;
    EXPECT_TRUE(chunk.Copy(pointers, kChannels, static_cast<int>(n)));
    EXPECT_EQ(chunk.QueryInUseSize(), static_cast<int>(n) * 4 * kChannels);
    for (int part = 0; part < 2; ++part) {
      out.write(reinterpret_cast<const char*>(chunk.QueryBuffer(2, part)),
                chunk.QueryInUseSize(2, part));
    }
  }
  return start;
}

struct Stats {
  double amplitude = -1;  // largest magnitude of the tone
  double frequency = -1;  // sox's rough frequency
  double residual = -1;   // largest magnitude left above 6 kHz
};

// The number after the occurrence-th "label:" in sox's report, or -1.
double Field(const std::string& text, const std::string& label, int occurrence) {
  size_t at = 0;
  for (int seen = 0;; ++seen) {
    at = text.find(label + ":", at);
    if (at == std::string::npos) return -1;
    at += label.size() + 1;
    if (seen == occurrence) return std::strtod(text.c_str() + at, nullptr);
  }
}

Stats Measure(const std::string& path, const CadenceRun& run, int channel) {
  // stat passes the sound on: the first block describes the tone, the
  // second what a 6 kHz high-pass leaves of it away from the file's ends,
  // which for a gapless tone is nothing.
  const std::string command = "sox -t raw -r " + std::to_string(static_cast<int>(run.sampleRate)) +
                              " -e signed -b 32 -c 8 -L '" + path + "' -n remix " +
                              std::to_string(channel + 1) + " stat sinc 6k trim 0.05 0.3 stat";
  const ToolRun sox = RunTool(command);
  EXPECT_EQ(sox.status, 0) << sox.out;
  const std::string& text = sox.out;
  Stats s;
  s.amplitude = std::max(Field(text, "Maximum amplitude", 0), -Field(text, "Minimum amplitude", 0));
  s.frequency = Field(text, "Rough   frequency", 0);
  s.residual = std::max(Field(text, "Maximum amplitude", 1), -Field(text, "Minimum amplitude", 1));
  return s;
}

class AudioSox : public TempDirTest {};

TEST_F(AudioSox, CardWordsAtEveryCadenceAreTheTonesWithoutGaps) {
  SKIP_WITHOUT_TOOL("sox");
  for (const CadenceRun& run : kRuns) {
    SCOPED_TRACE(run.name);
    const std::string path = Path("card.raw");
    const uint64_t samples = WriteCardAudio(run, path, -1);
    // Whole cadences hold exactly rate × seconds samples.
    const uint64_t expected = static_cast<uint64_t>(
        std::llround(run.frames * static_cast<double>(run.scale) / run.rate * run.sampleRate));
    EXPECT_EQ(samples, expected);
    EXPECT_EQ(std::filesystem::file_size(path), samples * 4 * kChannels);
    for (int c = 0; c < kChannels; ++c) {
      const Stats s = Measure(path, run, c);
      EXPECT_NEAR(s.amplitude, Amplitude(c), 0.001) << "channel " << c;
      EXPECT_NEAR(s.frequency, Frequency(c), Frequency(c) * 0.02) << "channel " << c;
      EXPECT_LT(s.residual, 0.001) << "channel " << c;
    }
  }
}

TEST_F(AudioSox, ALostSampleShowsAsAGap) {
  SKIP_WITHOUT_TOOL("sox");
  const CadenceRun& run = kRuns[0];
  const std::string path = Path("gap.raw");
  WriteCardAudio(run, path, 9000);
  const Stats s = Measure(path, run, kChannels - 1);
  EXPECT_GT(s.residual, 0.001);
}

}  // namespace
