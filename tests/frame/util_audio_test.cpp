#include "frame/util_audio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Eight channels of n samples, channel c holding (c + 1) / 16.
struct EightChannels {
  explicit EightChannels(int n) {
    for (int c = 0; c < 8; ++c) {
      data[c].assign(n, (c + 1) / 16.0f);
      pointers[c] = data[c].data();
    }
  }
  std::vector<float> data[8];
  float* pointers[8];
};

TEST(UtilAudio, OpenCopyAndClose) {
  CUtilAudio chunk;
  EXPECT_EQ(chunk.QueryBuffer(), nullptr);
  ASSERT_TRUE(chunk.Open());
  EXPECT_NE(chunk.QueryBuffer(), nullptr);
  EXPECT_EQ(chunk.QueryInUseSize(), 0);

  EightChannels in(1602);
  EXPECT_TRUE(chunk.Copy(in.pointers, 8, 1602));
  EXPECT_EQ(chunk.QueryInUseSize(), 51264);
  uint32_t word;
  std::memcpy(&word, chunk.QueryBuffer() + 4 * (8 * 1601 + 7), 4);  // last sample, channel 7
  EXPECT_EQ(word, static_cast<uint32_t>(static_cast<int32_t>(0.5 * 8388607.5)) << 8);

  chunk.Close();
  EXPECT_EQ(chunk.QueryBuffer(), nullptr);
  EXPECT_EQ(chunk.QueryInUseSize(), 0);
  chunk.Close();  // twice is harmless
}

TEST(UtilAudio, TimeSlicesHoldWholeEightChannelFrames) {
  CUtilAudio chunk;
  ASSERT_TRUE(chunk.Open());
  struct Case {
    int samples, parts, index, bytes;
  } cases[] = {
      {1602, 2, 0, 25632}, {1602, 2, 1, 25632}, {1601, 2, 0, 25600},
      {1601, 2, 1, 25632}, {1601, 3, 0, 17056}, {1601, 3, 2, 17120},
      {1601, 1, 0, 51232}, {1601, 2, 2, 32},  // past the last slice: what the formula leaves
      {1602, 2, 5, 0},                        // never a negative size
      {1602, 0, 0, 51264},                    // no parts: the chunk is one slice
      {1602, 2, -1, 0},
  };
  for (const Case& c : cases) {
    EightChannels in(c.samples);
    ASSERT_TRUE(chunk.Copy(in.pointers, 8, c.samples));
    EXPECT_EQ(chunk.QueryInUseSize(c.parts, c.index), c.bytes)
        << c.samples << " " << c.parts << "/" << c.index;
  }
  EightChannels in(1601);
  ASSERT_TRUE(chunk.Copy(in.pointers, 8, 1601));
  EXPECT_EQ(chunk.QueryBuffer(2, 0), chunk.QueryBuffer());
  EXPECT_EQ(chunk.QueryBuffer(2, 1), chunk.QueryBuffer() + 25600);
  // Slices never start past the samples held.
  EXPECT_EQ(chunk.QueryBuffer(2, 1000), chunk.QueryBuffer() + 51232);
  EXPECT_EQ(chunk.QueryBuffer(2, -3), chunk.QueryBuffer());
}

TEST(UtilAudio, CopyFromAnotherChunk) {
  EightChannels in(800);
  CUtilAudio source, copy;
  ASSERT_TRUE(source.Open());
  ASSERT_TRUE(copy.Open());
  ASSERT_TRUE(source.Copy(in.pointers, 8, 800));
  EXPECT_TRUE(copy.Copy(&source));
  ASSERT_EQ(copy.QueryInUseSize(), 25600);
  EXPECT_NE(copy.QueryBuffer(), source.QueryBuffer());  // never shared
  EXPECT_EQ(std::memcmp(copy.QueryBuffer(), source.QueryBuffer(), 25600), 0);
}

TEST(UtilAudio, ClosedChunksAndOversizedInputFailCleanly) {
  EightChannels in(1602);
  CUtilAudio open, closed;
  ASSERT_TRUE(open.Open());
  ASSERT_TRUE(open.Copy(in.pointers, 8, 1602));

  // From a closed chunk: nothing to take, the target ends empty.
  EXPECT_FALSE(open.Copy(&closed));
  EXPECT_EQ(open.QueryInUseSize(), 0);
  EXPECT_FALSE(open.Copy(static_cast<CUtilAudio*>(nullptr)));

  // Into a closed chunk: nothing is written anywhere.
  ASSERT_TRUE(open.Copy(in.pointers, 8, 1602));
  EXPECT_FALSE(closed.Copy(&open));
  EXPECT_FALSE(closed.Copy(in.pointers, 8, 1602));
  EXPECT_EQ(closed.QueryInUseSize(), 0);

  // More samples than the 1 MiB buffer holds, or negative counts.
  EXPECT_FALSE(open.Copy(in.pointers, 8, CUtilAudio::kCapacity / 32 + 1));
  EXPECT_EQ(open.QueryInUseSize(), 0);
  EXPECT_FALSE(open.Copy(in.pointers, 8, -1));
  EightChannels full(CUtilAudio::kCapacity / 32);
  EXPECT_TRUE(open.Copy(full.pointers, 8, CUtilAudio::kCapacity / 32));
  EXPECT_EQ(open.QueryInUseSize(), CUtilAudio::kCapacity);

  // A null channel array sets the size and converts nothing.
  EXPECT_TRUE(open.Copy(static_cast<float**>(nullptr), 8, 10));
  EXPECT_EQ(open.QueryInUseSize(), 320);
}

TEST(UtilAudio, ReopeningKeepsOneBuffer) {
  CUtilAudio chunk;
  ASSERT_TRUE(chunk.Open());
  uint8_t* first = chunk.QueryBuffer();
  EightChannels in(10);
  ASSERT_TRUE(chunk.Copy(in.pointers, 8, 10));
  ASSERT_TRUE(chunk.Open());  // no leak, no second buffer
  EXPECT_EQ(chunk.QueryBuffer(), first);
  EXPECT_EQ(chunk.QueryInUseSize(), 0);
}

}  // namespace
