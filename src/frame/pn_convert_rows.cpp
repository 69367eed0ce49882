#include "frame/pn_convert_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>

#include "frame/ip_rows.h"

// Each loop is built for AVX-512, AVX2 and the baseline processor from the
// same plain C++, and the loader picks one at start-up. This file is
// compiled without floating-point contraction (see CMakeLists.txt): a fused
// multiply-add rounds once where the plain formulas round twice, and the
// rows must give the plain formulas' results bit for bit.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define PN_ROW_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define PN_ROW_CLONES
#endif

namespace {

using ip_detail::Load16;
using ip_detail::Load32;
using ip_detail::Store16;
using ip_detail::Store32;

// A whole pixel of W (32 or 64 bits) as one little-endian word.
template <typename W>
inline W LoadWord(const uint8_t* p) {
  W w;
  std::memcpy(&w, p, sizeof(W));
  return w;
}
template <typename W>
inline void StoreWord(uint8_t* p, W w) {
  std::memcpy(p, &w, sizeof(W));
}

// clamp(trunc(v), 0, max) without leaving the double lanes until the value
// is known to fit an int32.
inline int32_t TruncLimit(double v, double max) {
  v = v < 0.0 ? 0.0 : v;
  v = v > max ? max : v;
  return static_cast<int32_t>(v);
}

template <bool kTable>
inline double Term(double v, double factor, double offset, double product) {
  if constexpr (kTable) return v * factor - product;
  return factor * (v - offset);
}

// Where the decoded pixels go: three int32 arrays, or 32-bit pixels.
struct ToArrays {
  int32_t* __restrict r;
  int32_t* __restrict g;
  int32_t* __restrict b;
  void Put(int i, int32_t rv, int32_t gv, int32_t bv) const { r[i] = rv, g[i] = gv, b[i] = bv; }
  ToArrays At(int i) const { return {r + i, g + i, b + i}; }
};
struct ToRgb32 {
  uint8_t* __restrict dst;
  int rShift, gShift, bShift;
  uint32_t fourth;
  void Put(int i, int32_t rv, int32_t gv, int32_t bv) const {
    Store32(dst + 4 * i,
            uint32_t(rv) << rShift | uint32_t(gv) << gShift | uint32_t(bv) << bShift | fourth);
  }
  ToRgb32 At(int i) const { return {dst + 4 * i, rShift, gShift, bShift, fourth}; }
};

template <bool kTable, bool kShared, bool kPre, bool kPost, typename Out>
PN_ROW_CLONES void DecodeRowT(const PnRowDecoder& d, const int32_t* __restrict y,
                              const int32_t* __restrict cb, const int32_t* __restrict cr, int n,
                              Out out) {
  // Everything in locals, so the loop keeps it in registers.
#define PN_TERM(t) const double t##F = d.t.factor, t##O = d.t.offset, t##P = d.t.product
  PN_TERM(redY);
  PN_TERM(redCr);
  PN_TERM(blueY);
  PN_TERM(blueCb);
  PN_TERM(greenY);
  PN_TERM(greenCr);
  PN_TERM(greenCb);
#undef PN_TERM
  const double pre = d.pre, post = d.post, postAdd = d.postAdd, max = d.max;
  const auto finish = [&](double s) {
    if constexpr (kPre) s = s * pre;
    s = s + 0.5;
    if constexpr (kPost) s = s * post + postAdd;
    return TruncLimit(s, max);
  };
  // The line converter's chroma indices are sums of two samples.
  const double chromaStep = kTable ? 1.0 : 0.5;
  for (int i = 0; i < n; ++i) {
    const double yv = y[i], cbv = cb[i] * chromaStep, crv = cr[i] * chromaStep;
    const double ry = Term<kTable>(yv, redYF, redYO, redYP);
    const double by = kShared ? ry : Term<kTable>(yv, blueYF, blueYO, blueYP);
    const double gy = kShared ? ry : Term<kTable>(yv, greenYF, greenYO, greenYP);
    const double rs = ry + Term<kTable>(crv, redCrF, redCrO, redCrP);
    const double gs = gy + Term<kTable>(crv, greenCrF, greenCrO, greenCrP) +
                      Term<kTable>(cbv, greenCbF, greenCbO, greenCbP);
    const double bs = by + Term<kTable>(cbv, blueCbF, blueCbO, blueCbP);
    out.Put(i, finish(rs), finish(gs), finish(bs));
  }
}

template <typename Out>
using DecodeFn = void (*)(const PnRowDecoder&, const int32_t*, const int32_t*, const int32_t*, int,
                          Out);

template <typename Out, bool kTable, bool kShared>
DecodeFn<Out> PickDecode(bool pre, bool post) {
  if (pre)
    return post ? DecodeRowT<kTable, kShared, true, true, Out>
                : DecodeRowT<kTable, kShared, true, false, Out>;
  return post ? DecodeRowT<kTable, kShared, false, true, Out>
              : DecodeRowT<kTable, kShared, false, false, Out>;
}

template <typename Out>
void DecodeDouble(const PnRowDecoder& d, const int32_t* y, const int32_t* cb, const int32_t* cr,
                  int n, Out out) {
  const bool pre = d.pre != 1.0, post = d.post != 1.0 || d.postAdd != 0.0;
  DecodeFn<Out> f;
  if (d.tableForm)
    f = d.sharedLuma ? PickDecode<Out, true, true>(pre, post)
                     : PickDecode<Out, true, false>(pre, post);
  else
    f = d.sharedLuma ? PickDecode<Out, false, true>(pre, post)
                     : PickDecode<Out, false, false>(pre, post);
  f(d, y, cb, cr, n, out);
}

// Pixels per pass of the integer rows: their flags stay in the first-level
// cache.
constexpr int kIntChunk = 256;

inline int32_t Clamp0(int32_t v, int32_t max) { return v < 0 ? 0 : v > max ? max : v; }

// The integer decoder's sums for one pixel, its three components (the
// sums' integer parts, limited) and whether any sum lies within the margin
// of a whole number. The constants carry the margin already (see
// PnPlanIntDecoder), so a sum whose fraction is at least twice the margin
// lies clear of both whole numbers around it.
template <bool kShared>
struct IntPixel {
  int32_t r, g, b;
  uint32_t fraction;  // the smallest of the three sums' fractions
  __attribute__((always_inline)) IntPixel(const PnIntDecoder& k, int shift, uint32_t mask,
                                          int32_t max, uint32_t y, uint32_t cb, uint32_t cr) {
    const uint32_t ly = k.redY * y;
    const uint32_t xr = ly + k.redCr * cr + k.red;
    const uint32_t xg = (kShared ? ly : k.greenY * y) + k.greenCr * cr + k.greenCb * cb + k.green;
    const uint32_t xb = (kShared ? ly : k.blueY * y) + k.blueCb * cb + k.blue;
    uint32_t t = xr & mask;
    const uint32_t tg = xg & mask, tb = xb & mask;
    t = t < tg ? t : tg;
    fraction = t < tb ? t : tb;
    r = Clamp0(int32_t(xr) >> shift, max), g = Clamp0(int32_t(xg) >> shift, max),
    b = Clamp0(int32_t(xb) >> shift, max);
  }
};

// The integer sums of n pixels; risk[i] is set where pixel i needs the
// double-precision formula. Returns whether any does.
template <bool kShared, typename Out>
PN_ROW_CLONES uint32_t IntDecodeLoop(const PnIntDecoder& k, int32_t max,
                                     const int32_t* __restrict y, const int32_t* __restrict cb,
                                     const int32_t* __restrict cr, int n, Out out,
                                     int32_t* __restrict risk) {
  const PnIntDecoder c = k;  // in locals, so the loop keeps it in registers
  const int shift = c.shift;
  const uint32_t mask = (uint32_t(1) << shift) - 1, twice = 2 * c.margin;
  uint32_t any = 0;
  for (int i = 0; i < n; ++i) {
    const IntPixel<kShared> p(c, shift, mask, max, uint32_t(y[i]), uint32_t(cb[i]), uint32_t(cr[i]));
    const uint32_t near = p.fraction < twice;
    risk[i] = int32_t(near);
    any |= near;
    out.Put(i, p.r, p.g, p.b);
  }
  return any;
}

constexpr int kRiskBlock = 16;

// Pixels at[0..m-1] of out by the double-precision formula, from their
// code values.
template <typename Out>
void PutByFormula(const PnRowDecoder& d, const int32_t* y, const int32_t* cb, const int32_t* cr,
                  const int* at, int m, Out out) {
  if (m == 0) return;
  int32_t r[kIntChunk], g[kIntChunk], b[kIntChunk];
  DecodeDouble(d, y, cb, cr, m, ToArrays{r, g, b});
  for (int j = 0; j < m; ++j) out.Put(at[j], r[j], g[j], b[j]);
}

inline bool AnySet(const int32_t* flags, int n) {
  int32_t any = 0;
  if (n == kRiskBlock)
    for (int i = 0; i < kRiskBlock; ++i) any |= flags[i];
  else
    for (int i = 0; i < n; ++i) any |= flags[i];
  return any != 0;
}

template <typename Out>
void Decode(const PnRowDecoder& d, const int32_t* y, const int32_t* cb, const int32_t* cr, int n,
            Out out) {
  if (!d.integer.ok) {
    DecodeDouble(d, y, cb, cr, n, out);
    return;
  }
  int32_t risk[kIntChunk];
  for (int x = 0; x < n; x += kIntChunk) {
    const int count = std::min(kIntChunk, n - x);
    const Out o = out.At(x);
    const auto loop = d.integer.sharedLuma ? IntDecodeLoop<true, Out> : IntDecodeLoop<false, Out>;
    if (!loop(d.integer, d.max, y + x, cb + x, cr + x, count, o, risk)) continue;
    // The pixels whose sums lie too near a whole number, by the formula,
    // all of the chunk's in one go.
    int at[kIntChunk], m = 0;
    int32_t fy[kIntChunk], fcb[kIntChunk], fcr[kIntChunk];
    for (int b = 0; b < count; b += kRiskBlock) {
      const int end = std::min(count, b + kRiskBlock);
      if (!AnySet(risk + b, end - b)) continue;
      for (int i = b; i < end; ++i)
        if (risk[i]) at[m] = i, fy[m] = y[x + i], fcb[m] = cb[x + i], fcr[m] = cr[x + i], ++m;
    }
    PutByFormula(d, fy, fcb, fcr, at, m, o);
  }
}

template <bool kNorm, bool kScale>
PN_ROW_CLONES void EncodeRowT(const PnRowEncoder& e, const int32_t* __restrict r,
                              const int32_t* __restrict g, const int32_t* __restrict b, int n,
                              int32_t* __restrict y, double* __restrict cb, double* __restrict cr) {
  const int32_t min = e.min;
  const double norm = e.norm, k = e.k, max = e.max;
  const double kr = e.kr, kg = e.kg, kb = e.kb, lumaOffset = e.lumaOffset;
  const double cbR = e.cbR, cbG = e.cbG, cbB = e.cbB, cbOffset = e.cbOffset;
  const double crR = e.crR, crG = e.crG, crB = e.crB, crOffset = e.crOffset;
  for (int i = 0; i < n; ++i) {
    double rn = r[i] - min, gn = g[i] - min, bn = b[i] - min;
    if constexpr (kNorm) rn = rn * norm, gn = gn * norm, bn = bn * norm;
    double yv = kr * rn + kg * gn + kb * bn + lumaOffset;
    double cbv = -cbR * rn - cbG * gn + cbB * bn + cbOffset;
    double crv = crR * rn - crG * gn - crB * bn + crOffset;
    if constexpr (kScale) yv = yv * k, cbv = cbv * k, crv = crv * k;
    y[i] = TruncLimit(yv + 0.5, max);
    cb[i] = cbv;
    cr[i] = crv;
  }
}

inline int32_t Filtered(double centre, double prev, double next, double max) {
  return TruncLimit(0.5 * centre + 0.25 * prev + 0.25 * next + 0.5, max);
}

PN_ROW_CLONES void FilterChromaLoop(const double* __restrict c, int first, int end, double max,
                                    int32_t* __restrict out) {
  for (int j = first; j < end; ++j) out[j] = Filtered(c[2 * j], c[2 * j - 1], c[2 * j + 1], max);
}

// 8-bit lines are read a pair (one 32-bit word) at a time.
template <bool kLumaFirst>
PN_ROW_CLONES void SplitWords(const uint8_t* __restrict s, int k0, int k1, int32_t* __restrict y,
                              int32_t* __restrict cbSum, int32_t* __restrict crSum) {
  constexpr int c0 = kLumaFirst ? 8 : 0, l0 = kLumaFirst ? 0 : 8;
  for (int k = k0; k < k1; ++k) {
    const int i = 2 * (k - k0);
    const uint32_t w = Load32(s + 4 * k), nw = Load32(s + 4 * k + 4);
    const int32_t cb = int32_t(w >> c0 & 0xFF), cr = int32_t(w >> (c0 + 16) & 0xFF);
    y[i] = int32_t(w >> l0 & 0xFF);
    y[i + 1] = int32_t(w >> (l0 + 16) & 0xFF);
    cbSum[i] = 2 * cb;
    crSum[i] = 2 * cr;
    cbSum[i + 1] = cb + int32_t(nw >> c0 & 0xFF);
    crSum[i + 1] = cr + int32_t(nw >> (c0 + 16) & 0xFF);
  }
}

template <typename T, bool kLumaFirst>
PN_ROW_CLONES void SplitLoop(const T* __restrict s, int k0, int k1, int32_t* __restrict y,
                             int32_t* __restrict cbSum, int32_t* __restrict crSum) {
  constexpr int c0 = kLumaFirst ? 1 : 0, l0 = kLumaFirst ? 0 : 1;
  // Every pair here has a next pair on the line.
  for (int k = k0; k < k1; ++k) {
    const int i = 2 * (k - k0);
    const int32_t cb = s[4 * k + c0], cr = s[4 * k + c0 + 2];
    y[i] = s[4 * k + l0];
    y[i + 1] = s[4 * k + l0 + 2];
    cbSum[i] = 2 * cb;
    crSum[i] = 2 * cr;
    cbSum[i + 1] = cb + s[4 * k + 4 + c0];
    crSum[i + 1] = cr + s[4 * k + 6 + c0];
  }
}

template <typename T, bool kLumaFirst>
PN_ROW_CLONES void SampleLoop(const T* __restrict s, int step, int q0, int q1,
                              int32_t* __restrict y, int32_t* __restrict cb,
                              int32_t* __restrict cr) {
  constexpr int c0 = kLumaFirst ? 1 : 0, l0 = kLumaFirst ? 0 : 1;
  // Every output pair here has a next sampled pair on the line.
  for (int q = q0; q < q1; ++q) {
    const T* p = s + 4 * q * step;
    const T* np = p + 4 * step;
    const int32_t b0 = p[c0], r0 = p[c0 + 2];
    y[2 * q] = p[l0], y[2 * q + 1] = p[l0 + 2];
    cb[2 * q] = b0, cr[2 * q] = r0;
    cb[2 * q + 1] = (b0 + np[c0] + 1) >> 1, cr[2 * q + 1] = (r0 + np[c0 + 2] + 1) >> 1;
  }
}

}  // namespace

template <typename T>
void PnSplit422(const T* s, bool lumaFirst, int pairs, int k0, int k1, int32_t* y, int32_t* cbSum,
                int32_t* crSum) {
  const int last = k1 < pairs ? k1 : pairs - 1;  // the line's last pair has no next
  if (last > k0) {
    if constexpr (sizeof(T) == 1)
      (lumaFirst ? SplitWords<true> : SplitWords<false>)(s, k0, last, y, cbSum, crSum);
    else
      (lumaFirst ? SplitLoop<T, true> : SplitLoop<T, false>)(s, k0, last, y, cbSum, crSum);
  }
  for (int k = last > k0 ? last : k0; k < k1; ++k) {
    const int i = 2 * (k - k0), c0 = lumaFirst ? 1 : 0, l0 = lumaFirst ? 0 : 1;
    const int32_t cb = s[4 * k + c0], cr = s[4 * k + c0 + 2];
    y[i] = s[4 * k + l0], y[i + 1] = s[4 * k + l0 + 2];
    cbSum[i] = cbSum[i + 1] = 2 * cb;
    crSum[i] = crSum[i + 1] = 2 * cr;
    if (k + 1 < pairs) cbSum[i + 1] = cb + s[4 * k + 4 + c0], crSum[i + 1] = cr + s[4 * k + 6 + c0];
  }
}

namespace {

// Pairs read straight from an 8-bit line: each pair one 32-bit word.
template <bool kLumaFirst>
struct Bytes422 {
  const uint8_t* s;
  static constexpr int c0 = kLumaFirst ? 8 : 0, l0 = kLumaFirst ? 0 : 8;
  __attribute__((always_inline)) void Pair(ptrdiff_t k, uint32_t& y0, uint32_t& y1, uint32_t& cb,
                                           uint32_t& cr) const {
    const uint32_t w = Load32(s + 4 * k);
    y0 = w >> l0 & 0xFF, y1 = w >> (l0 + 16) & 0xFF, cb = w >> c0 & 0xFF, cr = w >> (c0 + 16) & 0xFF;
  }
  __attribute__((always_inline)) void Chroma(ptrdiff_t k, uint32_t& cb, uint32_t& cr) const {
    const uint32_t w = Load32(s + 4 * k);
    cb = w >> c0 & 0xFF, cr = w >> (c0 + 16) & 0xFF;
  }
  Bytes422 From(ptrdiff_t k) const { return {s + 4 * k}; }
};

// Pairs of a 10-bit line's planes (PnPlanes10): a luma word, a Cb and a Cr
// each, so a vector of pairs takes one load per plane and no reordering.
struct Planes422 {
  const uint32_t* luma;
  const uint32_t* cb;
  const uint32_t* cr;
  __attribute__((always_inline)) void Pair(ptrdiff_t k, uint32_t& y0, uint32_t& y1, uint32_t& b,
                                           uint32_t& r) const {
    const uint32_t l = luma[k];
    y0 = l & 0xFFFF, y1 = l >> 16, b = cb[k], r = cr[k];
  }
  __attribute__((always_inline)) void Chroma(ptrdiff_t k, uint32_t& b, uint32_t& r) const {
    b = cb[k], r = cr[k];
  }
  Planes422 From(ptrdiff_t k) const { return {luma + k, cb + k, cr + k}; }
};

// The integer decoder over pairs read straight from the line: output pair
// q comes from pair q x step (the reader starts at the first pair) and the
// next sampled pair; both of its pixels are written. risk[q - q0] is set
// where either pixel needs the formula.
template <typename Reader, bool kShared, bool kMean, int kStep>
PN_ROW_CLONES uint32_t Int422Loop(const PnIntDecoder& k, int32_t max, Reader in, int stepArg,
                                  int q0, int q1, ToRgb32 out, int32_t* __restrict risk) {
  // A step known here lets the loop load whole vectors of pairs.
  const int step = kStep ? kStep : stepArg;
  // The first pixel of a pair sees the sum of twice its pair's chroma:
  // the doubling goes into its coefficients.
  const PnIntDecoder c = k;
  PnIntDecoder e = k;
  if (!kMean) e.redCr *= 2, e.greenCr *= 2, e.greenCb *= 2, e.blueCb *= 2;
  const int shift = c.shift;
  const uint32_t mask = (uint32_t(1) << shift) - 1, twice = 2 * c.margin;
  uint32_t any = 0;
  for (int q = q0; q < q1; ++q) {
    uint32_t y0, y1, cb, cr, ncb, ncr;
    in.Pair(ptrdiff_t(q) * step, y0, y1, cb, cr);
    in.Chroma(ptrdiff_t(q + 1) * step, ncb, ncr);
    const IntPixel<kShared> p0(e, shift, mask, max, y0, cb, cr);
    const IntPixel<kShared> p1(c, shift, mask, max, y1, kMean ? (cb + ncb + 1) >> 1 : cb + ncb,
                               kMean ? (cr + ncr + 1) >> 1 : cr + ncr);
    const uint32_t fraction = p0.fraction < p1.fraction ? p0.fraction : p1.fraction;
    const uint32_t near = fraction < twice;
    risk[q - q0] = int32_t(near);
    any |= near;
    out.Put(2 * q, p0.r, p0.g, p0.b);
    out.Put(2 * q + 1, p1.r, p1.g, p1.b);
  }
  return any;
}

template <typename Reader>
using Int422Fn = uint32_t (*)(const PnIntDecoder&, int32_t, Reader, int, int, int, ToRgb32,
                              int32_t*);

template <typename Reader, bool kShared, bool kMean>
Int422Fn<Reader> PickInt422Step(int step) {
  switch (step) {
    case 1: return Int422Loop<Reader, kShared, kMean, 1>;
    case 2: return Int422Loop<Reader, kShared, kMean, 2>;
    default: return Int422Loop<Reader, kShared, kMean, 0>;
  }
}

template <typename Reader>
Int422Fn<Reader> PickInt422(bool shared, bool mean, int step) {
  if (shared)
    return mean ? PickInt422Step<Reader, true, true>(step)
                : PickInt422Step<Reader, true, false>(step);
  return mean ? PickInt422Step<Reader, false, true>(step)
              : PickInt422Step<Reader, false, false>(step);
}

// The code values of output pixels 2 qa .. 2 qb - 1 (fewer when n ends
// inside) as PnSplit422 or PnSample422 give them.
template <typename Reader>
void Gather422(Reader in, int pairs, int firstPair, int step, bool mean, int qa, int qb, int n,
               int32_t* y, int32_t* cb, int32_t* cr) {
  for (int q = qa; q < qb; ++q) {
    const int k = firstPair + q * step;
    uint32_t y0, y1, b0, r0, b1, r1;
    in.Pair(k, y0, y1, b0, r0);
    b1 = b0, r1 = r0;
    if (k + step < pairs) in.Chroma(k + step, b1, r1);
    const int i = 2 * (q - qa);
    y[i] = int32_t(y0), cb[i] = int32_t(mean ? b0 : 2 * b0), cr[i] = int32_t(mean ? r0 : 2 * r0);
    if (2 * q + 1 < n)
      y[i + 1] = int32_t(y1), cb[i + 1] = int32_t(mean ? (b0 + b1 + 1) >> 1 : b0 + b1),
            cr[i + 1] = int32_t(mean ? (r0 + r1 + 1) >> 1 : r0 + r1);
  }
}

template <typename Reader>
void Decode422Rgb32(const PnRowDecoder& d, Reader in, int pairs, int firstPair, int step,
                    bool mean, int n, const ToRgb32& out) {
  const int outPairs = (n + 1) / 2;
  // Output pairs whose next sampled pair lies on the line and whose two
  // pixels are both written go through the integer loop.
  int full = 0;
  if (d.integer.ok) {
    full = n / 2;
    while (full > 0 && firstPair + full * step >= pairs) --full;
  }
  const Int422Fn<Reader> loop = PickInt422<Reader>(d.integer.sharedLuma, mean, step);
  const Reader first = in.From(firstPair);
  int32_t risk[kIntChunk / 2];
  int32_t y[kIntChunk], cb[kIntChunk], cr[kIntChunk];
  for (int q = 0; q < full; q += kIntChunk / 2) {
    const int q1 = std::min(full, q + kIntChunk / 2);
    if (!loop(d.integer, d.max, first, step, q, q1, out, risk)) continue;
    // Both pixels of each pair that needs it, by the formula, all of the
    // chunk's in one go.
    int at[kIntChunk], m = 0;
    for (int b = q; b < q1; b += kRiskBlock) {
      const int end = std::min(q1, b + kRiskBlock);
      if (!AnySet(risk + (b - q), end - b)) continue;
      for (int j = b; j < end; ++j)
        if (risk[j - q]) {
          Gather422(in, pairs, firstPair, step, mean, j, j + 1, n, y + m, cb + m, cr + m);
          at[m] = 2 * j, at[m + 1] = 2 * j + 1, m += 2;
        }
    }
    PutByFormula(d, y, cb, cr, at, m, out);
  }
  // The rest: through arrays, a chunk at a time.
  for (int q = full; q < outPairs; q += kIntChunk / 2) {
    const int q1 = std::min(outPairs, q + kIntChunk / 2);
    Gather422(in, pairs, firstPair, step, mean, q, q1, n, y, cb, cr);
    Decode(d, y, cb, cr, std::min(n, 2 * q1) - 2 * q, out.At(2 * q));
  }
}

}  // namespace

void PnDecode422Rgb32(const PnRowDecoder& d, const PnLine422& line, int pairs, int firstPair,
                      int step, bool mean, int n, uint8_t* dst, int rShift, int gShift, int bShift,
                      int fourthShift, uint32_t fourth) {
  const ToRgb32 out{dst, rShift, gShift, bShift, fourth << fourthShift};
  if (line.planes)
    Decode422Rgb32(d, Planes422{line.planes->luma.data(), line.planes->cb.data(),
                                line.planes->cr.data()},
                   pairs, firstPair, step, mean, n, out);
  else if (line.lumaFirst)
    Decode422Rgb32(d, Bytes422<true>{line.bytes}, pairs, firstPair, step, mean, n, out);
  else
    Decode422Rgb32(d, Bytes422<false>{line.bytes}, pairs, firstPair, step, mean, n, out);
}

template <typename T>
void PnSample422(const T* s, bool lumaFirst, int pairs, int step, int n, int32_t* y, int32_t* cb,
                 int32_t* cr) {
  const int outPairs = (n + 1) / 2;
  int full = outPairs;  // output pairs whose next sampled pair exists
  while (full > 0 && full * step >= pairs) --full;
  if (full > 0)
    (lumaFirst ? SampleLoop<T, true> : SampleLoop<T, false>)(s, step, 0, full, y, cb, cr);
  const int c0 = lumaFirst ? 1 : 0, l0 = lumaFirst ? 0 : 1;
  for (int q = full; q < outPairs; ++q) {
    const T* p = s + 4 * q * step;
    const bool next = (q + 1) * step < pairs;
    const int32_t b0 = p[c0], r0 = p[c0 + 2];
    const int32_t b1 = next ? p[4 * step + c0] : b0, r1 = next ? p[4 * step + c0 + 2] : r0;
    y[2 * q] = p[l0], cb[2 * q] = b0, cr[2 * q] = r0;
    if (2 * q + 1 < n)
      y[2 * q + 1] = p[l0 + 2], cb[2 * q + 1] = (b0 + b1 + 1) >> 1,
                cr[2 * q + 1] = (r0 + r1 + 1) >> 1;
  }
}

namespace {

PN_ROW_CLONES bool TermsMatchLoop(const double* __restrict table, int count, double factor,
                                  double product) {
  bool same = true;
  for (int j = 0; j < count; ++j) same &= table[j] == double(j) * factor - product;
  return same;
}

template <bool kDpx>
PN_ROW_CLONES void Unpack10Loop(const uint8_t* __restrict src, int words,
                                uint16_t* __restrict out) {
  for (int i = 0; i < words; ++i) {
    uint32_t w = Load32(src + 4 * i);
    if constexpr (kDpx) {
      w = __builtin_bswap32(w);
      out[3 * i] = uint16_t(w >> 22), out[3 * i + 1] = uint16_t(w >> 12 & 0x3FF);
      out[3 * i + 2] = uint16_t(w >> 2 & 0x3FF);
    } else {
      out[3 * i] = uint16_t(w & 0x3FF), out[3 * i + 1] = uint16_t(w >> 10 & 0x3FF);
      out[3 * i + 2] = uint16_t(w >> 20 & 0x3FF);
    }
  }
}

// Whole groups of four words (three pairs) into the planes.
template <bool kDpx>
PN_ROW_CLONES void Unpack10PlanesLoop(const uint8_t* __restrict src, int groups,
                                      uint32_t* __restrict luma, uint32_t* __restrict cb,
                                      uint32_t* __restrict cr) {
  for (int g = 0; g < groups; ++g) {
    uint32_t w[4];
    for (int i = 0; i < 4; ++i) {
      w[i] = Load32(src + 16 * g + 4 * i);
      if constexpr (kDpx) w[i] = __builtin_bswap32(w[i]);
    }
    auto c = [&w](int i) {
      const int slot = i % 3;
      return w[i / 3] >> (kDpx ? 22 - 10 * slot : 10 * slot) & 0x3FF;
    };
    for (int j = 0; j < 3; ++j) {
      cb[3 * g + j] = c(4 * j);
      luma[3 * g + j] = c(4 * j + 1) | c(4 * j + 3) << 16;
      cr[3 * g + j] = c(4 * j + 2);
    }
  }
}

template <bool kDpx>
PN_ROW_CLONES void Pack10Loop(const uint16_t* __restrict in, int words, uint8_t* __restrict dst) {
  for (int i = 0; i < words; ++i) {
    const uint32_t a = in[3 * i], b = in[3 * i + 1], c = in[3 * i + 2];
    if constexpr (kDpx)
      Store32(dst + 4 * i, __builtin_bswap32(a << 22 | b << 12 | c << 2));
    else
      Store32(dst + 4 * i, a | b << 10 | c << 20);
  }
}

template <bool kLumaFirst>
PN_ROW_CLONES void Pack422Loop(uint8_t* __restrict dst, int pairs, const int32_t* __restrict y,
                               const int32_t* __restrict cb, const int32_t* __restrict cr) {
  for (int k = 0; k < pairs; ++k) {
    const uint32_t y0 = uint32_t(y[2 * k]), y1 = uint32_t(y[2 * k + 1]);
    const uint32_t u = uint32_t(cb[k]), v = uint32_t(cr[k]);
    Store32(dst + 4 * k,
            kLumaFirst ? (y0 | u << 8 | y1 << 16 | v << 24) : (u | y0 << 8 | v << 16 | y1 << 24));
  }
}

PN_ROW_CLONES void PackV210Loop(uint8_t* __restrict dst, int groups, const int32_t* __restrict y,
                                const int32_t* __restrict cb, const int32_t* __restrict cr) {
  for (int g = 0; g < groups; ++g) {
    const int32_t* gy = y + 6 * g;
    const int32_t* gb = cb + 3 * g;
    const int32_t* gr = cr + 3 * g;
    const auto word = [](int32_t a, int32_t b, int32_t c) {
      return uint32_t(a) | uint32_t(b) << 10 | uint32_t(c) << 20;
    };
    Store32(dst + 16 * g, word(gb[0], gy[0], gr[0]));
    Store32(dst + 16 * g + 4, word(gy[1], gb[1], gy[2]));
    Store32(dst + 16 * g + 8, word(gr[1], gy[3], gb[2]));
    Store32(dst + 16 * g + 12, word(gy[4], gr[2], gy[5]));
  }
}

inline uint32_t Limit(int32_t v, int32_t hi) { return uint32_t(v < 0 ? 0 : v > hi ? hi : v); }

// Pixels of one word W whose components are kBits wide at the given shifts:
// 4-byte layouts (W 32 bits, 8-bit components) and 8-byte layouts of four
// 16-bit words (W 64 bits). Each pixel goes through as a whole word, so
// the loops vectorise. kAlpha: the fourth component comes from / goes to
// the a array; else it is left out of the arrays, and packed as the
// constant `fourth`.
template <typename W, int kBits, bool kAlpha>
PN_ROW_CLONES void UnpackPixels(const uint8_t* __restrict s, int n, int rs, int gs, int bs, int as,
                                int32_t* __restrict r, int32_t* __restrict g, int32_t* __restrict b,
                                int32_t* __restrict a) {
  constexpr W kMask = (W(1) << kBits) - 1;
  for (int i = 0; i < n; ++i) {
    const W w = LoadWord<W>(s + sizeof(W) * i);
    r[i] = int32_t(w >> rs & kMask), g[i] = int32_t(w >> gs & kMask),
    b[i] = int32_t(w >> bs & kMask);
    if constexpr (kAlpha) a[i] = int32_t(w >> as & kMask);
  }
}

template <typename W, int kBits, bool kAlpha>
PN_ROW_CLONES void PackPixels(uint8_t* __restrict d, int n, int rs, int gs, int bs, int as,
                              const int32_t* __restrict r, const int32_t* __restrict g,
                              const int32_t* __restrict b, const int32_t* __restrict a, W fourth) {
  constexpr int32_t kTop = (int32_t(1) << kBits) - 1;
  for (int i = 0; i < n; ++i) {
    const W w =
        W(Limit(r[i], kTop)) << rs | W(Limit(g[i], kTop)) << gs | W(Limit(b[i], kTop)) << bs;
    if constexpr (kAlpha)
      StoreWord<W>(d + sizeof(W) * i, w | W(Limit(a[i], kTop)) << as);
    else
      StoreWord<W>(d + sizeof(W) * i, w | fourth);
  }
}

// 6-byte pixels of three words, no alpha.
PN_ROW_CLONES void UnpackWords16x3(const uint8_t* __restrict s, int n, int ro, int go, int bo,
                                   int32_t fourth, int32_t* __restrict r, int32_t* __restrict g,
                                   int32_t* __restrict b, int32_t* __restrict a) {
  for (int i = 0; i < n; ++i) {
    const uint8_t* p = s + 6 * i;
    r[i] = Load16(p + ro), g[i] = Load16(p + go), b[i] = Load16(p + bo), a[i] = fourth;
  }
}

PN_ROW_CLONES void PackWords16x3(uint8_t* __restrict d, int n, int ro, int go, int bo,
                                 const int32_t* __restrict r, const int32_t* __restrict g,
                                 const int32_t* __restrict b) {
  for (int i = 0; i < n; ++i) {
    uint8_t* p = d + 6 * i;
    Store16(p + ro, uint16_t(Limit(r[i], 65535))), Store16(p + go, uint16_t(Limit(g[i], 65535)));
    Store16(p + bo, uint16_t(Limit(b[i], 65535)));
  }
}

// 10-bit words: 'kind' 0 is R, G, B from bits 0, 10, 20 (little-endian);
// 1 and 2 the DPX word R, G, B from bits 22, 12, 2, big- or little-endian.
template <int kKind>
PN_ROW_CLONES void UnpackWords10(const uint8_t* __restrict s, int n, int32_t max,
                                 int32_t* __restrict r, int32_t* __restrict g,
                                 int32_t* __restrict b, int32_t* __restrict a) {
  for (int i = 0; i < n; ++i) {
    uint32_t w = Load32(s + 4 * i);
    if (kKind == 1) w = __builtin_bswap32(w);
    if (kKind == 0)
      r[i] = int32_t(w & 0x3FF), g[i] = int32_t(w >> 10 & 0x3FF), b[i] = int32_t(w >> 20 & 0x3FF);
    else
      r[i] = int32_t(w >> 22), g[i] = int32_t(w >> 12 & 0x3FF), b[i] = int32_t(w >> 2 & 0x3FF);
    a[i] = max;
  }
}

template <int kKind>
PN_ROW_CLONES void PackWords10(uint8_t* __restrict d, int n, const int32_t* __restrict r,
                               const int32_t* __restrict g, const int32_t* __restrict b) {
  for (int i = 0; i < n; ++i) {
    uint32_t w;
    if (kKind == 0)
      w = Limit(r[i], 1023) | Limit(g[i], 1023) << 10 | Limit(b[i], 1023) << 20;
    else
      w = Limit(r[i], 1023) << 22 | Limit(g[i], 1023) << 12 | Limit(b[i], 1023) << 2;
    if (kKind == 1) w = __builtin_bswap32(w);
    Store32(d + 4 * i, w);
  }
}

// --- RGB pixels straight from one packing into another --------------------

// Where a packing keeps its components: a little-endian word W (read from
// kBytes bytes; byte-swapped first for the big-endian DPX word) whose
// fields lie at the given shifts under the given masks. A missing alpha
// has mask 0.
struct RgbFields {
  int rs, gs, bs, as;
  uint32_t mask, alphaMask;
};

template <typename W, int kBytes, bool kSwap>
struct RgbWord {
  using Word = W;
  static W Load(const uint8_t* p) {
    if constexpr (kBytes == sizeof(W)) {
      W w = LoadWord<W>(p);
      if constexpr (kSwap) w = W(__builtin_bswap32(uint32_t(w)));
      return w;
    } else if constexpr (kBytes == 3) {
      return W(p[0]) | W(p[1]) << 8 | W(p[2]) << 16;
    } else {
      return W(Load16(p)) | W(Load16(p + 2)) << 16 | W(Load16(p + 4)) << 32;
    }
  }
  static void Store(uint8_t* p, W w) {
    if constexpr (kBytes == sizeof(W)) {
      if constexpr (kSwap) w = W(__builtin_bswap32(uint32_t(w)));
      StoreWord<W>(p, w);
    } else if constexpr (kBytes == 3) {
      p[0] = uint8_t(w), p[1] = uint8_t(w >> 8), p[2] = uint8_t(w >> 16);
    } else {
      Store16(p, uint16_t(w)), Store16(p + 2, uint16_t(w >> 16)), Store16(p + 4, uint16_t(w >> 32));
    }
  }
};
using Word32 = RgbWord<uint32_t, 4, false>;
using Word32BE = RgbWord<uint32_t, 4, true>;
using Word24 = RgbWord<uint32_t, 3, false>;
using Word64 = RgbWord<uint64_t, 8, false>;
using Word48 = RgbWord<uint64_t, 6, false>;

inline uint32_t Map(uint32_t v, uint32_t m, uint32_t c, int shift, uint32_t max) {
  const uint32_t x = (v * m + c) >> shift;
  return x > max ? max : x;
}

template <typename S, typename D, bool kStep>
PN_ROW_CLONES void RgbPixelsLoop(const uint8_t* __restrict s, int step, uint8_t* __restrict d,
                                 int n, RgbFields sf, RgbFields df, PnRescaleFit colour,
                                 PnRescaleFit alpha) {
  constexpr int kIn = sizeof(typename S::Word) == 8 ? (std::is_same_v<S, Word48> ? 6 : 8)
                                                    : (std::is_same_v<S, Word24> ? 3 : 4);
  constexpr int kOut = sizeof(typename D::Word) == 8 ? (std::is_same_v<D, Word48> ? 6 : 8)
                                                     : (std::is_same_v<D, Word24> ? 3 : 4);
  using DW = typename D::Word;
  const uint32_t cm = colour.m, cc = colour.c, cmax = colour.max, am = alpha.m, ac = alpha.c,
                 amax = alpha.max;
  const int cs = colour.shift, ash = alpha.shift;
  for (int i = 0; i < n; ++i) {
    const auto w = S::Load(s + ptrdiff_t(kStep ? i * step : i) * kIn);
    const uint32_t r = Map(uint32_t(w >> sf.rs) & sf.mask, cm, cc, cs, cmax);
    const uint32_t g = Map(uint32_t(w >> sf.gs) & sf.mask, cm, cc, cs, cmax);
    const uint32_t b = Map(uint32_t(w >> sf.bs) & sf.mask, cm, cc, cs, cmax);
    const uint32_t a = Map(uint32_t(w >> sf.as) & sf.alphaMask, am, ac, ash, amax) & df.alphaMask;
    D::Store(d + ptrdiff_t(i) * kOut, DW(r) << df.rs | DW(g) << df.gs | DW(b) << df.bs |
                                          DW(a) << df.as);
  }
}

enum class RgbWordKind { kNone, k32, k32BE, k24, k64, k48 };

// Layouts of one field per component, `bits` wide: four fields with
// alpha, or three without.
RgbWordKind FieldsOf(const PnPixelLayout& l, int bits, RgbWordKind four, RgbWordKind three,
                     RgbFields& f) {
  const uint32_t mask = (uint32_t(1) << bits) - 1;
  const int bytes = bits / 8;
  if (l.bytesPerPixel == 4 * bytes && l.a >= 0) {
    f = {bits * l.r, bits * l.g, bits * l.b, bits * l.a, mask, mask};
    return four;
  }
  if (l.bytesPerPixel == 3 * bytes && l.a < 0) {
    f = {bits * l.r, bits * l.g, bits * l.b, 0, mask, 0};
    return three;
  }
  return RgbWordKind::kNone;
}

RgbWordKind WordKind(const PnPixelLayout& l, RgbFields& f) {
  switch (l.packing) {
    case PnRgbPacking::kBytes: return FieldsOf(l, 8, RgbWordKind::k32, RgbWordKind::k24, f);
    case PnRgbPacking::kWords16LE: return FieldsOf(l, 16, RgbWordKind::k64, RgbWordKind::k48, f);
    case PnRgbPacking::kWord10RG: f = {0, 10, 20, 0, 0x3FF, 0}; return RgbWordKind::k32;
    case PnRgbPacking::kWordDpxBE: f = {22, 12, 2, 0, 0x3FF, 0}; return RgbWordKind::k32BE;
    case PnRgbPacking::kWordDpxLE: f = {22, 12, 2, 0, 0x3FF, 0}; return RgbWordKind::k32;
    default: return RgbWordKind::kNone;
  }
}

using RgbPixelsFn = void (*)(const uint8_t*, int, uint8_t*, int, RgbFields, RgbFields,
                             PnRescaleFit, PnRescaleFit);

template <typename S, bool kStep>
RgbPixelsFn PickRgbDestination(RgbWordKind d) {
  switch (d) {
    case RgbWordKind::k32: return RgbPixelsLoop<S, Word32, kStep>;
    case RgbWordKind::k32BE: return RgbPixelsLoop<S, Word32BE, kStep>;
    case RgbWordKind::k24: return RgbPixelsLoop<S, Word24, kStep>;
    case RgbWordKind::k64: return RgbPixelsLoop<S, Word64, kStep>;
    case RgbWordKind::k48: return RgbPixelsLoop<S, Word48, kStep>;
    default: return nullptr;
  }
}

template <bool kStep>
RgbPixelsFn PickRgbPixels(RgbWordKind s, RgbWordKind d) {
  switch (s) {
    case RgbWordKind::k32: return PickRgbDestination<Word32, kStep>(d);
    case RgbWordKind::k32BE: return PickRgbDestination<Word32BE, kStep>(d);
    case RgbWordKind::k24: return PickRgbDestination<Word24, kStep>(d);
    case RgbWordKind::k64: return PickRgbDestination<Word64, kStep>(d);
    case RgbWordKind::k48: return PickRgbDestination<Word48, kStep>(d);
    default: return nullptr;
  }
}

PN_ROW_CLONES void RescaleLoop(int32_t* __restrict v, int n, uint32_t m, uint32_t c, int shift,
                               uint32_t max) {
  for (int i = 0; i < n; ++i) {
    const uint32_t x = (uint32_t(v[i]) * m + c) >> shift;
    v[i] = int32_t(x > max ? max : x);
  }
}

PN_ROW_CLONES void ReorderLoop(const uint8_t* __restrict s, uint8_t* __restrict d, int n, int s0,
                               int s1, int s2, int s3, uint32_t fill) {
  for (int i = 0; i < n; ++i) {
    const uint32_t w = Load32(s + 4 * i);
    Store32(d + 4 * i, ((w >> s0 & 0xFF) | (w >> s1 & 0xFF) << 8 | (w >> s2 & 0xFF) << 16 |
                        (w >> s3 & 0xFF) << 24) |
                           fill);
  }
}

}  // namespace

bool PnUnpackRgbRow(const PnPixelLayout& l, const uint8_t* src, int n, int32_t* r, int32_t* g,
                    int32_t* b, int32_t* a) {
  switch (l.packing) {
    case PnRgbPacking::kBytes:
      if (l.bytesPerPixel != 4 || l.a < 0) return false;
      UnpackPixels<uint32_t, 8, true>(src, n, 8 * l.r, 8 * l.g, 8 * l.b, 8 * l.a, r, g, b, a);
      return true;
    case PnRgbPacking::kWords16LE:
      if (l.bytesPerPixel == 8 && l.a >= 0)
        UnpackPixels<uint64_t, 16, true>(src, n, 16 * l.r, 16 * l.g, 16 * l.b, 16 * l.a, r, g, b,
                                         a);
      else if (l.bytesPerPixel == 6 && l.a < 0)
        UnpackWords16x3(src, n, 2 * l.r, 2 * l.g, 2 * l.b, l.max, r, g, b, a);
      else
        return false;
      return true;
    case PnRgbPacking::kWord10RG: UnpackWords10<0>(src, n, l.max, r, g, b, a); return true;
    case PnRgbPacking::kWordDpxBE: UnpackWords10<1>(src, n, l.max, r, g, b, a); return true;
    case PnRgbPacking::kWordDpxLE: UnpackWords10<2>(src, n, l.max, r, g, b, a); return true;
    default: return false;
  }
}

bool PnPackRgbRow(const PnPixelLayout& l, uint8_t* dst, int n, const int32_t* r, const int32_t* g,
                  const int32_t* b, const int32_t* a) {
  switch (l.packing) {
    case PnRgbPacking::kBytes:
      if (l.bytesPerPixel != 4 || l.a < 0) return false;
      PackPixels<uint32_t, 8, true>(dst, n, 8 * l.r, 8 * l.g, 8 * l.b, 8 * l.a, r, g, b, a, 0);
      return true;
    case PnRgbPacking::kWords16LE:
      if (l.bytesPerPixel == 8 && l.a >= 0)
        PackPixels<uint64_t, 16, true>(dst, n, 16 * l.r, 16 * l.g, 16 * l.b, 16 * l.a, r, g, b, a,
                                       0);
      else if (l.bytesPerPixel == 6 && l.a < 0)
        PackWords16x3(dst, n, 2 * l.r, 2 * l.g, 2 * l.b, r, g, b);
      else
        return false;
      return true;
    case PnRgbPacking::kWord10RG: PackWords10<0>(dst, n, r, g, b); return true;
    case PnRgbPacking::kWordDpxBE: PackWords10<1>(dst, n, r, g, b); return true;
    case PnRgbPacking::kWordDpxLE: PackWords10<2>(dst, n, r, g, b); return true;
    default: return false;
  }
}

// --- RGB to 4:2:2 in integers ------------------------------------------------

namespace {

constexpr int kEncodeChunk = 256;  // pairs per pass

// Pass one, per pair of pixels (2j, 2j + 1) of words from s: the pair's
// luma as one word Y0 | Y1 << 16 (rounded, limited), both pixels' chromas
// (fixed point, unrounded); risk[j] set where a luma lies near a whole
// number.
template <typename S>
PN_ROW_CLONES uint32_t IntEncodePixels(const PnIntEncoder& k, int32_t max, const uint8_t* __restrict s,
                                       int m, RgbFields f, uint32_t* __restrict luma,
                                       int32_t* __restrict cbe, int32_t* __restrict cbo,
                                       int32_t* __restrict cre, int32_t* __restrict cro,
                                       int32_t* __restrict risk) {
  const PnIntEncoder c = k;
  const int shift = c.lumaShift;
  const uint32_t mask = (uint32_t(1) << shift) - 1, twice = 2 * c.lumaMargin;
  uint32_t any = 0;
  for (int j = 0; j < m; ++j) {
    const uint32_t w0 = uint32_t(S::Load(s + 8 * ptrdiff_t(j)));
    const uint32_t w1 = uint32_t(S::Load(s + 8 * ptrdiff_t(j) + 4));
    const uint32_t r0 = w0 >> f.rs & f.mask, g0 = w0 >> f.gs & f.mask, b0 = w0 >> f.bs & f.mask;
    const uint32_t r1 = w1 >> f.rs & f.mask, g1 = w1 >> f.gs & f.mask, b1 = w1 >> f.bs & f.mask;
    const uint32_t y0 = c.yR * r0 + c.yG * g0 + c.yB * b0 + c.y;
    const uint32_t y1 = c.yR * r1 + c.yG * g1 + c.yB * b1 + c.y;
    const uint32_t f0 = y0 & mask, f1 = y1 & mask;
    const uint32_t near = (f0 < f1 ? f0 : f1) < twice;
    risk[j] = int32_t(near);
    any |= near;
    luma[j] = uint32_t(Clamp0(int32_t(y0) >> shift, max)) |
              uint32_t(Clamp0(int32_t(y1) >> shift, max)) << 16;
    cbe[j] = int32_t(c.cbR * r0 + c.cbG * g0 + c.cbB * b0 + c.cb);
    cbo[j] = int32_t(c.cbR * r1 + c.cbG * g1 + c.cbB * b1 + c.cb);
    cre[j] = int32_t(c.crR * r0 + c.crG * g0 + c.crB * b0 + c.cr);
    cro[j] = int32_t(c.crR * r1 + c.crG * g1 + c.crB * b1 + c.cr);
  }
  return any;
}

// Where encoded pairs go: 8-bit 4:2:2 words, or component arrays.
struct To422Words {
  uint8_t* __restrict dst;
  int l0, c0;  // bit positions of Y0 and Cb in the word
  void Put(int j, uint32_t y0, uint32_t y1, uint32_t cb, uint32_t cr) const {
    Store32(dst + 4 * j, y0 << l0 | y1 << (l0 + 16) | cb << c0 | cr << (c0 + 16));
  }
  void Skip(int j) { dst += 4 * j; }
};
struct To422Stream {
  uint8_t* __restrict s;  // 16-bit components Cb Y0 Cr Y1, a pair in 8 bytes
  void Put(int j, uint32_t y0, uint32_t y1, uint32_t cb, uint32_t cr) const {
    const uint64_t w = uint64_t(cb) | uint64_t(y0) << 16 | uint64_t(cr) << 32 | uint64_t(y1) << 48;
    std::memcpy(s + 8 * ptrdiff_t(j), &w, 8);
  }
  void Skip(int j) { s += 8 * ptrdiff_t(j); }
};
struct To422Arrays {
  int32_t* __restrict y;
  int32_t* __restrict cb;
  int32_t* __restrict cr;
  void Put(int j, uint32_t y0, uint32_t y1, uint32_t cbv, uint32_t crv) const {
    y[2 * j] = int32_t(y0), y[2 * j + 1] = int32_t(y1), cb[j] = int32_t(cbv), cr[j] = int32_t(crv);
  }
  void Skip(int j) { y += 2 * j, cb += j, cr += j; }
};

// Pass two: pair j's chroma filtered from pixels 2j - 1, 2j and 2j + 1
// (the arrays' entries j start at the pair before: odd j - 1... see the
// caller), stored with its luma; risk[j] gets the pair's.
template <typename Out>
PN_ROW_CLONES uint32_t IntEncodePairs(const PnIntEncoder& k, int32_t max,
                                      const uint32_t* __restrict luma, const int32_t* __restrict cbe,
                                      const int32_t* __restrict cbo, const int32_t* __restrict cre,
                                      const int32_t* __restrict cro, int m, Out out,
                                      int32_t* __restrict risk) {
  const int shift = k.chromaShift + 2;
  const uint32_t mask = (uint32_t(1) << shift) - 1, twice = 2 * k.chromaMargin;
  // The filter's rounding half and the margin, in the filtered sums' units.
  const uint32_t add = (uint32_t(1) << (shift - 1)) + k.chromaMargin;
  uint32_t any = 0;
  // Entry j + 1 is the pair's own, entry j's odd pixel the one before it.
  for (int j = 0; j < m; ++j) {
    const uint32_t tb = 2 * uint32_t(cbe[j + 1]) + uint32_t(cbo[j]) + uint32_t(cbo[j + 1]) + add;
    const uint32_t tr = 2 * uint32_t(cre[j + 1]) + uint32_t(cro[j]) + uint32_t(cro[j + 1]) + add;
    const uint32_t fb = tb & mask, fr = tr & mask;
    const uint32_t near = (fb < fr ? fb : fr) < twice;
    risk[j + 1] |= int32_t(near);
    any |= near;
    const uint32_t lw = luma[j + 1];
    out.Put(j, lw & 0xFFFF, lw >> 16, uint32_t(Clamp0(int32_t(tb) >> shift, max)),
            uint32_t(Clamp0(int32_t(tr) >> shift, max)));
  }
  return any;
}

// One pixel's components from its word.
inline void RgbOf(const uint8_t* s, bool swap, const RgbFields& f, int32_t& r, int32_t& g,
                  int32_t& b) {
  uint32_t w = Load32(s);
  if (swap) w = __builtin_bswap32(w);
  r = int32_t(w >> f.rs & f.mask), g = int32_t(w >> f.gs & f.mask), b = int32_t(w >> f.bs & f.mask);
}

// Pairs at[0..count-1] of an n-pixel line by the double-precision
// formulas: their luma and their filtered chroma, from the pixels around
// them.
template <typename Out>
void EncodePairsByFormula(const PnRowEncoder& e, const uint8_t* s, bool swap, const RgbFields& f,
                          int n, const int* at, int count, Out out) {
  constexpr int kBatch = 64;
  int32_t r[3 * kBatch], g[3 * kBatch], b[3 * kBatch], yy[3 * kBatch];
  double cbd[3 * kBatch], crd[3 * kBatch];
  const double m = e.max;
  for (int i0 = 0; i0 < count; i0 += kBatch) {
    const int i1 = std::min(count, i0 + kBatch);
    for (int i = i0; i < i1; ++i) {
      const int x = 2 * at[i], pixels[3] = {x > 0 ? x - 1 : x, x, x + 1 < n ? x + 1 : x};
      for (int k = 0; k < 3; ++k) {
        const int q = 3 * (i - i0) + k;
        RgbOf(s + 4 * ptrdiff_t(pixels[k]), swap, f, r[q], g[q], b[q]);
      }
    }
    PnEncodeRow(e, r, g, b, 3 * (i1 - i0), yy, cbd, crd);
    for (int i = i0; i < i1; ++i) {
      const int q = 3 * (i - i0);
      out.Put(at[i], uint32_t(yy[q + 1]), uint32_t(yy[q + 2]),
              uint32_t(Filtered(cbd[q + 1], cbd[q], cbd[q + 2], m)),
              uint32_t(Filtered(crd[q + 1], crd[q], crd[q + 2], m)));
    }
  }
}

// An even number n of pixels into n / 2 pairs.
template <typename S, typename Out>
void EncodeWords(const PnRowEncoder& e, const uint8_t* s, const RgbFields& f, int n, Out out) {
  constexpr bool kSwap = std::is_same_v<S, Word32BE>;
  const int pairs = n / 2;
  uint32_t luma[kEncodeChunk + 1];
  int32_t cbe[kEncodeChunk + 1], cbo[kEncodeChunk + 1], cre[kEncodeChunk + 1],
      cro[kEncodeChunk + 1], risk[kEncodeChunk + 1];
  // Pairs from 1 on have a pixel before them; pair 0 takes the formulas.
  for (int j0 = 1; j0 < pairs; j0 += kEncodeChunk) {
    const int j1 = std::min(pairs, j0 + kEncodeChunk), m = j1 - j0;
    // Pairs j0 - 1 .. j1 - 1: the chunk's, and the one before for its
    // second pixel.
    uint32_t any = IntEncodePixels<S>(e.integer, e.max, s + 8 * ptrdiff_t(j0 - 1), m + 1, f, luma,
                                      cbe, cbo, cre, cro, risk);
    Out chunk = out;
    chunk.Skip(j0);
    any |= IntEncodePairs(e.integer, e.max, luma, cbe, cbo, cre, cro, m, chunk, risk);
    if (!any) continue;
    // The pairs near a whole number, by the formulas, all of the chunk's
    // in one go; the flags are looked through a block at a time.
    int at[kEncodeChunk], count = 0;
    for (int b = 1; b <= m; b += kRiskBlock) {
      const int end = std::min(m + 1, b + kRiskBlock);
      if (!AnySet(risk + b, end - b)) continue;
      for (int j = b; j < end; ++j)
        if (risk[j]) at[count++] = j0 + j - 1;
    }
    EncodePairsByFormula(e, s, kSwap, f, n, at, count, out);
  }
  const int first = 0;
  EncodePairsByFormula(e, s, kSwap, f, n, &first, 1, out);
}

}  // namespace

namespace {

template <typename Out>
bool EncodeRgbTo422(const PnRowEncoder& e, const PnPixelLayout& l, const uint8_t* src, int n,
                    Out out) {
  RgbFields f{};
  const RgbWordKind kind = WordKind(l, f);
  if (!e.integer.ok || n <= 0 || n % 2) return false;
  if (kind == RgbWordKind::k32)
    EncodeWords<Word32>(e, src, f, n, out);
  else if (kind == RgbWordKind::k32BE)
    EncodeWords<Word32BE>(e, src, f, n, out);
  else
    return false;
  return true;
}

}  // namespace

bool PnEncodeRgbTo422(const PnRowEncoder& e, const PnPixelLayout& l, const uint8_t* src, int n,
                      int32_t* y, int32_t* cb, int32_t* cr) {
  return EncodeRgbTo422(e, l, src, n, To422Arrays{y, cb, cr});
}

bool PnEncodeRgbTo422Stream(const PnRowEncoder& e, const PnPixelLayout& l, const uint8_t* src,
                            int n, uint16_t* stream) {
  return EncodeRgbTo422(e, l, src, n, To422Stream{reinterpret_cast<uint8_t*>(stream)});
}

bool PnEncodeRgbTo422Row8(const PnRowEncoder& e, const PnPixelLayout& l, const uint8_t* src, int n,
                          bool lumaFirst, uint8_t* dst) {
  return EncodeRgbTo422(e, l, src, n, To422Words{dst, lumaFirst ? 0 : 8, lumaFirst ? 8 : 0});
}

bool PnConvertRgbPixels(const PnPixelLayout& s, const PnPixelLayout& d, const uint8_t* src, int step,
                        uint8_t* dst, int n, const PnRescaleFit& colour, const PnRescaleFit& alpha) {
  if (!colour.exact || !alpha.exact) return false;
  RgbFields sf{}, df{};
  const RgbWordKind sk = WordKind(s, sf), dk = WordKind(d, df);
  if (sk == RgbWordKind::kNone || dk == RgbWordKind::kNone) return false;
  const RgbPixelsFn f = step == 1 ? PickRgbPixels<false>(sk, dk) : PickRgbPixels<true>(sk, dk);
  if (n > 0) f(src, step, dst, n, sf, df, colour, alpha);
  return true;
}

int32_t PnFieldMax(const PnPixelLayout& l) {
  switch (l.packing) {
    case PnRgbPacking::kBytes: return 255;
    case PnRgbPacking::kWord10RG:
    case PnRgbPacking::kWordDpxBE:
    case PnRgbPacking::kWordDpxLE:
    case PnRgbPacking::kBits40BE: return 1023;
    default: return 65535;
  }
}

PnRescaleFit PnIdentityMap(const PnPixelLayout& d) {
  PnRescaleFit f;
  f.m = 1, f.c = 0, f.shift = 0, f.max = uint32_t(PnFieldMax(d)), f.exact = true;
  return f;
}

PnRescaleFit PnConstantMap(uint32_t value) {
  PnRescaleFit f;
  f.m = 0, f.c = value, f.shift = 0, f.max = value, f.exact = true;
  return f;
}

const PnRescaleTable* PnSharedRescale(int32_t fieldMax, int32_t fromMax, int32_t fromMin,
                                      int32_t toMax, int32_t toMin) {
  static std::mutex lock;
  static std::map<std::array<int32_t, 5>, PnRescaleTable> tables;
  const std::array<int32_t, 5> key{fieldMax, fromMax, fromMin, toMax, toMin};
  std::lock_guard<std::mutex> hold(lock);
  auto [it, fresh] = tables.try_emplace(key);
  if (fresh) {
    PnRescaleTable& r = it->second;
    r.table.resize(size_t(fieldMax) + 1);
    for (int32_t v = 0; v <= fieldMax; ++v) r.table[v] = PnRescale(v, fromMax, fromMin, toMax, toMin);
    r.fit = PnFitRescale(r.table.data(), int(r.table.size()));
  }
  return &it->second;
}

PnRescaleFit PnFitRescale(const int32_t* table, int count) {
  PnRescaleFit f;
  if (!table || count <= 0) return f;
  int32_t top = 0;
  for (int v = 0; v < count; ++v) {
    if (table[v] < 0 || (v > 0 && table[v] < table[v - 1])) return f;  // not rising
    top = std::max(top, table[v]);
  }
  const int64_t last = count - 1;
  // From the finest shift down: m near the slope, c the widest that every
  // entry allows (the min() takes care of entries at the top).
  for (int shift = 30; shift >= 0; --shift) {
    const double slope = last > 0 ? double(table[last] - table[0]) / double(last) : 0.0;
    const int64_t centre = int64_t(slope * double(int64_t(1) << shift) + 0.5);
    for (int64_t m = centre - 1; m <= centre + 1; ++m) {
      if (m < 0 || last * m + (int64_t(1) << shift) > int64_t(UINT32_MAX)) continue;
      int64_t lo = 0, hi = int64_t(UINT32_MAX) - last * m;
      for (int64_t v = 0; v < count && lo <= hi; ++v) {
        const int64_t base = v * m, want = table[v];
        lo = std::max(lo, (want << shift) - base);
        if (want < top) hi = std::min(hi, ((want + 1) << shift) - 1 - base);
      }
      if (lo <= hi) {
        f.m = uint32_t(m), f.c = uint32_t(lo), f.shift = shift, f.max = uint32_t(top),
        f.exact = true;
        return f;
      }
    }
  }
  return f;
}

void PnReorderBytes4(const uint8_t* src, uint8_t* dst, int n, const int order[4]) {
  // Whatever a filled byte picks up from its shift, the fill sets it to 255.
  int shift[4];
  uint32_t fill = 0;
  for (int k = 0; k < 4; ++k) {
    shift[k] = order[k] < 4 ? 8 * order[k] : 31;
    if (order[k] >= 4) fill |= 0xFFu << (8 * k);
  }
  ReorderLoop(src, dst, n, shift[0], shift[1], shift[2], shift[3], fill);
}

void PnRescaleRow(const PnRescaleFit& f, int32_t* v, int n) {
  RescaleLoop(v, n, f.m, f.c, f.shift, f.max);
}

namespace {

// One integer sum: coefficients for the inputs that take part, in real
// terms (per unit of each input), and the constant.
struct IntSum {
  double luma, cb, cr, constant;
};

// Rounds the sum to `shift` fraction bits, inputs taken about their
// centres (where the coefficients' rounding weighs least); false when the
// sums could leave 32 bits. The margin covers the rounding of coefficients
// and constant over the inputs' ranges, plus two units for the
// double-precision formula's own rounding (far below a unit at these
// magnitudes).
bool RoundSum(const IntSum& s, int shift, int32_t lumaCentre, int32_t lumaSpan, int32_t chromaCentre,
              int32_t chromaSpan, uint32_t& cy, uint32_t& ccb, uint32_t& ccr, uint32_t& constant,
              uint32_t& margin) {
  const double unit = std::ldexp(1.0, shift);
  const double realY = s.luma * unit, realCb = s.cb * unit, realCr = s.cr * unit;
  const double realK = (s.constant + s.luma * lumaCentre + (s.cb + s.cr) * chromaCentre) * unit;
  const double ly = std::nearbyint(realY), lcb = std::nearbyint(realCb), lcr = std::nearbyint(realCr);
  const double lk = std::nearbyint(realK);
  const double bound = std::fabs(ly) * lumaSpan + (std::fabs(lcb) + std::fabs(lcr)) * chromaSpan +
                       std::fabs(lk);
  const double error = std::fabs(ly - realY) * lumaSpan +
                       (std::fabs(lcb - realCb) + std::fabs(lcr - realCr)) * chromaSpan +
                       std::fabs(lk - realK);
  const double m = std::max(std::ceil(error) + 2, double(margin));
  if (bound + m >= std::ldexp(1.0, 31) - 1 || 2 * m >= unit / 64) return false;
  const auto u = [](double v) { return uint32_t(int32_t(v)); };
  cy = u(ly), ccb = u(lcb), ccr = u(lcr);
  // The same sums with the inputs as they come: the centres' products go
  // into the constant (exactly, in modular arithmetic).
  constant = u(lk) - cy * uint32_t(lumaCentre) - (ccb + ccr) * uint32_t(chromaCentre);
  margin = uint32_t(m);
  return true;
}

}  // namespace

void PnPlanIntDecoder(PnRowDecoder& d, int32_t lumaMax, int32_t chromaMax) {
  PnIntDecoder& k = d.integer;
  k = PnIntDecoder{};
  const double pre = d.pre, post = d.post;
  const double scale = pre * post, end = 0.5 * post + d.postAdd;
  // A term per unit of its input, and its constant part.
  const auto per = [&](const PnDecodeTerm& t, bool chroma) {
    return t.factor * (d.tableForm || !chroma ? 1.0 : 0.5) * scale;
  };
  const auto part = [&](const PnDecodeTerm& t) {
    return -(d.tableForm ? t.product : t.factor * t.offset) * scale;
  };
  const PnDecodeTerm& gyT = d.sharedLuma ? d.redY : d.greenY;
  const PnDecodeTerm& byT = d.sharedLuma ? d.redY : d.blueY;
  const IntSum red{per(d.redY, false), 0, per(d.redCr, true), part(d.redY) + part(d.redCr) + end};
  const IntSum green{per(gyT, false), per(d.greenCb, true), per(d.greenCr, true),
                     part(gyT) + part(d.greenCr) + part(d.greenCb) + end};
  const IntSum blue{per(byT, false), per(d.blueCb, true), 0, part(byT) + part(d.blueCb) + end};
  for (const double v : {red.luma, red.cr, red.constant, green.luma, green.cb, green.cr,
                         green.constant, blue.luma, blue.cb, blue.constant})
    if (!std::isfinite(v)) return;
  const int32_t yc = lumaMax / 2, cc = chromaMax / 2;
  const int32_t ySpan = lumaMax - yc, cSpan = chromaMax - cc;
  for (int shift = 24; shift >= 12; --shift) {
    // One margin for all three sums: the largest any needs (found on a
    // second pass once all are known).
    uint32_t unused = 0, margin = 0;
    bool fits = true;
    for (int pass = 0; pass < 2 && fits; ++pass) {
      uint32_t mr = margin, mg = margin, mb = margin;
      fits = RoundSum(red, shift, yc, ySpan, cc, cSpan, k.redY, unused, k.redCr, k.red, mr) &&
             RoundSum(green, shift, yc, ySpan, cc, cSpan, k.greenY, k.greenCb, k.greenCr, k.green,
                      mg) &&
             RoundSum(blue, shift, yc, ySpan, cc, cSpan, k.blueY, k.blueCb, unused, k.blue, mb);
      margin = std::max({mr, mg, mb});
    }
    if (!fits) continue;
    // The margin goes into the constants: a sum then lies clear of the
    // whole numbers around it exactly when its fraction is at least twice
    // the margin, and its integer part is then the unbiased one's.
    k.red += margin, k.green += margin, k.blue += margin;
    k.margin = margin, k.shift = shift, k.ok = true;
    k.sharedLuma = k.redY == k.greenY && k.redY == k.blueY;
    return;
  }
}

namespace {

// The seven terms of a matrix record, in either form.
PnRowDecoder DecoderTerms(const PnYUVMatrix& m, bool tableForm) {
  PnRowDecoder k;
  const auto term = [tableForm](double factor, double offset) {
    PnDecodeTerm t;
    t.factor = factor, t.offset = offset;
    if (tableForm) t.product = factor * offset;
    return t;
  };
  k.tableForm = tableForm;
  k.redY = term(m.redLumaScale, m.redLumaOffset);
  k.blueY = term(m.blueLumaScale, m.blueLumaOffset);
  k.greenY = term(m.greenLumaScale, m.greenLumaOffset);
  k.redCr = term(m.redCr, m.redCrOffset);
  k.blueCb = term(m.blueCb, m.blueCbOffset);
  k.greenCr = term(m.greenCr, m.greenCrOffset);
  k.greenCb = term(m.greenCb, m.greenCbOffset);
  k.sharedLuma = m.redLumaScale == m.blueLumaScale && m.redLumaScale == m.greenLumaScale &&
                 m.redLumaOffset == m.blueLumaOffset && m.redLumaOffset == m.greenLumaOffset;
  return k;
}

}  // namespace

PnRowDecoder PnLineDecoder(const PnYUVMatrix& m, int32_t sourceMax, double pre, int32_t max) {
  PnRowDecoder k = DecoderTerms(m, false);
  k.pre = pre;
  if (k.pre == 0.25) {
    // A power of two scales a product and a sum exactly as it scales their
    // result, so the 10-bit to 8-bit quarter goes into the factors.
    for (PnDecodeTerm* t : {&k.redY, &k.blueY, &k.greenY, &k.redCr, &k.blueCb, &k.greenCr, &k.greenCb})
      t->factor *= 0.25;
    k.pre = 1;
  }
  k.max = max;
  PnPlanIntDecoder(k, sourceMax, 2 * sourceMax);
  return k;
}

PnRowDecoder PnTableDecoder(const PnYUVMatrix& m, int32_t sourceMax, double post, double postAdd,
                            int32_t max) {
  PnRowDecoder k = DecoderTerms(m, true);
  k.post = post, k.postAdd = postAdd, k.max = max;
  PnPlanIntDecoder(k, sourceMax, sourceMax);
  return k;
}

namespace {

// A sum of three components (per-unit coefficients and constant, in real
// terms) rounded to `shift` fraction bits, components taken about centre
// (where the rounding weighs least) then folded back: the coefficients,
// the constant for the components as they come, the bound of the error in
// units of the last bit, and whether the sums (times `times`, plus
// `extra`) stay inside 32 bits.
struct IntLinear {
  uint32_t a[3] = {};
  uint32_t constant = 0;
  double error = 0;
  bool fits = false;
};
IntLinear RoundLinear(const double (&coef)[3], double constant, int shift, int32_t centre,
                      int32_t span, double times, double extra) {
  IntLinear out;
  const double unit = std::ldexp(1.0, shift);
  double bound = 0, realK = constant;
  for (const double c : coef) realK += c * centre;
  realK *= unit;
  const double k = std::nearbyint(realK);
  out.error = std::fabs(k - realK);
  bound = std::fabs(k);
  for (int i = 0; i < 3; ++i) {
    const double real = coef[i] * unit, a = std::nearbyint(real);
    out.error += std::fabs(a - real) * span;
    bound += std::fabs(a) * span;
    out.a[i] = uint32_t(int32_t(a));
  }
  out.fits = std::isfinite(bound) && bound * times + extra < std::ldexp(1.0, 31) - 1;
  if (!out.fits) return out;
  out.constant = uint32_t(int32_t(k));
  for (int i = 0; i < 3; ++i) out.constant -= out.a[i] * uint32_t(centre);
  return out;
}

}  // namespace

void PnPlanIntEncoder(PnRowEncoder& e, int32_t componentMax) {
  PnIntEncoder& k = e.integer;
  k = PnIntEncoder{};
  // Each output is linear in R, G, B: coefficient x norm x k per unit, the
  // offsets and the black level in the constant.
  const double s = e.norm * e.k, black = e.min * e.norm;
  const double yc[3] = {e.kr * s, e.kg * s, e.kb * s};
  const double cbc[3] = {-e.cbR * s, -e.cbG * s, e.cbB * s};
  const double crc[3] = {e.crR * s, -e.crG * s, -e.crB * s};
  const double yk = (e.lumaOffset - (e.kr + e.kg + e.kb) * black) * e.k + 0.5;
  const double cbk = (e.cbOffset - (-e.cbR - e.cbG + e.cbB) * black) * e.k;
  const double crk = (e.crOffset - (e.crR - e.crG - e.crB) * black) * e.k;
  const int32_t centre = componentMax / 2, span = componentMax - centre;
  bool luma = false;
  for (int shift = 24; shift >= 12 && !luma; --shift) {
    const IntLinear l = RoundLinear(yc, yk, shift, centre, span, 1, 0);
    const double m = std::ceil(l.error) + 2;
    if (!l.fits || l.error > 1e6 || !(std::ldexp(1.0, shift) / 64 > 2 * m) ||
        !RoundLinear(yc, yk, shift, centre, span, 1, m).fits)
      continue;
    k.yR = l.a[0], k.yG = l.a[1], k.yB = l.a[2], k.lumaShift = shift;
    k.lumaMargin = uint32_t(m);
    k.y = l.constant + k.lumaMargin;  // the margin rides in the constant
    luma = true;
  }
  for (int shift = 24; shift >= 12 && luma; --shift) {
    // The filtered sums: four times a chroma, plus half a unit and the
    // margin, all at shift + 2.
    const double unit = std::ldexp(1.0, shift + 2);
    IntLinear b = RoundLinear(cbc, cbk, shift, centre, span, 4, 0);
    IntLinear r = RoundLinear(crc, crk, shift, centre, span, 4, 0);
    const double m = 4 * std::ceil(std::max(b.error, r.error)) + 8;
    if (!b.fits || !r.fits || !(unit / 64 > 2 * m)) continue;
    b = RoundLinear(cbc, cbk, shift, centre, span, 4, unit / 2 + m);
    r = RoundLinear(crc, crk, shift, centre, span, 4, unit / 2 + m);
    if (!b.fits || !r.fits) continue;
    k.cbR = b.a[0], k.cbG = b.a[1], k.cbB = b.a[2], k.cb = b.constant;
    k.crR = r.a[0], k.crG = r.a[1], k.crB = r.a[2], k.cr = r.constant;
    k.chromaShift = shift, k.chromaMargin = uint32_t(m), k.ok = true;
    return;
  }
}

void PnDecodeRow(const PnRowDecoder& d, const int32_t* y, const int32_t* cb, const int32_t* cr,
                 int n, int32_t* r, int32_t* g, int32_t* b) {
  Decode(d, y, cb, cr, n, ToArrays{r, g, b});
}

void PnDecodeRowRgb32(const PnRowDecoder& d, const int32_t* y, const int32_t* cb, const int32_t* cr,
                      int n, uint8_t* dst, int rShift, int gShift, int bShift, int fourthShift,
                      uint32_t fourth) {
  Decode(d, y, cb, cr, n, ToRgb32{dst, rShift, gShift, bShift, fourth << fourthShift});
}

void PnEncodeRow(const PnRowEncoder& e, const int32_t* r, const int32_t* g, const int32_t* b, int n,
                 int32_t* y, double* cb, double* cr) {
  const bool norm = e.norm != 1.0, scale = e.k != 1.0;
  if (norm)
    (scale ? EncodeRowT<true, true> : EncodeRowT<true, false>)(e, r, g, b, n, y, cb, cr);
  else
    (scale ? EncodeRowT<false, true> : EncodeRowT<false, false>)(e, r, g, b, n, y, cb, cr);
}

void PnFilterChroma(const double* c, int n, int32_t max, int32_t* out) {
  if (n <= 0) return;
  const int pairs = (n + 1) / 2;
  const double m = max;
  // Pair 0 has no left neighbour; the last pair may lack a right one.
  out[0] = Filtered(c[0], c[0], n > 1 ? c[1] : c[0], m);
  const int inner = n % 2 ? pairs - 1 : pairs;  // pairs whose right neighbour exists
  if (inner > 1) FilterChromaLoop(c, 1, inner, m, out);
  if (inner < pairs && pairs > 1) out[pairs - 1] = Filtered(c[n - 1], c[n - 2], c[n - 1], m);
}

template void PnSplit422<uint8_t>(const uint8_t*, bool, int, int, int, int32_t*, int32_t*,
                                  int32_t*);
template void PnSplit422<uint16_t>(const uint16_t*, bool, int, int, int, int32_t*, int32_t*,
                                   int32_t*);

bool PnTableTermsMatch(const double* table, int count, double factor, double product) {
  return table && TermsMatchLoop(table, count, factor, product);
}

template void PnSample422<uint8_t>(const uint8_t*, bool, int, int, int, int32_t*, int32_t*,
                                   int32_t*);
template void PnSample422<uint16_t>(const uint16_t*, bool, int, int, int, int32_t*, int32_t*,
                                    int32_t*);

void PnUnpack10Stream(const uint8_t* src, int words, bool dpx, uint16_t* out) {
  (dpx ? Unpack10Loop<true> : Unpack10Loop<false>)(src, words, out);
}

void PnUnpack10Planes(const uint8_t* src, int pairs, bool dpx, PnPlanes10& planes) {
  planes.luma.resize(size_t(pairs));
  planes.cb.resize(size_t(pairs));
  planes.cr.resize(size_t(pairs));
  const int groups = pairs / 3;
  (dpx ? Unpack10PlanesLoop<true> : Unpack10PlanesLoop<false>)(
      src, groups, planes.luma.data(), planes.cb.data(), planes.cr.data());
  // The pairs of a last group that is not whole.
  for (int k = 3 * groups; k < pairs; ++k) {
    planes.cb[size_t(k)] = uint32_t(PnComponent10(src, dpx, 4 * k));
    planes.luma[size_t(k)] =
        uint32_t(PnComponent10(src, dpx, 4 * k + 1) | PnComponent10(src, dpx, 4 * k + 3) << 16);
    planes.cr[size_t(k)] = uint32_t(PnComponent10(src, dpx, 4 * k + 2));
  }
}

void PnPack10Stream(const uint16_t* stream, int words, bool dpx, uint8_t* dst) {
  (dpx ? Pack10Loop<true> : Pack10Loop<false>)(stream, words, dst);
}

void PnPack422Row8(uint8_t* dst, int pairs, bool lumaFirst, const int32_t* y, const int32_t* cb,
                   const int32_t* cr) {
  (lumaFirst ? Pack422Loop<true> : Pack422Loop<false>)(dst, pairs, y, cb, cr);
}

void PnPackV210Groups(uint8_t* dst, int groups, const int32_t* y, const int32_t* cb,
                      const int32_t* cr) {
  PackV210Loop(dst, groups, y, cb, cr);
}

void PnPackRgb32Row(uint8_t* dst, int n, const int32_t* r, const int32_t* g, const int32_t* b,
                    int rShift, int gShift, int bShift, int fourthShift, uint32_t fourth) {
  PackPixels<uint32_t, 8, false>(dst, n, rShift, gShift, bShift, 0, r, g, b, nullptr,
                                 fourth << fourthShift);
}

void PnUnpackRgb32Row(const uint8_t* src, int n, int rShift, int gShift, int bShift, int32_t* r,
                      int32_t* g, int32_t* b) {
  UnpackPixels<uint32_t, 8, false>(src, n, rShift, gShift, bShift, 0, r, g, b, nullptr);
}
