#pragma once
// Row walking shared by the kernel files (not part of the kernel interface).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "frame/ip_kernels.h"

// Hot row loops are built for AVX2 and for the baseline processor from the
// same plain C++; the loader picks one at start-up. Loops of integer
// arithmetic alone are built for AVX-512 too: a loop with floating point
// is not, since the AVX-512 build may fuse a multiply and an add that the
// others round apart, and a kernel must give the same bytes on every
// processor.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QOR_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define QOR_INTEGER_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define QOR_VECTOR_CLONES
#define QOR_INTEGER_CLONES
#endif

namespace ip_detail {

inline std::uint8_t* At(void* base, std::ptrdiff_t offset) {
  return static_cast<std::uint8_t*>(base) + offset;
}
inline const std::uint8_t* At(const void* base, std::ptrdiff_t offset) {
  return static_cast<const std::uint8_t*>(base) + offset;
}

template <typename P>
inline void MakePositive(P*& buffer, int& pitch, int height) {
  if (pitch < 0 && height > 0) {
    buffer = At(buffer, static_cast<std::ptrdiff_t>(height - 1) * pitch);
    pitch = -pitch;
  }
}

// The copy master's walk: without the flip switch both frames are walked
// from their lowest row upward, so no copy flips; with it, signed pitches
// are honoured. f(dstRow, |dstPitch|, srcRow, |srcPitch|) per row.
template <typename F>
inline void WalkCopy(void* dst, int dstPitch, const void* src, int srcPitch, int height, F&& f) {
  if (height <= 0) return;
  auto* d = static_cast<std::uint8_t*>(dst);
  auto* s = static_cast<const std::uint8_t*>(src);
  if (!gbHonorFlip.load(std::memory_order_relaxed)) {
    MakePositive(d, dstPitch, height);
    MakePositive(s, srcPitch, height);
  }
  const int dAbs = std::abs(dstPitch), sAbs = std::abs(srcPitch);
  for (int y = 0; y < height; ++y) {
    f(d, dAbs, s, sAbs);
    d += dstPitch;
    s += srcPitch;
  }
}

// The copy master's walk for a kernel that works pixel by pixel: when both
// frames, walked as the master walks them, hold their rows back to back
// (each pitch the row's own bytes), the rows are one run of width x height
// pixels and go to f in one call, which spares the per-row calls on small
// rows and lets the loop run through row ends. f(dstRow, srcRow, pixels).
template <typename F>
inline void WalkCopyRuns(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                         int height, int dstBytesPerPixel, int srcBytesPerPixel, F&& f) {
  if (height <= 0 || width <= 0) return;
  auto* d = static_cast<std::uint8_t*>(dst);
  auto* s = static_cast<const std::uint8_t*>(src);
  if (!gbHonorFlip.load(std::memory_order_relaxed)) {
    MakePositive(d, dstPitch, height);
    MakePositive(s, srcPitch, height);
  }
  const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
  if (dstPitch == dstBytesPerPixel * width && srcPitch == srcBytesPerPixel * width &&
      pixels <= INT32_MAX) {
    f(d, s, static_cast<int>(pixels));
    return;
  }
  for (int y = 0; y < height; ++y) {
    f(d, s, width);
    d += dstPitch;
    s += srcPitch;
  }
}

// Rows in display order with the pitches as given (what the vector
// primitives do with signed steps). f(dstRow, srcRow).
template <typename F>
inline void WalkGiven(void* dst, int dstPitch, const void* src, int srcPitch, int height, F&& f) {
  auto* d = static_cast<std::uint8_t*>(dst);
  auto* s = static_cast<const std::uint8_t*>(src);
  for (int y = 0; y < height; ++y) {
    f(d, s);
    d += dstPitch;
    s += srcPitch;
  }
}

inline std::uint32_t Load32(const void* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
inline void Store32(void* p, std::uint32_t w) { std::memcpy(p, &w, 4); }
inline std::uint16_t Load16(const void* p) {
  std::uint16_t w;
  std::memcpy(&w, p, 2);
  return w;
}
inline void Store16(void* p, std::uint16_t w) { std::memcpy(p, &w, 2); }

// A scratch picture owned for one call; empty when it cannot be had, in
// which case the kernel writes nothing.
struct Scratch {
  std::unique_ptr<std::uint8_t[]> data;
  int pitch = 0;
  Scratch(int pitchBytes, int height) : pitch(pitchBytes) {
    if (pitchBytes > 0 && height > 0)
      data.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(pitchBytes) * height]);
  }
  explicit operator bool() const { return data != nullptr; }
  std::uint8_t* get() { return data.get(); }
};

}  // namespace ip_detail
