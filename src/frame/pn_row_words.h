// Internal to the image converters' row files (pn_convert_rows.cpp,
// pn_yuv_rows.cpp): how the row loops are built, and the RGB words both
// the layout rows and the encoder read.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/ip_rows.h"
#include "frame/pn_pixel_layout.h"

// Each loop is built for AVX-512, AVX2 and the baseline processor from the
// same plain C++, and the loader picks one at start-up. The row files are
// compiled without floating-point contraction (see CMakeLists.txt): a fused
// multiply-add rounds once where the plain formulas round twice, and the
// rows must give the plain formulas' results bit for bit.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define PN_ROW_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define PN_ROW_CLONES
#endif

namespace pn_row_detail {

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

enum class RgbWordKind { kNone, k32, k32BE, k24, k64, k48 };

// Layouts of one field per component, `bits` wide: four fields with
// alpha, or three without.
inline RgbWordKind FieldsOf(const PnPixelLayout& l, int bits, RgbWordKind four, RgbWordKind three,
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

inline RgbWordKind WordKind(const PnPixelLayout& l, RgbFields& f) {
  switch (l.packing) {
    case PnRgbPacking::kBytes: return FieldsOf(l, 8, RgbWordKind::k32, RgbWordKind::k24, f);
    case PnRgbPacking::kWords16LE: return FieldsOf(l, 16, RgbWordKind::k64, RgbWordKind::k48, f);
    case PnRgbPacking::kWord10RG: f = {0, 10, 20, 0, 0x3FF, 0}; return RgbWordKind::k32;
    case PnRgbPacking::kWordDpxBE: f = {22, 12, 2, 0, 0x3FF, 0}; return RgbWordKind::k32BE;
    case PnRgbPacking::kWordDpxLE: f = {22, 12, 2, 0, 0x3FF, 0}; return RgbWordKind::k32;
    default: return RgbWordKind::kNone;
  }
}

}  // namespace pn_row_detail
