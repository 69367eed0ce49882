/*
 * Converts audio between separate float channels and interleaved integers. Both output functions
 * pass single samples through Aud_FloatToQorWord and store the words with StoreLE32; the input
 * direction reads integers with LoadSigned and scales them. The functions keep no state between
 * calls, and the caller provides all buffers.
 */
#include "frame/audio_sample_convert.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kQorScale = 8388607.5;  // ±1.0 reach ±(2^23 - 1) after truncation
// 8388607 and -8388607 moved up 8 bits: the same words that exactly 1.0 and -1.0 give, so clipping
// joins without a step.
constexpr uint32_t kQorMax = 0x7FFFFF00u;
constexpr uint32_t kQorMin = 0x80000100u;

void StoreLE32(uint8_t* p, uint32_t v) {
  // Stored byte by byte, so neither the processor's byte order nor the alignment of p matters.
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// A signed integer of `bytes` bytes at p, sign-extended.
int32_t LoadSigned(const uint8_t* p, int bytes, bool bigEndian) {
  // Little-endian bytes FE FF FF gather to 0xFFFFFE, move up to 0xFFFFFE00 and come back as -2.
  // Four bytes need no shift.
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    const uint8_t b = bigEndian ? p[i] : p[bytes - 1 - i];
    v = (v << 8) | b;
  }
  // Move the sample's sign bit to bit 31, then back with an arithmetic shift.
  const int unused = 32 - 8 * bytes;
  return static_cast<int32_t>(v << unused) >> unused;
}

}  // namespace

void AudInitialize() {}
void AudFinalize() {}

int Aud_Query_BytesPerSample(int channelCount) { return 4 * channelCount; }

uint32_t Aud_FloatToQorWord(float x) {
  // NaN would pass both range tests below and reach the integer cast, where it is undefined.
  if (std::isnan(x)) return 0;
  if (x < -1.0f) return kQorMin;
  if (x > 1.0f) return kQorMax;
  // A double holds the product exactly: 0.5 gives 4194303.75, cut to 4194303, which is the word
  // 0x3FFFFF00.
  const int32_t sample = static_cast<int32_t>(static_cast<double>(x) * kQorScale);
  // The shift is done on the unsigned bit pattern: a negative sample moves
  // into the top 24 bits without any signed overflow.
  return static_cast<uint32_t>(sample) << 8;
}

int64_t AudChunk_Copy_Float_To_Qor(float** channels, void* destination, int channelCount,
                                   int sampleCount) {
  // Widened before multiplying so that the product is formed in 64 bits. Two channels of 480
  // samples need 3840 bytes.
  const int64_t bytes = int64_t{channelCount} * 4 * sampleCount;
  if (channels == nullptr || destination == nullptr || sampleCount <= 0 || channelCount <= 0)
    return bytes;
  auto* out = static_cast<uint8_t*>(destination);
  for (int s = 0; s < sampleCount; ++s) {
    for (int c = 0; c < channelCount; ++c) {
      // The channel list must have channelCount entries; a null entry still takes up its word,
      // which keeps the interleaving in step.
      const uint32_t word = channels[c] ? Aud_FloatToQorWord(channels[c][s]) : 0u;
      StoreLE32(out, word);
      out += 4;
    }
  }
  return bytes;
}

int64_t AudChunk_Copy_Float2_To_Qor(int channelCount, void* destination, void* left, void* right,
                                    int sampleCount) {
  const int64_t bytes = int64_t{sampleCount} * channelCount * 4;
  if (destination == nullptr || sampleCount <= 0 || channelCount <= 0) return bytes;
  const auto* l = static_cast<const float*>(left);
  const auto* r = static_cast<const float*>(right);
  auto* out = static_cast<uint8_t*>(destination);
  for (int s = 0; s < sampleCount; ++s) {
    // With channelCount 1 just the left channel is written.
    for (int c = 0; c < channelCount; ++c) {
      uint32_t word = 0;
      if (c == 0 && l) word = Aud_FloatToQorWord(l[s]);
      if (c == 1 && r) word = Aud_FloatToQorWord(r[s]);
      StoreLE32(out, word);
      out += 4;
    }
  }
  return bytes;
}

void Aud_Uninterleave_Int_To_Float(void** channels, void* source, int channelCount, int sampleCount,
                                   int bitsPerSample, bool bigEndian) {
  if (channels == nullptr || source == nullptr || channelCount <= 0 || sampleCount <= 0) return;
  float scale = 0.0f;
  switch (bitsPerSample) {
    // A single byte has no order, so the flag is dropped. The scale maps -128 to -1.0 and 127 to
    // 0.9921875.
    case 8:
      scale = 0x1p-7f;
      bigEndian = false;
      break;
    case 16: scale = 0x1p-15f; break;
    case 24: scale = 0x1p-23f; break;
    case 32: scale = 0x1p-31f; break;
    // Another bit depth leaves the channel buffers untouched.
    default: return;
  }
  const int bytes = bitsPerSample / 8;
  const auto* in = static_cast<const uint8_t*>(source);
  for (int s = 0; s < sampleCount; ++s) {
    for (int c = 0; c < channelCount; ++c) {
      auto* out = static_cast<float*>(channels[c]);
      // Sample 1 of channel 1 in 24-bit stereo starts at (1 × 2 + 1) × 3 = 9 bytes. The index is
      // widened first so that long buffers do not overflow int.
      const uint8_t* p = in + (static_cast<int64_t>(s) * channelCount + c) * bytes;
      if (out) out[s] = static_cast<float>(LoadSigned(p, bytes, bigEndian)) * scale;
    }
  }
}

// Both answer 0 whatever they are given, so the result must not be used as a divisor.
int Aud_Query_SamplesPerFrame(long long, float, int, int) { return 0; }
int Aud_Convert_SamplesToFrames(long long, float, int, int) { return 0; }
