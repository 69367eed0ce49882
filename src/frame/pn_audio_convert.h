// Audio sample counts against video frames.
//
// At the 1000/1001 frame rates a frame does not hold a whole number of
// samples, so the sound follows a fixed five-frame cadence whose sum over
// five frames is exact.
#pragma once

#include <cstdint>

class PnAudioConvert {
 public:
  PnAudioConvert() = default;
  ~PnAudioConvert() = default;

  // Samples of video frame `frameNumber` (counted from 0) at rate/scale
  // frames per second. Only exactly 96000.0 takes the 96 kHz counts; any
  // other sample rate takes the 48 kHz ones.
  uint32_t GetFrameNumSamples(uint32_t frameNumber, float sampleRate, int rate, int scale);

  // Whole video frames that sampleCount samples cover from frame 0.
  uint32_t ConvertSamplesToFrames(uint64_t sampleCount, float sampleRate, int rate, int scale);
};
