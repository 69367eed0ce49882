// The Y'CbCr <-> RGB rows of the image converters: the double-precision
// formulas several pixels at a time, their integer form with the pixels it
// cannot settle handed back to the formulas, and the memo that spares the
// formulas a picture whose sums lie on ties everywhere. Their planning is
// in pn_yuv_plan.cpp, the layout rows in pn_convert_rows.cpp.
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "frame/pn_convert_rows.h"
#include "frame/pn_row_words.h"

namespace {

using namespace pn_row_detail;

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
  // Pixel i becomes rv, gv, bv where `take`, else stays; written whole
  // either way, so a loop of them vectorises.
  void Keep(int i, bool take, int32_t rv, int32_t gv, int32_t bv) const {
    r[i] = take ? rv : r[i], g[i] = take ? gv : g[i], b[i] = take ? bv : b[i];
  }
  ToArrays At(int i) const { return {r + i, g + i, b + i}; }
};
struct ToRgb32 {
  uint8_t* __restrict dst;
  int rShift, gShift, bShift;
  uint32_t fourth;
  uint32_t Pixel(int32_t rv, int32_t gv, int32_t bv) const {
    return uint32_t(rv) << rShift | uint32_t(gv) << gShift | uint32_t(bv) << bShift | fourth;
  }
  void Put(int i, int32_t rv, int32_t gv, int32_t bv) const {
    Store32(dst + 4 * i, Pixel(rv, gv, bv));
  }
  void Keep(int i, bool take, int32_t rv, int32_t gv, int32_t bv) const {
    Store32(dst + 4 * i, take ? Pixel(rv, gv, bv) : Load32(dst + 4 * i));
  }
  ToRgb32 At(int i) const { return {dst + 4 * i, rShift, gShift, bShift, fourth}; }
};

// --- Inputs settled once, taken again -----------------------------------------

inline uint32_t MemoKey(uint32_t y, uint32_t cb, uint32_t cr) { return y | cb << 10 | cr << 21; }

// One pixel against the memo: where its inputs are one of the settled ones,
// it takes their results and needs no formula.
struct Recall {
  bool hit;
  int32_t r, g, b;
  __attribute__((always_inline)) Recall(const PnDecodeMemo& m, uint32_t key) {
    hit = false, r = 0, g = 0, b = 0;
    for (int e = 0; e < kPnTieMemoSize; ++e) {
      const bool h = key == m.key[e];
      hit |= h;
      r = h ? m.r[e] : r, g = h ? m.g[e] : g, b = h ? m.b[e] : b;
    }
  }
};

template <typename Out>
PN_ROW_CLONES void RecallLoop(const PnDecodeMemo& memo, const int32_t* __restrict y,
                              const int32_t* __restrict cb, const int32_t* __restrict cr, int n,
                              Out out, int32_t* __restrict risk) {
  const PnDecodeMemo m = memo;  // in registers
  for (int i = 0; i < n; ++i) {
    const Recall c(m, MemoKey(uint32_t(y[i]), uint32_t(cb[i]), uint32_t(cr[i])));
    out.Keep(i, c.hit, c.r, c.g, c.b);
    risk[i] &= int32_t(!c.hit);
  }
}

inline bool MemoEmpty(const PnDecodeMemo& m) { return m.key[0] == PnDecodeMemo::kNone; }

// The last of n items and, before it, the last whose key differs: what a
// memo of two keeps of them, found from the end (on a picture of few
// colours, at once). at[0] is the latest; count is 0, 1 or 2.
struct LastTwo {
  int at[2] = {}, count = 0;
  template <typename KeyOf>
  LastTwo(int n, KeyOf key) {
    if (n <= 0) return;
    at[0] = n - 1, count = 1;
    const auto latest = key(n - 1);
    for (int i = n - 2; i >= 0; --i)
      if (!(key(i) == latest)) {
        at[1] = i, count = 2;
        return;
      }
  }
};

// Keeps the last two different inputs of the m the formula settled, the
// latest first (an entry already kept stays while there is room).
void Remember(PnDecodeMemo& memo, const int32_t* y, const int32_t* cb, const int32_t* cr,
              const int32_t* r, const int32_t* g, const int32_t* b, int m) {
  const auto keyOf = [&](int i) {
    return MemoKey(uint32_t(y[i]), uint32_t(cb[i]), uint32_t(cr[i]));
  };
  const LastTwo last(m, keyOf);
  for (int k = last.count - 1; k >= 0; --k) {
    const int i = last.at[k];
    const uint32_t key = keyOf(i);
    if (key == memo.key[0]) continue;
    for (int e = kPnTieMemoSize - 1; e > 0; --e)
      memo.key[e] = memo.key[e - 1], memo.r[e] = memo.r[e - 1], memo.g[e] = memo.g[e - 1],
      memo.b[e] = memo.b[e - 1];
    memo.key[0] = key, memo.r[0] = r[i], memo.g[0] = g[i], memo.b[0] = b[i];
  }
}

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
// double-precision formula. Returns how many do.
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
    any += near;
    out.Put(i, p.r, p.g, p.b);
  }
  return any;
}

constexpr int kRiskBlock = 16;

// A chunk with at least this many pixels to settle (a flat picture's, on a
// tie, has all) first looks them up in the memo in one pass; fewer are
// settled by the formula straight away.
constexpr int kRecallAt = kRiskBlock;

// Pixels at[0..m-1] of out by the double-precision formula, from their
// code values; the decoder's memo keeps them when there are many (a few are
// the ordinary picture's, which will not meet them again soon).
template <typename Out>
void PutByFormula(const PnRowDecoder& d, const int32_t* y, const int32_t* cb, const int32_t* cr,
                  const int* at, int m, Out out) {
  if (m == 0) return;
  int32_t r[kIntChunk], g[kIntChunk], b[kIntChunk];
  DecodeDouble(d, y, cb, cr, m, ToArrays{r, g, b});
  for (int j = 0; j < m; ++j) out.Put(at[j], r[j], g[j], b[j]);
  if (m >= kRecallAt) Remember(d.memo, y, cb, cr, r, g, b, m);
  d.memo.settled += uint64_t(m);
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
    const uint32_t settle = loop(d.integer, d.max, y + x, cb + x, cr + x, count, o, risk);
    if (!settle) continue;
    // The pixels whose sums lie too near a whole number: from the memo
    // where it has their inputs, else by the formula, all of the chunk's
    // in one go.
    if (settle >= kRecallAt && !MemoEmpty(d.memo))
      RecallLoop(d.memo, y + x, cb + x, cr + x, count, o, risk);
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

}  // namespace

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
  // What output pixels of pair k with the next sampled pair `next` depend
  // on, in two words: the pair's bytes, and the next pair's chroma with the
  // layout in bit 29 (bit 30 is the caller's, bit 31 the planes').
  __attribute__((always_inline)) void Key(ptrdiff_t k, ptrdiff_t next, uint32_t& lo,
                                          uint32_t& hi) const {
    const uint32_t nw = Load32(s + 4 * next);
    lo = Load32(s + 4 * k);
    hi = (nw >> c0 & 0xFF) | (nw >> (c0 + 16) & 0xFF) << 8 | uint32_t(kLumaFirst) << 29;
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
  // The same from the six 10-bit components, bit 31 set.
  __attribute__((always_inline)) void Key(ptrdiff_t k, ptrdiff_t next, uint32_t& lo,
                                          uint32_t& hi) const {
    const uint32_t l = luma[k];
    lo = (l & 0x3FF) | (l >> 16) << 10 | cb[k] << 20;
    hi = cr[k] | cb[next] << 10 | cr[next] << 20 | uint32_t(1) << 31;
  }
  Planes422 From(ptrdiff_t k) const { return {luma + k, cb + k, cr + k}; }
};

// The memo's pairs as one call of Int422Loop takes them: the two words of
// each key (kNone where the pair was written in another layout), the
// means flag in bit 30 of the second, and the pair's two pixels.
struct PairRecall {
  uint32_t lo[kPnTieMemoSize], hi[kPnTieMemoSize];
  uint32_t pixel0[kPnTieMemoSize], pixel1[kPnTieMemoSize];
  uint32_t flags;
};

// The layout of ToRgb32's pixels in one word.
uint64_t LayoutOf(const ToRgb32& out) {
  return uint64_t(out.rShift) | uint64_t(out.gShift) << 8 | uint64_t(out.bShift) << 16 |
         uint64_t(out.fourth) << 32;
}

// The integer decoder over pairs read straight from the line: output pair
// q comes from pair q x step (the reader starts at the first pair) and the
// next sampled pair; both of its pixels are written. risk[q - q0] is set
// where either pixel needs the formula. With kRecall, a pair the memo has
// takes its pixels from there and needs nothing more: on a picture whose
// sums lie on ties everywhere, that is every pair after the first. Returns
// how many pairs need the formula plus 65536 times how many lie near a
// tie, or, without kRecall, whether any does.
template <typename Reader, bool kShared, bool kMean, int kStep, bool kRecall>
PN_ROW_CLONES uint32_t Int422Loop(const PnIntDecoder& k, int32_t max, Reader in, int stepArg,
                                  int q0, int q1, ToRgb32 out, int32_t* __restrict risk,
                                  const PairRecall& memo) {
  // A step known here lets the loop load whole vectors of pairs.
  const int step = kStep ? kStep : stepArg;
  // The first pixel of a pair sees the sum of twice its pair's chroma:
  // the doubling goes into its coefficients.
  const PnIntDecoder c = k;
  PnIntDecoder e = k;
  if (!kMean) e.redCr *= 2, e.greenCr *= 2, e.greenCb *= 2, e.blueCb *= 2;
  const int shift = c.shift;
  const uint32_t mask = (uint32_t(1) << shift) - 1, twice = 2 * c.margin;
  PairRecall m{};  // in locals, so the loop keeps it in registers
  if constexpr (kRecall) m = memo;
  uint32_t nearTies = 0, left = 0;
  for (int q = q0; q < q1; ++q) {
    uint32_t y0, y1, cb, cr, ncb, ncr;
    in.Pair(ptrdiff_t(q) * step, y0, y1, cb, cr);
    in.Chroma(ptrdiff_t(q + 1) * step, ncb, ncr);
    const IntPixel<kShared> p0(e, shift, mask, max, y0, cb, cr);
    const IntPixel<kShared> p1(c, shift, mask, max, y1, kMean ? (cb + ncb + 1) >> 1 : cb + ncb,
                               kMean ? (cr + ncr + 1) >> 1 : cr + ncr);
    uint32_t w0 = out.Pixel(p0.r, p0.g, p0.b), w1 = out.Pixel(p1.r, p1.g, p1.b);
    const uint32_t fraction = p0.fraction < p1.fraction ? p0.fraction : p1.fraction;
    uint32_t near = fraction < twice;
    if constexpr (!kRecall) {
      nearTies |= near;
    } else {
      nearTies += near;
      uint32_t lo, hi;
      in.Key(ptrdiff_t(q) * step, ptrdiff_t(q + 1) * step, lo, hi);
      hi |= m.flags;
      for (int j = 0; j < kPnTieMemoSize; ++j) {
        const bool hit = (lo == m.lo[j]) & (hi == m.hi[j]);
        w0 = hit ? m.pixel0[j] : w0, w1 = hit ? m.pixel1[j] : w1;
        near = hit ? 0 : near;
      }
      left += near;
    }
    risk[q - q0] = int32_t(near);
    Store32(out.dst + 8 * q, w0);
    Store32(out.dst + 8 * q + 4, w1);
  }
  return kRecall ? left | nearTies << 16 : nearTies;
}

template <typename Reader>
using Int422Fn = uint32_t (*)(const PnIntDecoder&, int32_t, Reader, int, int, int, ToRgb32,
                              int32_t*, const PairRecall&);

template <typename Reader, bool kShared, bool kMean, bool kRecall>
Int422Fn<Reader> PickInt422Step(int step) {
  switch (step) {
    case 1: return Int422Loop<Reader, kShared, kMean, 1, kRecall>;
    case 2: return Int422Loop<Reader, kShared, kMean, 2, kRecall>;
    default: return Int422Loop<Reader, kShared, kMean, 0, kRecall>;
  }
}

template <typename Reader, bool kRecall>
Int422Fn<Reader> PickInt422(bool shared, bool mean, int step) {
  if (shared)
    return mean ? PickInt422Step<Reader, true, true, kRecall>(step)
                : PickInt422Step<Reader, true, false, kRecall>(step);
  return mean ? PickInt422Step<Reader, false, true, kRecall>(step)
              : PickInt422Step<Reader, false, false, kRecall>(step);
}

// Keeps the last two different output pairs of the m the formula settled
// (pairs at[i] of dst, the pixels of the line just written) in the memo,
// the latest first.
template <typename Reader>
void RememberPairs(PnDecodeMemo& memo, const Reader& in, int step, uint32_t flags, const int* at,
                   int m, const uint8_t* dst, uint64_t layout) {
  const auto keyOf = [&](int i) {
    uint32_t lo, hi;
    in.Key(ptrdiff_t(at[i]) * step, ptrdiff_t(at[i] + 1) * step, lo, hi);
    return uint64_t(hi | flags) << 32 | lo;
  };
  const LastTwo last(m, keyOf);
  for (int k = last.count - 1; k >= 0; --k) {
    const uint64_t key = keyOf(last.at[k]);
    if (key == memo.pairKey[0] && layout == memo.pairLayout[0]) continue;
    for (int e = kPnTieMemoSize - 1; e > 0; --e)
      memo.pairKey[e] = memo.pairKey[e - 1], memo.pairPixels[e] = memo.pairPixels[e - 1],
      memo.pairLayout[e] = memo.pairLayout[e - 1];
    memo.pairKey[0] = key, memo.pairPixels[0] = LoadWord<uint64_t>(dst + 8 * at[last.at[k]]);
    memo.pairLayout[0] = layout;
  }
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
  const Int422Fn<Reader> plain = PickInt422<Reader, false>(d.integer.sharedLuma, mean, step);
  const Int422Fn<Reader> recalling = PickInt422<Reader, true>(d.integer.sharedLuma, mean, step);
  const Reader first = in.From(firstPair);
  PnDecodeMemo& memo = d.memo;
  const uint64_t layout = LayoutOf(out);
  PairRecall recall;
  recall.flags = uint32_t(mean) << 30;
  // After a chunk with many pixels to settle (of this line or the one
  // before), the next looks them up in the memo as it goes.
  bool& dense = memo.dense;
  int32_t risk[kIntChunk / 2];
  int32_t y[kIntChunk], cb[kIntChunk], cr[kIntChunk];
  // The memo's pairs in this layout, into `recall`; false when it has none.
  const auto recallable = [&] {
    bool known = false;
    for (int e = 0; e < kPnTieMemoSize; ++e) {
      const bool mine = memo.pairLayout[e] == layout && memo.pairKey[e] != PnDecodeMemo::kNoPair;
      const uint64_t key = mine ? memo.pairKey[e] : PnDecodeMemo::kNoPair;
      recall.lo[e] = uint32_t(key), recall.hi[e] = uint32_t(key >> 32);
      recall.pixel0[e] = uint32_t(memo.pairPixels[e]);
      recall.pixel1[e] = uint32_t(memo.pairPixels[e] >> 32);
      known |= mine;
    }
    return known;
  };
  for (int q = 0; q < full; q += kIntChunk / 2) {
    const int q1 = std::min(full, q + kIntChunk / 2);
    const bool recalled = dense && recallable();
    const uint32_t settle =
        (recalled ? recalling : plain)(d.integer, d.max, first, step, q, q1, out, risk, recall);
    if (recalled) dense = settle >> 16 >= kRecallAt / 2;
    if (!(settle & (recalled ? 0xFFFFu : ~0u))) {
      dense &= recalled;
      continue;
    }
    // Both pixels of each pair that needs it, by the formula, all of the
    // chunk's in one go.
    int at[kIntChunk], m = 0;
    const auto gather = [&] {
      m = 0;
      for (int b = q; b < q1; b += kRiskBlock) {
        const int end = std::min(q1, b + kRiskBlock);
        if (!AnySet(risk + (b - q), end - b)) continue;
        for (int j = b; j < end; ++j)
          if (risk[j - q]) {
            Gather422(in, pairs, firstPair, step, mean, j, j + 1, n, y + m, cb + m, cr + m);
            at[m] = 2 * j, at[m + 1] = 2 * j + 1, m += 2;
          }
      }
    };
    gather();
    if (!recalled) {
      // Many pairs to settle: a picture on ties may begin here, and the
      // memo may have its pairs already.
      dense = m / 2 >= kRecallAt / 2;
      if (dense && recallable()) {
        const uint32_t left = recalling(d.integer, d.max, first, step, q, q1, out, risk, recall);
        if (!(left & 0xFFFF)) continue;
        gather();
      }
    }
    PutByFormula(d, y, cb, cr, at, m, out);
    if (m / 2 >= kRecallAt / 2) {
      int settled[kIntChunk / 2];
      for (int i = 0; i < m; i += 2) settled[i / 2] = at[i] / 2;
      RememberPairs(memo, first, step, recall.flags, settled, m / 2, out.dst, layout);
    }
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

namespace {

PN_ROW_CLONES bool TermsMatchLoop(const double* __restrict table, int count, double factor,
                                  double product) {
  bool same = true;
  for (int j = 0; j < count; ++j) same &= table[j] == double(j) * factor - product;
  return same;
}

}  // namespace

// --- RGB to 4:2:2 in integers ------------------------------------------------

namespace {

constexpr int kEncodeChunk = 256;  // pairs per pass

// The bits of a word's colour components, and the layout they lie in as
// the encoder's memo names it (never 0).
inline uint32_t ColourBits(const RgbFields& f) {
  return f.mask << f.rs | f.mask << f.gs | f.mask << f.bs;
}
inline uint64_t LayoutOf(const RgbFields& f, bool swap) {
  return uint64_t(ColourBits(f)) | uint64_t(f.rs | f.gs << 8 | f.bs << 16 | int(swap) << 24) << 32;
}

// Pass one, per pair of pixels (2j, 2j + 1) of words from s: the pair's
// luma as one word Y0 | Y1 << 16 (rounded, limited), both pixels' chromas
// (fixed point, unrounded); risk[j] set where a luma lies near a whole
// number.
template <typename S>
PN_ROW_CLONES void IntEncodePixels(const PnIntEncoder& k, int32_t max, const uint8_t* __restrict s,
                                   int m, RgbFields f, uint32_t* __restrict luma,
                                   int32_t* __restrict cbe, int32_t* __restrict cbo,
                                   int32_t* __restrict cre, int32_t* __restrict cro,
                                   int32_t* __restrict risk) {
  const PnIntEncoder c = k;
  const int shift = c.lumaShift;
  const uint32_t mask = (uint32_t(1) << shift) - 1, twice = 2 * c.lumaMargin;
  for (int j = 0; j < m; ++j) {
    const uint32_t w0 = uint32_t(S::Load(s + 8 * ptrdiff_t(j)));
    const uint32_t w1 = uint32_t(S::Load(s + 8 * ptrdiff_t(j) + 4));
    const uint32_t r0 = w0 >> f.rs & f.mask, g0 = w0 >> f.gs & f.mask, b0 = w0 >> f.bs & f.mask;
    const uint32_t r1 = w1 >> f.rs & f.mask, g1 = w1 >> f.gs & f.mask, b1 = w1 >> f.bs & f.mask;
    const uint32_t y0 = c.yR * r0 + c.yG * g0 + c.yB * b0 + c.y;
    const uint32_t y1 = c.yR * r1 + c.yG * g1 + c.yB * b1 + c.y;
    const uint32_t f0 = y0 & mask, f1 = y1 & mask;
    risk[j] = int32_t((f0 < f1 ? f0 : f1) < twice);
    luma[j] = uint32_t(Clamp0(int32_t(y0) >> shift, max)) |
              uint32_t(Clamp0(int32_t(y1) >> shift, max)) << 16;
    cbe[j] = int32_t(c.cbR * r0 + c.cbG * g0 + c.cbB * b0 + c.cb);
    cbo[j] = int32_t(c.cbR * r1 + c.cbG * g1 + c.cbB * b1 + c.cb);
    cre[j] = int32_t(c.crR * r0 + c.crG * g0 + c.crB * b0 + c.cr);
    cro[j] = int32_t(c.crR * r1 + c.crG * g1 + c.crB * b1 + c.cr);
  }
}

// Where encoded pairs go: 8-bit 4:2:2 words, or component arrays. Each
// packs a pair's four values into one Word, which PutWord stores.
struct To422Words {
  using Word = uint32_t;
  uint8_t* __restrict dst;
  int l0, c0;  // bit positions of Y0 and Cb in the word
  Word Pack(uint32_t y0, uint32_t y1, uint32_t cb, uint32_t cr) const {
    return y0 << l0 | y1 << (l0 + 16) | cb << c0 | cr << (c0 + 16);
  }
  void PutWord(int j, Word w) const { Store32(dst + 4 * j, w); }
  void Skip(int j) { dst += 4 * j; }
};
struct To422Stream {
  using Word = uint64_t;
  uint8_t* __restrict s;  // 16-bit components Cb Y0 Cr Y1, a pair in 8 bytes
  Word Pack(uint32_t y0, uint32_t y1, uint32_t cb, uint32_t cr) const {
    return uint64_t(cb) | uint64_t(y0) << 16 | uint64_t(cr) << 32 | uint64_t(y1) << 48;
  }
  void PutWord(int j, Word w) const { std::memcpy(s + 8 * ptrdiff_t(j), &w, 8); }
  void Skip(int j) { s += 8 * ptrdiff_t(j); }
};
struct To422Arrays {
  using Word = uint64_t;
  int32_t* __restrict y;
  int32_t* __restrict cb;
  int32_t* __restrict cr;
  Word Pack(uint32_t y0, uint32_t y1, uint32_t cbv, uint32_t crv) const {
    return uint64_t(y0) | uint64_t(y1) << 16 | uint64_t(cbv) << 32 | uint64_t(crv) << 48;
  }
  void PutWord(int j, Word w) const {
    y[2 * j] = int32_t(w & 0xFFFF), y[2 * j + 1] = int32_t(w >> 16 & 0xFFFF);
    cb[j] = int32_t(w >> 32 & 0xFFFF), cr[j] = int32_t(w >> 48);
  }
  void Skip(int j) { y += 2 * j, cb += j, cr += j; }
};

template <typename Out>
void Put(const Out& out, int j, uint32_t y0, uint32_t y1, uint32_t cb, uint32_t cr) {
  out.PutWord(j, out.Pack(y0, y1, cb, cr));
}

// The memo's pairs of one layout as a call of IntEncodePairs takes them:
// the words' colour bits and the pair's values packed as the destination
// stores them.
template <typename Out>
struct PairsRecall {
  uint32_t before[kPnTieMemoSize], first[kPnTieMemoSize], second[kPnTieMemoSize];
  typename Out::Word word[kPnTieMemoSize];
  int count = 0;
};

// Pass two: pair j's chroma filtered from pixels 2j - 1, 2j and 2j + 1
// (the arrays' entries j start at the pair before: odd j - 1... see the
// caller), stored with its luma; risk[j] gets the pair's. A pair whose
// three pixels (read again from the words s, where entry 0 starts) are
// those of one of the first kRecall pairs of the memo takes its values
// from there and needs nothing more. Returns how many pairs need the
// formula, plus 65536 times how many lie near a tie.
template <typename S, typename Out, int kRecall>
PN_ROW_CLONES uint32_t IntEncodePairs(const PnIntEncoder& k, int32_t max,
                                      const uint32_t* __restrict luma, const int32_t* __restrict cbe,
                                      const int32_t* __restrict cbo, const int32_t* __restrict cre,
                                      const int32_t* __restrict cro, int m, Out out,
                                      int32_t* __restrict risk, const uint8_t* __restrict s,
                                      uint32_t colour, const PairsRecall<Out>& memo) {
  const int shift = k.chromaShift + 2;
  const uint32_t mask = (uint32_t(1) << shift) - 1, twice = 2 * k.chromaMargin;
  // The filter's rounding half and the margin, in the filtered sums' units.
  const uint32_t add = (uint32_t(1) << (shift - 1)) + k.chromaMargin;
  const PairsRecall<Out> c = memo;
  uint32_t nearTies = 0, left = 0;
  // Entry j + 1 is the pair's own, entry j's odd pixel the one before it.
  for (int j = 0; j < m; ++j) {
    const uint32_t tb = 2 * uint32_t(cbe[j + 1]) + uint32_t(cbo[j]) + uint32_t(cbo[j + 1]) + add;
    const uint32_t tr = 2 * uint32_t(cre[j + 1]) + uint32_t(cro[j]) + uint32_t(cro[j + 1]) + add;
    const uint32_t fb = tb & mask, fr = tr & mask;
    int32_t near = risk[j + 1] | int32_t((fb < fr ? fb : fr) < twice);
    nearTies += uint32_t(near);
    const uint32_t lw = luma[j + 1];
    typename Out::Word w =
        out.Pack(lw & 0xFFFF, lw >> 16, uint32_t(Clamp0(int32_t(tb) >> shift, max)),
                 uint32_t(Clamp0(int32_t(tr) >> shift, max)));
    if constexpr (kRecall > 0) {
      const uint32_t before = uint32_t(S::Load(s + 8 * ptrdiff_t(j) + 4)) & colour;
      const uint32_t first = uint32_t(S::Load(s + 8 * ptrdiff_t(j) + 8)) & colour;
      const uint32_t second = uint32_t(S::Load(s + 8 * ptrdiff_t(j) + 12)) & colour;
      // Written out entry by entry: a loop of one is left as a loop, and
      // keeps the outer one from vectorising.
      const auto take = [&](int e) {
        const bool hit = (before == c.before[e]) & (first == c.first[e]) & (second == c.second[e]);
        w = hit ? c.word[e] : w, near = hit ? 0 : near;
      };
      take(0);
      if constexpr (kRecall > 1) take(1);
      static_assert(kRecall <= 2 && kPnTieMemoSize == 2);
      left += uint32_t(near);
    }
    risk[j + 1] = near;
    out.PutWord(j, w);
  }
  return (kRecall ? left : nearTies) | nearTies << 16;
}

// Keeps a pair the formulas settled, the latest first.
void RememberPair(PnEncodeMemo& memo, uint64_t layout, uint32_t before, uint32_t first,
                  uint32_t second, uint32_t y0, uint32_t y1, uint32_t cb, uint32_t cr) {
  if (layout == memo.layout[0] && before == memo.before[0] && first == memo.first[0] &&
      second == memo.second[0])
    return;
  for (int e = kPnTieMemoSize - 1; e > 0; --e)
    memo.before[e] = memo.before[e - 1], memo.first[e] = memo.first[e - 1],
    memo.second[e] = memo.second[e - 1], memo.layout[e] = memo.layout[e - 1],
    memo.y0[e] = memo.y0[e - 1], memo.y1[e] = memo.y1[e - 1], memo.cb[e] = memo.cb[e - 1],
    memo.cr[e] = memo.cr[e - 1];
  memo.before[0] = before, memo.first[0] = first, memo.second[0] = second, memo.layout[0] = layout;
  memo.y0[0] = y0, memo.y1[0] = y1, memo.cb[0] = cb, memo.cr[0] = cr;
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
// them; the encoder's memo keeps them.
template <typename Out>
void EncodePairsByFormula(const PnRowEncoder& e, const uint8_t* s, bool swap, const RgbFields& f,
                          int n, const int* at, int count, Out out) {
  constexpr int kBatch = 64;
  int32_t r[3 * kBatch], g[3 * kBatch], b[3 * kBatch], yy[3 * kBatch];
  uint32_t words[3 * kBatch];  // as the memo keeps them
  double cbd[3 * kBatch], crd[3 * kBatch];
  const double m = e.max;
  const uint32_t colour = ColourBits(f);
  const uint64_t layout = LayoutOf(f, swap);
  e.memo.settled += uint64_t(count);
  for (int i0 = 0; i0 < count; i0 += kBatch) {
    const int i1 = std::min(count, i0 + kBatch);
    for (int i = i0; i < i1; ++i) {
      const int x = 2 * at[i], pixels[3] = {x > 0 ? x - 1 : x, x, x + 1 < n ? x + 1 : x};
      for (int k = 0; k < 3; ++k) {
        const int q = 3 * (i - i0) + k;
        const uint32_t w = Load32(s + 4 * ptrdiff_t(pixels[k]));
        words[q] = (swap ? __builtin_bswap32(w) : w) & colour;
        RgbOf(s + 4 * ptrdiff_t(pixels[k]), swap, f, r[q], g[q], b[q]);
      }
    }
    PnEncodeRow(e, r, g, b, 3 * (i1 - i0), yy, cbd, crd);
    uint32_t values[kBatch][4];
    for (int i = i0; i < i1; ++i) {
      const int q = 3 * (i - i0);
      uint32_t* v = values[i - i0];
      v[0] = uint32_t(yy[q + 1]), v[1] = uint32_t(yy[q + 2]);
      v[2] = uint32_t(Filtered(cbd[q + 1], cbd[q], cbd[q + 2], m));
      v[3] = uint32_t(Filtered(crd[q + 1], crd[q], crd[q + 2], m));
      Put(out, at[i], v[0], v[1], v[2], v[3]);
    }
    // The memo keeps the batch's last two different pairs, when there are
    // many (a few are the ordinary picture's).
    if (count < kRecallAt / 2) continue;
    const auto keyOf = [&](int i) {
      return std::array<uint32_t, 3>{words[3 * i], words[3 * i + 1], words[3 * i + 2]};
    };
    const LastTwo last(i1 - i0, keyOf);
    for (int k = last.count - 1; k >= 0; --k) {
      const int i = last.at[k];
      const uint32_t* v = values[i];
      RememberPair(e.memo, layout, words[3 * i], words[3 * i + 1], words[3 * i + 2], v[0], v[1],
                   v[2], v[3]);
    }
  }
}

// An even number n of pixels into n / 2 pairs.
template <typename S, typename Out>
void EncodeWords(const PnRowEncoder& e, const uint8_t* s, const RgbFields& f, int n, Out out) {
  constexpr bool kSwap = std::is_same_v<S, Word32BE>;
  const int pairs = n / 2;
  // The words' colour bits as loaded (S::Load swaps a big-endian word).
  const uint32_t colour = ColourBits(f);
  const uint64_t layout = LayoutOf(f, kSwap);
  uint32_t luma[kEncodeChunk + 1];
  int32_t cbe[kEncodeChunk + 1], cbo[kEncodeChunk + 1], cre[kEncodeChunk + 1],
      cro[kEncodeChunk + 1], risk[kEncodeChunk + 1];
  // After a chunk with many pairs to settle (of this line or the one
  // before), the next looks them up in the memo as it goes.
  bool& dense = e.memo.dense;
  // Pairs from 1 on have a pixel before them; pair 0 takes the formulas.
  for (int j0 = 1; j0 < pairs; j0 += kEncodeChunk) {
    const int j1 = std::min(pairs, j0 + kEncodeChunk), m = j1 - j0;
    // Pairs j0 - 1 .. j1 - 1: the chunk's, and the one before for its
    // second pixel.
    const uint8_t* words = s + 8 * ptrdiff_t(j0 - 1);
    IntEncodePixels<S>(e.integer, e.max, words, m + 1, f, luma, cbe, cbo, cre, cro, risk);
    Out chunk = out;
    chunk.Skip(j0);
    // The memo's pairs of this layout (the others cannot match), once the
    // pairs lie near ties thickly enough to look for them.
    PairsRecall<Out> recall;
    const auto recallable = [&] {
      recall.count = 0;
      for (int k = 0; k < kPnTieMemoSize; ++k) {
        const PnEncodeMemo& memo = e.memo;
        if (memo.layout[k] != layout) continue;
        const int at = recall.count++;
        recall.before[at] = memo.before[k], recall.first[at] = memo.first[k];
        recall.second[at] = memo.second[k];
        recall.word[at] = out.Pack(memo.y0[k], memo.y1[k], memo.cb[k], memo.cr[k]);
      }
      return recall.count > 0;
    };
    const auto pass = [&](int entries) {
      using Fn = decltype(&IntEncodePairs<S, Out, 0>);
      static constexpr Fn kPasses[] = {IntEncodePairs<S, Out, 0>, IntEncodePairs<S, Out, 1>,
                                       IntEncodePairs<S, Out, 2>};
      static_assert(kPnTieMemoSize == 2);
      return kPasses[entries](e.integer, e.max, luma, cbe, cbo, cre, cro, m, chunk, risk, words,
                              colour, recall);
    };
    const bool recalled = dense && recallable();
    uint32_t settle = pass(recalled ? recall.count : 0);
    dense = settle >> 16 >= kRecallAt / 2;
    if (dense && !recalled && recallable()) settle = pass(recall.count);
    if (!(settle & 0xFFFF)) continue;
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
  // Pair 0, its own first pixel standing in for the one before it.
  const uint32_t w0 = uint32_t(S::Load(s)) & colour, w1 = uint32_t(S::Load(s + 4)) & colour;
  for (int k = 0; k < kPnTieMemoSize; ++k) {
    const PnEncodeMemo& m = e.memo;
    if (m.layout[k] == layout && m.before[k] == w0 && m.first[k] == w0 && m.second[k] == w1) {
      Put(out, 0, m.y0[k], m.y1[k], m.cb[k], m.cr[k]);
      return;
    }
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

bool PnTableTermsMatch(const double* table, int count, double factor, double product) {
  return table && TermsMatchLoop(table, count, factor, product);
}
