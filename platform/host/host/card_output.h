// What the software card put out, as the stand-in host keeps and writes
// it: frames of the card's frame buffers decoded to 8-bit RGB, and the
// card's eight-channel sound as a WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A card frame of `bytes` bytes at a width and height, its layout told by
// its row size: 10-bit 4:2:2 (v210), 8-bit 4:2:2 (bytes Cb Y0 Cr Y1) or
// 8-bit BGRA. RGB bytes, top row first; empty for any other size.
std::vector<uint8_t> CardFrameToRgb(const uint8_t* frame, uint64_t bytes, int32_t width,
                                    int32_t height);

// RGB bytes (top row first) as an 8-bit PNG; false, with a reason, when
// the file cannot be written.
bool WriteRgbPng(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width,
                 int32_t height, std::string* error);

// The card's sound (32-bit words, `channels` a sample frame) as a 32-bit
// PCM WAV; false when the file cannot be written.
bool WriteCardWav(const std::string& path, const std::vector<uint8_t>& words, int channels,
                  int sampleRate);

}  // namespace host
