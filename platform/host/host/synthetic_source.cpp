/*
 * Computes a moving test picture with its frame number drawn in a box, writes it in the host's
 * pixel formats, and generates a sine tone per channel. The SyntheticPicture constructor does the
 * trigonometry once, into one table per column and one per row, and RowFixed combines them into
 * integer components where 1.0 is kOne. At and Row turn the same integers into floats, while
 * RenderPicture turns them into 8-bit, 16-bit, float or Y'CbCr samples through RowCodes and
 * CodeScale. Since these paths share the integers, a change to the formula in BlueAt must be
 * repeated in RowFixed.
 */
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

constexpr int32_t kOne = SyntheticPicture::kOne;
constexpr int kFraction = 15;  // kOne is 1 << kFraction

// Rounds to the nearest step of 1/32768, so 0.5 becomes 16384.
int32_t Fixed(double v) { return int32_t(std::lround(v * kOne)); }
int32_t ClampOne(int32_t v) { return std::clamp(v, 0, kOne); }
// 0..kOne to 0..255 and 0..32768, rounded half up as lround does.
uint8_t Code8(int32_t v) { return uint8_t((ClampOne(v) * 255 + kOne / 2) >> kFraction); }
// Full scale is 32768 and not 65535, so a component in 1/kOne needs clamping but no scaling.
uint16_t Code16(int32_t v) { return uint16_t(ClampOne(v)); }
float Float(int32_t v) { return float(v) / float(kOne); }

// memcpy lets p have any alignment; the bytes go out in the machine's own order.
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Studio-range Y'CbCr codes from components of 1/kOne: each code is an
// offset plus a weighted sum of R, G and B with the weights scaled by
// 2^kWeight, summed over one, two or four pixels (extra shift 0, 1, 2).
constexpr int kWeight = 16;

// Integer weights for one matrix and bit depth. With hd the luma weights are those of BT.709,
// otherwise those of BT.601. Code expects components in 1/kOne, summed over 2^extra pixels.
struct CodeScale {
  int64_t y[3], cb[3], cr[3];
  int32_t yOffset, cOffset, low, high;

  CodeScale(bool hd, bool tenBit) {
    const double kr = hd ? 0.2126 : 0.299, kb = hd ? 0.0722 : 0.114, kg = 1 - kr - kb;
    const double luma = tenBit ? 876 : 219, chroma = tenBit ? 896 : 224;
    const double w = double(int64_t{1} << kWeight);
    // Scales B-Y and R-Y so that the full swing is half of chroma either way. In 8 bits pure blue
    // gets sb * (1 - kb) = 112, which gives Cb 128 + 112 = 240, and pure yellow gets 16.
    const double sb = chroma / (2 * (1 - kb)), sr = chroma / (2 * (1 - kr));
    const double yw[3] = {luma * kr, luma * kg, luma * kb};
    const double cbw[3] = {-sb * kr, -sb * kg, sb * (1 - kb)};
    const double crw[3] = {sr * (1 - kr), -sr * kg, -sr * kb};
    for (int i = 0; i < 3; ++i) {
      y[i] = std::llround(yw[i] * w);
      cb[i] = std::llround(cbw[i] * w);
      cr[i] = std::llround(crw[i] * w);
    }
    yOffset = tenBit ? 64 : 16;
    cOffset = tenBit ? 512 : 128;
    // The limits keep codes 0 and 255 out of 8-bit output, and 0 to 3 and 1020 to 1023 out of
    // 10-bit output.
    low = tenBit ? 4 : 1;
    high = tenBit ? 1019 : 254;
  }

  int32_t Code(const int64_t* weight, int32_t offset, int64_t r, int64_t g, int64_t b,
               int extra) const {
    const int shift = kFraction + kWeight + extra;
    // The added half makes the shift round to nearest, for negative colour differences too, since
    // the shift rounds down. White in 8 bits sums to about 219 * 2^31, which needs 64 bits;
    // shifted by 31 it is 219, and the offset makes it 235.
    const int64_t sum = weight[0] * r + weight[1] * g + weight[2] * b + (int64_t{1} << (shift - 1));
    return std::clamp(offset + int32_t(sum >> shift), low, high);
  }
  int32_t Luma(int64_t r, int64_t g, int64_t b) const { return Code(y, yOffset, r, g, b, 0); }
  // clang-format off
  int32_t Cb(int64_t r, int64_t g, int64_t b, int extra) const { return Code(cb, cOffset, r, g, b, extra); }
  int32_t Cr(int64_t r, int64_t g, int64_t b, int extra) const { return Code(cr, cOffset, r, g, b, extra); }
  // clang-format on
};

// One row of the picture as components, and its Y'CbCr codes: luma per
// pixel (one more, repeating the last, for odd widths) and the colour
// differences of each pair of columns (the last pixel pairs with itself).
struct RowCodes {
  // One element more than the width, so that the arrays are not empty even for a picture of width
  // 0.
  std::vector<int32_t> r, g, b;
  std::vector<int32_t> luma, cb, cr;

  explicit RowCodes(int32_t w)
      // clang-format off
      : r(size_t(w) + 1), g(size_t(w) + 1), b(size_t(w) + 1), luma(size_t(w) + 1),
        cb(size_t(w) / 2 + 1), cr(size_t(w) / 2 + 1) {}
  // clang-format on

  void Read(const SyntheticPicture& picture, int32_t y) {
    picture.RowFixed(y, r.data(), g.data(), b.data());
  }
  // Works on the components of the last Read, so Read must come first. The extra element lets
  // packed 4:2:2 output fetch a second luma for the last pixel of an odd width.
  void Luma(const CodeScale& s, int32_t w) {
    for (int32_t x = 0; x < w; ++x)
      luma[size_t(x)] = s.Luma(r[size_t(x)], g[size_t(x)], b[size_t(x)]);
    if (w > 0) luma[size_t(w)] = luma[size_t(w) - 1];
  }
  // The pairs' colour differences; with `below`, the mean of both rows'.
  void Chroma(const CodeScale& s, int32_t w, const RowCodes* below = nullptr) {
    for (int32_t x = 0, i = 0; x < w; x += 2, ++i) {
      // With w = 5 the pairs are (0,1), (2,3) and (4,4), so the last one counts its pixel twice
      // and the divisor stays the same.
      const size_t a = size_t(x), c = size_t(std::min(x + 1, w - 1));
      int64_t sr = int64_t{r[a]} + r[c], sg = int64_t{g[a]} + g[c], sb = int64_t{b[a]} + b[c];
      int extra = 1;
      if (below) {
        sr += int64_t{below->r[a]} + below->r[c];
        sg += int64_t{below->g[a]} + below->g[c];
        sb += int64_t{below->b[a]} + below->b[c];
        // Four pixels are summed now, so Code has to shift by two bits more instead of one. The
        // mean is rounded once, at the end.
        extra = 2;
      }
      cb[size_t(i)] = s.Cb(sr, sg, sb, extra);
      cr[size_t(i)] = s.Cr(sr, sg, sb, extra);
    }
  }
};

}  // namespace

// Float counterpart of CodeScale's matrix, without offsets or code ranges: for components in 0..1,
// luma is in 0..1 and the differences in -0.5..0.5. Pure blue gives a Pb of 0.5.
Ypbpr ToYpbpr(const Rgb& c, bool hd) {
  const float kr = hd ? 0.2126f : 0.299f;
  const float kb = hd ? 0.0722f : 0.114f;
  const float kg = 1.0f - kr - kb;
  const float y = kr * c.r + kg * c.g + kb * c.b;
  return {y, (c.b - y) / (2.0f * (1.0f - kb)), (c.r - y) / (2.0f * (1.0f - kr))};
}

// These four take ToYpbpr's values to studio-range codes with the same offsets and limits as
// CodeScale. Luma 1 becomes 235 or 940, and a difference of 0.5 becomes 240 or 960.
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

// Negative sizes become 0, leaving empty tables. Red repeats after 60 frames, green after 45 and
// blue after 30, so the colours as a whole repeat after 180 frames and beyond that only the number
// tells frames apart.
SyntheticPicture::SyntheticPicture(int32_t width, int32_t height, int64_t frame)
    : width_(std::max(0, width)), height_(std::max(0, height)), frame_(frame) {
  const double p = double(frame);
  red_.resize(width_);
  sinX_.resize(width_);
  cosX_.resize(width_);
  for (int32_t x = 0; x < width_; ++x) {
    const double u = width_ ? double(x) / width_ : 0;
    red_[x] = Fixed(0.5 + 0.35 * std::sin(kTwoPi * (u + p / 60)));
    // Blue is a diagonal wave, 0.35 * sin(a + b), with a depending on the column and b on the row.
    // Storing the sines and cosines of both lets each pixel be found with two multiplications
    // through the addition theorem.
    const double a = kTwoPi * (u / 2 + p / 30);
    sinX_[x] = Fixed(0.35 * std::sin(a));
    cosX_[x] = Fixed(0.35 * std::cos(a));
  }
  green_.resize(height_);
  sinY_.resize(height_);
  cosY_.resize(height_);
  for (int32_t y = 0; y < height_; ++y) {
    const double v = height_ ? double(y) / height_ : 0;
    green_[y] = Fixed(0.5 + 0.35 * std::sin(kTwoPi * (v + p / 45)));
    const double b = kTwoPi * (v / 2);
    sinY_[y] = Fixed(std::sin(b));
    cosY_[y] = Fixed(std::cos(b));
  }

  // The digits are of the absolute value, most significant first, padded to four: 7 and -7 both
  // give 0007. Frame 0 still passes through the loop once, and longer numbers widen the box.
  int64_t n = frame < 0 ? -frame : frame;
  do {
    digits_.insert(digits_.begin(), int(n % 10));
    n /= 10;
  } while (n > 0);
  while (digits_.size() < 4) digits_.insert(digits_.begin(), 0);

  // Cell size and box origin are forced even, so box and glyph edges fall between chroma pairs and
  // no pair mixes the two sides. At 1920 x 1080 the cell is 20, the origin (120, 66), and four
  // digits reach to (620, 246).
  cell_ = std::max(2, (height_ / 54) & ~1);
  boxLeft_ = (width_ / 16) & ~1;
  boxTop_ = (height_ / 16) & ~1;
  boxRight_ = boxLeft_ + (int32_t(digits_.size()) * kGlyphPitch + 1) * cell_;
  // Nine cells are seven glyph rows and a margin above and below.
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
  // With the box at 120 and cells of 20, x = 265 lies in cell 7, so cx is 6: digit 1, column 0.
  // The first cell gives -1 and is margin.
  const int32_t cx = (x - boxLeft_) / cell_ - 1;  // cell column after the margin
  const int32_t cy = (y - boxTop_) / cell_ - 1;
  if (cx < 0 || cy < 0 || cy >= 7) return false;
  const int32_t digit = cx / kGlyphPitch;
  const int32_t col = cx % kGlyphPitch;
  if (digit >= int32_t(digits_.size()) || col >= 5) return false;
  return (kGlyphs[digits_[digit]][cy] >> (4 - col)) & 1;
}

// The products stay below 2^31: the column terms are at most 0.35 of kOne.
int32_t SyntheticPicture::BlueAt(int32_t x, int32_t y) const {
  // Both factors are in 1/kOne, so the products are in 1/kOne squared; the shift brings them back,
  // and the added half rounds.
  return kOne / 2 + ((sinX_[x] * cosY_[y] + cosX_[x] * sinY_[y] + kOne / 2) >> kFraction);
}

Rgb SyntheticPicture::At(int32_t x, int32_t y) const {
  // The box is tested first because it covers the waves. Outside it the tables are read without a
  // range check, so x and y must lie inside the picture.
  if (InBox(x, y)) {
    const float v = Float(Fixed(GlyphAt(x, y) ? kGlyphLevel : kBoxLevel));
    return {v, v, v};
  }
  return {Float(red_[x]), Float(green_[y]), Float(BlueAt(x, y))};
}

void SyntheticPicture::Row(int32_t y, Rgb* out) const {
  const size_t n = static_cast<size_t>(width_);
  std::vector<int32_t> r(n), g(n), b(n);
  RowFixed(y, r.data(), g.data(), b.data());
  for (int32_t x = 0; x < width_; ++x)
    out[x] = {Float(r[size_t(x)]), Float(g[size_t(x)]), Float(b[size_t(x)])};
}

// Fills width_ elements of each array; y must be a valid row. Colours are written first and the
// box then painted over them.
void SyntheticPicture::RowFixed(int32_t y, int32_t* red, int32_t* green, int32_t* blue) const {
  const int32_t gy = green_[y], cy = cosY_[y], sy = sinY_[y];
  const int32_t* sx = sinX_.data();
  const int32_t* cx = cosX_.data();
  std::memcpy(red, red_.data(), sizeof(int32_t) * size_t(width_));
  for (int32_t x = 0; x < width_; ++x) {
    green[x] = gy;
    blue[x] = kOne / 2 + ((sx[x] * cy + cx[x] * sy + kOne / 2) >> kFraction);
  }
  if (y < boxTop_ || y >= boxBottom_) return;
  const int32_t box = Fixed(kBoxLevel), glyph = Fixed(kGlyphLevel);
  // A narrow picture can be smaller than its number box, so the box is cut at the right edge.
  for (int32_t x = boxLeft_; x < std::min(boxRight_, width_); ++x)
    red[x] = green[x] = blue[x] = GlyphAt(x, y) ? glyph : box;
}

// Returns false for an unknown format or a missing plane, before anything is written. `top`
// addresses the topmost row, and a negative rowBytes steps upwards through memory. Alpha or filler
// is written as opaque.
bool RenderPicture(const SyntheticPicture& picture, uint32_t format, uint8_t* top, int32_t rowBytes,
                   uint8_t* plane1, int32_t rowBytes1, uint8_t* plane2, int32_t rowBytes2) {
  const HostPixelFormat* f = FindHostPixelFormat(format);
  if (!f || !top) return false;
  const int32_t w = picture.Width();
  const int32_t h = picture.Height();
  const bool hd = HostUsesHdMatrix(h);
  const CodeScale scale8(hd, false);
  RowCodes row(w), next(w);

  if (f->layout == PixelLayout::kYV12) {
    if (!plane1 || !plane2) return false;
    for (int32_t y = 0; y < h; y += 2) {
      row.Read(picture, y);
      row.Luma(scale8, w);
      uint8_t* luma0 = top + int64_t(y) * rowBytes;
      for (int32_t x = 0; x < w; ++x) luma0[x] = uint8_t(row.luma[size_t(x)]);
      if (y + 1 < h) {
        next.Read(picture, y + 1);
        next.Luma(scale8, w);
        uint8_t* luma1 = top + int64_t(y + 1) * rowBytes;
        for (int32_t x = 0; x < w; ++x) luma1[x] = uint8_t(next.luma[size_t(x)]);
      }
      // The last row of an odd height has no row below and is paired with itself, which leaves its
      // mean unchanged.
      row.Chroma(scale8, w, y + 1 < h ? &next : &row);
      // In YV12 the first chroma plane is V (Cr) and the second U (Cb).
      uint8_t* v = plane1 + int64_t(y / 2) * rowBytes1;
      uint8_t* u = plane2 + int64_t(y / 2) * rowBytes2;
      for (int32_t i = 0; i < (w + 1) / 2; ++i) {
        u[i] = uint8_t(row.cb[size_t(i)]);
        v[i] = uint8_t(row.cr[size_t(i)]);
      }
    }
    return true;
  }

  const CodeScale scale10(hd, true);
  const int32_t* r = row.r.data();
  const int32_t* g = row.g.data();
  const int32_t* b = row.b.data();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = top + int64_t(y) * rowBytes;
    row.Read(picture, y);
    switch (f->layout) {
      case PixelLayout::kBGRA8:
      case PixelLayout::kBGRX8:
        for (int32_t x = 0; x < w; ++x, p += 4) {
          p[0] = Code8(b[x]), p[1] = Code8(g[x]), p[2] = Code8(r[x]), p[3] = 255;
        }
        break;
      case PixelLayout::kARGB8:
        for (int32_t x = 0; x < w; ++x, p += 4) {
          p[0] = 255, p[1] = Code8(r[x]), p[2] = Code8(g[x]), p[3] = Code8(b[x]);
        }
        break;
      case PixelLayout::kBGRA16:
        for (int32_t x = 0; x < w; ++x, p += 8) {
          Put16(p, Code16(b[x])), Put16(p + 2, Code16(g[x]));
          Put16(p + 4, Code16(r[x])), Put16(p + 6, 32768);
        }
        break;
      case PixelLayout::kARGB16:
        for (int32_t x = 0; x < w; ++x, p += 8) {
          Put16(p, 32768), Put16(p + 2, Code16(r[x]));
          Put16(p + 4, Code16(g[x])), Put16(p + 6, Code16(b[x]));
        }
        break;
      case PixelLayout::kBGRX32f:
        for (int32_t x = 0; x < w; ++x, p += 16) {
          const float v[4] = {Float(b[x]), Float(g[x]), Float(r[x]), 1.0f};
          std::memcpy(p, v, 16);
        }
        break;
      case PixelLayout::kVUYA8:
        for (int32_t x = 0; x < w; ++x, p += 4) {
          p[0] = uint8_t(scale8.Cr(r[x], g[x], b[x], 0)),
          p[1] = uint8_t(scale8.Cb(r[x], g[x], b[x], 0));
          p[2] = uint8_t(scale8.Luma(r[x], g[x], b[x])), p[3] = 255;
        }
        break;
      case PixelLayout::kUYVY8:
      case PixelLayout::kYUY2_8: {
        row.Luma(scale8, w);
        row.Chroma(scale8, w);
        const bool uyvy = f->layout == PixelLayout::kUYVY8;
        // Two pixels go out per step even at an odd width, so w = 5 writes 12 bytes and the row
        // must have room for them.
        for (int32_t x = 0; x < w; x += 2, p += 4) {
          const uint8_t cb = uint8_t(row.cb[size_t(x / 2)]), cr = uint8_t(row.cr[size_t(x / 2)]);
          const uint8_t y0 = uint8_t(row.luma[size_t(x)]), y1 = uint8_t(row.luma[size_t(x) + 1]);
          if (uyvy) {
            p[0] = cb, p[1] = y0, p[2] = cr, p[3] = y1;
          } else {
            p[0] = y0, p[1] = cb, p[2] = y1, p[3] = cr;
          }
        }
        break;
      }
      case PixelLayout::kV210: {
        // Without pixels, w - 1 would be -1 and no valid index for the padding.
        if (w == 0) break;
        row.Luma(scale10, w);
        row.Chroma(scale10, w);
        // Samples in v210 order (Cb Y Cr Y ...), whole groups of six
        // pixels padded with the last pixel.
        const int32_t groups = (w + 5) / 6;
        // i / 4 is the pair of pixels and i % 4 the component in it, so i = 6 is the Cr of pair 1.
        // Clamping to w - 1 repeats the last pixel in the padding.
        auto sample = [&](int32_t i) -> uint32_t {
          const int32_t x = std::min(2 * (i / 4), w - 1);
          switch (i % 4) {
            case 0: return uint32_t(row.cb[size_t(x / 2)]);
            case 1: return uint32_t(row.luma[size_t(x)]);
            case 2: return uint32_t(row.cr[size_t(x / 2)]);
            default: return uint32_t(row.luma[size_t(std::min(2 * (i / 4) + 1, w - 1))]);
          }
        };
        for (int32_t gr = 0; gr < groups; ++gr, p += 16) {
          for (int i = 0; i < 4; ++i) {
            const int32_t s = gr * 12 + 3 * i;
            // Three 10-bit samples fill a word from the lowest bits up. CodeScale's upper limit of
            // 1019 keeps each within its ten bits. Word 1 of a group holds Y1, the Cb of pair 1,
            // and Y2.
            Put32(p + 4 * i, sample(s) | sample(s + 1) << 10 | sample(s + 2) << 20);
          }
        }
        break;
      }
      case PixelLayout::kYV12: break;
    }
  }
  return true;
}

double ToneFrequency(int channel) { return 440.0 * (channel + 1); }

float ToneSample(int channel, int64_t sampleIndex, double sampleRate) {
  // Reduce the phase in whole periods first so long sequences keep their
  // precision.
  const double f = ToneFrequency(channel);
  // Channel 0 at 48000 samples a second reaches 1.375 cycles at sample 150, so the phase is 0.375.
  // floor keeps the phase from going negative for indices below 0.
  const double cycles = f * double(sampleIndex) / sampleRate;
  const double phase = cycles - std::floor(cycles);
  return float(kToneAmplitude * std::sin(kTwoPi * phase));
}

}  // namespace host
