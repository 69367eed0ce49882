/*
 * Checks the conversions between float samples and the integer words of the card, in both
 * directions. Outgoing floats are clipped, scaled to 24 bits and placed in the upper bytes of a
 * 32-bit word, first singly and then as whole interleaved chunks. Incoming interleaved integers of
 * several widths and byte orders are split into one float buffer per channel. Buffers are filled
 * with a marker value beforehand, so that both missing and stray writes show.
 */
#include "frame/audio_sample_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Copies the word out instead of casting the pointer, since a byte buffer promises no alignment
// for uint32_t.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t index) {
  uint32_t w;
  std::memcpy(&w, bytes.data() + 4 * index, 4);
  return w;
}

// The scale is 8388607.5 with truncation towards zero, then a shift by 8 bits. For -0.5 that is
// -4194303.75, cut to -4194303, which is 0xC00001 in 24 bits and 0xC0000100 as a word. Full scale
// is symmetric: -1 gives 0x800001, not 0x800000.
TEST(AudioSampleConvert, FloatBecomesTheCardWord) {
  struct Case {
    float in;
    uint32_t word;
  } cases[] = {
      {0.0f, 0x00000000},
      {0.5f, 0x3FFFFF00},   // 4194303.75 truncated
      {-0.5f, 0xC0000100},  // -4194303
      {1.0f, 0x7FFFFF00},
      {-1.0f, 0x80000100},
      {1.5f, 0x7FFFFF00},  // clipped
      {-2.0f, 0x80000100},
      {std::numeric_limits<float>::infinity(), 0x7FFFFF00},
      {-std::numeric_limits<float>::infinity(), 0x80000100},
      {std::numeric_limits<float>::quiet_NaN(), 0x00000000},  // silence, not garbage
      {-1.5f / 8388607.5f, 0xFFFFFF00},                       // the smallest negative step
  };
  for (const Case& c : cases) EXPECT_EQ(Aud_FloatToQorWord(c.in), c.word) << c.in;
}

TEST(AudioSampleConvert, ChunkIsInterleavedSampleMajorWithSilentMissingChannels) {
  std::vector<float> ch0 = {0.5f, -0.5f}, ch2 = {1.0f, -1.0f};
  float* channels[3] = {ch0.data(), nullptr, ch2.data()};
  // The 24 bytes are 3 channels × 2 samples × 4 bytes. The marker shows that a null channel is
  // written as zeros, not skipped.
  std::vector<uint8_t> out(24, 0xAA);
  EXPECT_EQ(AudChunk_Copy_Float_To_Qor(channels, out.data(), 3, 2), 24);
  const uint32_t expected[] = {0x3FFFFF00, 0, 0x7FFFFF00, 0xC0000100, 0, 0x80000100};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(WordAt(out, i), expected[i]) << i;
  // Little-endian: the low byte, always zero, comes first.
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(out[3], 0x3F);
}

TEST(AudioSampleConvert, NullPointersOrNoSamplesOnlyAnswerTheSize) {
  std::vector<float> ch = {0.25f};
  float* channels[1] = {ch.data()};
  std::vector<uint8_t> out(4, 0xAA);
  EXPECT_EQ(AudChunk_Copy_Float_To_Qor(nullptr, out.data(), 8, 1602), 8 * 4 * 1602);
  EXPECT_EQ(AudChunk_Copy_Float_To_Qor(channels, nullptr, 1, 1), 4);
  EXPECT_EQ(AudChunk_Copy_Float_To_Qor(channels, out.data(), 1, 0), 0);
  EXPECT_EQ(out, std::vector<uint8_t>(4, 0xAA));
  EXPECT_EQ(Aud_Query_BytesPerSample(8), 32);
}

TEST(AudioSampleConvert, StereoFillsTheFirstTwoChannelsOfEachFrame) {
  std::vector<float> left = {0.5f, 2.0f}, right = {-0.5f, -1.0f};
  // Two frames of four channels: the channels after the first two must be cleared, so no marker
  // byte may survive.
  std::vector<uint8_t> out(2 * 4 * 4, 0xAA);
  EXPECT_EQ(AudChunk_Copy_Float2_To_Qor(4, out.data(), left.data(), right.data(), 2), 32);
  const uint32_t expected[] = {0x3FFFFF00, 0xC0000100, 0, 0, 0x7FFFFF00, 0x80000100, 0, 0};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(WordAt(out, i), expected[i]) << i;

  // A one-channel frame gets only the left sample: nothing past the frame.
  std::vector<uint8_t> mono(2 * 4 + 4, 0xAA);
  EXPECT_EQ(AudChunk_Copy_Float2_To_Qor(1, mono.data(), left.data(), right.data(), 2), 8);
  EXPECT_EQ(WordAt(mono, 0), 0x3FFFFF00u);
  EXPECT_EQ(WordAt(mono, 2), 0xAAAAAAAAu);
  EXPECT_EQ(AudChunk_Copy_Float2_To_Qor(2, nullptr, left.data(), right.data(), 2), 16);
}

// Each sample is signed and divided by 2^(bits - 1). In the 24-bit little-endian row, 00 00 C0
// reads as 0xC00000 = -4194304, and over 8388608 that is -0.5.
TEST(AudioSampleConvert, InterleavedIntegersBecomeScaledFloats) {
  struct Case {
    int bits;
    bool bigEndian;
    std::vector<uint8_t> source;  // two channels, one sample each
    float first, second;
  } cases[] = {
      {8, false, {0x80, 0x40}, -1.0f, 0.5f},
      {8, true, {0x7F, 0xFF}, 127.0f / 128, -1.0f / 128},  // byte order plays no part
      {16, false, {0x00, 0x80, 0x00, 0x40}, -1.0f, 0.5f},
      {16, true, {0x80, 0x00, 0xFF, 0xFF}, -1.0f, -1.0f / 32768},
      {24, false, {0x00, 0x00, 0xC0, 0xFF, 0xFF, 0x7F}, -0.5f, 8388607.0f / 8388608},
      {24, true, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x01}, -0.5f, 1.0f / 8388608},
      {32, false, {0, 0, 0, 0x80, 0, 0, 0, 0x20}, -1.0f, 0.25f},
      {32, true, {0xE0, 0, 0, 0, 0x40, 0, 0, 0}, -0.25f, 0.5f},
  };
  for (const Case& c : cases) {
    // 9 lies outside the range of converted samples, so a channel that was not written cannot pass
    // for a result.
    float a = 9, b = 9;
    void* channels[2] = {&a, &b};
    Aud_Uninterleave_Int_To_Float(channels, const_cast<uint8_t*>(c.source.data()), 2, 1, c.bits,
                                  c.bigEndian);
    EXPECT_FLOAT_EQ(a, c.first) << c.bits << (c.bigEndian ? " BE" : " LE");
    EXPECT_FLOAT_EQ(b, c.second) << c.bits << (c.bigEndian ? " BE" : " LE");
  }
  // Another width writes nothing; a null channel is skipped.
  uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  float a[2] = {9, 9};
  void* channels[2] = {a, nullptr};
  Aud_Uninterleave_Int_To_Float(channels, src, 2, 1, 12, false);
  EXPECT_EQ(a[0], 9.0f);
  Aud_Uninterleave_Int_To_Float(channels, src, 2, 2, 16, false);
  EXPECT_FLOAT_EQ(a[0], static_cast<float>(0x0201) / 32768);
  EXPECT_FLOAT_EQ(a[1], static_cast<float>(0x0605) / 32768);  // sample 1, channel 0
}

}  // namespace
