// The layout rows of the image converters: 4:2:2 lines split and sampled
// into components, 10-bit words unpacked and packed, RGB lines read and
// written and taken from one packing into another, range changes fitted to
// arithmetic. The Y'CbCr <-> RGB rows are in pn_yuv_rows.cpp.
#include "frame/pn_convert_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>

#include "frame/pn_row_words.h"

namespace {

using namespace pn_row_detail;

// 8-bit lines are read a pair (one 32-bit word) at a time.
template <bool kLumaFirst>
PN_ROW_CLONES void SplitWords(const uint8_t* __restrict s, int k0, int k1, int32_t* __restrict y,
                              int32_t* __restrict cbSum, int32_t* __restrict crSum) {
  // Bit offsets inside the pair's word: with luma first, Y' sits at bits 0 and 16, Cb at 8 and Cr
  // at 24; with chroma first, luma and chroma change places.
  constexpr int c0 = kLumaFirst ? 8 : 0, l0 = kLumaFirst ? 0 : 8;
  for (int k = k0; k < k1; ++k) {
    // Output is indexed from k0, not from the start of the line, so a span starting at pair 10
    // still fills the arrays from entry 0.
    const int i = 2 * (k - k0);
    // nw reads the following pair, so k1 must stay below the line's pair count; PnSplit422 keeps
    // the last pair out of this loop.
    const uint32_t w = Load32(s + 4 * k), nw = Load32(s + 4 * k + 4);
    const int32_t cb = int32_t(w >> c0 & 0xFF), cr = int32_t(w >> (c0 + 16) & 0xFF);
    y[i] = int32_t(w >> l0 & 0xFF);
    y[i + 1] = int32_t(w >> (l0 + 16) & 0xFF);
    // The sums hold twice the chroma, so no rounding happens here: the first pixel of a pair takes
    // its own sample doubled, the second its own plus the next pair's. Samples 100 and 103 give
    // 200 and 203, and whoever reads the sums must allow for the factor of two.
    cbSum[i] = 2 * cb;
    crSum[i] = 2 * cr;
    cbSum[i + 1] = cb + int32_t(nw >> c0 & 0xFF);
    crSum[i + 1] = cr + int32_t(nw >> (c0 + 16) & 0xFF);
  }
}

// Gives the same result as SplitWords, but picks components by element index instead of by bit
// shift. PnSplit422 uses it when T is wider than one byte.
template <typename T, bool kLumaFirst>
PN_ROW_CLONES void SplitLoop(const T* __restrict s, int k0, int k1, int32_t* __restrict y,
                             int32_t* __restrict cbSum, int32_t* __restrict crSum) {
  constexpr int c0 = kLumaFirst ? 1 : 0, l0 = kLumaFirst ? 0 : 1;
  // Every pair here has a next pair on the line.
  for (int k = k0; k < k1; ++k) {
    // As in SplitWords, entry 0 of the output belongs to pair k0.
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

// Keeps one source pair out of every `step`, with both of its luma samples: at step 2, output
// pixels 0 to 3 come from source pixels 0, 1, 4 and 5. Unlike the split loops it writes chroma at
// its normal scale, already averaged.
template <typename T, bool kLumaFirst>
PN_ROW_CLONES void SampleLoop(const T* __restrict s, int step, int q0, int q1,
                              int32_t* __restrict y, int32_t* __restrict cb,
                              int32_t* __restrict cr) {
  constexpr int c0 = kLumaFirst ? 1 : 0, l0 = kLumaFirst ? 0 : 1;
  // Every output pair here has a next sampled pair on the line.
  for (int q = q0; q < q1; ++q) {
    const T* p = s + 4 * q * step;
    // The neighbour is the next pair that is sampled, step pairs further on, not the next pair on
    // the line.
    const T* np = p + 4 * step;
    const int32_t b0 = p[c0], r0 = p[c0 + 2];
    y[2 * q] = p[l0], y[2 * q + 1] = p[l0 + 2];
    cb[2 * q] = b0, cr[2 * q] = r0;
    // The second pixel takes the average of the two samples with halves rounded up: 100 and 103
    // give (203 + 1) >> 1 = 102.
    cb[2 * q + 1] = (b0 + np[c0] + 1) >> 1, cr[2 * q + 1] = (r0 + np[c0 + 2] + 1) >> 1;
  }
}

}  // namespace

// Splits pairs k0 up to, but not including, k1 of a line of `pairs` pairs. The fast loops always
// read one pair ahead, so they run only where that pair exists, and the loop after them finishes
// the span without reading past the line.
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
  // Starts where the fast loop stopped, or at k0 if it did not run. With 8 pairs and a span of 6
  // to 8, the fast loop does pair 6 and this one pair 7; with a span of 7 to 8 it does pair 7
  // alone.
  for (int k = last > k0 ? last : k0; k < k1; ++k) {
    const int i = 2 * (k - k0), c0 = lumaFirst ? 1 : 0, l0 = lumaFirst ? 0 : 1;
    const int32_t cb = s[4 * k + c0], cr = s[4 * k + c0 + 2];
    y[i] = s[4 * k + l0], y[i + 1] = s[4 * k + l0 + 2];
    // With no pair to the right, the second pixel repeats its own pair's chroma, still doubled to
    // match the other sums.
    cbSum[i] = cbSum[i + 1] = 2 * cb;
    crSum[i] = crSum[i + 1] = 2 * cr;
    if (k + 1 < pairs) cbSum[i + 1] = cb + s[4 * k + 4 + c0], crSum[i + 1] = cr + s[4 * k + 6 + c0];
  }
}

// Writes n pixels taken from every step-th pair. The source pair of the last output pair, ((n + 1)
// / 2 - 1) * step, must lie on the line, as it is read unchecked. The fast loop writes whole
// pairs, so for odd n the output arrays need room for n + 1 entries.
template <typename T>
void PnSample422(const T* s, bool lumaFirst, int pairs, int step, int n, int32_t* y, int32_t* cb,
                 int32_t* cr) {
  const int outPairs = (n + 1) / 2;
  // Output pair full - 1 looks ahead to source pair full * step, so full drops until that index is
  // on the line. With 10 pairs, step 3 and n = 8, it goes from 4 to 3: the look-ahead 9 exists,
  // while 12 would not.
  int full = outPairs;  // output pairs whose next sampled pair exists
  while (full > 0 && full * step >= pairs) --full;
  if (full > 0)
    (lumaFirst ? SampleLoop<T, true> : SampleLoop<T, false>)(s, step, 0, full, y, cb, cr);
  const int c0 = lumaFirst ? 1 : 0, l0 = lumaFirst ? 0 : 1;
  // Handles the output pairs the fast loop left, and here an odd n is respected: the second pixel
  // is written only if it lies within n.
  for (int q = full; q < outPairs; ++q) {
    const T* p = s + 4 * q * step;
    const bool next = (q + 1) * step < pairs;
    const int32_t b0 = p[c0], r0 = p[c0 + 2];
    // Without a next sampled pair, b1 and r1 repeat the pair's own chroma, and the rounded average
    // then returns that same value.
    const int32_t b1 = next ? p[4 * step + c0] : b0, r1 = next ? p[4 * step + c0 + 2] : r0;
    y[2 * q] = p[l0], cb[2 * q] = b0, cr[2 * q] = r0;
    if (2 * q + 1 < n)
      y[2 * q + 1] = p[l0 + 2], cb[2 * q + 1] = (b0 + b1 + 1) >> 1,
                cr[2 * q + 1] = (r0 + r1 + 1) >> 1;
  }
}

namespace {

template <bool kDpx>
PN_ROW_CLONES void Unpack10Loop(const uint8_t* __restrict src, int words,
                                uint16_t* __restrict out) {
  for (int i = 0; i < words; ++i) {
    uint32_t w = Load32(src + 4 * i);
    if constexpr (kDpx) {
      // The DPX word is stored big-endian, so it is swapped before its fields are taken from bits
      // 22, 12 and 2; the two lowest bits are dropped. The top field needs no mask, as only ten
      // bits remain after the shift.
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
    // Component i of the twelve in a group sits in word i / 3 at slot i % 3. Component 7, for
    // instance, is slot 1 of word 2: bit 10 in the little-endian form, bit 12 in the DPX form.
    auto c = [&w](int i) {
      const int slot = i % 3;
      return w[i / 3] >> (kDpx ? 22 - 10 * slot : 10 * slot) & 0x3FF;
    };
    // The components run Cb, Y', Cr, Y', so pair j starts at component 4 * j. Both luma samples of
    // a pair share one 32-bit entry, the first in the low half and the second in the high half,
    // which gives all three planes one entry per pair.
    for (int j = 0; j < 3; ++j) {
      cb[3 * g + j] = c(4 * j);
      luma[3 * g + j] = c(4 * j + 1) | c(4 * j + 3) << 16;
      cr[3 * g + j] = c(4 * j + 2);
    }
  }
}

// The reverse of Unpack10Loop. Nothing is clamped or masked, so each component must be at most
// 1023: a first component of 1024 in the little-endian form would set the lowest bit of the
// second.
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

// Takes two luma samples but a single Cb and Cr per pair, so the chroma arrays are half as long as
// y. Values must already be within 0..255: 256 would spill into the next byte, and a negative one
// would set all the bits above it.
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

// Packs six luma, three Cb and three Cr samples into four words, 16 bytes per group. The samples
// must already be within 0..1023, since they are joined without a clamp.
PN_ROW_CLONES void PackV210Loop(uint8_t* __restrict dst, int groups, const int32_t* __restrict y,
                                const int32_t* __restrict cb, const int32_t* __restrict cr) {
  for (int g = 0; g < groups; ++g) {
    const int32_t* gy = y + 6 * g;
    const int32_t* gb = cb + 3 * g;
    const int32_t* gr = cr + 3 * g;
    const auto word = [](int32_t a, int32_t b, int32_t c) {
      return uint32_t(a) | uint32_t(b) << 10 | uint32_t(c) << 20;
    };
    // The component order Cb, Y', Cr, Y' runs on across word borders, so each of the four words
    // begins with a different kind of sample or a later one of its kind.
    Store32(dst + 16 * g, word(gb[0], gy[0], gr[0]));
    Store32(dst + 16 * g + 4, word(gy[1], gb[1], gy[2]));
    Store32(dst + 16 * g + 8, word(gr[1], gy[3], gb[2]));
    Store32(dst + 16 * g + 12, word(gy[4], gr[2], gy[5]));
  }
}

// Clamps to 0..hi before a value is shifted into a word, so that an out-of-range component cannot
// change its neighbours: with hi = 255, -5 becomes 0 and 300 becomes 255.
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
    // Without kAlpha neither `a` nor `as` is used, which is why PnUnpackRgb32Row can pass a null
    // array.
    if constexpr (kAlpha) a[i] = int32_t(w >> as & kMask);
  }
}

// `fourth` is ORed in as it is, so the caller must have shifted it to its place in the word
// already. It has an effect only without kAlpha.
template <typename W, int kBits, bool kAlpha>
PN_ROW_CLONES void PackPixels(uint8_t* __restrict d, int n, int rs, int gs, int bs, int as,
                              const int32_t* __restrict r, const int32_t* __restrict g,
                              const int32_t* __restrict b, const int32_t* __restrict a, W fourth) {
  constexpr int32_t kTop = (int32_t(1) << kBits) - 1;
  for (int i = 0; i < n; ++i) {
    // Each component is widened to W before the shift; in a 64-bit pixel a component may belong at
    // bit 48, which a 32-bit shift could not reach.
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
  // ro, go and bo are byte offsets within the pixel, not component numbers. The layout stores no
  // alpha, so every entry of `a` gets the constant `fourth`.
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
    // After this swap kinds 1 and 2 have the same bit positions, so they share one extraction.
    if (kKind == 1) w = __builtin_bswap32(w);
    if (kKind == 0)
      r[i] = int32_t(w & 0x3FF), g[i] = int32_t(w >> 10 & 0x3FF), b[i] = int32_t(w >> 20 & 0x3FF);
    else
      r[i] = int32_t(w >> 22), g[i] = int32_t(w >> 12 & 0x3FF), b[i] = int32_t(w >> 2 & 0x3FF);
    // These words carry no alpha that is read, so the pixel is given the layout's maximum.
    a[i] = max;
  }
}

template <int kKind>
PN_ROW_CLONES void PackWords10(uint8_t* __restrict d, int n, const int32_t* __restrict r,
                               const int32_t* __restrict g, const int32_t* __restrict b) {
  // Components are clamped to 1023, and the two bits of the word that no component covers are
  // written as zero.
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

inline uint32_t Map(uint32_t v, uint32_t m, uint32_t c, int shift, uint32_t max) {
  // The sum must fit in 32 bits. PnFitRescale accepts only fits where this holds up to the last
  // entry of its table, so v must not exceed that index.
  const uint32_t x = (v * m + c) >> shift;
  return x > max ? max : x;
}

template <typename S, typename D, bool kStep>
PN_ROW_CLONES void RgbPixelsLoop(const uint8_t* __restrict s, int step, uint8_t* __restrict d,
                                 int n, RgbFields sf, RgbFields df, PnRescaleFit colour,
                                 PnRescaleFit alpha) {
  // Bytes a pixel takes in memory, which can be fewer than its word type holds: Word48 travels in
  // an 8-byte word but advances by 6, and Word24 advances by 3.
  constexpr int kIn = sizeof(typename S::Word) == 8 ? (std::is_same_v<S, Word48> ? 6 : 8)
                                                    : (std::is_same_v<S, Word24> ? 3 : 4);
  constexpr int kOut = sizeof(typename D::Word) == 8 ? (std::is_same_v<D, Word48> ? 6 : 8)
                                                     : (std::is_same_v<D, Word24> ? 3 : 4);
  using DW = typename D::Word;
  const uint32_t cm = colour.m, cc = colour.c, cmax = colour.max, am = alpha.m, ac = alpha.c,
                 amax = alpha.max;
  const int cs = colour.shift, ash = alpha.shift;
  for (int i = 0; i < n; ++i) {
    // The source moves on by `step` pixels for each output pixel while the destination stays
    // dense. With kStep false, `step` is ignored.
    const auto w = S::Load(s + ptrdiff_t(kStep ? i * step : i) * kIn);
    const uint32_t r = Map(uint32_t(w >> sf.rs) & sf.mask, cm, cc, cs, cmax);
    const uint32_t g = Map(uint32_t(w >> sf.gs) & sf.mask, cm, cc, cs, cmax);
    const uint32_t b = Map(uint32_t(w >> sf.bs) & sf.mask, cm, cc, cs, cmax);
    // A source whose alphaMask is 0 feeds 0 into the map, so the result is the map's constant
    // part; PnConstantMap(255) then gives 255. The destination's mask comes last and clears alpha
    // where that mask is 0.
    const uint32_t a = Map(uint32_t(w >> sf.as) & sf.alphaMask, am, ac, ash, amax) & df.alphaMask;
    D::Store(d + ptrdiff_t(i) * kOut, DW(r) << df.rs | DW(g) << df.gs | DW(b) << df.bs |
                                          DW(a) << df.as);
  }
}

using RgbPixelsFn = void (*)(const uint8_t*, int, uint8_t*, int, RgbFields, RgbFields,
                             PnRescaleFit, PnRescaleFit);

// Second half of the choice begun in PickRgbPixels: the source type is already fixed, and the
// destination kind selects the finished loop.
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

// Turns two run-time word kinds into one loop compiled for that pair, so the choice is made once
// per call and not per pixel. A kind without a case gives null, so PnConvertRgbPixels turns kNone
// away before it calls the result.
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

// Works in place with the same arithmetic as Map. Entries are read as unsigned, so they must be
// non-negative and within the range the fit was made for.
PN_ROW_CLONES void RescaleLoop(int32_t* __restrict v, int n, uint32_t m, uint32_t c, int shift,
                               uint32_t max) {
  for (int i = 0; i < n; ++i) {
    const uint32_t x = (uint32_t(v[i]) * m + c) >> shift;
    v[i] = int32_t(x > max ? max : x);
  }
}

// s0 to s3 are the bit positions in the source word of destination bytes 0 to 3. `fill` is ORed in
// last and overrides what was picked for its bytes. The two rows must not overlap.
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

// Returns false, with nothing written, for a layout that has no row loop here, so the caller must
// check the result before using the arrays.
bool PnUnpackRgbRow(const PnPixelLayout& l, const uint8_t* src, int n, int32_t* r, int32_t* g,
                    int32_t* b, int32_t* a) {
  switch (l.packing) {
    case PnRgbPacking::kBytes:
      if (l.bytesPerPixel != 4 || l.a < 0) return false;
      // Component positions become bit shifts: a red at byte 2 is read from bit 16.
      UnpackPixels<uint32_t, 8, true>(src, n, 8 * l.r, 8 * l.g, 8 * l.b, 8 * l.a, r, g, b, a);
      return true;
    case PnRgbPacking::kWords16LE:
      // Words of 16 bits are taken either as four with alpha or as three without; any other mix is
      // refused. The three-word form counts in bytes, hence the factor 2 instead of 16.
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

// Accepts the same layouts as PnUnpackRgbRow and refuses the rest before writing. Components are
// clamped to their field. `a` is read only for the 4-byte and 8-byte layouts.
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

// Converts without going through component arrays. False means nothing was written, because a map
// is not exact or a layout has no word kind, and the caller needs another route.
bool PnConvertRgbPixels(const PnPixelLayout& s, const PnPixelLayout& d, const uint8_t* src, int step,
                        uint8_t* dst, int n, const PnRescaleFit& colour, const PnRescaleFit& alpha) {
  if (!colour.exact || !alpha.exact) return false;
  RgbFields sf{}, df{};
  const RgbWordKind sk = WordKind(s, sf), dk = WordKind(d, df);
  if (sk == RgbWordKind::kNone || dk == RgbWordKind::kNone) return false;
  const RgbPixelsFn f = step == 1 ? PickRgbPixels<false>(sk, dk) : PickRgbPixels<true>(sk, dk);
  // The answer does not depend on n, so a call with n = 0 tells whether the pair of layouts is
  // supported without touching the buffers.
  if (n > 0) f(src, step, dst, n, sf, df, colour, alpha);
  return true;
}

// The largest number the stored field can hold, whatever range the picture's levels use.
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

// Passes values through unscaled, capped at the destination's field: for a byte layout 200 stays
// 200 and 300 becomes 255. The cap keeps a wider source from spilling into neighbouring fields.
PnRescaleFit PnIdentityMap(const PnPixelLayout& d) {
  PnRescaleFit f;
  f.m = 1, f.c = 0, f.shift = 0, f.max = uint32_t(PnFieldMax(d)), f.exact = true;
  return f;
}

// With m = 0 the input drops out and every pixel gets `value`, which must itself fit the
// destination field.
PnRescaleFit PnConstantMap(uint32_t value) {
  PnRescaleFit f;
  f.m = 0, f.c = value, f.shift = 0, f.max = value, f.exact = true;
  return f;
}

// Builds the table and fit for each set of five arguments once and then shares them. Entries are
// never erased and std::map does not move its nodes, so the returned pointer stays valid while
// later calls add others.
const PnRescaleTable* PnSharedRescale(int32_t fieldMax, int32_t fromMax, int32_t fromMin,
                                      int32_t toMax, int32_t toMin) {
  static std::mutex lock;
  static std::map<std::array<int32_t, 5>, PnRescaleTable> tables;
  const std::array<int32_t, 5> key{fieldMax, fromMax, fromMin, toMax, toMin};
  // Held while a new table is filled as well, so a second thread asking for the same key waits and
  // does not see it half built.
  std::lock_guard<std::mutex> hold(lock);
  auto [it, fresh] = tables.try_emplace(key);
  if (fresh) {
    PnRescaleTable& r = it->second;
    // One entry for each field value including fieldMax itself: 1023 needs 1024 entries.
    r.table.resize(size_t(fieldMax) + 1);
    for (int32_t v = 0; v <= fieldMax; ++v) r.table[v] = PnRescale(v, fromMax, fromMin, toMax, toMin);
    r.fit = PnFitRescale(r.table.data(), int(r.table.size()));
  }
  return &it->second;
}

// Looks for m, c and shift so that min((v * m + c) >> shift, max) equals table[v] for every index.
// It returns the fit as constructed, without setting `exact`, when the table is empty, has a
// negative entry, falls anywhere or has no such numbers.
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
    // A table of one entry has no slope, and the test avoids dividing by zero.
    const double slope = last > 0 ? double(table[last] - table[0]) / double(last) : 0.0;
    // The average slope scaled by 2^shift and rounded; only this value and its two neighbours are
    // tried. For the 256 entries v * 257, the first shift that fits in 32 bits is 16, where m =
    // 16842751 and c = 255 reproduce the table.
    const int64_t centre = int64_t(slope * double(int64_t(1) << shift) + 0.5);
    for (int64_t m = centre - 1; m <= centre + 1; ++m) {
      // Skips a negative m, which a flat table produces, and any m that would leave less than one
      // output step, 2^shift, for c below the 32-bit limit.
      if (m < 0 || last * m + (int64_t(1) << shift) > int64_t(UINT32_MAX)) continue;
      // c may be anything from lo to hi. hi starts at the largest value that keeps the last
      // entry's sum within 32 bits, and each entry then narrows the range.
      int64_t lo = 0, hi = int64_t(UINT32_MAX) - last * m;
      for (int64_t v = 0; v < count && lo <= hi; ++v) {
        const int64_t base = v * m, want = table[v];
        // Entry v needs v * m + c to be at least want << shift and below (want + 1) << shift.
        // Entries equal to top have no upper bound, since the cap brings any larger result back.
        lo = std::max(lo, (want << shift) - base);
        if (want < top) hi = std::min(hi, ((want + 1) << shift) - 1 - base);
      }
      if (lo <= hi) {
        // Any c in the range is exact; the smallest is taken.
        f.m = uint32_t(m), f.c = uint32_t(lo), f.shift = shift, f.max = uint32_t(top),
        f.exact = true;
        return f;
      }
    }
  }
  return f;
}

// order[k] names the source byte for destination byte k, and 4 or more means 255. {2, 1, 0, 4}
// swaps bytes 0 and 2, keeps byte 1 and sets byte 3 to 255.
void PnReorderBytes4(const uint8_t* src, uint8_t* dst, int n, const int order[4]) {
  // Whatever a filled byte picks up from its shift, the fill sets it to 255.
  int shift[4];
  uint32_t fill = 0;
  for (int k = 0; k < 4; ++k) {
    // A filled byte still needs a shift below 32, as a larger one is undefined for a 32-bit word.
    shift[k] = order[k] < 4 ? 8 * order[k] : 31;
    if (order[k] >= 4) fill |= 0xFFu << (8 * k);
  }
  ReorderLoop(src, dst, n, shift[0], shift[1], shift[2], shift[3], fill);
}

// Does not look at f.exact, so the caller must check it first and use the table itself when there
// is no exact fit.
void PnRescaleRow(const PnRescaleFit& f, int32_t* v, int n) {
  RescaleLoop(v, n, f.m, f.c, f.shift, f.max);
}

// The template bodies are in this source file, so other files can link only against the sample
// types instantiated here, 8-bit and 16-bit.
template void PnSplit422<uint8_t>(const uint8_t*, bool, int, int, int, int32_t*, int32_t*,
                                  int32_t*);
template void PnSplit422<uint16_t>(const uint16_t*, bool, int, int, int, int32_t*, int32_t*,
                                   int32_t*);

template void PnSample422<uint8_t>(const uint8_t*, bool, int, int, int, int32_t*, int32_t*,
                                   int32_t*);
template void PnSample422<uint16_t>(const uint16_t*, bool, int, int, int, int32_t*, int32_t*,
                                    int32_t*);

void PnUnpack10Stream(const uint8_t* src, int words, bool dpx, uint16_t* out) {
  (dpx ? Unpack10Loop<true> : Unpack10Loop<false>)(src, words, out);
}

// Sizes the planes to one entry per pair, so earlier contents are replaced and the caller need not
// allocate.
void PnUnpack10Planes(const uint8_t* src, int pairs, bool dpx, PnPlanes10& planes) {
  planes.luma.resize(size_t(pairs));
  planes.cb.resize(size_t(pairs));
  planes.cr.resize(size_t(pairs));
  // Three pairs fill exactly four words. With 8 pairs the loop does two groups, and pairs 6 and 7
  // are read component by component below.
  const int groups = pairs / 3;
  (dpx ? Unpack10PlanesLoop<true> : Unpack10PlanesLoop<false>)(
      src, groups, planes.luma.data(), planes.cb.data(), planes.cr.data());
  // The pairs of a last group that is not whole.
  for (int k = 3 * groups; k < pairs; ++k) {
    planes.cb[size_t(k)] = uint32_t(PnComponent10(src, dpx, 4 * k));
    // Same entry layout as in the group loop: first luma in the low half, second in the high half.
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
  // Only whole groups are written, so a row whose width is not a multiple of six must be padded in
  // the arrays first, to 6 luma and 3 of each chroma per group.
  PackV210Loop(dst, groups, y, cb, cr);
}

void PnPackRgb32Row(uint8_t* dst, int n, const int32_t* r, const int32_t* g, const int32_t* b,
                    int rShift, int gShift, int bShift, int fourthShift, uint32_t fourth) {
  // `fourth` is not clamped as the colours are, so it must be at most 255; 255 with fourthShift 24
  // fills the top byte.
  PackPixels<uint32_t, 8, false>(dst, n, rShift, gShift, bShift, 0, r, g, b, nullptr,
                                 fourth << fourthShift);
}

void PnUnpackRgb32Row(const uint8_t* src, int n, int rShift, int gShift, int bShift, int32_t* r,
                      int32_t* g, int32_t* b) {
  UnpackPixels<uint32_t, 8, false>(src, n, rShift, gShift, bShift, 0, r, g, b, nullptr);
}
