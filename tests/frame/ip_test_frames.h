#pragma once
// Small pictures for the kernel tests: a byte buffer with guard bytes around
// it, addressed top-down or bottom-up.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace ip_test {

constexpr std::uint8_t kGuard = 0xA5;

struct Picture {
  int pitch = 0;  // positive row distance in memory
  int height = 0;
  std::vector<std::uint8_t> mem;  // guard row, rows, guard row

  Picture(int pitchBytes, int rows, std::uint8_t fill = kGuard)
      : pitch(pitchBytes),
        height(rows),
        mem(static_cast<std::size_t>(pitchBytes) * (rows + 2), kGuard) {
    std::fill(mem.begin() + pitch, mem.end() - pitch, fill);
  }

  std::uint8_t* Row(int y) { return mem.data() + static_cast<std::size_t>(pitch) * (y + 1); }
  const std::uint8_t* Row(int y) const {
    return mem.data() + static_cast<std::size_t>(pitch) * (y + 1);
  }
  std::uint8_t* Base() { return Row(0); }

  // The kernel view: first display row and signed pitch.
  void* First(bool bottomUp) { return bottomUp ? Row(height - 1) : Row(0); }
  int Signed(bool bottomUp) const { return bottomUp ? -pitch : pitch; }

  bool GuardsIntact() const {
    for (int i = 0; i < pitch; ++i)
      if (mem[i] != kGuard || mem[mem.size() - 1 - i] != kGuard) return false;
    return true;
  }

  void Randomise(unsigned seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < pitch; ++x) Row(y)[x] = static_cast<std::uint8_t>(rng());
  }

  std::vector<std::uint8_t> Rows() const {
    return std::vector<std::uint8_t>(mem.begin() + pitch, mem.end() - pitch);
  }
};

inline std::uint32_t Word(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

}  // namespace ip_test
