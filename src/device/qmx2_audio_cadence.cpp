/*
 * Works out audio sample counts and frame repeats from small tables, extracts channels from
 * six-channel recordings and synthesises test signals. Both sample-count functions read the same
 * cadence table through CadenceOf, so a per-frame count and a running total agree for the same
 * rate. The generators keep no state between calls: the caller's counter is advanced by one per
 * sample frame, and passing it back unchanged makes the next buffer continue the signal where the
 * last one ended.
 */
#include "device/qmx2_audio_cadence.h"

#include <algorithm>
#include <cmath>

namespace {

// Samples per frame of one rate: either constant, or a five-frame cadence.
struct CadenceRow {
  QMX2FrameRate rate;
  uint16_t at48k[5];
  uint16_t at96k[5];
};

// Where one frame does not hold a whole number of samples, five frames do: 29.97 at 48 kHz needs
// 1601.6 per frame, and 1602 + 1601 + 1602 + 1601 + 1602 = 8008. A changed row must keep its
// five-frame sum, or sound drifts against picture.
constexpr CadenceRow kCadence[] = {
    {QMX2_FRAMERATE_6000, {800, 800, 800, 800, 800}, {1600, 1600, 1600, 1600, 1600}},
    {QMX2_FRAMERATE_5994, {800, 801, 801, 801, 801}, {1602, 1601, 1602, 1601, 1602}},
    {QMX2_FRAMERATE_3000, {1600, 1600, 1600, 1600, 1600}, {3200, 3200, 3200, 3200, 3200}},
    {QMX2_FRAMERATE_2997, {1602, 1601, 1602, 1601, 1602}, {3204, 3203, 3203, 3203, 3203}},
    {QMX2_FRAMERATE_2500, {1920, 1920, 1920, 1920, 1920}, {3840, 3840, 3840, 3840, 3840}},
    {QMX2_FRAMERATE_2400, {2000, 2000, 2000, 2000, 2000}, {4000, 4000, 4000, 4000, 4000}},
    {QMX2_FRAMERATE_2398, {2002, 2002, 2002, 2002, 2002}, {4004, 4004, 4004, 4004, 4004}},
    {QMX2_FRAMERATE_5000, {960, 960, 960, 960, 960}, {1920, 1920, 1920, 1920, 1920}},
    {QMX2_FRAMERATE_1500, {3200, 3200, 3200, 3200, 3200}, {6400, 6400, 6400, 6400, 6400}},
    {QMX2_FRAMERATE_1498, {3204, 3203, 3203, 3203, 3203}, {6408, 6406, 6406, 6406, 6406}},
};

// The result points at five entries of the static table. Null means that the audio rate or frame
// rate has no row, which the callers turn into 0.
const uint16_t* CadenceOf(QMX2FrameRate rate, QMX2AudioRate audioRate) {
  if (audioRate != QMX2_AUDIO_48K && audioRate != QMX2_AUDIO_96K) return nullptr;
  for (const auto& row : kCadence) {
    if (row.rate == rate) return audioRate == QMX2_AUDIO_48K ? row.at48k : row.at96k;
  }
  return nullptr;
}

inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint16_t Swap16(uint16_t v) { return __builtin_bswap16(v); }

constexpr double kTwoPi = 6.283185307179586;

// One channel's sine: its period in samples and the running phase.
struct Oscillator {
  double period = 0;
  double phase = 0;
  bool silent = true;

  // 48000 samples per second at 1000 Hz give a period of 48, so a counter of 100 starts at phase
  // 4. A zero frequency gives an infinite or NaN period and a negative one a period below zero;
  // these mark the oscillator silent.
  void Start(double sampleRate, double frequency, uint32_t counter) {
    period = sampleRate / frequency;
    silent = !(period > 0) || !std::isfinite(period);
    if (!silent) phase = std::fmod(double(counter), period);
  }

  // The sample at the current phase, then one sample frame on.
  int32_t Next(double amplitude, uint32_t bits) {
    int32_t value = 0;
    if (!silent) {
      const float v = float(std::sin(kTwoPi * phase / period) * amplitude);
      // Full scale is symmetric: 16 bits give -32767 to 32767, so -32768 does not occur. The shift
      // is done in 64 bits because the limit for 32 bits is computed from 2 to the 31st. With 1
      // bit the limit is 0 and the tone is silence.
      const double full = double((uint64_t(1) << (bits - 1)) - 1);
      // Half is added before the cut toward zero, so amplitude 0.5 at 16 bits peaks at 16383.5 +
      // 0.5 = 16384. The clamp comes before the conversion because a double outside the int32_t
      // range has no defined result there.
      const double scaled = std::clamp(double(v) * full + 0.5, -full, full);
      // A NaN passes through the clamp and could not be converted, so the sample stays 0.
      if (!std::isnan(scaled)) value = int32_t(scaled);  // toward zero
      phase += 1;
      // A phase equal to the period is kept for one sample, which sounds like phase 0; with period
      // 48 the next step reaches 49 and wraps to 1.
      if (phase > period) phase -= period;
    }
    return value;
  }
};

bool ToneBitsOk(uint32_t bits) { return bits >= 1 && bits <= 32; }

}  // namespace

uint32_t GetAudioSamplesPerFrame(QMX2FrameRate rate, QMX2AudioRate audioRate, uint32_t frame,
                                 bool smpte372) {
  // Just these three rates are doubled; others keep their own row. For 29.97 at 48 kHz, frame 0
  // then gives 800 samples instead of 1602.
  if (smpte372) {
    if (rate == QMX2_FRAMERATE_3000)
      rate = QMX2_FRAMERATE_6000;
    else if (rate == QMX2_FRAMERATE_2997)
      rate = QMX2_FRAMERATE_5994;
    else if (rate == QMX2_FRAMERATE_2500)
      rate = QMX2_FRAMERATE_5000;
  }
  const uint16_t* cadence = CadenceOf(rate, audioRate);
  return cadence ? cadence[frame % 5] : 0;
}

// Frame 7 at 29.97 and 48 kHz is one full cadence and two frames more: 8008 + 1602 + 1601 = 11211.
// There is no smpte372 switch here, so the total matches per-frame counts taken without it.
uint32_t GetTotalAudioSamplesFromFrameNbrZeroUpToFrameNbr(QMX2FrameRate rate,
                                                          QMX2AudioRate audioRate, uint32_t frame) {
  const uint16_t* cadence = CadenceOf(rate, audioRate);
  if (cadence == nullptr) return 0;
  const uint32_t q = frame / 5;
  const uint32_t r = frame % 5;
  uint32_t five = 0;
  uint32_t partial = 0;
  for (uint32_t i = 0; i < 5; ++i) {
    five += cadence[i];
    if (i < r) partial += cadence[i];
  }
  return q * five + partial;
}

// Uneven ratios alternate so that the average comes out right: 24 in 60 shows frames 2, 3, 2, 3
// times, an average of 2.5; 25 in 60 spreads 12 output frames over five; 50 in 60 spreads 6 over
// five.
uint32_t GetVaricamRepeatCount(QMX2FrameRate sequence, QMX2FrameRate output, uint32_t frame) {
  const bool even = frame % 2 == 0;
  const uint32_t i = frame % 5;
  if (output == QMX2_FRAMERATE_5994) {
    switch (sequence) {
      case QMX2_FRAMERATE_5994: return 1;
      case QMX2_FRAMERATE_2997: return 2;
      case QMX2_FRAMERATE_2398: return even ? 2 : 3;
      case QMX2_FRAMERATE_1498: return 4;
      default: return 0;
    }
  }
  if (output == QMX2_FRAMERATE_5000) return sequence == QMX2_FRAMERATE_2500 ? 2 : 0;
  if (output == QMX2_FRAMERATE_6000) {
    switch (sequence) {
      case QMX2_FRAMERATE_6000: return 1;
      case QMX2_FRAMERATE_3000: return 2;
      case QMX2_FRAMERATE_2500: return (i == 1 || i == 3) ? 3 : 2;
      case QMX2_FRAMERATE_2400: return even ? 2 : 3;
      case QMX2_FRAMERATE_5000: return i == 0 ? 2 : 1;
      case QMX2_FRAMERATE_1500: return 4;
      default: return 0;
    }
  }
  return 0;
}

int RecordCopyAudio(const uint32_t* source, void* dest, int offset, int bytes, int firstChannel,
                    int channels, bool words32) {
  if (source == nullptr || dest == nullptr || bytes <= 0 || channels <= 0) return 0;
  // Channel numbers turn round within the six: channel 3 with offset 1 becomes 8, then 2, and
  // channel 2 with offset 4 becomes 4.
  if (offset != 0) firstChannel = firstChannel - offset + 6;
  if (firstChannel > 5) firstChannel -= 6;
  if (firstChannel < 0) return 0;
  // Frame k reads words firstChannel + 6k .. + channels - 1 of the samples
  // that follow the skipped frame; a frame reaching past them is left out.
  const int words = bytes / 4;
  if (firstChannel + channels > words) return 0;
  // The test above keeps this dividend from going negative. With 20 words, first channel 4 and 2
  // channels it gives 14 / 6 + 1 = 3 frames; a fourth would need word 23. The skipped leading
  // frame is not part of bytes, so source must hold six words more.
  const int count = (words - firstChannel - channels) / 6 + 1;
  const uint32_t* from = source + 6 + firstChannel;
  if (words32) {
    auto* out = static_cast<uint32_t*>(dest);
    for (int k = 0; k < count; ++k, from += 6) out = std::copy(from, from + channels, out);
  } else {
    auto* out = static_cast<uint16_t*>(dest);
    for (int k = 0; k < count; ++k, from += 6) {
      for (int c = 0; c < channels; ++c) *out++ = uint16_t(from[c] >> 16);
    }
  }
  return count;
}

// Counter 300 with modulus 256 gives 44, written as 0x002C0000, or 0x00002C00 when swapped. The
// counter is left alone when the call is refused.
uint32_t AddAudioTestPattern(uint32_t* dest, uint32_t& counter, uint32_t samples, uint32_t modulus,
                             bool byteSwap, uint32_t channels) {
  if (dest == nullptr || modulus == 0) return 0;
  for (uint32_t s = 0; s < samples; ++s, ++counter) {
    uint32_t value = (counter % modulus) << 16;
    if (byteSwap) value = Swap32(value);
    for (uint32_t c = 0; c < channels; ++c) *dest++ = value;
  }
  return samples * 4 * channels;
}

// The sample is stored sign-extended and unshifted, so with 16 bits it occupies the low half of
// the word; 32 bits use the whole word.
uint32_t AddAudioTone(uint32_t* dest, uint32_t& counter, uint32_t samples, double sampleRate,
                      double amplitude, double frequency, uint32_t bits, bool byteSwap,
                      uint32_t channels) {
  if (dest == nullptr || !ToneBitsOk(bits)) return 0;
  Oscillator tone;
  tone.Start(sampleRate, frequency, counter);
  for (uint32_t s = 0; s < samples; ++s, ++counter) {
    uint32_t value = uint32_t(tone.Next(amplitude, bits));
    if (byteSwap) value = Swap32(value);
    for (uint32_t c = 0; c < channels; ++c) *dest++ = value;
  }
  return samples * 4 * channels;
}

// Keeps the low 16 bits of each sample, so 16 bits use the full range; the swap exchanges two
// bytes, and the result counts two bytes per sample.
uint32_t AddAudioTone(uint16_t* dest, uint32_t& counter, uint32_t samples, double sampleRate,
                      double amplitude, double frequency, uint32_t bits, bool byteSwap,
                      uint32_t channels) {
  if (dest == nullptr || !ToneBitsOk(bits)) return 0;
  Oscillator tone;
  tone.Start(sampleRate, frequency, counter);
  for (uint32_t s = 0; s < samples; ++s, ++counter) {
    uint16_t value = uint16_t(tone.Next(amplitude, bits));
    if (byteSwap) value = Swap16(value);
    for (uint32_t c = 0; c < channels; ++c) *dest++ = value;
  }
  return samples * 2 * channels;
}

uint32_t AddAudioTone(uint32_t* dest, uint32_t& counter, uint32_t samples, double sampleRate,
                      double amplitude, const double* frequencies, uint32_t bits, bool byteSwap,
                      uint32_t channels) {
  if (dest == nullptr || frequencies == nullptr || !ToneBitsOk(bits) ||
      channels > kQMX2MaxToneChannels) {
    return 0;
  }
  // The oscillators are a fixed array, which is why the channel count is checked first. All start
  // from the same counter, and a channel whose frequency is 0 stays silent while the others sound.
  Oscillator tones[kQMX2MaxToneChannels];
  for (uint32_t c = 0; c < channels; ++c) tones[c].Start(sampleRate, frequencies[c], counter);
  for (uint32_t s = 0; s < samples; ++s, ++counter) {
    for (uint32_t c = 0; c < channels; ++c) {
      uint32_t value = uint32_t(tones[c].Next(amplitude, bits));
      *dest++ = byteSwap ? Swap32(value) : value;
    }
  }
  return samples * 4 * channels;
}
