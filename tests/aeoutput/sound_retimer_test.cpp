// The sound of a render written at another time base: stretched or squeezed
// by the ratio of the rates, the same however the host cuts it into chunks.
#include "aeoutput/ae_export_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A ramp on channel 0 and its negative on channel 1, 16 bits.
std::vector<int16_t> Ramp(int64_t frames) {
  std::vector<int16_t> s(size_t(frames) * 2);
  for (int64_t i = 0; i < frames; ++i) {
    s[size_t(i) * 2] = int16_t(i % 30000);
    s[size_t(i) * 2 + 1] = int16_t(-(i % 30000));
  }
  return s;
}

// Everything the retimer makes of `input`, handed over in chunks of the
// given sizes (repeated until the input is used up).
std::vector<int16_t> Retime(AEExportSoundRetimer& r, const std::vector<int16_t>& input,
                            const std::vector<int64_t>& chunks) {
  std::vector<int16_t> all;
  std::vector<uint8_t> out;
  const int64_t frames = int64_t(input.size() / 2);
  for (int64_t at = 0, k = 0; at < frames; ++k) {
    const int64_t n = std::min(chunks[size_t(k) % chunks.size()], frames - at);
    EXPECT_TRUE(r.Add(input.data() + size_t(at) * 2, n, &out));
    const size_t before = all.size();
    all.resize(before + out.size() / 2);
    std::memcpy(all.data() + before, out.data(), out.size());
    at += n;
  }
  r.Finish(&out);
  const size_t before = all.size();
  all.resize(before + out.size() / 2);
  std::memcpy(all.data() + before, out.data(), out.size());
  return all;
}

TEST(AeSoundRetimer, EqualRatesLeaveTheSoundAlone) {
  AEExportSoundRetimer r;
  r.Start(30000, 1001, 30000, 1001, 2, 2);
  EXPECT_FALSE(r.Active());
  r.Start(30000, 1000, 30, 1, 2, 2);  // the same rate written otherwise
  EXPECT_FALSE(r.Active());
  r.Start(30000, 1001, 25000, 1000, 0, 2);  // no sound
  EXPECT_FALSE(r.Active());
  r.Start(30000, 1001, 25000, 1000, 2, 2);
  EXPECT_TRUE(r.Active());
}

TEST(AeSoundRetimer, SoundLastsAsLongAsTheFramesPlayWhateverTheChunks) {
  struct Case {
    uint32_t fileScale, fileRate;
  };
  // 29.97 frames written at 25 (played slower), 60 (faster) and 23.976.
  for (const Case c : {Case{25000, 1000}, Case{60000, 1000}, Case{24000, 1001}}) {
    SCOPED_TRACE(c.fileScale);
    const int64_t frames = 48048;  // 30 frames of 29.97 at 48 kHz
    const auto input = Ramp(frames);
    AEExportSoundRetimer whole, pieces;
    whole.Start(30000, 1001, c.fileScale, c.fileRate, 2, 2);
    pieces.Start(30000, 1001, c.fileScale, c.fileRate, 2, 2);
    const auto a = Retime(whole, input, {frames});
    const auto b = Retime(pieces, input, {1601, 1602, 1, 7, 1601});
    EXPECT_EQ(a, b);
    // As long as the frames play: input frames x render fps / file fps.
    const int64_t want = frames * 30000 * c.fileRate / (int64_t(c.fileScale) * 1001);
    EXPECT_EQ(int64_t(a.size() / 2), want);
    // Output frame j is the input at j x file fps / render fps, between
    // its two neighbours (the ramp's wraps and the held end aside).
    const double step = double(c.fileScale) * 1001 / (double(c.fileRate) * 30000);
    int worst = 0;
    for (size_t j = 0; j + 2 < a.size() / 2; ++j) {
      const double at = double(j) * step;
      if (std::fmod(at, 30000.0) > 29999.0) continue;
      const double v = std::fmod(at, 30000.0);
      worst = std::max(worst, std::abs(a[j * 2] - int(std::lround(v))));
      worst = std::max(worst, std::abs(a[j * 2 + 1] + int(std::lround(v))));
    }
    EXPECT_LE(worst, 1);
  }
}

// The host cuts its sound into whole samples per frame, so its sound of a
// few frames may end short of their time; the file's sound still covers the
// time the frames written play at the file's rate, to the sample.
TEST(AeSoundRetimer, SoundCoversTheFramesWrittenToTheSample) {
  struct Case {
    uint32_t fileScale, fileRate;
    int64_t rate;  // samples a second
  };
  const Case cases[] = {
      {25, 1, 48000}, {24, 1, 48000}, {30, 1, 48000}, {50, 1, 96000}, {24000, 1001, 48000}};
  for (const Case& c : cases) {
    for (int64_t frames : {1, 8, 31}) {
      SCOPED_TRACE(std::to_string(c.fileScale) + "/" + std::to_string(c.fileRate) + ", " +
                   std::to_string(frames) + " frames");
      AEExportSoundRetimer r;
      r.Start(30000, 1001, c.fileScale, c.fileRate, 2, 2, c.rate);
      int64_t sent = 0, made = 0;
      std::vector<uint8_t> out;
      for (int64_t f = 0; f < frames; ++f) {
        r.FrameWritten();
        const int64_t until = (f + 1) * c.rate * 1001 / 30000;  // as the host cuts it
        const auto chunk = Ramp(until - sent);
        ASSERT_TRUE(r.Add(chunk.data(), until - sent, &out));
        made += int64_t(out.size() / 4);
        sent = until;
      }
      r.Finish(&out);
      made += int64_t(out.size() / 4);
      EXPECT_EQ(made, frames * c.rate * c.fileRate / c.fileScale);
    }
  }
}

TEST(AeSoundRetimer, ThirtyTwoBitSamplesAreRetimedAlike) {
  AEExportSoundRetimer r;
  r.Start(30000, 1001, 25000, 1000, 1, 4);
  std::vector<int32_t> in(1000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = int32_t(i) * 65536 - 30000 * 65536;
  std::vector<uint8_t> out, rest;
  ASSERT_TRUE(r.Add(in.data(), int64_t(in.size()), &out));
  r.Finish(&rest);
  out.insert(out.end(), rest.begin(), rest.end());
  ASSERT_EQ(out.size(), size_t(1000LL * 30000 * 1000 / (25000LL * 1001)) * 4);
  const double step = 25000.0 * 1001 / (1000.0 * 30000);
  for (size_t j = 0; j + 2 < out.size() / 4; ++j) {
    int32_t v;
    std::memcpy(&v, out.data() + j * 4, 4);
    EXPECT_NEAR(double(v), (double(j) * step - 30000) * 65536, 1.0) << j;
  }
  EXPECT_FALSE(r.Add(in.data(), -1, &out));
}

}  // namespace
