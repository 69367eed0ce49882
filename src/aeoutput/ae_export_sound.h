// The sound of a render written at a time base other than the render's own
// rate (chosen in the settings dialog). The frames then play faster or
// slower than they were rendered; the sound is stretched or squeezed by the
// same ratio, as a conformed film's is, so that it covers the time the
// frames cover and stays with them. The sample rate stays the render's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class AEExportSoundRetimer {
 public:
  // The render's frame rate and the file's, each as scale / rate; samples
  // of `channels` channels of `sampleBytes` bytes each (2 or 4: signed
  // integers in the machine's order) at `sampleRate` sample frames a
  // second. Equal rates leave the sound alone.
  void Start(uint32_t renderScale, uint32_t renderRate, uint32_t fileScale, uint32_t fileRate,
             int channels, int sampleBytes, int64_t sampleRate = 48000);
  // One more frame went into the file: the sound is to last as long as the
  // frames play.
  void FrameWritten() { ++frames_; }
  // Whether the sound is retimed at all.
  bool Active() const { return active_; }
  // Takes the next `samples` sample frames of the render's sound and puts
  // the retimed sample frames that are ready in `out` (replacing what it
  // held). False for a count that does not fit.
  bool Add(const void* data, int64_t samples, std::vector<uint8_t>* out);
  // Once the render's sound has all come: the retimed sample frames still
  // owed, so that the whole covers the time the frames written play at the
  // file's rate (the host's sound of them, cut to whole samples per frame,
  // may end a sample short of it), or without frames the time the sound
  // lasted.
  void Finish(std::vector<uint8_t>* out);

 private:
  size_t FrameBytes() const { return size_t(channels_) * size_t(sampleBytes_); }
  // Frame k of the render's sound: from the chunk being taken, or the one
  // kept from before it.
  double Input(const uint8_t* chunk, int64_t k, int c) const;
  void Put(double v, uint8_t* to) const;

  bool active_ = false;
  int channels_ = 0, sampleBytes_ = 0;
  // Output frame j lies at input position j x step_ / per_.
  int64_t step_ = 1, per_ = 1;
  int64_t fileScale_ = 0, fileRate_ = 0, sampleRate_ = 0;
  int64_t frames_ = 0;         // frames written
  int64_t taken_ = 0;          // input frames taken so far
  int64_t produced_ = 0;       // output frames made so far
  std::vector<uint8_t> last_;  // the last input frame taken
};
