// Layout primitives. Each inner loop is written over whole 32-bit words or
// plain byte arrays with compile-time shapes so that it vectorises.
#include "ipp/ipp_layout.h"

#include <array>
#include <cstring>
#include <utility>

#include "ipp/ipp_rows.h"

using ipp_detail::BadRoi;
using ipp_detail::Row;

// Returns success and touches no state, so the result does not depend on when or how often it is
// called.
IppStatus ippStaticInit() { return ippStsNoErr; }

namespace {

// memcpy instead of a pointer cast, because a pixel row carries no alignment guarantee for 32-bit
// access. The callers count on little-endian order: memory byte k lands in bits 8k to 8k+7.
inline Ipp32u Load32(const Ipp8u* p) {
  Ipp32u w;
  std::memcpy(&w, p, 4);
  return w;
}
inline void Store32(Ipp8u* p, Ipp32u w) { std::memcpy(p, &w, 4); }

inline Ipp32u Bswap(Ipp32u w) { return __builtin_bswap32(w); }

// Each word is loaded before its slot is stored, so s and d may be the same array. 0x11223344
// becomes 0x44332211.
IPP_VECTOR_CLONES void SwapBytesRun(const Ipp32u* s, Ipp32u* d, int n) {
  for (int i = 0; i < n; ++i) d[i] = Bswap(s[i]);
}

// Byte reorders move 16-byte blocks through one constant shuffle (a single
// byte-shuffle instruction where the processor has one); the tail of a row
// goes pixel by pixel.
#if defined(__GNUC__) && !defined(__clang__)
#define IPP_HAVE_SHUFFLE 1
// __builtin_shuffle belongs to GCC, so these vector types exist only under IPP_HAVE_SHUFFLE. Other
// compilers run the per-pixel loops from i = 0 and get the same bytes.
typedef Ipp8u V16 __attribute__((vector_size(16)));
inline V16 LoadV(const Ipp8u* p) {
  V16 v;
  std::memcpy(&v, p, 16);
  return v;
}
inline void StoreV(Ipp8u* p, V16 v) { std::memcpy(p, &v, 16); }
// Two blocks at once: the shuffle stays within each 16-byte half, which a
// 32-byte byte shuffle does in one instruction. (Moved with memcpy in the
// loop itself: a function passing these by value would change its calling
// convention between the clones.)
typedef Ipp8u V32 __attribute__((vector_size(32)));
#endif

// Destination byte k of each pixel is source byte O[k]. Source and
// destination may be the same row: every block is read before it is written.
template <int A, int B, int C, int D>
IPP_VECTOR_CLONES void Swap4Row(const Ipp8u* s, Ipp8u* d, int n) {
  // The three loops share i, each taking over where the last one stopped. A row of 23 pixels goes
  // as one step of 16, one of 4 and three single pixels.
  int i = 0;
#ifdef IPP_HAVE_SHUFFLE
  const V16 mask = {A,     B,     C,     D,     4 + A,  4 + B,  4 + C,  4 + D,
                    8 + A, 8 + B, 8 + C, 8 + D, 12 + A, 12 + B, 12 + C, 12 + D};
  // The indices count over all 32 bytes, so the upper half needs its own offsets 16 to 31;
  // repeating the 16-byte mask would copy pixels 0 to 3 into pixels 4 to 7.
  const V32 mask2 = {A,      B,      C,      D,      4 + A,  4 + B,  4 + C,  4 + D,
                     8 + A,  8 + B,  8 + C,  8 + D,  12 + A, 12 + B, 12 + C, 12 + D,
                     16 + A, 16 + B, 16 + C, 16 + D, 20 + A, 20 + B, 20 + C, 20 + D,
                     24 + A, 24 + B, 24 + C, 24 + D, 28 + A, 28 + B, 28 + C, 28 + D};
  for (; i + 16 <= n; i += 16) {
    V32 v0, v1;
    std::memcpy(&v0, s + 4 * i, 32);
    std::memcpy(&v1, s + 4 * i + 32, 32);
    v0 = __builtin_shuffle(v0, mask2);
    v1 = __builtin_shuffle(v1, mask2);
    std::memcpy(d + 4 * i, &v0, 32);
    std::memcpy(d + 4 * i + 32, &v1, 32);
  }
  for (; i + 4 <= n; i += 4) StoreV(d + 4 * i, __builtin_shuffle(LoadV(s + 4 * i), mask));
#endif
  for (; i < n; ++i) {
    const Ipp32u w = Load32(s + 4 * i);
    // With A, B, C, D = 2, 1, 0, 3, the bytes 11 22 33 44 load as 0x44332211 and come out as
    // 0x44112233, stored as 33 22 11 44.
    const Ipp32u o = ((w >> (8 * A)) & 0xFFu) | (((w >> (8 * B)) & 0xFFu) << 8) |
                     (((w >> (8 * C)) & 0xFFu) << 16) | (((w >> (8 * D)) & 0xFFu) << 24);
    Store32(d + 4 * i, o);
  }
}

using Swap4Fn = void (*)(const Ipp8u*, Ipp8u*, int);

// The 24 orders that are permutations of 0..3, in lexicographic order.
constexpr std::array<int, 4> NthPermutation(int n) {
  std::array<int, 4> pool{0, 1, 2, 3};
  std::array<int, 4> out{};
  int left = 4;
  int fact = 6;
  for (int k = 0; k < 4; ++k) {
    const int idx = n / fact;
    n %= fact;
    out[k] = pool[idx];
    for (int j = idx; j < left - 1; ++j) pool[j] = pool[j + 1];
    --left;
    // fact runs 6, 2, 1, 1. The test skips the last pass, where left is 0 and the division would
    // be by zero.
    if (left > 0) fact /= left;
  }
  return out;
}

template <std::size_t... I>
constexpr std::array<Swap4Fn, sizeof...(I)> MakeSwap4Table(std::index_sequence<I...>) {
  return {&Swap4Row<NthPermutation(I)[0], NthPermutation(I)[1], NthPermutation(I)[2],
                    NthPermutation(I)[3]>...};
}
constexpr auto kSwap4 = MakeSwap4Table(std::make_index_sequence<24>{});

// Any order, permutation or not (a repeated channel is allowed).
void Swap4Generic(const Ipp8u* s, Ipp8u* d, int n, const int o[4]) {
  for (int i = 0; i < n; ++i) {
    const Ipp8u p[4] = {s[4 * i], s[4 * i + 1], s[4 * i + 2], s[4 * i + 3]};
    d[4 * i] = p[o[0]];
    d[4 * i + 1] = p[o[1]];
    d[4 * i + 2] = p[o[2]];
    d[4 * i + 3] = p[o[3]];
  }
}

// Must pass before an order is used: the entries index small arrays and form the table code in
// PermutationIndex without further checks. limit is the highest entry allowed, inclusive.
bool ValidOrder(const int* o, int count, int limit) {
  for (int k = 0; k < count; ++k)
    if (o[k] < 0 || o[k] > limit) return false;
  return true;
}

// Index of an order among the 24 permutations by its base-4 code, -1 for
// orders that repeat a channel.
constexpr std::array<int, 256> MakePermutationIndex() {
  std::array<int, 256> index{};
  // Marked -1 and not left at 0, since 0 is the number of a real permutation, the identity.
  for (auto& v : index) v = -1;
  for (int n = 0; n < 24; ++n) {
    const auto p = NthPermutation(n);
    // Two bits per entry, first entry lowest: the order 2, 1, 0, 3 gives 2 + 4 + 0 + 192 = 198.
    // Four entries of 0..3 fill exactly the 256 slots.
    index[p[0] | p[1] << 2 | p[2] << 4 | p[3] << 6] = n;
  }
  return index;
}
constexpr auto kPermutationIndex = MakePermutationIndex();

int PermutationIndex(const int o[4]) {
  return kPermutationIndex[o[0] | o[1] << 2 | o[2] << 4 | o[3] << 6];
}

// Shared by the copying and in-place four-channel entry points. All checks come before the first
// store, so a call that returns an error leaves the destination untouched. The row function is
// chosen from the order alone, and both choices accept s == d.
IppStatus Swap4(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                const int dstOrder[4]) {
  if (!pSrc || !pDst || !dstOrder) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  if (!ValidOrder(dstOrder, 4, 3)) return ippStsChannelOrderErr;
  const int perm = PermutationIndex(dstOrder);
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = Row(pSrc, srcStep, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    if (perm >= 0) {
      kSwap4[perm](s, d, roi.width);
    } else {
      Swap4Generic(s, d, roi.width, dstOrder);
    }
  }
  return ippStsNoErr;
}

template <int A, int B, int C>
IPP_VECTOR_CLONES void Swap3Row(const Ipp8u* s, Ipp8u* d, int n) {
  int i = 0;
#ifdef IPP_HAVE_SHUFFLE
  // Five pixels per block; byte 15 (the next pixel's first byte) is written
  // back unchanged before that pixel is read.
  const V16 mask = {A,     B,     C,     3 + A, 3 + B,  3 + C,  6 + A,  6 + B,
                    6 + C, 9 + A, 9 + B, 9 + C, 12 + A, 12 + B, 12 + C, 15};
  // A block stores 16 bytes but finishes only 15, so pixel i + 5 must exist to own the last byte;
  // hence the bound of 6 with a step of 5. A row of 11 takes blocks at 0 and 5, then pixel 10
  // alone.
  for (; i + 6 <= n; i += 5) StoreV(d + 3 * i, __builtin_shuffle(LoadV(s + 3 * i), mask));
#endif
  for (; i < n; ++i) {
    // All three bytes are read before d is written, which keeps the tail correct when s and d are
    // the same row.
    const Ipp8u p0 = s[3 * i], p1 = s[3 * i + 1], p2 = s[3 * i + 2];
    const Ipp8u p[3] = {p0, p1, p2};
    d[3 * i] = p[A];
    d[3 * i + 1] = p[B];
    d[3 * i + 2] = p[C];
  }
}

void Swap3Generic(const Ipp8u* s, Ipp8u* d, int n, const int o[3]) {
  for (int i = 0; i < n; ++i) {
    const Ipp8u p[3] = {s[3 * i], s[3 * i + 1], s[3 * i + 2]};
    d[3 * i] = p[o[0]];
    d[3 * i + 1] = p[o[1]];
    d[3 * i + 2] = p[o[2]];
  }
}

// Only the full reversal 2, 1, 0 has a vector path; the other orders, including ones that repeat a
// channel, go through Swap3Generic. The order limit is 2 because a three-channel source has no
// channel 3.
IppStatus Swap3(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                const int o[3]) {
  if (!pSrc || !pDst || !o) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  if (!ValidOrder(o, 3, 2)) return ippStsChannelOrderErr;
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = Row(pSrc, srcStep, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    if (o[0] == 2 && o[1] == 1 && o[2] == 0) {
      Swap3Row<2, 1, 0>(s, d, roi.width);
    } else {
      Swap3Generic(s, d, roi.width, o);
    }
  }
  return ippStsNoErr;
}

// Three bytes to a word; the fill value sits in byte 3 of the assembled
// source word so that order entry 3 picks it.
// Source byte index of destination byte c of pixel k in a block: order
// entry 3 picks the fill value from the second shuffle operand.
constexpr int ExpandIndex(int k, int order) { return order == 3 ? 16 : 3 * k + order; }

template <int A, int B, int C, int D>
IPP_VECTOR_CLONES void Expand3To4Row(const Ipp8u* __restrict s, Ipp8u* __restrict d, int n,
                                     Ipp8u val) {
  int i = 0;
#ifdef IPP_HAVE_SHUFFLE
  const V16 fill = {val, val, val, val, val, val, val, val, val, val, val, val, val, val, val, val};
  const V16 mask = {ExpandIndex(0, A), ExpandIndex(0, B), ExpandIndex(0, C), ExpandIndex(0, D),
                    ExpandIndex(1, A), ExpandIndex(1, B), ExpandIndex(1, C), ExpandIndex(1, D),
                    ExpandIndex(2, A), ExpandIndex(2, B), ExpandIndex(2, C), ExpandIndex(2, D),
                    ExpandIndex(3, A), ExpandIndex(3, B), ExpandIndex(3, C), ExpandIndex(3, D)};
  // Four pixels (12 bytes) per block; the 16-byte read stays inside the row.
  for (; i + 6 <= n; i += 4) StoreV(d + 4 * i, __builtin_shuffle(LoadV(s + 3 * i), fill, mask));
#endif
  for (; i < n; ++i) {
    // val takes slot 3 of the pixel, so order entry 3 needs no branch.
    const Ipp8u p[4] = {s[3 * i], s[3 * i + 1], s[3 * i + 2], val};
    d[4 * i] = p[A];
    d[4 * i + 1] = p[B];
    d[4 * i + 2] = p[C];
    d[4 * i + 3] = p[D];
  }
}

// Four bytes to three: four pixels per block, a 16-byte store whose last
// four bytes the next block overwrites.
template <int A, int B, int C>
IPP_VECTOR_CLONES void Drop4To3Row(const Ipp8u* __restrict s, Ipp8u* __restrict d, int n) {
  int i = 0;
#ifdef IPP_HAVE_SHUFFLE
  const V16 mask = {A,     B,      C,      4 + A,  4 + B, 4 + C, 8 + A, 8 + B,
                    8 + C, 12 + A, 12 + B, 12 + C, 0,     0,     0,     0};
  // Each store covers 16 bytes, of which 12 are final. The bound of 6 leaves at least 18
  // destination bytes, so the four extra zero-index bytes fall on pixels i + 4 and i + 5, which a
  // later block or the tail writes again.
  for (; i + 6 <= n; i += 4) StoreV(d + 3 * i, __builtin_shuffle(LoadV(s + 4 * i), mask));
#endif
  for (; i < n; ++i) {
    d[3 * i] = s[4 * i + A];
    d[3 * i + 1] = s[4 * i + B];
    d[3 * i + 2] = s[4 * i + C];
  }
}

template <std::size_t... I>
constexpr std::array<void (*)(const Ipp8u*, Ipp8u*, int, Ipp8u), sizeof...(I)> MakeExpandTable(
    std::index_sequence<I...>) {
  return {&Expand3To4Row<NthPermutation(I)[0], NthPermutation(I)[1], NthPermutation(I)[2],
                         NthPermutation(I)[3]>...};
}
constexpr auto kExpand = MakeExpandTable(std::make_index_sequence<24>{});

// Takes the orders that repeat an entry and so have no table slot, for example 0, 0, 0, 3, which
// spreads one channel over three and puts val in the fourth.
void ExpandGeneric(const Ipp8u* s, Ipp8u* d, int n, const int o[4], Ipp8u val) {
  for (int i = 0; i < n; ++i) {
    const Ipp8u p[4] = {s[3 * i], s[3 * i + 1], s[3 * i + 2], val};
    for (int k = 0; k < 4; ++k) d[4 * i + k] = p[o[k]];
  }
}

// The clamp comes before the cast: 300 becomes 255, where the cast alone would keep the low byte,
// 44.
IPP_VECTOR_CLONES void NarrowRun(const Ipp16u* s, Ipp8u* d, int n) {
  for (int i = 0; i < n; ++i) d[i] = static_cast<Ipp8u>(s[i] > 255 ? 255 : s[i]);
}

// k must be at most 16, which RShift ensures. The component is widened to int first, so a shift by
// 16 is defined and gives 0.
IPP_VECTOR_CLONES void ShiftRun(const Ipp16u* s, Ipp16u* d, int n, unsigned k) {
  for (int i = 0; i < n; ++i) d[i] = static_cast<Ipp16u>(s[i] >> k);
}

template <int Channels>
IppStatus RShift(const Ipp16u* pSrc, int srcStep, const Ipp32u* value, Ipp16u* pDst, int dstStep,
                 IppiSize roi) {
  if (!pSrc || !pDst || !value) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  unsigned sh[Channels];
  // Counts above 16 clear a 16-bit component just as 16 does. The cap also keeps the shift below
  // the width of the 32-bit operand, beyond which C++ leaves the result undefined.
  for (int c = 0; c < Channels; ++c) sh[c] = value[c] > 16 ? 16 : value[c];
  const int n = roi.width;
  for (int y = 0; y < roi.height; ++y) {
    const Ipp16u* s = Row(pSrc, srcStep, y);
    Ipp16u* d = Row(pDst, dstStep, y);
    bool same = true;
    for (int c = 1; c < Channels; ++c) same = same && sh[c] == sh[0];
    // With equal counts the channel borders no longer matter, so the row is shifted as one flat
    // run of Channels * n components. Otherwise each component looks up its own count.
    if (same) {
      ShiftRun(s, d, Channels * n, sh[0]);
    } else {
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < Channels; ++c)
          d[Channels * i + c] =
              static_cast<Ipp16u>(static_cast<Ipp32u>(s[Channels * i + c]) >> sh[c]);
    }
  }
  return ippStsNoErr;
}

IppStatus Narrow(const Ipp16u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                 int channels) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  // Saturation treats each channel alike, so a row is just width * channels components: 10 pixels
  // of 3 channels make a run of 30.
  const int n = roi.width * channels;
  for (int y = 0; y < roi.height; ++y) {
    const Ipp16u* s = Row(pSrc, srcStep, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    NarrowRun(s, d, n);
  }
  return ippStsNoErr;
}

// Packs one output row from a luma row and the two chroma rows; CbFirst
// selects Cb Y0 Cr Y1 over Y0 Cb Y1 Cr.
template <bool CbFirst>
IPP_VECTOR_CLONES void Pack420Row(const Ipp8u* yr, const Ipp8u* cb, const Ipp8u* cr, Ipp8u* d,
                                  int pairs) {
  for (int i = 0; i < pairs; ++i) {
    const Ipp32u y0 = yr[2 * i], y1 = yr[2 * i + 1], u = cb[i], v = cr[i];
    // The words rely on little-endian stores: the lowest byte lands first in memory. With y0 = 10,
    // u = 80, y1 = 20, v = 90 in hex, the luma-first form is 0x90208010, stored as 10 80 20 90.
    const Ipp32u w = CbFirst ? (u | (y0 << 8) | (v << 16) | (y1 << 24))
                             : (y0 | (u << 8) | (y1 << 16) | (v << 24));
    Store32(d + 4 * i, w);
  }
}

template <bool CbFirst>
IppStatus From420(const Ipp8u* const pSrc[3], const int srcStep[3], Ipp8u* pDst, int dstStep,
                  IppiSize roi) {
  if (!pSrc || !srcStep || !pDst || !pSrc[0] || !pSrc[1] || !pSrc[2]) return ippStsNullPtrErr;
  // A width of 1 is refused because it holds no complete pixel pair.
  if (roi.width < 2 || roi.height <= 0) return ippStsSizeErr;
  // An odd last column is dropped: width 5 gives 2 pairs, so 8 bytes are written per row and the
  // fifth pixel is left as it was.
  const int pairs = roi.width / 2;
  for (int y = 0; y < roi.height; ++y) {
    // The planes arrive as Y, Cr, Cb while Pack420Row takes Cb before Cr, hence index 2 ahead of
    // index 1. y / 2 repeats each chroma row: output rows 0 and 1 use row 0, and for an odd height
    // of 3 the last row uses row 1.
    Pack420Row<CbFirst>(Row(pSrc[0], srcStep[0], y), Row(pSrc[2], srcStep[2], y / 2),
                        Row(pSrc[1], srcStep[1], y / 2), Row(pDst, dstStep, y), pairs);
  }
  return ippStsNoErr;
}

}  // namespace

IppStatus ippsSwapBytes_32u(const Ipp32u* pSrc, Ipp32u* pDst, int len) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  SwapBytesRun(pSrc, pDst, len);
  return ippStsNoErr;
}

// Passing the same pointer twice works because SwapBytesRun handles one word at a time; null and
// length checks happen in the called function.
IppStatus ippsSwapBytes_32u_I(Ipp32u* pSrcDst, int len) {
  return ippsSwapBytes_32u(pSrcDst, pSrcDst, len);
}

IppStatus ippiSwapChannels_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                  IppiSize roi, const int dstOrder[4]) {
  return Swap4(pSrc, srcStep, pDst, dstStep, roi, dstOrder);
}

IppStatus ippiSwapChannels_8u_C4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi,
                                   const int dstOrder[4]) {
  // Each pixel is read whole before it is written, so in place is safe.
  return Swap4(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roi, dstOrder);
}

IppStatus ippiSwapChannels_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                  IppiSize roi, const int dstOrder[3]) {
  return Swap3(pSrc, srcStep, pDst, dstStep, roi, dstOrder);
}

// In place works because Swap3Row and Swap3Generic load a block or pixel before storing it, and
// the extra byte of a block is stored back unchanged.
IppStatus ippiSwapChannels_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi,
                                   const int dstOrder[3]) {
  return Swap3(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roi, dstOrder);
}

// Orders without repeats use the kExpand table, the rest ExpandGeneric. val is used only where
// dstOrder holds a 3; an order such as 2, 1, 0, 0 ignores it.
IppStatus ippiSwapChannels_8u_C3C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                    IppiSize roi, const int dstOrder[4], Ipp8u val) {
  if (!pSrc || !pDst || !dstOrder) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  if (!ValidOrder(dstOrder, 4, 3)) return ippStsChannelOrderErr;
  const int perm = PermutationIndex(dstOrder);
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = Row(pSrc, srcStep, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    if (perm >= 0) {
      kExpand[perm](s, d, roi.width, val);
    } else {
      ExpandGeneric(s, d, roi.width, dstOrder, val);
    }
  }
  return ippStsNoErr;
}

IppStatus ippiSwapChannels_8u_C4C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                    IppiSize roi, const int dstOrder[3]) {
  if (!pSrc || !pDst || !dstOrder) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  // Three entries, but each may be 3, since the source has a fourth channel to pick from.
  if (!ValidOrder(dstOrder, 3, 3)) return ippStsChannelOrderErr;
  const auto is = [&](int a, int b, int c) {
    return dstOrder[0] == a && dstOrder[1] == b && dstOrder[2] == c;
  };
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = Row(pSrc, srcStep, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    // The two orders with a compile-time shape get the block version; other orders index the
    // source pixel directly with the checked entries.
    if (is(2, 1, 0)) {
      Drop4To3Row<2, 1, 0>(s, d, roi.width);
    } else if (is(0, 1, 2)) {
      Drop4To3Row<0, 1, 2>(s, d, roi.width);
    } else {
      for (int i = 0; i < roi.width; ++i)
        for (int c = 0; c < 3; ++c) d[3 * i + c] = s[4 * i + dstOrder[c]];
    }
  }
  return ippStsNoErr;
}

IppStatus ippiRShiftC_16u_C4R(const Ipp16u* pSrc, int srcStep, const Ipp32u value[4], Ipp16u* pDst,
                              int dstStep, IppiSize roi) {
  return RShift<4>(pSrc, srcStep, value, pDst, dstStep, roi);
}

// In place is possible because each component is computed from its own old value alone.
IppStatus ippiRShiftC_16u_C4IR(const Ipp32u value[4], Ipp16u* pSrcDst, int srcDstStep,
                               IppiSize roi) {
  return RShift<4>(pSrcDst, srcDstStep, value, pSrcDst, srcDstStep, roi);
}

IppStatus ippiRShiftC_16u_C3R(const Ipp16u* pSrc, int srcStep, const Ipp32u value[3], Ipp16u* pDst,
                              int dstStep, IppiSize roi) {
  return RShift<3>(pSrc, srcStep, value, pDst, dstStep, roi);
}

IppStatus ippiConvert_16u8u_C4R(const Ipp16u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                IppiSize roi) {
  return Narrow(pSrc, srcStep, pDst, dstStep, roi, 4);
}

IppStatus ippiConvert_16u8u_C3R(const Ipp16u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                IppiSize roi) {
  return Narrow(pSrc, srcStep, pDst, dstStep, roi, 3);
}

// The two 4:2:0 entry points share checks and row selection in From420; the template flag changes
// only the byte order inside each packed word.
IppStatus ippiYCrCb420ToYCbCr422_8u_P3C2R(const Ipp8u* const pSrc[3], const int srcStep[3],
                                          Ipp8u* pDst, int dstStep, IppiSize roi) {
  return From420<false>(pSrc, srcStep, pDst, dstStep, roi);
}

IppStatus ippiYCrCb420ToCbYCr422_8u_P3C2R(const Ipp8u* const pSrc[3], const int srcStep[3],
                                          Ipp8u* pDst, int dstStep, IppiSize roi) {
  return From420<true>(pSrc, srcStep, pDst, dstStep, roi);
}
