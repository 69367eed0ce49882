/*
 * Holds three float curves in one block, red, green, then blue, and reshapes them in place. Open
 * allocates the block and Reset fills in the identity; an Apply method then replaces entries by a
 * function of their present values, so effects compound and their order matters. The zoned
 * operations blend three results with weight curves shared by the whole process. The Build methods
 * only read the block and convert it to integer tables.
 */
#include "frame/util_lut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr int kLevels = CUtilLut::kLevels;
constexpr float kTop = 1023.0f;

// Shadows, midtones and highlights, in that order, in one block.
float gWeights[3 * kLevels];
std::once_flag gWeightsOnce;

// With b = i / 1023 the weights are (1 - b)^2, 2b(1 - b) and b^2. They add up to 1 apart from
// rounding, so an adjustment that is equal in all three zones acts in full at every level. At b =
// 0.5 the split is 0.25, 0.5 and 0.25.
void BuildWeights() {
  for (int i = 0; i < kLevels; ++i) {
    const float b = static_cast<float>(i) / kTop;
    gWeights[i] = static_cast<float>((1.0 - b) * (1.0 - b));
    gWeights[kLevels + i] = static_cast<float>(i) * (2.0f * (1.0f - b)) / kTop;
    gWeights[2 * kLevels + i] = static_cast<float>(double{b} * b);
  }
}

// A weight lookup's index: the level truncated, kept on the curve.
int WeightIndex(float v) {
  // Written as a negation so that not a number also lands here and never reaches the integer
  // conversion.
  if (!(v >= 0.0f)) return 0;
  if (v >= kTop) return kLevels - 1;
  return static_cast<int>(v);
}

// Zones 1 to 3 weigh a level with the highlight, midtone and shadow curve.
float ZoneWeight(int zone, float level) {
  const int i = WeightIndex(level);
  switch (zone) {
    case 1: return gWeights[2 * kLevels + i];
    case 2: return gWeights[kLevels + i];
    default: return gWeights[i];
  }
}

// Not a number fails both comparisons and comes back unchanged, unlike in ClampTo.
float Limit(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Clamp to W: not a number counts as the top.
float ClampTo(float v, float w) {
  if (std::isnan(v)) return w;
  return v < 0.0f ? 0.0f : (v > w ? w : v);
}

// A float truncated toward zero; not a number and values past the int
// range saturate instead of being undefined.
int Trunc(float v) {
  if (std::isnan(v)) return 0;
  // 2147483520 is the largest float below 2^31, so whatever passes both tests fits an int.
  if (v >= 2147483520.0f) return 2147483647;
  if (v <= -2147483520.0f) return -2147483647;
  return static_cast<int>(v);
}

// An entry as a level for the integer tables (0..1023).
unsigned Level(float v) {
  const int i = Trunc(v);
  return static_cast<unsigned>(std::clamp(i, 0, kLevels - 1));
}

}  // namespace

CUtilLut::CUtilLut() { std::call_once(gWeightsOnce, &BuildWeights); }

CUtilLut::~CUtilLut() { CUtilLut::Close(); }

const float* CUtilLut::Shadows() {
  // Repeated here because a static accessor can be called before any LUT has been constructed.
  std::call_once(gWeightsOnce, &BuildWeights);
  return gWeights;
}
const float* CUtilLut::Midtones() { return Shadows() + kLevels; }
const float* CUtilLut::Highlights() { return Shadows() + 2 * kLevels; }

void CUtilLut::Copy(CUtilLut* other) {
  // Copying from itself would free the table before it is read.
  if (other == nullptr || other == this) return;
  delete[] mTable;
  mTable = nullptr;
  mWhiteLevel = other->QueryWhiteLevel();
  mTable = new (std::nothrow) float[kEntries];
  float* red = nullptr;
  other->QueryBasePointers(&red, nullptr, nullptr);
  // The red pointer is the start of the whole block, so one copy takes all three curves.
  if (mTable != nullptr && red != nullptr) std::memcpy(mTable, red, sizeof(float) * kEntries);
}

// A second call keeps the present table and its values. If no memory can be had the table stays
// null, and the Apply, Build and Reset methods then do nothing.
long CUtilLut::Open() {
  if (mTable == nullptr) mTable = new (std::nothrow) float[kEntries];
  return 0;
}

long CUtilLut::Close() {
  delete[] mTable;
  mTable = nullptr;
  return 0;
}

void CUtilLut::Reset() {
  if (mTable == nullptr) return;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < kLevels; ++i) Curve(c)[i] = static_cast<float>(i);
}

void CUtilLut::SetWhiteLevel(float whiteLevel) { mWhiteLevel = whiteLevel; }
float CUtilLut::QueryWhiteLevel() { return mWhiteLevel; }

float CUtilLut::WhiteClamped() const { return Limit(mWhiteLevel, 0.0f, kTop); }

void CUtilLut::QueryBasePointers(float** red, float** green, float** blue) {
  if (red) *red = mTable;
  if (green) *green = mTable ? mTable + kLevels : nullptr;
  if (blue) *blue = mTable ? mTable + 2 * kLevels : nullptr;
}

// Between 0 and 100 percent the curve is a line of slope 1 / (1 - k) through (r, r), cut off at 0
// and at white. With r = 511.5, white 1023 and 50 percent, lo is 255.75, s is 2 and hi is 767.25:
// levels up to 255.75 become 0, 511.5 stays, and 767.25 upward becomes 1023.
float CUtilLut::ContrastFunction(float v, float contrastPercent, float r) {
  const float w = mWhiteLevel;
  const float k = contrastPercent * 0.01f;
  if (k == 0.0f) return v;
  if (k > 0.0f && k < 1.0f) {
    const float lo = k * r;
    const float s = r / (r - lo);
    const float hi = w / s + lo;
    if (v <= lo) return 0.0f;
    if (v < hi) return (v - lo) * s;
    return w;
  }
  // Full contrast is a step at r; the slope formula above would divide by zero here.
  if (k == 1.0f) return v < r ? 0.0f : w;
  // Negative contrast pulls levels toward r: at -50 percent with r = 511.5, level 0 becomes 255.75
  // and 1023 becomes 767.25.
  if (k < 0.0f && k > -1.0f) return ((r - (-k) * r) / r) * v + (-k) * r;
  if (k == -1.0f) return r;
  return 0.0f;
}

void CUtilLut::ApplyGamma(float* p) {
  if (mTable == nullptr || p == nullptr) return;
  // A parameter of 10 is neutral. A parameter of 5 gives the exponent 0.5, which takes level 256
  // (a quarter of 1024) to 512.
  const double e = p[0] / 10.0f;
  const float w = WhiteClamped();
  for (int i = 0; i < kEntries; ++i) {
    mTable[i] = ClampTo(static_cast<float>(1024.0 * std::pow(mTable[i] / 1024.0, e)), w);
  }
}

void CUtilLut::ApplyBalance(float* p) {
  if (mTable == nullptr || p == nullptr) return;
  for (int c = 0; c < 3; ++c) {
    float* curve = Curve(c);
    // A gain of 255 leaves the curve alone; 510 doubles it, so 400 becomes 800 and 600 stops at
    // 1023. The limit is the top of the scale, not the white level.
    for (int i = 0; i < kLevels; ++i) curve[i] = Limit(curve[i] * p[c] / 255.0f, 0.0f, kTop);
  }
}

void CUtilLut::ApplyArithmetic(float* p) {
  if (mTable == nullptr || p == nullptr) return;
  const int op = Trunc(p[0]);
  for (int c = 0; c < 3; ++c) {
    // The operand comes on a 0 to 255 scale: 51 becomes 204.6. Operators 0 to 4 use its truncated
    // form, 204, with the truncated level; the others work on the floats.
    const float h = Limit(p[1 + c] * kTop / 255.0f, 0.0f, kTop);
    const int hi = Trunc(h);
    const float f = (kTop - h) / kTop;
    float* curve = Curve(c);
    for (int i = 0; i < kLevels; ++i) {
      const float x = curve[i];
      const int xi = Trunc(x);
      float y;
      switch (op) {
        case 0: y = static_cast<float>(xi & hi); break;
        case 1: y = static_cast<float>(xi | hi); break;
        case 2: y = static_cast<float>(xi ^ hi); break;
        case 3: y = static_cast<float>(xi + hi); break;
        case 4: y = static_cast<float>(xi - hi); break;
        // Since 1 - f is h / 1023, this blends the level with its inverse: h = 0 keeps the level
        // and h = 1023 inverts it.
        case 5: y = (kTop - x) * (1.0f - f) + x * f; break;
        case 6: y = std::min(x, h); break;
        case 7: y = std::max(x, h); break;
        case 8: y = x < h ? 0.0f : x; break;
        case 9: y = x > h ? 0.0f : x; break;
        case 11: y = x * h / kTop; break;
        default: y = x; break;
      }
      curve[i] = ClampTo(y, mWhiteLevel);
    }
  }
}

void CUtilLut::ApplyInvert(float* p) {
  if (mTable == nullptr || p == nullptr) return;
  const int selector = Trunc(p[0]);
  const float a = Limit(p[1] / 100.0f, 0.0f, 1.0f);
  // With last at -1 the loop below is empty, which is what a selector other than 0, 1 or 2 gets.
  int first = 0, last = -1;
  if (selector == 0)
    first = 0, last = 2;
  else if (selector == 1)
    first = last = 1;
  else if (selector == 2)
    first = last = 2;
  for (int c = first; c <= last; ++c) {
    float* curve = Curve(c);
    for (int i = 0; i < kLevels; ++i) {
      const float x = curve[i];
      // The amount blends the original back in: 0 inverts fully, 1 changes nothing, and 0.25 takes
      // level 1023 to 255.75.
      curve[i] = ClampTo((kTop - x) * (1.0f - a) + x * a, mWhiteLevel);
    }
  }
}

void CUtilLut::ApplyBrightness(float* p) {
  if (mTable == nullptr || p == nullptr) return;
  // Both parameters arrive as a hundred times their percentage. A brightness of 2500 gives b =
  // 0.1, a lift of 102.3 at white 1023.
  const float b = p[0] / 100.0f / 2.5f * 0.01f;
  const float percent = p[1] / 100.0f;
  const float range = std::min(mWhiteLevel, 511.5f);
  const float lift = mWhiteLevel * b;
  for (int i = 0; i < kEntries; ++i) {
    const float x = mTable[i];
    // Brighten first when the contrast grows, last when it shrinks.
    const float y = percent > 0.0f ? ContrastFunction(x + lift, percent, range)
                                   : ContrastFunction(x, percent, range) + lift;
    mTable[i] = Limit(y, 0.0f, kTop);
  }
}

// Reads parameters up to index 21. Master and channel values are added and the neutral value taken
// off once, so 95 and 95 give a black point of 95.
void CUtilLut::ApplyLog(float* p) {
  if (mTable == nullptr || p == nullptr) return;
  const float w = WhiteClamped();
  const bool logToLinear = p[0] < 1.0f;
  for (int c = 0; c < 3; ++c) {
    const int base = 6 + 6 * c;
    const float black = Limit(p[1] + p[base] - 95.0f, 0.0f, w);
    const float white = Limit(p[2] + p[base + 1] - 685.0f, 0.0f, w);
    const float g = Limit(p[3] + p[base + 2] - 1.0f, 0.0f, 5.0f);
    const double q = g / 1.7;
    float d = p[4] + p[base + 3] - 0.6f;
    if (d < 0.0f) d = 0.0f;
    // 0.0004 is 0.002 / 5, so t stops falling once d passes 5.
    const double t = d > 5.0f ? 0.0004 : 0.002 / d;
    const double n = std::pow(std::pow(10.0, (black - white) * t), q);
    // Chosen so that the log to linear curve sends the black point to 0 and the white point to w.
    // With black 95, white 685, g = 1, d = 0.6 and w = 1023, n is about 0.07 and bigQ about 1100.
    const float bigQ = static_cast<float>(w / (1.0 - n));
    float* curve = Curve(c);
    for (int i = 0; i < kLevels; ++i) {
      const float x = curve[i];
      double y;
      // The two branches are inverses of each other: the second sends 0 back to black and w back
      // to white.
      if (logToLinear)
        y = std::pow(std::pow(10.0, (x - white) * t), q) * bigQ - (bigQ - w);
      else
        y = std::log10(std::pow((bigQ - w + x) / bigQ, 1.7 / g)) / t + white;
      curve[i] = ClampTo(static_cast<float>(y), w);
    }
  }
}

// Reads parameters up to index 78: the master group starts at 1, channel groups at 5c + 1, zone
// groups at 20z + 1, and zone and channel groups at 20z + 5c + 1. Gamma and gain are neutral at 1,
// so their distances from 1 add up: a master gain of 1.2 and a zone gain of 1.1 make 1.3. Offsets
// are percentages of white and simply add.
void CUtilLut::ApplyGamma2(float* p) {
  if (mTable == nullptr || p == nullptr) return;
  const float w = WhiteClamped();
  for (int c = 1; c <= 3; ++c) {
    const float gc = Limit(p[1] + p[5 * c + 1] - 1.0f, 0.0f, 10.0f);
    const float kc = Limit(p[2] + p[5 * c + 2] - 1.0f, 0.0f, 10.0f);
    const float oc = Limit(p[3] + p[5 * c + 3], -100.0f, 100.0f);
    float gain[4], offset[4];
    double exponent[4];
    for (int z = 1; z <= 3; ++z) {
      gain[z] = Limit((p[20 * z + 2] - 1.0f) + (p[20 * z + 5 * c + 2] - 1.0f) + kc, 0.0f, 10.0f);
      offset[z] = Limit(p[20 * z + 3] + p[20 * z + 5 * c + 3] + oc, -100.0f, 100.0f) / 100.0f;
      exponent[z] =
          1.0 / Limit((p[20 * z + 1] - 1.0f) + (p[20 * z + 5 * c + 1] - 1.0f) + gc, 0.0f, 10.0f);
    }
    float* curve = Curve(c - 1);
    for (int i = 0; i < kLevels; ++i) {
      const float x = curve[i];
      float y = 0.0f;
      for (int z = 1; z <= 3; ++z) {
        // A negative offset can take a level below black; it stays black
        // (a root of a negative level would be no number, clamped to white).
        const double level = std::max(0.0, (gain[z] * x + w * offset[z]) / 1024.0);
        const float yz = static_cast<float>(1024.0 * std::pow(level, exponent[z]));
        // The weight is taken at x, the level before the adjustment, not at the zone's result.
        y += yz * ZoneWeight(z, x);
      }
      curve[i] = ClampTo(y, w);
    }
  }
}

// Uses the same parameter layout as ApplyGamma2, in two passes: brightness is weighted by the
// incoming level, contrast by the level that brightness produced.
void CUtilLut::ApplyBrightness2(float* p) {
  if (mTable == nullptr || p == nullptr) return;
  const float w = WhiteClamped();
  const float v = mWhiteLevel;
  for (int c = 1; c <= 3; ++c) {
    const float bc = Limit(p[1] + p[5 * c + 1], -100.0f, 100.0f);
    const float cc = Limit(p[2] + p[5 * c + 2], -100.0f, 100.0f);
    const float pc = Limit(p[3] + p[5 * c + 3] - 0.5f, 0.0f, 1.0f);
    float brightness[4], contrast[4], pivot[4];
    for (int z = 1; z <= 3; ++z) {
      brightness[z] = Limit(p[20 * z + 1] + p[20 * z + 5 * c + 1] + bc, -100.0f, 100.0f);
      contrast[z] = Limit(p[20 * z + 2] + p[20 * z + 5 * c + 2] + cc, -100.0f, 100.0f);
      pivot[z] = Limit((p[20 * z + 3] - 0.5f) + (p[20 * z + 5 * c + 3] - 0.5f) + pc, 0.0f, 1.0f);
    }
    float* curve = Curve(c - 1);
    for (int i = 0; i < kLevels; ++i) {
      const float x = curve[i];
      float sum = 0.0f;
      for (int z = 1; z <= 3; ++z) sum += (x + v * brightness[z] * 0.01f) * ZoneWeight(z, x);
      // Level 500 with 10 percent in all zones at white 1023 sums to about 602.3 and goes on as
      // 602.
      const float level = Limit(static_cast<float>(Trunc(sum)), 0.0f, w);
      float y = 0.0f;
      for (int z = 1; z <= 3; ++z)
        y += ContrastFunction(level, contrast[z], pivot[z]) * ZoneWeight(z, level);
      curve[i] = ClampTo(y, w);
    }
  }
}

void CUtilLut::ApplyBalance2(float* p) {
  if (mTable == nullptr || p == nullptr) return;
  for (int c = 1; c <= 3; ++c) {
    // Each group holds a master value followed by red, green and blue; this first group is added
    // to all three zones. Each sum stays within 100 percent either way, so a zone's gain runs from
    // nothing to double.
    const float all = Limit(p[1] + p[1 + c], -100.0f, 100.0f);
    const float high = Limit(p[7] + p[7 + c] + all, -100.0f, 100.0f);
    const float mid = Limit(p[13] + p[13 + c] + all, -100.0f, 100.0f);
    const float shadow = Limit(p[19] + p[19 + c] + all, -100.0f, 100.0f);
    float* curve = Curve(c - 1);
    for (int i = 0; i < kLevels; ++i) {
      const float x = curve[i];
      const float y = (x * high * 0.01f + x) * ZoneWeight(1, x) +
                      (x * mid * 0.01f + x) * ZoneWeight(2, x) +
                      (x + x * shadow * 0.01f) * ZoneWeight(3, x);
      curve[i] = ClampTo(y, mWhiteLevel);
    }
  }
}

// Entry 255 reads level 1020, a quarter of which is 255, so the identity curve gives the identity
// table. A null output is skipped.
void CUtilLut::Build8Bit(unsigned char* red, unsigned char* green, unsigned char* blue) {
  if (mTable == nullptr) return;
  unsigned char* out[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c) {
    if (out[c] == nullptr) continue;
    for (int i = 0; i < 256; ++i)
      out[c][i] = static_cast<unsigned char>(std::clamp(Trunc(Curve(c)[4 * i] * 0.25f), 0, 255));
  }
}

void CUtilLut::Build10Bit(unsigned short* red, unsigned short* green, unsigned short* blue) {
  if (mTable == nullptr) return;
  unsigned short* out[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c)
    if (out[c] != nullptr)
      for (int i = 0; i < kLevels; ++i) out[c][i] = static_cast<unsigned short>(Level(Curve(c)[i]));
}

void CUtilLut::Build10Bit(unsigned int* red, unsigned int* green, unsigned int* blue) {
  if (mTable == nullptr) return;
  unsigned int* out[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c)
    if (out[c] != nullptr)
      for (int i = 0; i < kLevels; ++i) out[c][i] = Level(Curve(c)[i]);
}

void CUtilLut::BuildQorLut(void* destination, int size) {
  // The card stream hands its 6144-byte transfer block; a smaller one would
  // be written past its end.
  if (mTable == nullptr || destination == nullptr || size < kQorLutBytes) return;
  auto* out = static_cast<uint8_t*>(destination);
  // The curves are walked as one run of 3072 entries, giving 1536 words. As 1024 is even, no word
  // mixes two channels.
  for (int k = 0; k < kEntries / 2; ++k) {
    // Level keeps both values within 10 bits, so the fields cannot overlap or overflow. On the
    // identity curve, word 1 holds (2 << 6) + (3 << 22).
    const uint32_t word = (Level(mTable[2 * k]) << 6) + (Level(mTable[2 * k + 1]) << 22);
    std::memcpy(out + 4 * k, &word, sizeof word);
  }
}
