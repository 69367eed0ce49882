// Small frames for the conversion tests, and a v210 packer written apart
// from the converter's so that the tests do not grade the code by itself.
#pragma once

#include <cstdint>
#include <vector>

struct TestFrame {
  int width = 0, height = 0, pitch = 0;
  std::vector<uint8_t> bytes;

  TestFrame(int w, int h, int rowBytes, uint8_t init = 0)
      : width(w), height(h), pitch(rowBytes), bytes(size_t(rowBytes) * h, init) {}
  uint8_t* Row(int r) { return bytes.data() + size_t(r) * pitch; }
  const uint8_t* Row(int r) const { return bytes.data() + size_t(r) * pitch; }
  uint8_t* data() { return bytes.data(); }
};

// Planar 4:2:2 samples: y per pixel, cb and cr per pair, row after row.
struct Planes422 {
  int width = 0, height = 0;
  std::vector<int> y, cb, cr;
  Planes422(int w, int h)
      : width(w), height(h), y(size_t(w) * h), cb(size_t(w / 2) * h), cr(size_t(w / 2) * h) {}
  int& Y(int x, int r) { return y[size_t(r) * width + x]; }
  int& Cb(int k, int r) { return cb[size_t(r) * (width / 2) + k]; }
  int& Cr(int k, int r) { return cr[size_t(r) * (width / 2) + k]; }
};

// v210 rows of width / 6 groups (width a multiple of 6), pitch in bytes.
inline TestFrame PackV210ForTest(Planes422& p, int pitch) {
  TestFrame f(p.width, p.height, pitch);
  for (int r = 0; r < p.height; ++r) {
    uint8_t* row = f.Row(r);
    std::vector<int> comps;
    for (int k = 0; k < p.width / 2; ++k)
      comps.insert(comps.end(), {p.Cb(k, r), p.Y(2 * k, r), p.Cr(k, r), p.Y(2 * k + 1, r)});
    for (size_t w = 0; 3 * w < comps.size(); ++w) {
      const uint32_t word = uint32_t(comps[3 * w]) | uint32_t(comps[3 * w + 1]) << 10 |
                            uint32_t(comps[3 * w + 2]) << 20;
      for (int b = 0; b < 4; ++b) row[4 * w + b] = uint8_t(word >> (8 * b));
    }
  }
  return f;
}

// 8-bit 4:2:2 in Cb Y0 Cr Y1 order.
inline TestFrame Pack2vuyForTest(Planes422& p) {
  TestFrame f(p.width, p.height, p.width * 2);
  for (int r = 0; r < p.height; ++r)
    for (int k = 0; k < p.width / 2; ++k) {
      uint8_t* q = f.Row(r) + 4 * k;
      q[0] = uint8_t(p.Cb(k, r)), q[1] = uint8_t(p.Y(2 * k, r));
      q[2] = uint8_t(p.Cr(k, r)), q[3] = uint8_t(p.Y(2 * k + 1, r));
    }
  return f;
}

// Smooth picture whose colours all lie inside the RGB cube: luma ramps
// across, Cb down, Cr along the diagonal, so nearest-sample and filter
// differences stay small and nothing clips.
inline Planes422 SmoothPicture(int w, int h, int max /* 255 or 1023 */) {
  Planes422 p(w, h);
  const double s = (max + 1) / 256.0;
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < w; ++x) p.Y(x, r) = int((80 + 120.0 * x / (w - 1)) * s);
    for (int k = 0; k < w / 2; ++k) {
      p.Cb(k, r) = int((110 + 36.0 * r / (h - 1)) * s);
      p.Cr(k, r) = int((146 - 36.0 * (2 * k + r) / (w + h)) * s);
    }
  }
  return p;
}
