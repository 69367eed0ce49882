#include "cardsim/input_signal.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace cardsim {

uint32_t InputPatternWord(uint64_t frame, uint32_t index) {
  return static_cast<uint32_t>(frame) * 0x01000193u + index;
}

int32_t InputAudioSample(uint32_t channel, uint64_t sample, uint32_t sampleRate) {
  // Channel c sings (c + 1) kHz at half scale, 24 bits left-justified.
  const double hz = 1000.0 * (channel + 1);
  const double phase = std::fmod(static_cast<double>(sample) * hz / sampleRate, 1.0);
  const auto level =
      static_cast<int32_t>(std::lround(std::sin(2 * std::numbers::pi * phase) * 0x3FFFFF));
  return static_cast<int32_t>(static_cast<uint32_t>(level) << 8);
}

uint64_t AudioSamplesBefore(uint64_t frame, FrameRate rate, uint32_t sampleRate) {
  // Whole samples before the frame starts, so the frames of one second add
  // up to the sample rate (1601 and 1602 alternate at 29.97).
  return frame * sampleRate * rate.den / rate.num;
}

void GeneratePicture(const InputSignal&, uint64_t frame, uint8_t* out, uint32_t bytes) {
  const uint32_t words = bytes / 4;
  for (uint32_t i = 0; i < words; ++i) {
    const uint32_t w = InputPatternWord(frame, i);
    std::memcpy(out + 4ull * i, &w, 4);
  }
}

void GenerateTimecode(const InputSignal& signal, uint64_t frame, FrameRate rate, uint32_t out[3]) {
  const uint64_t fps = (rate.num + rate.den / 2) / rate.den;  // nominal: 29.97 counts as 30
  const uint64_t count = signal.startTimecodeFrame + frame;
  // Rates above 30 count frame pairs in the digits and the odd one in the
  // field bit.
  const bool pairs = fps > 30;
  const uint64_t digitRate = pairs ? fps / 2 : fps;
  const uint64_t digitCount = pairs ? count / 2 : count;
  const uint32_t ff = static_cast<uint32_t>(digitCount % digitRate);
  const uint64_t seconds = digitCount / digitRate;
  const uint32_t ss = static_cast<uint32_t>(seconds % 60);
  const uint32_t mm = static_cast<uint32_t>(seconds / 60 % 60);
  const uint32_t hh = static_cast<uint32_t>(seconds / 3600 % 24);
  uint32_t low = (ff % 10) | (ff / 10) << 8 | (ss % 10) << 16 | (ss / 10) << 24;
  if (pairs && (count & 1)) low |= 1u << 27;
  if (signal.fieldMarks & 1) low |= 1u << 5;
  if (signal.fieldMarks & 2) low |= 1u << 4;
  const uint32_t high = (mm % 10) | (mm / 10) << 8 | (hh % 10) << 16 | (hh / 10) << 24;
  out[0] = signal.timecodeSource << 24 | 1u << 17;  // source byte, time code present
  out[1] = low;
  out[2] = high;
}

std::vector<uint8_t> GenerateAudio(const InputSignal& signal, uint64_t frame, FrameRate rate) {
  const uint64_t first = AudioSamplesBefore(frame, rate, signal.audioRate);
  const uint64_t count = AudioSamplesBefore(frame + 1, rate, signal.audioRate) - first;
  std::vector<uint8_t> out(count * signal.audioChannels * 4);
  size_t at = 0;
  for (uint64_t s = 0; s < count; ++s) {
    for (uint32_t c = 0; c < signal.audioChannels; ++c) {
      const int32_t v = InputAudioSample(c, first + s, signal.audioRate);
      std::memcpy(out.data() + at, &v, 4);
      at += 4;
    }
  }
  return out;
}

}  // namespace cardsim
