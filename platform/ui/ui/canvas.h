// An RGBA pixel canvas: the backing store of a window and the picture the
// test hooks save as PNG. Rows run top to bottom in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/ui_api.h"

namespace ui {

struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
  bool operator==(const Color&) const = default;
};

class UI_API Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height, Color fill = {0, 0, 0, 0});

  int Width() const { return width_; }
  int Height() const { return height_; }
  int RowBytes() const { return width_ * 4; }
  const uint8_t* Data() const { return pixels_.data(); }
  uint8_t* Data() { return pixels_.data(); }

  // Pixel (x, y) counted from the top-left; outside the canvas gives a
  // transparent black and writes are ignored.
  Color At(int x, int y) const;
  void Set(int x, int y, Color c);
  // Fills the part of the rectangle that lies on the canvas.
  void FillRect(int x, int y, int width, int height, Color c);
  void Resize(int width, int height, Color fill = {0, 0, 0, 0});

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace ui
