// What every reader's fuzz target shares: the input is put in a file of a
// per-process scratch folder and opened as a clip the way the player's media
// reader cache opens one (wide path, no audio, access 1, file flags 13),
// then read the way playback reads it: every frame in the clip's own layout
// and converted for display, every sample of every audio track, the clip
// and frame metadata, a quiet period and its reopen, and the close.
//
// Built two ways from the same sources: with clang's libFuzzer to fuzz
// (scripts/fuzz), and with a plain main() that feeds files to the target
// (fuzz_replay_main.cpp), which is how the test suite replays the corpora.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_scratch.h"
#include "media/pn_media_registry.h"

class PnMediaFileBase;

namespace qor_fuzz {

// The same path as wide text.
std::wstring Wide(const std::string& path);

// Limits that keep one input's work bounded whatever a file claims: frames
// read in the clip's own layout, frames of those also converted, and the
// audio read for each track, in video frames.
inline constexpr int kMaxFrames = 256;
inline constexpr int kMaxConvertedFrames = 4;
inline constexpr int kMaxAudioFrames = 512;

// Opens `path` with the handler as the media cache does and reads the clip
// through; the handler is closed afterwards. True when the clip opened.
bool ReadClip(PnMediaFileBase& handler, const std::string& path);

// The file name a clip of the format is read from: the first frame file of
// a sequence ("clip_000000.dpx"), the whole clip of any other ("clip.mov").
std::string ClipFileName(const PnMediaFormat& format);

// The input as a clip file of the format, read through by the format's
// handler (the registry's, as the media cache makes it).
void ReadInputAs(PnMediaFormatId format, const uint8_t* data, size_t size);

}  // namespace qor_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
