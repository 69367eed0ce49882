/*
 * Checks that video frames and audio samples convert into each other consistently. One table of
 * sample rates and frame rates drives both directions: the samples that belong to a given frame,
 * and the whole frames that a running sample total completes. Each test keeps a single converter
 * for all its cases, so an answer must not depend on the rate asked about before. A last group of
 * fixed numbers covers cycle boundaries and very large totals.
 */
#include "frame/pn_audio_convert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CadenceCase {
  float sampleRate;
  int rate, scale;
  std::vector<uint32_t> counts;  // frames 0..4
};

// Where a frame does not hold a whole number of samples, the five counts add up to the exact
// total: at 30000/1001 and 48 kHz, 1602 + 1601 + 1602 + 1601 + 1602 = 8008 = 5 x 48000 x 1001 /
// 30000.
const CadenceCase kCadences[] = {
    {48000, 15000, 1000, {3200, 3200, 3200, 3200, 3200}},
    {48000, 24000, 1001, {2002, 2002, 2002, 2002, 2002}},
    {48000, 24000, 1000, {2000, 2000, 2000, 2000, 2000}},
    {48000, 25000, 1000, {1920, 1920, 1920, 1920, 1920}},
    {48000, 30000, 1000, {1600, 1600, 1600, 1600, 1600}},
    {48000, 50000, 1000, {960, 960, 960, 960, 960}},
    {48000, 60000, 1000, {800, 800, 800, 800, 800}},
    {48000, 15000, 1001, {3204, 3203, 3203, 3203, 3203}},
    {48000, 30000, 1001, {1602, 1601, 1602, 1601, 1602}},
    {48000, 60000, 1001, {800, 801, 801, 801, 801}},
    {96000, 15000, 1000, {6400, 6400, 6400, 6400, 6400}},
    {96000, 24000, 1001, {4004, 4004, 4004, 4004, 4004}},
    {96000, 24000, 1000, {4000, 4000, 4000, 4000, 4000}},
    {96000, 25000, 1000, {3840, 3840, 3840, 3840, 3840}},
    {96000, 30000, 1000, {3200, 3200, 3200, 3200, 3200}},
    {96000, 50000, 1000, {1920, 1920, 1920, 1920, 1920}},
    {96000, 60000, 1000, {1600, 1600, 1600, 1600, 1600}},
    {96000, 15000, 1001, {6408, 6406, 6406, 6406, 6406}},
    {96000, 30000, 1001, {3204, 3203, 3203, 3203, 3203}},
    {96000, 60000, 1001, {1602, 1601, 1602, 1601, 1602}},
    // Near 96 kHz, and 44.1 kHz, use the 48 kHz counts.
    {96000.5f, 30000, 1001, {1602, 1601, 1602, 1601, 1602}},
    {44100, 25000, 1000, {1920, 1920, 1920, 1920, 1920}},
    // Pairs no row holds take the 59.94 cadence.
    {48000, 25000, 1001, {800, 801, 801, 801, 801}},
    {48000, 30000, 1, {800, 801, 801, 801, 801}},
    {96000, 24000, 999, {1602, 1601, 1602, 1601, 1602}},
};

TEST(PnAudioConvert, SamplesPerFrameRepeatEveryFiveFrames) {
  PnAudioConvert convert;
  for (const CadenceCase& c : kCadences) {
    for (uint32_t frame = 0; frame < 10; ++frame) {
      EXPECT_EQ(convert.GetFrameNumSamples(frame, c.sampleRate, c.rate, c.scale),
                c.counts[frame % 5])
          << c.sampleRate << " " << c.rate << "/" << c.scale << " frame " << frame;
    }
    // The largest frame number is divisible by five, so it must give the first count of the cycle.
    EXPECT_EQ(convert.GetFrameNumSamples(0xFFFFFFFFu, c.sampleRate, c.rate, c.scale),
              c.counts[0xFFFFFFFFu % 5]);
  }
}

// Counting frames back from samples agrees with the per-frame counts at
// every frame boundary and one sample short of it.
TEST(PnAudioConvert, SamplesToFramesInvertsTheCadence) {
  PnAudioConvert convert;
  for (const CadenceCase& c : kCadences) {
    EXPECT_EQ(convert.ConvertSamplesToFrames(0, c.sampleRate, c.rate, c.scale), 0u);
    uint64_t total = 0;
    for (uint32_t frame = 0; frame < 12; ++frame) {
      total += convert.GetFrameNumSamples(frame, c.sampleRate, c.rate, c.scale);
      // Only completed frames count. At 48 kHz and 30000/1001, 1602 samples make one frame and
      // 1601 still none; twelve frames carry the check past two full cycles.
      EXPECT_EQ(convert.ConvertSamplesToFrames(total, c.sampleRate, c.rate, c.scale), frame + 1)
          << c.rate << "/" << c.scale << " after frame " << frame;
      EXPECT_EQ(convert.ConvertSamplesToFrames(total - 1, c.sampleRate, c.rate, c.scale), frame);
    }
  }
}

TEST(PnAudioConvert, SamplesToFramesExamplesAndLargeCounts) {
  PnAudioConvert convert;
  EXPECT_EQ(convert.ConvertSamplesToFrames(8008, 48000, 30000, 1001), 5u);
  EXPECT_EQ(convert.ConvertSamplesToFrames(8007, 48000, 30000, 1001), 4u);
  EXPECT_EQ(convert.ConvertSamplesToFrames(1601, 48000, 30000, 1001), 0u);
  EXPECT_EQ(convert.ConvertSamplesToFrames(1602, 48000, 30000, 1001), 1u);
  // Ten hours of 48 kHz sound at 29.97.
  const uint64_t tenHours = 48000ull * 36000;
  // 215784 whole cycles and 1728 samples: one more frame.
  EXPECT_EQ(convert.ConvertSamplesToFrames(tenHours, 48000, 30000, 1001), 1078921u);
  // The answer keeps the low 32 bits.
  const uint64_t huge = 800ull * 0x100000003ull;
  // At 800 samples a frame this is 2^32 + 3 frames, of which 3 remains.
  EXPECT_EQ(convert.ConvertSamplesToFrames(huge, 48000, 60000, 1000), 3u);
}

}  // namespace
