// Replays the reply fuzzer over a seed per request kind and a fixed set of
// cuts and byte flips of each, so that every build runs the reader over
// broken replies (the sanitizer build sees any read outside them).
#include "fuzz/nub_reply_fuzz.h"

#include <gtest/gtest.h>

#include <random>

#include "device/qmx2_nub_packet.h"
#include "nub_peer.h"

namespace {

using nubtest::Bytes;
using nubtest::Packet;

struct Seed {
  uint8_t request;
  uint8_t version;
  Bytes reply;
};

std::vector<Seed> Seeds() {
  return {
      {0, 3, Packet(3, 3, "QMX2OpenR", 12, {{8, 1}})},
      {1, 3, Packet(3, 5, "Read1R", 24, {{0, 1}, {4, 50}, {8, 7}, {20, 1}})},
      // A nub known not to repeat the register (version 3, bit 2 set).
      {1, 3 | 4, Packet(3, 5, "Read1R", 24, {{0, 1}, {8, 7}, {20, 1}})},
      {2, 2, Packet(2, 7, "Write1R", 24, {{0, 1}, {4, 50}, {20, 1}})},
      {3, 3,
       Packet(3, 17, "ReadMR", 96,
              {{0, 1}, {8, 1}, {12, 5}, {16, 50}, {32, 21}, {48, 22}, {64, 0}, {80, 1}})},
      {4, 1, Packet(1, 11, "WtIntR", 8, {{0, 1}, {4, 1}})},
      {5, 3, Packet(3, 9, "GetACR", 104, {{0, 1}, {4, 1}, {16, 5}})},
      {6, 1, Packet(1, 9, "CarCtlR", 8, {{0, 1}, {4, 1}})},
      {7, 3, Packet(3, 19, "GetDVR", 12, {{0, 1}, {4, 1}, {8, 0x523}})},
      {8, 3, Packet(3, 13, "GetBFIR", 1036, {{0, 1}, {4, 1}})},
      {9, 3, Packet(3, 23, "GetBIR", 2056, {{0, 1}, {4, 1}})},
      {9, 2, Packet(2, 15, "DLTPR", 8, {{0, 1}, {4, 1}})},
      {10, 2, Packet(2, 1, "QMX2DiscR", 708, {{0, 40}})},
  };
}

int Replay(const Seed& seed, uint8_t piece, const Bytes& reply) {
  Bytes input = {seed.request, piece, seed.version};
  input.insert(input.end(), reply.begin(), reply.end());
  return QMX2NubReplyFuzzOne(input.data(), input.size());
}

TEST(NubReplyFuzzReplay, SeedsAreAnsweredAndBrokenSeedsFailCleanly) {
  std::mt19937 rng(20240611);
  for (const Seed& seed : Seeds()) {
    SCOPED_TRACE(int(seed.request));
    EXPECT_EQ(Replay(seed, 0, seed.reply), 0) << "the seed itself is a good reply";
    EXPECT_EQ(Replay(seed, 1, seed.reply), 0) << "one byte at a time";
    for (size_t cut :
         {size_t(0), size_t(1), size_t(63), size_t(64), size_t(70), seed.reply.size() - 1}) {
      EXPECT_NE(Replay(seed, 0, Bytes(seed.reply.begin(), seed.reply.begin() + cut)), 0) << cut;
    }
    for (int i = 0; i < 300; ++i) {
      Bytes broken = seed.reply;
      const int flips = 1 + int(rng() % 4);
      for (int f = 0; f < flips; ++f) broken[rng() % broken.size()] ^= uint8_t(1 + rng() % 255);
      if (rng() % 4 == 0) broken.resize(rng() % (broken.size() + 16), uint8_t(rng()));
      Replay(seed, uint8_t(rng() % 80), broken);  // must only return
    }
  }
}

}  // namespace
