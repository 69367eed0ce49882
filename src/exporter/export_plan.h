// The arithmetic of one export, apart from any file or host call: which
// frames, how long each lasts, how many samples each carries, the pixel
// aspect written, and how the frame files of a sequence are named.
#pragma once

#include <cstdint>
#include <string>

#include "exporter/exporter_tables.h"

// The frame index of a host time at a frame rate: floor(time / ticks per
// second x numerator / denominator), exact (no rounding on the way, so
// the frame that ends a range is not lost at the NTSC rates).
int64_t FrameOfTime(int64_t time, int64_t ticksPerSecond, const Ratio& rate);

// Sample frames that frame f carries at a sample rate: the frames'
// share of samples since time 0, whole samples, so the counts run in the
// rate's cadence (1602, 1601, 1602, 1601, 1602 at 29.97 and 48000 Hz).
int64_t SamplesOfFrame(int64_t frame, int32_t sampleRate, const Ratio& rate);
// The most sample frames any frame carries at that rate.
int64_t MaxSamplesPerFrame(int32_t sampleRate, const Ratio& rate);

// The pixel aspect written for a frame size and the chosen aspect. The
// anamorphic HD sizes carry their own: 1440 x 1080 and 960 x 720 are 4:3,
// 1280 x 1080 is 3:2, whatever was chosen.
Ratio WrittenPixelAspect(const FrameSize& size, const Ratio& chosen);

// The names of the frame files of an image-sequence export: folder "/"
// name, the number start + k written at least `width` digits wide, "."
// extension. A number that outgrows the width keeps its digits (roll99,
// roll100) rather than wrapping onto names earlier in the order.
struct FrameFileNames {
  std::wstring folder;
  std::wstring name;  // the clip name without its number
  std::wstring extension;
  int64_t start = 0;
  int width = 0;

  // The first file's number as text: the start text of the clip.
  std::wstring StartText() const;
  // The file of frame k of the export (k counts from 0).
  std::wstring Name(int64_t k) const;
  // The clip the frames make, as a reader of them names it: the name
  // without one "_" before the number (shot_0000.dpx is the clip shot);
  // the sound beside the frames goes by it.
  std::wstring ClipName() const;
};

// The names of an export of `frames` frames to a file the user named
// `fileName` (without folder and extension): its trailing number (0 without
// one) is the first frame's, written with as many digits as it has or as
// the frame count needs, whichever is more; the name keeps what is before
// the number.
FrameFileNames PlanFrameFileNames(const std::wstring& folder, const std::wstring& fileName,
                                  const std::wstring& extension, int64_t frames);
