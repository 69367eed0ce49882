// What the software card put out, as the stand-in host keeps and writes
// it: frames of the card's frame buffers decoded to 8-bit RGB, and the
// card's eight-channel sound as a WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A card frame as the card shows it, decoded by the frame layer's own
// converters: `bytes` bytes of rows `pitch` bytes apart in the card's
// frame-buffer format, the bottom row first when bottomToTop, holding a
// picture of width x height. RGB bytes, top row first; empty for a format
// no converter reads or bytes too few for the picture.
std::vector<uint8_t> CardFrameToRgb(const uint8_t* frame, uint64_t bytes, uint32_t format,
                                    int32_t pitch, bool bottomToTop, int32_t width, int32_t height);

// RGB bytes (top row first) as an 8-bit PNG; false, with a reason, when
// the file cannot be written.
bool WriteRgbPng(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width,
                 int32_t height, std::string* error);

// The card's sound (32-bit words, `channels` a sample frame) as a 32-bit
// PCM WAV; false when the file cannot be written.
bool WriteCardWav(const std::string& path, const std::vector<uint8_t>& words, int channels,
                  int sampleRate);

}  // namespace host
