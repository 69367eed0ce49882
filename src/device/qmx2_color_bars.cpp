#include "device/qmx2_color_bars.h"

#include <cstddef>
#include <vector>

#include "device/qmx2_signal_utils.h"

namespace {

struct Level {
  uint16_t cb, y, cr;
};
constexpr Level kBarsHD[8] = {{512, 940, 512}, {64, 877, 553},  {615, 754, 64},  {167, 690, 105},
                              {857, 314, 919}, {409, 250, 960}, {960, 127, 471}, {512, 64, 512}};
constexpr Level kBarsSD[8] = {{512, 940, 512}, {64, 840, 585},  {663, 678, 64},  {215, 578, 137},
                              {809, 426, 887}, {361, 326, 960}, {960, 164, 439}, {512, 64, 512}};

// One line of `pixels` pixels packed into `words` words. Each bar is a flat
// run; a [1 2 1] filter turns each change into a short ramp, so the edges
// are soft.
std::vector<uint32_t> BarsLine(uint32_t pixels, uint32_t words, const Level (&bars)[8]) {
  std::vector<int> y(pixels), cb(pixels / 2), cr(pixels / 2);
  for (uint32_t x = 0; x < pixels; ++x) {
    const Level& bar = bars[x * 8 / pixels];
    y[x] = bar.y;
    if (x % 2 == 0) {
      cb[x / 2] = bar.cb;
      cr[x / 2] = bar.cr;
    }
  }
  auto soften = [](std::vector<int>& plane) {
    const std::vector<int> hard = plane;
    for (size_t i = 1; i + 1 < plane.size(); ++i) {
      plane[i] = (hard[i - 1] + 2 * hard[i] + hard[i + 1] + 2) / 4;
    }
  };
  soften(y);
  soften(cb);
  soften(cr);
  // Whole groups of twelve samples, black past the line's end.
  std::vector<uint16_t> samples((2 * pixels + 11) / 12 * 12, 0);
  for (uint32_t k = 0; k < pixels / 2; ++k) {
    samples[4 * k] = uint16_t(cb[k]);
    samples[4 * k + 1] = uint16_t(y[2 * k]);
    samples[4 * k + 2] = uint16_t(cr[k]);
    samples[4 * k + 3] = uint16_t(y[2 * k + 1]);
  }
  std::vector<uint32_t> line(words, 0);
  PackLineData(samples.data(), line.data(), pixels);
  return line;
}

}  // namespace

const uint32_t* ColorBars100_1080_02() {
  static const std::vector<uint32_t> line = BarsLine(1920, 1280, kBarsHD);
  return line.data();
}

const uint32_t* ColorBars100_720_02() {
  static const std::vector<uint32_t> line = BarsLine(1280, 864, kBarsHD);
  return line.data();
}

const uint32_t* ColorBars100_576_02() {
  static const std::vector<uint32_t> line = BarsLine(720, 480, kBarsSD);
  return line.data();
}
