/*
 * Decodes card frames to upright RGB and writes pictures and sound to files. A frame's bytes go
 * through CardFrameToRgb, which hands back an empty vector when it can't decode them, and
 * WriteRgbPng turns that emptiness into an error, so the two can be chained without a check
 * between. WriteCardWav stands apart: it builds a WAV header in memory and writes the sound words
 * behind it unchanged. No state is kept between calls.
 */
#include "host/card_output.h"

#include <cstdio>
#include <cstring>

#include "frame/ip_dispatch.h"
#include "frame/pixel_format_tables.h"
#include "ui/canvas.h"
#include "ui/test_hooks.h"

namespace host {
namespace {

// Low byte first, as RIFF files store numbers. Bits above the sixteenth are dropped, which Put32
// relies on for its two halves.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> CardFrameToRgb(const uint8_t* frame, uint64_t bytes, uint32_t format,
                                    int32_t pitch, bool bottomToTop, int32_t width,
                                    int32_t height) {
  const IpFrameScaleFn toBgra = QorToRgbaTableFind(format);
  if (!frame || !toBgra || width <= 0 || height <= 0 || pitch <= 0) return {};
  const int rowBytes = PixelFormatMinRowBytes(format, width);
  // The last row needs its pixels but not its padding: with a pitch of 256, rows of 200 bytes and
  // 3 rows, 2 * 256 + 200 = 712 bytes are enough, not 768.
  if (rowBytes <= 0 || pitch < rowBytes ||
      uint64_t(pitch) * uint64_t(height - 1) + uint64_t(rowBytes) > bytes)
    return {};
  // The converters copy rows in memory order whatever the sign of a pitch,
  // so a frame stored bottom row first is decoded as it lies and its rows
  // are put upright here.
  std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4);
  toBgra(bgra.data(), width * 4, width, height, frame, pitch, width, height);
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (size_t y = 0; y < size_t(height); ++y) {
    const uint8_t* in = &bgra[y * size_t(width) * 4];
    // With 1080 rows stored bottom first, row 0 in memory lands in output row 1079.
    uint8_t* out = &rgb[(bottomToTop ? size_t(height) - 1 - y : y) * size_t(width) * 3];
    for (size_t x = 0; x < size_t(width); ++x) {
      // Blue and red change places here, and the alpha byte is left behind.
      out[3 * x] = in[4 * x + 2];
      out[3 * x + 1] = in[4 * x + 1];
      out[3 * x + 2] = in[4 * x];
    }
  }
  return rgb;
}

bool WriteRgbPng(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width,
                 int32_t height, std::string* error) {
  if (rgb.size() != size_t(width) * size_t(height) * 3) {
    if (error) *error = "no picture";
    return false;
  }
  ui::Canvas canvas(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      canvas.Set(x, y, ui::Color{p[0], p[1], p[2], 255});
    }
  return ui::test::SavePng(canvas, path, error);
}

bool WriteCardWav(const std::string& path, const std::vector<uint8_t>& words, int channels,
                  int sampleRate) {
  const uint32_t dataBytes = uint32_t(words.size());
  std::vector<uint8_t> head;
  head.insert(head.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data chunk's head make 36.
  Put32(head, 36 + dataBytes);
  head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(head, 16);
  Put16(head, 1);  // integer PCM
  Put16(head, uint32_t(channels));
  Put32(head, uint32_t(sampleRate));
  // Bytes a second, then bytes a sample frame: 8 channels at 48000 give 1536000 and 32.
  Put32(head, uint32_t(sampleRate * channels * 4));
  Put16(head, uint32_t(channels * 4));
  Put16(head, 32);
  head.insert(head.end(), {'d', 'a', 't', 'a'});
  Put32(head, dataBytes);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
  if (ok && !words.empty()) ok = std::fwrite(words.data(), 1, words.size(), file) == words.size();
  // The close comes first in the test so that it also runs after a failed write. Buffered bytes
  // may reach the disk only here, so its result counts too.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace host
