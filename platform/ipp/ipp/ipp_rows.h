#pragma once
// Row addressing shared by the primitives' implementations: a row step is a
// signed byte count, so a negative step walks a bottom-to-top picture.
#include <cstddef>
#include <type_traits>

#include "ipp/ipp_types.h"

// Hot row loops are built twice, for AVX2 and for the baseline processor,
// and the loader picks one at start-up; both come from the same plain C++.
// Loops of integer arithmetic alone are built for AVX-512 too (one with
// floating point is not: that build may fuse a multiply and an add that
// the others round apart).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define IPP_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define IPP_INTEGER_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define IPP_VECTOR_CLONES
#define IPP_INTEGER_CLONES
#endif

namespace ipp_detail {

template <typename T>
inline T* Row(T* base, int step, int y) {
  using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) +
                              static_cast<std::ptrdiff_t>(step) * y);
}

inline bool BadRoi(IppiSize roi) { return roi.width <= 0 || roi.height <= 0; }

inline Ipp8u Sat8(int v) { return static_cast<Ipp8u>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace ipp_detail
