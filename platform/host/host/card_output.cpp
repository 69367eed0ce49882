#include "host/card_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ui/canvas.h"
#include "ui/test_hooks.h"

namespace host {
namespace {

uint8_t Clamp8(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

// Studio-range Y'CbCr (0..1 of the 8-bit code range) to RGB with the HD or
// SD matrix.
void YcbcrToRgb(double y, double cb, double cr, bool hd, uint8_t* rgb) {
  const double l = (y * 255.0 - 16.0) / 219.0;
  const double b = (cb * 255.0 - 128.0) / 224.0;
  const double r = (cr * 255.0 - 128.0) / 224.0;
  const double kr = hd ? 0.2126 : 0.299, kb = hd ? 0.0722 : 0.114, kg = 1.0 - kr - kb;
  const double red = l + 2 * (1 - kr) * r;
  const double blue = l + 2 * (1 - kb) * b;
  const double green = (l - kr * red - kb * blue) / kg;
  rgb[0] = Clamp8(red * 255.0);
  rgb[1] = Clamp8(green * 255.0);
  rgb[2] = Clamp8(blue * 255.0);
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> CardFrameToRgb(const uint8_t* frame, uint64_t bytes, int32_t width,
                                    int32_t height) {
  std::vector<uint8_t> rgb;
  if (!frame || width <= 0 || height <= 0 || bytes % uint64_t(height) != 0) return rgb;
  const uint64_t row = bytes / uint64_t(height);
  const uint64_t v210Row = uint64_t((width + 47) / 48) * 128;
  const bool hd = height >= 720;
  rgb.resize(size_t(width) * size_t(height) * 3);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* line = frame + uint64_t(y) * row;
    uint8_t* out = &rgb[size_t(y) * size_t(width) * 3];
    if (row == v210Row) {
      // Six pixels in four words: Cb Y Cr, Y Cb Y, Cr Y Cb, Y Cr Y.
      std::vector<uint16_t> codes;
      codes.reserve(size_t(v210Row / 4 * 3));
      for (uint64_t w = 0; w + 4 <= row; w += 4) {
        const uint32_t word = Le32(line + w);
        for (int s = 0; s < 3; ++s) codes.push_back(uint16_t(word >> (10 * s) & 0x3FF));
      }
      for (int32_t x = 0; x < width; ++x) {
        const size_t pair = size_t(x / 2) * 4;  // Cb Y0 Cr Y1
        if (pair + 3 >= codes.size()) break;
        // A 10-bit code is four times its 8-bit one.
        YcbcrToRgb(codes[pair + 1 + 2 * size_t(x % 2)] / 1020.0, codes[pair] / 1020.0,
                   codes[pair + 2] / 1020.0, hd, out + 3 * x);
      }
    } else if (row == uint64_t(width) * 2) {
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = line + size_t(x / 2) * 4;
        YcbcrToRgb(p[1 + 2 * (x % 2)] / 255.0, p[0] / 255.0, p[2] / 255.0, hd, out + 3 * x);
      }
    } else if (row == uint64_t(width) * 4) {
      for (int32_t x = 0; x < width; ++x) {
        out[3 * x] = line[4 * x + 2];
        out[3 * x + 1] = line[4 * x + 1];
        out[3 * x + 2] = line[4 * x];
      }
    } else {
      return {};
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
  Put32(head, 36 + dataBytes);
  head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(head, 16);
  Put16(head, 1);  // integer PCM
  Put16(head, uint32_t(channels));
  Put32(head, uint32_t(sampleRate));
  Put32(head, uint32_t(sampleRate * channels * 4));
  Put16(head, uint32_t(channels * 4));
  Put16(head, 32);
  head.insert(head.end(), {'d', 'a', 't', 'a'});
  Put32(head, dataBytes);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
  if (ok && !words.empty()) ok = std::fwrite(words.data(), 1, words.size(), file) == words.size();
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace host
