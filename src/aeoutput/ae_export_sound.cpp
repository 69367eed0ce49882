#include "aeoutput/ae_export_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// floor(a x b / c) for non-negative a, b and positive c, without overflow.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  return int64_t(static_cast<__int128>(a) * b / c);
}

}  // namespace

void AEExportSoundRetimer::Start(uint32_t renderScale, uint32_t renderRate, uint32_t fileScale,
                                 uint32_t fileRate, int channels, int sampleBytes,
                                 int64_t sampleRate) {
  *this = AEExportSoundRetimer();
  fileScale_ = fileScale;
  fileRate_ = fileRate;
  sampleRate_ = sampleRate;
  // A sound frame at render time t plays at file time t x render fps / file
  // fps: output frame j lies at input position j x file fps / render fps.
  step_ = int64_t(fileScale) * renderRate;
  per_ = int64_t(fileRate) * renderScale;
  active_ = step_ > 0 && per_ > 0 && step_ != per_ && channels > 0 &&
            (sampleBytes == 2 || sampleBytes == 4);
  if (!active_) return;
  channels_ = channels;
  sampleBytes_ = sampleBytes;
  last_.assign(FrameBytes(), 0);
}

double AEExportSoundRetimer::Input(const uint8_t* chunk, int64_t k, int c) const {
  // The chunk starts at frame taken_; the one frame before it is kept.
  const uint8_t* p = k < taken_ ? last_.data() : chunk + size_t(k - taken_) * FrameBytes();
  p += size_t(c) * size_t(sampleBytes_);
  if (sampleBytes_ == 2) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void AEExportSoundRetimer::Put(double v, uint8_t* to) const {
  if (sampleBytes_ == 2) {
    const auto s = int16_t(std::clamp<long long>(std::llround(v), -32768, 32767));
    std::memcpy(to, &s, 2);
  } else {
    const auto s = int32_t(std::clamp<long long>(std::llround(v), INT32_MIN, INT32_MAX));
    std::memcpy(to, &s, 4);
  }
}

bool AEExportSoundRetimer::Add(const void* data, int64_t samples, std::vector<uint8_t>* out) {
  out->clear();
  if (!active_ || samples == 0) return samples >= 0;
  if (samples < 0 || !data || uint64_t(samples) > uint64_t(INT32_MAX) / FrameBytes()) return false;
  const auto* chunk = static_cast<const uint8_t*>(data);
  const int64_t end = taken_ + samples;
  // Every output frame whose two neighbours in the input are both at hand:
  // the one before the chunk (kept) or in it. Linear between them.
  for (int64_t j = produced_;; ++j) {
    const int64_t at = MulDiv(j, step_, per_);
    if (at + 1 >= end) break;
    const double t = double(static_cast<__int128>(j) * step_ % per_) / double(per_);
    out->resize(out->size() + FrameBytes());
    uint8_t* to = out->data() + out->size() - FrameBytes();
    for (int c = 0; c < channels_; ++c) {
      const double a = Input(chunk, at, c), b = Input(chunk, at + 1, c);
      Put(a + (b - a) * t, to + size_t(c) * size_t(sampleBytes_));
    }
    produced_ = j + 1;
  }
  std::memcpy(last_.data(), chunk + size_t(samples - 1) * FrameBytes(), FrameBytes());
  taken_ = end;
  return true;
}

void AEExportSoundRetimer::Finish(std::vector<uint8_t>* out) {
  out->clear();
  if (!active_ || taken_ == 0) return;
  // As long as the frames play at the file's pace (or the input lasted,
  // without frames); what lies past the last input frame holds it.
  const int64_t total = frames_ > 0 && sampleRate_ > 0 && fileScale_ > 0
                            ? MulDiv(frames_, sampleRate_ * fileRate_, fileScale_)
                            : MulDiv(taken_, per_, step_);
  for (; produced_ < total; ++produced_) out->insert(out->end(), last_.begin(), last_.end());
}
