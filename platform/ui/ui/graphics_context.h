// Drawing into a window's backing canvas, in the window's content
// coordinates (origin bottom-left). Shapes are clipped to the canvas.
#pragma once

#include <cstdint>

#include "ui/canvas.h"
#include "ui/geometry.h"
#include "ui/ui_api.h"

namespace ui {

class Window;

enum class PixelOrder { kRGBA, kBGRA };

class UI_API GraphicsContext {
 public:
  explicit GraphicsContext(Window& window);
  // The context of the window (made on first use, lives with the window).
  static GraphicsContext* WithWindow(Window& window);

  Window& GetWindow() const { return window_; }
  Canvas& Target() const;
  void FillRect(Rect rect, Color color);
  // Draws a picture (rows top first) scaled to the rectangle, nearest pixel.
  void DrawImage(Rect rect, const uint8_t* pixels, int width, int height, int rowBytes,
                 PixelOrder order);

 private:
  // The rectangle in canvas pixels (top-left origin), clipped; false when
  // nothing of it is on the canvas.
  bool ToCanvas(Rect rect, int& x0, int& y0, int& x1, int& y1) const;
  Window& window_;
};

}  // namespace ui
