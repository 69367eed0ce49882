// What the host's audio suite ("Premiere Audio Suite") does for every
// plug-in: one float buffer per channel (nominal range -1..1) interleaved
// into little-endian integer samples, each value scaled by 2^(bits - 1),
// rounded to nearest and held within the integer's range; 24-bit samples
// packed in three bytes.
#pragma once

#include <cstdint>

#include "hostsdk/pr_types.h"

namespace host {

// bits is 16, 24 or 32; kPrSuiteErrorInvalidParms for null buffers.
PrSuiteError InterleaveSamples(float** channels, void* out, uint32_t channelCount,
                               uint32_t sampleFrames, int bits);

}  // namespace host
