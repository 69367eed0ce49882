// The stand-in compositing host rendering its built-in sequence (the moving
// picture with the frame number, one tone per channel) through an output
// module: start adding, each frame's picture (AddFrame for movie modules,
// OutputFrame with the frame's own file for one-file-per-frame modules)
// followed by that frame's sound, end adding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/ae_output_host.h"
#include "host/synthetic_source.h"

namespace host {

// A frame as the host hands it to a module, in the layout of a render
// depth (see PF_EffectWorld): 24 bytes R, G, B; 32 bytes A, R, G, B; 48 and
// 64 the same with 16-bit words of 0..32768; 96 and 128 with floats of 0..1.
// Rows are padded to a multiple of rowAlignment bytes (the host's are to 16).
struct AeLayer {
  std::vector<uint8_t> bytes;
  PF_EffectWorld world{};
};

// False for a depth the host does not render.
bool MakeAeLayer(const SyntheticPicture& picture, int16_t depth, AeLayer* layer,
                 int32_t rowAlignment = 16);
// The depth flag a module announces for a render depth (0 for none).
AEIO_SupportedDepthFlags AeDepthFlag(int16_t depth);

// The file of frame `frame` for an output path: its "[###]" run (any
// number of '#') replaced by the zero-padded number, else "_" and five
// digits put before the extension.
std::string AeFramePath(const std::string& path, int64_t frame);

// Sample frames of the sound from the start of the render up to the start
// of video frame `frame`.
int64_t AeSamplesBefore(int64_t frame, double soundRate, int64_t rateNumerator,
                        int64_t rateDenominator);
// The sound of samples [first, first + count) of the render, interleaved,
// as signed little-endian integers of the output's sample size.
std::vector<uint8_t> AeSound(const AeOutputSettings& settings, int64_t first, int64_t count);

struct AeRenderReport {
  A_Err result = 0;
  std::string failedCall;  // the callback that failed, when one did
  int64_t framesAdded = 0;
  std::vector<std::string> frameFiles;  // of one-file-per-frame modules
};

// Renders the output through the module. Stops at the first failing
// callback and still ends adding (as the host does), keeping the first
// failure as the result. onFrame, when set, sees each frame after it went.
AeRenderReport RenderAeOutput(AeOutputHost& host, const AeModule& module, AEIO_OutSpecH output,
                              void (*onFrame)(int64_t frame, void* data) = nullptr,
                              void* data = nullptr);

}  // namespace host
