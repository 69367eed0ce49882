/*
 * Plays one frame's worth of audio from a ring at each output vertical and records the bytes.
 * Vertical reads its settings afresh from the control register, takes the sample count from a
 * five-frame cadence table, copies that many bytes with wrapping and publishes the new read
 * position in two registers. The frame counter picks the place in the cadence, so it and the read
 * position return to 0 together on reset.
 */
#include "cardsim/audio_output.h"

#include <algorithm>

namespace cardsim {

namespace {

constexpr uint32_t kResetBit = 1u << 9;
constexpr uint32_t kPauseBit = 1u << 11;
constexpr uint32_t kEnableBit = 1u << 12;
constexpr uint32_t kEightChannelsBit = 1u << 16;
constexpr uint32_t kRate96kBit = 1u << 18;
constexpr uint32_t kSixteenChannelsBit = 1u << 20;
constexpr uint32_t kLargeRingBit = 1u << 31;
constexpr uint32_t kSmallRing = 0xFF000;
constexpr uint32_t kLargeRing = 0x3FC000;

// How the hardware spreads a second's samples over the frames of a rate:
// the samples of frames 0 to 4 of each five-frame cycle at 48 kHz, then at
// 96 kHz.
struct Cadence {
  uint32_t num, den;
  uint16_t samples[2][5];
};

// Each group of five must add up to a whole cycle: at 60000/1001 and 48 kHz, 800 + 4 * 801 = 4004
// samples, exactly 5 * 48000 * 1001 / 60000.
constexpr Cadence kCadences[] = {
    {24, 1, {{2000, 2000, 2000, 2000, 2000}, {4000, 4000, 4000, 4000, 4000}}},
    {24000, 1001, {{2002, 2002, 2002, 2002, 2002}, {4004, 4004, 4004, 4004, 4004}}},
    {25, 1, {{1920, 1920, 1920, 1920, 1920}, {3840, 3840, 3840, 3840, 3840}}},
    {30, 1, {{1600, 1600, 1600, 1600, 1600}, {3200, 3200, 3200, 3200, 3200}}},
    {30000, 1001, {{1602, 1601, 1602, 1601, 1602}, {3204, 3203, 3203, 3203, 3203}}},
    {50, 1, {{960, 960, 960, 960, 960}, {1920, 1920, 1920, 1920, 1920}}},
    {60, 1, {{800, 800, 800, 800, 800}, {1600, 1600, 1600, 1600, 1600}}},
    {60000, 1001, {{800, 801, 801, 801, 801}, {1602, 1601, 1602, 1601, 1602}}},
    {15, 1, {{3200, 3200, 3200, 3200, 3200}, {6400, 6400, 6400, 6400, 6400}}},
    {15000, 1001, {{3204, 3203, 3203, 3203, 3203}, {6408, 6406, 6406, 6406, 6406}}},
};

}  // namespace

uint32_t AudioOutputEngine::SamplesPerFrame(FrameRate rate, bool at96k, uint64_t frame) {
  for (const Cadence& c : kCadences) {
    // Cross-multiplying compares the ratios without rounding, so 120/2 also matches 60/1. A rate
    // without a row gives 0 samples.
    if (uint64_t{c.num} * rate.den == uint64_t{rate.num} * c.den) {
      return c.samples[at96k ? 1 : 0][frame % 5];
    }
  }
  return 0;
}

bool AudioOutputEngine::Playing(uint32_t control) {
  return (control & kEnableBit) && !(control & (kResetBit | kPauseBit));
}

void AudioOutputEngine::Vertical(FrameRate rate, const uint8_t* ring, uint32_t ringCapacity,
                                 uint32_t* registers) {
  const uint32_t control = registers[kRegAudioControl];
  uint32_t& read = registers[kRegAudioOutputRead];
  if (control & kResetBit) {
    frames_ = 0;
    read = 0;
    registers[kRegAudioOutputPosition] = 0;
    return;
  }
  // A paused output keeps its counter and position, so it resumes at the same place.
  if (!Playing(control) || !ring) return;

  const uint32_t ringSize =
      std::min((control & kLargeRingBit) ? kLargeRing : kSmallRing, ringCapacity);
  const uint32_t channels = (control & kSixteenChannelsBit) ? 16
                            : (control & kEightChannelsBit) ? 8
                                                            : 6;
  uint64_t bytes = uint64_t{SamplesPerFrame(rate, control & kRate96kBit, frames_)} * channels * 4;
  ++frames_;
  if (ringSize == 0) return;
  uint32_t at = read % ringSize;
  // 800 samples of 6 channels are 19200 bytes; with 9600 left before the ring's end, the loop
  // copies 9600, wraps to 0, copies the other 9600 and leaves the position there.
  while (bytes > 0) {
    const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(bytes, ringSize - at));
    played_.insert(played_.end(), ring + at, ring + at + run);
    bytes -= run;
    at = (at + run) % ringSize;
  }
  if (played_.size() > kPlayedLimit) {
    played_.erase(played_.begin(), played_.begin() + (played_.size() - kPlayedLimit));
  }
  read = at;
  registers[kRegAudioOutputPosition] = at;
}

std::vector<uint8_t> AudioOutputEngine::TakePlayed() {
  std::vector<uint8_t> out;
  out.swap(played_);
  return out;
}

}  // namespace cardsim
