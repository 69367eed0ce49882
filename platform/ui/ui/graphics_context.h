// Drawing into a window's backing canvas, in the window's content
// coordinates (origin bottom-left). Shapes are clipped to the canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/canvas.h"
#include "ui/geometry.h"
#include "ui/ui_api.h"

namespace ui {

class Window;

// kRGBX: red, green, blue and a fourth byte that is no alpha; kRGB: three
// bytes a pixel. Both are drawn opaque.
enum class PixelOrder { kRGBA, kBGRA, kRGBX, kRGB };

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

  // The current transformation from the drawing calls' coordinates to the
  // window's content, as the platform's contexts keep it: each call below
  // acts on points before the transformation already in place. Only
  // translations and scalings are kept; a negative scale mirrors what is
  // drawn.
  void SaveGState();
  void RestoreGState();  // nothing when no state was saved
  void TranslateCTM(double tx, double ty);
  void ScaleCTM(double sx, double sy);
  // Hands what was drawn to the window server; the canvas already holds it.
  void Flush() { ++flushes_; }
  int Flushes() const { return flushes_; }

 private:
  struct Transform {
    double sx = 1, sy = 1, tx = 0, ty = 0;
  };
  // The rectangle in canvas pixels (top-left origin), clipped; false when
  // nothing of it is on the canvas. mirrorX and mirrorY tell whether the
  // transformation turns it over.
  bool ToCanvas(Rect rect, int& x0, int& y0, int& x1, int& y1, bool* mirrorX = nullptr,
                bool* mirrorY = nullptr) const;
  Window& window_;
  Transform ctm_;
  std::vector<Transform> saved_;
  int flushes_ = 0;
};

}  // namespace ui
