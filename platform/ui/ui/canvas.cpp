/*
 * Keeps an RGBA byte buffer without row padding; Resize allocates it, and FillRect clips once and
 * then stores through Set, replacing pixels, alpha included, without blending.
 */
#include "ui/canvas.h"

#include <algorithm>

namespace ui {

Canvas::Canvas(int width, int height, Color fill) { Resize(width, height, fill); }

void Canvas::Resize(int width, int height, Color fill) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // Old contents are not carried over, and pointers from Data() may dangle after this.
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  FillRect(0, 0, width_, height_, fill);
}

Color Canvas::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color{0, 0, 0, 0};
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return Color{p[0], p[1], p[2], p[3]};
}

void Canvas::Set(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void Canvas::FillRect(int x, int y, int width, int height, Color c) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // Summed in 64 bits: x and width of 2000000000 each would overflow int before the clip.
  int x1 = std::min<long long>(static_cast<long long>(x) + width, width_);
  int y1 = std::min<long long>(static_cast<long long>(y) + height, height_);
  for (int row = y0; row < y1; ++row) {
    for (int col = x0; col < x1; ++col) Set(col, row, c);
  }
}

}  // namespace ui
