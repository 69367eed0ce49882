#include "frame/pn_audio_convert.h"

namespace {

// One frame rate's samples per frame over a five-frame cadence; the
// constant rates repeat one count.
struct Cadence {
  uint32_t counts[5];
};

struct CadenceRow {
  int rate;
  int scale;
  Cadence at48k;
  Cadence at96k;
};

constexpr Cadence Constant(uint32_t n) { return {{n, n, n, n, n}}; }

// Looked up in this order; a pair that no row holds falls back to the
// 59.94 cadence below.
constexpr CadenceRow kCadences[] = {
    {15000, 1000, Constant(3200), Constant(6400)},
    {24000, 1001, Constant(2002), Constant(4004)},
    {24000, 1000, Constant(2000), Constant(4000)},
    {25000, 1000, Constant(1920), Constant(3840)},
    {30000, 1000, Constant(1600), Constant(3200)},
    {60000, 1000, Constant(800), Constant(1600)},
    {50000, 1000, Constant(960), Constant(1920)},
    {15000, 1001, {{3204, 3203, 3203, 3203, 3203}}, {{6408, 6406, 6406, 6406, 6406}}},
    {30000, 1001, {{1602, 1601, 1602, 1601, 1602}}, {{3204, 3203, 3203, 3203, 3203}}},
};
constexpr Cadence kFallback48k = {{800, 801, 801, 801, 801}};
constexpr Cadence kFallback96k = {{1602, 1601, 1602, 1601, 1602}};

const Cadence& FindCadence(float sampleRate, int rate, int scale) {
  const bool at96k = sampleRate == 96000.0f;
  for (const CadenceRow& row : kCadences) {
    if (row.rate == rate && row.scale == scale) return at96k ? row.at96k : row.at48k;
  }
  return at96k ? kFallback96k : kFallback48k;
}

}  // namespace

uint32_t PnAudioConvert::GetFrameNumSamples(uint32_t frameNumber, float sampleRate, int rate,
                                            int scale) {
  return FindCadence(sampleRate, rate, scale).counts[frameNumber % 5];
}

uint32_t PnAudioConvert::ConvertSamplesToFrames(uint64_t sampleCount, float sampleRate, int rate,
                                                int scale) {
  const Cadence& c = FindCadence(sampleRate, rate, scale);
  uint64_t sum = 0;
  for (uint32_t n : c.counts) sum += n;
  // A constant row is a plain quotient; a cadenced one counts whole cycles
  // and then the frames the remainder completes.
  const uint64_t cycles = sampleCount / sum;
  uint64_t rest = sampleCount - cycles * sum;
  uint64_t frames = cycles * 5;
  for (int k = 0; k < 4 && rest >= c.counts[k]; ++k) {
    rest -= c.counts[k];
    ++frames;
  }
  return static_cast<uint32_t>(frames);
}
