// The board's input generator: a test signal whose every frame says which
// frame it is, in its picture, its RP 188 time code and its sound.
#pragma once

#include <cstdint>
#include <vector>

#include "cardsim/cardsim_hooks.h"

namespace cardsim {

// Writes picture `picture` of the test signal (InputPictureOf): `bytes`
// bytes of 32-bit words (a partial last word is cut).
void GeneratePicture(const InputSignal& signal, uint64_t picture, uint8_t* out, uint32_t bytes);

// The RP 188 words (DBB, bits 0-31, bits 32-63) of frame `frame`: the
// signal's start time code plus the frame, counted at the nominal whole
// rate of `rate` (with drop frames when the signal says so), and the marks
// of the pictures that begin on the frame's pair.
void GenerateTimecode(const InputSignal& signal, uint64_t frame, FrameRate rate, uint32_t out[3]);

// The interleaved 32-bit samples of frame `frame`, starting at sample
// `firstSample`.
std::vector<uint8_t> GenerateAudio(const InputSignal& signal, uint64_t frame, FrameRate rate);

}  // namespace cardsim
