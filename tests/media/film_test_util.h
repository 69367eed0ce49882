// What the DPX and Cineon tests share: 10-bit pictures with known values,
// write and read requests, header fields read from a file's bytes, and the
// outside tools' view of a picture as 16-bit RGB.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/pn_media_file_base.h"
#include "image_seq_test_util.h"
#include "media_test_util.h"

namespace film_test {

using namespace media_test;

// A 10-bit RGB picture as '10RG' words (R bits 0-9, G 10-19, B 20-29),
// different in every pixel and component, so that a shift, a swap or a
// flip shows. seed makes frames differ.
inline std::vector<uint32_t> Picture10(int w, int h, int seed = 0) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t r = static_cast<uint32_t>(x * 997 + y * 31 + seed * 101) % 1024;
      const uint32_t g = static_cast<uint32_t>(x * 13 + y * 577 + seed * 7) % 1024;
      const uint32_t b = static_cast<uint32_t>((x ^ y) * 29 + seed * 3 + 512) % 1024;
      p[static_cast<size_t>(y) * w + x] = r | g << 10 | b << 20;
    }
  return p;
}

inline uint32_t Comp(uint32_t word10RG, int c) { return word10RG >> (10 * c) & 0x3FF; }

inline std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> b(words.size() * 4);
  std::memcpy(b.data(), words.data(), b.size());
  return b;
}

// The picture as 16-bit little-endian RGB, as the tools read and write raw
// 'rgb48le' pictures (10-bit values scaled to 16 bits).
inline std::vector<uint8_t> ToRgb48(const std::vector<uint32_t>& pic) {
  std::vector<uint8_t> out;
  for (uint32_t px : pic)
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = (Comp(px, c) * 65535 + 511) / 1023;
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  return out;
}

// The largest difference, in 10-bit steps, between a picture and raw
// 16-bit RGB (as a tool decoded it).
inline int WorstAgainstRgb48(const std::vector<uint32_t>& pic, const std::vector<uint8_t>& rgb48) {
  if (rgb48.size() != pic.size() * 6) return 1 << 20;
  int worst = 0;
  for (size_t i = 0; i < pic.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      const int v16 = rgb48[i * 6 + c * 2] | rgb48[i * 6 + c * 2 + 1] << 8;
      const int v10 = static_cast<int>(std::lround(v16 * 1023.0 / 65535.0));
      worst = std::max(worst, std::abs(v10 - static_cast<int>(Comp(pic[i], c))));
    }
  return worst;
}

// A video-only clip whose pixel aspect (10:11) and field order (upper
// first) show where they land.
inline PnMediaWriteFormat VideoFormat(uint32_t code, int w, int h, uint32_t orientation) {
  auto f = ImageFormat(code, w, h, orientation);
  f.image.fieldOrder = kPnFieldUpperFirst;
  f.image.parNum = 10;
  f.image.parDen = 11;
  return f;
}

// Reads frame `frame` of an open clip as '10RG' in the given row order.
inline std::vector<uint32_t> ReadPicture10(PnMediaFileBase& h, int w, int ht, uint32_t orientation,
                                           int frame, PnErr* result = nullptr) {
  PnMediaReadFormat rf;
  h.GetMediaReadFormat(&rf);
  std::vector<uint8_t> dst(
      std::max<size_t>(static_cast<size_t>(w) * ht * 4, V(rf.image.fileBytes)));
  auto r = ReadRequest(dst, kPixFmt_10RG, w, ht, w * 4, orientation, frame);
  const PnErr e = h.ReadImageFrame(&r);
  if (result) *result = e;
  std::vector<uint32_t> pic(static_cast<size_t>(w) * ht);
  std::memcpy(pic.data(), dst.data(), pic.size() * 4);
  return pic;
}

inline int Worst(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return 1 << 20;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst,
                       std::abs(static_cast<int>(Comp(a[i], c)) - static_cast<int>(Comp(b[i], c))));
  return worst;
}

// The picture upside down.
inline std::vector<uint32_t> Flipped(std::vector<uint32_t> pic, int w, int h) {
  for (int y = 0; y < h / 2; ++y)
    std::swap_ranges(pic.begin() + y * w, pic.begin() + (y + 1) * w, pic.begin() + (h - 1 - y) * w);
  return pic;
}

// Writes two frames of a new w x h clip "clip" in `code` into dir and opens
// it again (left open, its read format in *rf): frame 0 is given in the
// clip's row order, frame 1 in the other, which the writer flips. Checks
// the sizes the writer completes (2048-byte header, 32-bit pixels, files
// padded to 512 bytes) and what the reader reports, and that both frames
// read back as '10RG' within `tolerance` steps, in either row order.
inline void RoundTripTwoFrames(PnMediaFileBase& h, const fs::path& dir, const char* extension,
                               uint32_t code, int w, int ht, uint32_t orientation, int tolerance,
                               PnMediaReadFormat* rf) {
  const std::vector<uint32_t> pics[2] = {Picture10(w, ht, 0), Picture10(w, ht, 1)};
  auto f = VideoFormat(code, w, ht, orientation);
  ASSERT_EQ(h.CreateMediaFile("clip", nullptr, dir.c_str(), nullptr, &f, 4, 31, 0), 0);
  const uint32_t imageBytes = static_cast<uint32_t>(w * ht * 4);
  const uint32_t fileBytes = (2048 + imageBytes + 511) / 512 * 512;
  EXPECT_EQ(V(f.image.imageBytes), imageBytes);
  EXPECT_EQ(V(f.image.fileBytes), fileBytes);
  EXPECT_EQ(V(f.image.headerBytes), 2048u);
  EXPECT_EQ(V(f.image.bytesPerRow), static_cast<uint32_t>(w * 4));
  EXPECT_EQ(V(f.image.storedPixelsPerRow), static_cast<uint32_t>(w));
  EXPECT_EQ(V(f.image.bits), 10u);
  for (int k = 0; k < 2; ++k) {
    const uint32_t srcOrientation = k == 0 ? orientation : 1 - orientation;
    const auto bytes = Bytes(k == 0 ? pics[k] : Flipped(pics[k], w, ht));
    auto req =
        WriteRequest(bytes, kPixFmt_10RG, w, ht, static_cast<uint32_t>(w * 4), srcOrientation);
    ASSERT_EQ(h.WriteImageFrame(&req), 0);
  }
  ASSERT_EQ(h.Close(), 0);
  const std::string first = (dir / (std::string("clip_000000.") + extension)).string();
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(fs::file_size(dir / ("clip_00000" + std::to_string(k) + "." + extension)), fileBytes);

  *rf = EmptyRead();
  ASSERT_EQ(h.OpenMediaFile(first.c_str(), 0, nullptr, rf, 1, 13, 0, 0), 0);
  EXPECT_EQ(V(rf->frameCount), 2u);
  EXPECT_EQ(V(rf->image.width), w);
  EXPECT_EQ(V(rf->image.height), ht);
  EXPECT_EQ(V(rf->image.orientation), orientation);
  EXPECT_EQ(V(rf->image.headerBytes), 2048u);
  // Later frames may have headers up to 2048 bytes larger.
  EXPECT_EQ(V(rf->image.fileBytes), 2048 + imageBytes + 2048);
  EXPECT_EQ(V(rf->timeScale), 30000u);  // from the side-car
  EXPECT_EQ(V(rf->image.fieldOrder), kPnFieldUpperFirst);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    PnErr r = -1;
    EXPECT_LE(Worst(ReadPicture10(h, w, ht, orientation, k, &r), pics[k]), tolerance);
    EXPECT_EQ(r, 0);
    // Asked for in the other row order, the picture comes upside down.
    EXPECT_LE(Worst(ReadPicture10(h, w, ht, 1 - orientation, k), Flipped(pics[k], w, ht)),
              tolerance);
  }
}

inline uint32_t BE32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}
inline uint16_t BE16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}
inline float BEFloat(const std::vector<uint8_t>& b, size_t at) {
  const uint32_t bits = BE32(b, at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
inline std::string Text(const std::vector<uint8_t>& b, size_t at, size_t size) {
  std::string s(reinterpret_cast<const char*>(&b[at]), size);
  return s.substr(0, s.find('\0'));
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
}
inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v, bool big) {
  b[at] = static_cast<uint8_t>(big ? v >> 8 : v);
  b[at + 1] = static_cast<uint8_t>(big ? v : v >> 8);
}

}  // namespace film_test
