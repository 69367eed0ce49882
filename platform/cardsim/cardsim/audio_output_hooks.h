// Test hooks of the card's audio output (audio_output.h): what it has
// played since the last look. Program code never includes this header.
#pragma once

#include <cstdint>
#include <vector>

#include "cardsim/cardsim_hooks.h"

namespace cardsim {

// The bytes the output has played since the last call (at most the last
// 64 MiB), in the order it played them.
CARDSIM_API std::vector<uint8_t> TakePlayedAudio(int board);
// Frames the output has played since it last left reset.
CARDSIM_API uint64_t AudioOutputFrames(int board);

}  // namespace cardsim
