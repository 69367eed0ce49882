#include "cardsim/input_signal.h"

#include <cmath>
#include <cstring>
#include <numeric>
#include <numbers>

namespace cardsim {

uint32_t InputPatternWord(uint64_t frame, uint32_t index) {
  return static_cast<uint32_t>(frame) * 0x01000193u + index;
}

int32_t InputAudioSample(uint32_t channel, uint64_t sample, uint32_t sampleRate) {
  // Channel c sings (c + 1) kHz at half scale, 24 bits left-justified. The
  // phase is counted in whole cycles' remainders, so the tone repeats
  // exactly however far into the signal (GenerateAudio relies on it).
  const uint64_t hz = 1000ull * (channel + 1);
  const double phase =
      static_cast<double>(sample % sampleRate * hz % sampleRate) / static_cast<double>(sampleRate);
  const auto level =
      static_cast<int32_t>(std::lround(std::sin(2 * std::numbers::pi * phase) * 0x3FFFFF));
  return static_cast<int32_t>(static_cast<uint32_t>(level) << 8);
}

uint64_t AudioSamplesBefore(uint64_t frame, FrameRate rate, uint32_t sampleRate) {
  // Whole samples before the frame starts, so the frames of one second add
  // up to the sample rate (1601 and 1602 alternate at 29.97).
  return frame * sampleRate * rate.den / rate.num;
}

namespace {

// 29.97 counts as 30, 59.94 as 60.
uint64_t NominalRate(FrameRate rate) { return (uint64_t{rate.num} + rate.den / 2) / rate.den; }

// Drop-frame labels of the 30-frame count: ten minutes hold 17982 frames,
// every minute but each tenth 1798.
constexpr uint64_t kDropTenMinutes = 17982;
constexpr uint64_t kDropMinute = 1798;

bool SlowPictures(const InputSignal& signal, FrameRate rate) {
  const FrameRate p = signal.pictureRate;
  return p.num != 0 && p.den != 0 && uint64_t{p.num} * rate.den < uint64_t{rate.num} * p.den;
}

// The picture on the frame of time-code count `count`, counted from
// midnight: pictures keep their cadence with the time code, as a camera
// that starts each second on a new picture does.
uint64_t PictureAt(const InputSignal& signal, uint64_t count, FrameRate rate) {
  return count * signal.pictureRate.num * rate.den /
         (uint64_t{signal.pictureRate.den} * rate.num);
}

bool BeginsPicture(const InputSignal& signal, uint64_t count, FrameRate rate) {
  return count == 0 || PictureAt(signal, count, rate) != PictureAt(signal, count - 1, rate);
}

}  // namespace

uint64_t InputPictureOf(const InputSignal& signal, uint64_t frame, FrameRate rate) {
  if (!SlowPictures(signal, rate)) return frame;
  const uint64_t start = signal.startTimecodeFrame;
  return PictureAt(signal, start + frame, rate) - PictureAt(signal, start, rate);
}

bool InputFrameBeginsPicture(const InputSignal& signal, uint64_t frame, FrameRate rate) {
  return !SlowPictures(signal, rate) ||
         BeginsPicture(signal, signal.startTimecodeFrame + frame, rate);
}

uint32_t TimecodeCount(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames,
                       FrameRate rate, bool dropFrame) {
  const uint64_t fps = NominalRate(rate);
  const bool pairs = fps > 30;
  const uint64_t digitRate = pairs ? fps / 2 : fps;
  uint64_t count = ((uint64_t{hours} * 60 + minutes) * 60 + seconds) * digitRate + frames;
  if (dropFrame && digitRate == 30) {
    const uint64_t totalMinutes = uint64_t{hours} * 60 + minutes;
    count -= 2 * (totalMinutes - totalMinutes / 10);
  }
  return static_cast<uint32_t>(pairs ? 2 * count : count);
}

void GeneratePicture(const InputSignal&, uint64_t picture, uint8_t* out, uint32_t bytes) {
  const uint32_t words = bytes / 4;
  for (uint32_t i = 0; i < words; ++i) {
    const uint32_t w = InputPatternWord(picture, i);
    std::memcpy(out + 4ull * i, &w, 4);
  }
}

void GenerateTimecode(const InputSignal& signal, uint64_t frame, FrameRate rate, uint32_t out[3]) {
  const uint64_t fps = NominalRate(rate);
  const uint64_t count = signal.startTimecodeFrame + frame;
  // Rates above 30 count frame pairs in the digits and the odd one in the
  // field bit.
  const bool pairs = fps > 30;
  const uint64_t digitRate = pairs ? fps / 2 : fps;
  uint64_t digitCount = pairs ? count / 2 : count;
  const bool drop = signal.dropFrame && digitRate == 30;
  if (drop) {
    const uint64_t tens = digitCount / kDropTenMinutes, rest = digitCount % kDropTenMinutes;
    digitCount += 18 * tens + (rest >= 2 ? 2 * ((rest - 2) / kDropMinute) : 0);
  }
  const uint32_t ff = static_cast<uint32_t>(digitCount % digitRate);
  const uint64_t seconds = digitCount / digitRate;
  const uint32_t ss = static_cast<uint32_t>(seconds % 60);
  const uint32_t mm = static_cast<uint32_t>(seconds / 60 % 60);
  const uint32_t hh = static_cast<uint32_t>(seconds / 3600 % 24);
  uint32_t low = (ff % 10) | (ff / 10) << 8 | (ss % 10) << 16 | (ss / 10) << 24;
  if (drop) low |= 1u << 10;
  if (pairs && (count & 1)) low |= 1u << 27;
  uint32_t marks = signal.fieldMarks;
  if (SlowPictures(signal, rate)) {
    const uint64_t first = count & ~uint64_t{1};
    if (BeginsPicture(signal, first, rate)) marks |= 1;
    if (BeginsPicture(signal, first + 1, rate)) marks |= 2;
  }
  if (marks & 1) low |= 1u << 5;
  if (marks & 2) low |= 1u << 4;
  const uint32_t high = (mm % 10) | (mm / 10) << 8 | (hh % 10) << 16 | (hh / 10) << 24;
  out[0] = signal.timecodeSource << 24 | 1u << 17;  // source byte, time code present
  out[1] = low;
  out[2] = high;
}

std::vector<uint8_t> GenerateAudio(const InputSignal& signal, uint64_t frame, FrameRate rate) {
  const uint32_t sampleRate = signal.audioRate;
  const uint32_t channels = signal.audioChannels;
  const uint64_t first = AudioSamplesBefore(frame, rate, sampleRate);
  const uint64_t count = AudioSamplesBefore(frame + 1, rate, sampleRate) - first;
  std::vector<uint8_t> out(count * channels * 4);
  if (sampleRate == 0 || count == 0 || channels == 0) return out;
  // Every tone is a whole number of kHz: the samples repeat after as many
  // as it takes a thousand cycles to fill whole samples (48 at 48 kHz).
  // One such period of all channels is made once when the frame holds more.
  const uint64_t period = sampleRate / std::gcd(uint64_t{sampleRate}, uint64_t{1000});
  const size_t frameBytes = size_t{channels} * 4;
  if (period >= count) {
    for (uint64_t s = 0; s < count; ++s) {
      for (uint32_t c = 0; c < channels; ++c) {
        const int32_t v = InputAudioSample(c, first + s, sampleRate);
        std::memcpy(out.data() + s * frameBytes + 4 * c, &v, 4);
      }
    }
    return out;
  }
  std::vector<uint8_t> cycle(period * frameBytes);
  for (uint64_t s = 0; s < period; ++s) {
    for (uint32_t c = 0; c < channels; ++c) {
      const int32_t v = InputAudioSample(c, s, sampleRate);
      std::memcpy(cycle.data() + s * frameBytes + 4 * c, &v, 4);
    }
  }
  uint64_t at = first % period;
  for (uint64_t s = 0; s < count; ++s) {
    std::memcpy(out.data() + s * frameBytes, cycle.data() + at * frameBytes, frameBytes);
    if (++at == period) at = 0;
  }
  return out;
}

}  // namespace cardsim
