/*
 * Walks the buffers frame by frame, taking one sample from each channel in turn, so out needs room
 * for sampleFrames * channelCount * bits / 8 bytes. Arguments are checked before the first byte is
 * written, so a refused call leaves out untouched.
 */
#include "host/audio_interleave.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

template <typename T>
T ScaleSample(float v, int bits) {
  // A double holds full - 1 exactly even at 32 bits, where a float would round it up out of range.
  // At 16 bits, 1.0 scales to 32768 and is clamped to 32767.
  const double full = std::ldexp(1.0, bits - 1);
  const double s = std::nearbyint(double(v) * full);
  return T(std::clamp(s, -full, full - 1));
}

}  // namespace

PrSuiteError InterleaveSamples(float** channels, void* out, uint32_t channelCount,
                               uint32_t sampleFrames, int bits) {
  if (!channels || !out || (bits != 16 && bits != 24 && bits != 32))
    return kPrSuiteErrorInvalidParms;
  for (uint32_t c = 0; c < channelCount; ++c)
    if (!channels[c]) return kPrSuiteErrorInvalidParms;
  auto* bytes = static_cast<uint8_t*>(out);
  for (uint32_t i = 0; i < sampleFrames; ++i) {
    for (uint32_t c = 0; c < channelCount; ++c) {
      if (bits == 16) {
        const int16_t v = ScaleSample<int16_t>(channels[c][i], 16);
        *bytes++ = uint8_t(v & 0xFF);
        *bytes++ = uint8_t((v >> 8) & 0xFF);
      } else {
        const int32_t v = ScaleSample<int32_t>(channels[c][i], bits);
        for (int b = 0; b < bits / 8; ++b) *bytes++ = uint8_t((v >> (8 * b)) & 0xFF);
      }
    }
  }
  return kPrSuiteErrorNone;
}

}  // namespace host
