#include "host/synthetic_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "host/host_pixel_formats.h"

namespace host {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr float kBoxLevel = 0.12f;
constexpr float kGlyphLevel = 0.88f;

// 5 x 7 glyphs of the ten digits, top row first, bit 4 the leftmost column.
constexpr uint8_t kGlyphs[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};
constexpr int kGlyphPitch = 6;  // cells per digit, spacing included

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

uint8_t Code8(float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); }
uint16_t Code16(float v) { return uint16_t(std::lround(Clamp01(v) * 32768.0f)); }

void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

Ypbpr ToYpbpr(const Rgb& c, bool hd) {
  const float kr = hd ? 0.2126f : 0.299f;
  const float kb = hd ? 0.0722f : 0.114f;
  const float kg = 1.0f - kr - kb;
  const float y = kr * c.r + kg * c.g + kb * c.b;
  return {y, (c.b - y) / (2.0f * (1.0f - kb)), (c.r - y) / (2.0f * (1.0f - kr))};
}

uint8_t LumaCode8(float y) { return uint8_t(std::clamp<long>(std::lround(16 + 219 * y), 1, 254)); }
uint8_t ChromaCode8(float c) {
  return uint8_t(std::clamp<long>(std::lround(128 + 224 * c), 1, 254));
}
uint16_t LumaCode10(float y) {
  return uint16_t(std::clamp<long>(std::lround(64 + 876 * y), 4, 1019));
}
uint16_t ChromaCode10(float c) {
  return uint16_t(std::clamp<long>(std::lround(512 + 896 * c), 4, 1019));
}

SyntheticPicture::SyntheticPicture(int32_t width, int32_t height, int64_t frame)
    : width_(std::max(0, width)), height_(std::max(0, height)), frame_(frame) {
  const double p = double(frame);
  red_.resize(width_);
  sinX_.resize(width_);
  cosX_.resize(width_);
  for (int32_t x = 0; x < width_; ++x) {
    const double u = width_ ? double(x) / width_ : 0;
    red_[x] = float(0.5 + 0.35 * std::sin(kTwoPi * (u + p / 60)));
    const double a = kTwoPi * (u / 2 + p / 30);
    sinX_[x] = float(std::sin(a));
    cosX_[x] = float(std::cos(a));
  }
  green_.resize(height_);
  sinY_.resize(height_);
  cosY_.resize(height_);
  for (int32_t y = 0; y < height_; ++y) {
    const double v = height_ ? double(y) / height_ : 0;
    green_[y] = float(0.5 + 0.35 * std::sin(kTwoPi * (v + p / 45)));
    const double b = kTwoPi * (v / 2);
    sinY_[y] = float(std::sin(b));
    cosY_[y] = float(std::cos(b));
  }

  int64_t n = frame < 0 ? -frame : frame;
  do {
    digits_.insert(digits_.begin(), int(n % 10));
    n /= 10;
  } while (n > 0);
  while (digits_.size() < 4) digits_.insert(digits_.begin(), 0);

  cell_ = std::max(2, (height_ / 54) & ~1);
  boxLeft_ = (width_ / 16) & ~1;
  boxTop_ = (height_ / 16) & ~1;
  boxRight_ = boxLeft_ + (int32_t(digits_.size()) * kGlyphPitch + 1) * cell_;
  boxBottom_ = boxTop_ + 9 * cell_;
}

void SyntheticPicture::NumberBox(int32_t* left, int32_t* top, int32_t* right,
                                 int32_t* bottom) const {
  *left = boxLeft_;
  *top = boxTop_;
  *right = boxRight_;
  *bottom = boxBottom_;
}

bool SyntheticPicture::InBox(int32_t x, int32_t y) const {
  return x >= boxLeft_ && x < boxRight_ && y >= boxTop_ && y < boxBottom_;
}

bool SyntheticPicture::GlyphAt(int32_t x, int32_t y) const {
  const int32_t cx = (x - boxLeft_) / cell_ - 1;  // cell column after the margin
  const int32_t cy = (y - boxTop_) / cell_ - 1;
  if (cx < 0 || cy < 0 || cy >= 7) return false;
  const int32_t digit = cx / kGlyphPitch;
  const int32_t col = cx % kGlyphPitch;
  if (digit >= int32_t(digits_.size()) || col >= 5) return false;
  return (kGlyphs[digits_[digit]][cy] >> (4 - col)) & 1;
}

Rgb SyntheticPicture::At(int32_t x, int32_t y) const {
  if (InBox(x, y)) {
    const float v = GlyphAt(x, y) ? kGlyphLevel : kBoxLevel;
    return {v, v, v};
  }
  const float blue = 0.5f + 0.35f * (sinX_[x] * cosY_[y] + cosX_[x] * sinY_[y]);
  return {red_[x], green_[y], blue};
}

void SyntheticPicture::Row(int32_t y, Rgb* out) const {
  for (int32_t x = 0; x < width_; ++x) out[x] = At(x, y);
}

bool RenderPicture(const SyntheticPicture& picture, uint32_t format, uint8_t* top,
                   int32_t rowBytes, uint8_t* plane1, int32_t rowBytes1, uint8_t* plane2,
                   int32_t rowBytes2) {
  const HostPixelFormat* f = FindHostPixelFormat(format);
  if (!f || !top) return false;
  const int32_t w = picture.Width();
  const int32_t h = picture.Height();
  const bool hd = HostUsesHdMatrix(h);
  std::vector<Rgb> row(w + 1), next(w + 1);
  std::vector<Ypbpr> yuv(w + 1), yuvNext(w + 1);

  auto toYuv = [&](const std::vector<Rgb>& in, std::vector<Ypbpr>& out) {
    for (int32_t x = 0; x < w; ++x) out[x] = ToYpbpr(in[x], hd);
    if (w > 0) out[w] = out[w - 1];  // odd widths pair the last pixel with itself
  };
  // Chroma of the pair starting at an even column: the pair's mean.
  auto pairChroma = [&](const std::vector<Ypbpr>& in, int32_t x, float* pb, float* pr) {
    const Ypbpr& a = in[std::min(x, w - 1)];
    const Ypbpr& b = in[std::min(x + 1, w)];
    *pb = (a.pb + b.pb) / 2;
    *pr = (a.pr + b.pr) / 2;
  };

  if (f->layout == PixelLayout::kYV12) {
    if (!plane1 || !plane2) return false;
    for (int32_t y = 0; y < h; y += 2) {
      picture.Row(y, row.data());
      toYuv(row, yuv);
      if (y + 1 < h) {
        picture.Row(y + 1, next.data());
        toYuv(next, yuvNext);
      } else {
        yuvNext = yuv;
      }
      uint8_t* luma0 = top + int64_t(y) * rowBytes;
      for (int32_t x = 0; x < w; ++x) luma0[x] = LumaCode8(yuv[x].y);
      if (y + 1 < h) {
        uint8_t* luma1 = top + int64_t(y + 1) * rowBytes;
        for (int32_t x = 0; x < w; ++x) luma1[x] = LumaCode8(yuvNext[x].y);
      }
      uint8_t* v = plane1 + int64_t(y / 2) * rowBytes1;
      uint8_t* u = plane2 + int64_t(y / 2) * rowBytes2;
      for (int32_t x = 0; x < w; x += 2) {
        float pb0, pr0, pb1, pr1;
        pairChroma(yuv, x, &pb0, &pr0);
        pairChroma(yuvNext, x, &pb1, &pr1);
        u[x / 2] = ChromaCode8((pb0 + pb1) / 2);
        v[x / 2] = ChromaCode8((pr0 + pr1) / 2);
      }
    }
    return true;
  }

  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = top + int64_t(y) * rowBytes;
    picture.Row(y, row.data());
    switch (f->layout) {
      case PixelLayout::kBGRA8:
      case PixelLayout::kBGRX8:
        for (int32_t x = 0; x < w; ++x, p += 4) {
          p[0] = Code8(row[x].b), p[1] = Code8(row[x].g), p[2] = Code8(row[x].r), p[3] = 255;
        }
        break;
      case PixelLayout::kARGB8:
        for (int32_t x = 0; x < w; ++x, p += 4) {
          p[0] = 255, p[1] = Code8(row[x].r), p[2] = Code8(row[x].g), p[3] = Code8(row[x].b);
        }
        break;
      case PixelLayout::kBGRA16:
        for (int32_t x = 0; x < w; ++x, p += 8) {
          Put16(p, Code16(row[x].b)), Put16(p + 2, Code16(row[x].g));
          Put16(p + 4, Code16(row[x].r)), Put16(p + 6, 32768);
        }
        break;
      case PixelLayout::kARGB16:
        for (int32_t x = 0; x < w; ++x, p += 8) {
          Put16(p, 32768), Put16(p + 2, Code16(row[x].r));
          Put16(p + 4, Code16(row[x].g)), Put16(p + 6, Code16(row[x].b));
        }
        break;
      case PixelLayout::kBGRX32f:
        for (int32_t x = 0; x < w; ++x, p += 16) {
          const float v[4] = {row[x].b, row[x].g, row[x].r, 1.0f};
          std::memcpy(p, v, 16);
        }
        break;
      case PixelLayout::kVUYA8:
        for (int32_t x = 0; x < w; ++x, p += 4) {
          const Ypbpr c = ToYpbpr(row[x], hd);
          p[0] = ChromaCode8(c.pr), p[1] = ChromaCode8(c.pb), p[2] = LumaCode8(c.y), p[3] = 255;
        }
        break;
      case PixelLayout::kUYVY8:
      case PixelLayout::kYUY2_8: {
        toYuv(row, yuv);
        const bool uyvy = f->layout == PixelLayout::kUYVY8;
        for (int32_t x = 0; x < w; x += 2, p += 4) {
          float pb, pr;
          pairChroma(yuv, x, &pb, &pr);
          const uint8_t y0 = LumaCode8(yuv[x].y), y1 = LumaCode8(yuv[std::min(x + 1, w)].y);
          if (uyvy) {
            p[0] = ChromaCode8(pb), p[1] = y0, p[2] = ChromaCode8(pr), p[3] = y1;
          } else {
            p[0] = y0, p[1] = ChromaCode8(pb), p[2] = y1, p[3] = ChromaCode8(pr);
          }
        }
        break;
      }
      case PixelLayout::kV210: {
        toYuv(row, yuv);
        // Samples of the row in v210 order: Cb Y Cr Y ..., padded to whole
        // groups of six pixels with the last pixel.
        const int32_t groups = (w + 5) / 6;
        std::vector<uint16_t> s;
        s.reserve(size_t(groups) * 12);
        for (int32_t x = 0; x < groups * 6; x += 2) {
          float pb, pr;
          const int32_t xa = std::min(x, w - 1);
          pairChroma(yuv, xa & ~1, &pb, &pr);
          s.push_back(ChromaCode10(pb));
          s.push_back(LumaCode10(yuv[xa].y));
          s.push_back(ChromaCode10(pr));
          s.push_back(LumaCode10(yuv[std::min(x + 1, w - 1)].y));
        }
        for (int32_t g = 0; g < groups; ++g, p += 16) {
          const uint16_t* q = &s[size_t(g) * 12];
          for (int i = 0; i < 4; ++i) {
            Put32(p + 4 * i, uint32_t(q[3 * i]) | uint32_t(q[3 * i + 1]) << 10 |
                                 uint32_t(q[3 * i + 2]) << 20);
          }
        }
        break;
      }
      case PixelLayout::kYV12:
        break;
    }
  }
  return true;
}

double ToneFrequency(int channel) { return 440.0 * (channel + 1); }

float ToneSample(int channel, int64_t sampleIndex, double sampleRate) {
  // Reduce the phase in whole periods first so long sequences keep their
  // precision.
  const double f = ToneFrequency(channel);
  const double cycles = f * double(sampleIndex) / sampleRate;
  const double phase = cycles - std::floor(cycles);
  return float(kToneAmplitude * std::sin(kTwoPi * phase));
}

}  // namespace host
