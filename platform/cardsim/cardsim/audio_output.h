// The card's audio output without video: it plays 32-bit samples,
// interleaved by channel, from a ring at the start of the board's last
// frame buffer. Register 24 steers it (bit 9 holds the output reset, bit 11
// pauses it, bit 12 enables it; bits 16 and 20 choose 8 or 16 channels
// instead of 6, bit 18 96 kHz instead of 48, bit 31 the large ring of
// 0x3FC000 bytes instead of 0xFF000); register 26 is the read position, the
// next byte the card will play, which register 28 mirrors.
//
// Each output vertical of an enabled, running output plays one frame's
// samples (the card's five-frame cadence at the 1000/1001 rates) and moves
// the read position on, wrapping at the ring's end. The output reset puts
// it back to 0. What was played is kept for tests to take.
//
// Runs under its board's lock.
#pragma once

#include <cstdint>
#include <vector>

#include "cardsim/cardsim_hooks.h"

namespace cardsim {

constexpr uint32_t kRegAudioControl = 24;
constexpr uint32_t kRegAudioOutputRead = 26;
constexpr uint32_t kRegAudioOutputPosition = 28;

class AudioOutputEngine {
 public:
  // Played bytes kept for a test before the oldest are dropped.
  static constexpr size_t kPlayedLimit = 64u << 20;

  // One output vertical. `ring` is the last frame buffer (null when the
  // output is not playing), `registers` the hardware registers.
  void Vertical(FrameRate rate, const uint8_t* ring, uint32_t ringCapacity, uint32_t* registers);
  // Whether the output plays at all: enabled, out of reset, not paused.
  static bool Playing(uint32_t control);
  // Samples of one frame at the position in the cadence, at 48 or 96 kHz.
  static uint32_t SamplesPerFrame(FrameRate rate, bool at96k, uint64_t frame);

  std::vector<uint8_t> TakePlayed();
  uint64_t FramesPlayed() const { return frames_; }

 private:
  uint64_t frames_ = 0;  // frames played since the output left reset
  std::vector<uint8_t> played_;
};

}  // namespace cardsim
