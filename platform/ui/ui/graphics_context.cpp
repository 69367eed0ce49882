/*
 * Draws rectangles and scaled pictures, given in content coordinates, into the window's canvas.
 * ToCanvas applies the current translation and scaling, turns y over and rounds to whole pixels;
 * FillRect and DrawImage then clip and overwrite what was there, without blending alpha.
 */
#include "ui/graphics_context.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/window.h"

namespace ui {

GraphicsContext::GraphicsContext(Window& window) : window_(window) {}

GraphicsContext* GraphicsContext::WithWindow(Window& window) { return window.Context(); }

// Asked of the window at each use, so no canvas reference is held between calls.
Canvas& GraphicsContext::Target() const { return window_.BackingCanvas(); }

void GraphicsContext::SaveGState() { saved_.push_back(ctm_); }

void GraphicsContext::RestoreGState() {
  if (saved_.empty()) return;
  ctm_ = saved_.back();
  saved_.pop_back();
}

// The offset passes through the scale already in place: after ScaleCTM(2, 2), a translation by 5
// moves the drawing 10 pixels.
void GraphicsContext::TranslateCTM(double tx, double ty) {
  ctm_.tx += ctm_.sx * tx;
  ctm_.ty += ctm_.sy * ty;
}

void GraphicsContext::ScaleCTM(double sx, double sy) {
  ctm_.sx *= sx;
  ctm_.sy *= sy;
}

// The edges may lie beyond the canvas, so callers clip them. On a canvas 100 high, y = 10 with
// height 20 gives rows 70 to 90.
bool GraphicsContext::ToCanvas(Rect rect, int& x0, int& y0, int& x1, int& y1, bool* mirrorX,
                               bool* mirrorY) const {
  const Canvas& canvas = Target();
  double left = ctm_.sx * rect.MinX() + ctm_.tx, right = ctm_.sx * rect.MaxX() + ctm_.tx;
  double bottom = ctm_.sy * rect.MinY() + ctm_.ty, top = ctm_.sy * rect.MaxY() + ctm_.ty;
  // Must be read before the swaps below, which erase the sign of the scale.
  if (mirrorX) *mirrorX = left > right;
  if (mirrorY) *mirrorY = bottom > top;
  if (left > right) std::swap(left, right);
  if (bottom > top) std::swap(bottom, top);
  // Content y grows upwards; canvas rows run downwards.
  x0 = static_cast<int>(std::lround(left));
  x1 = static_cast<int>(std::lround(right));
  y0 = static_cast<int>(std::lround(canvas.Height() - top));
  y1 = static_cast<int>(std::lround(canvas.Height() - bottom));
  return x1 > x0 && y1 > y0;
}

void GraphicsContext::FillRect(Rect rect, Color color) {
  int x0, y0, x1, y1;
  if (ToCanvas(rect, x0, y0, x1, y1)) Target().FillRect(x0, y0, x1 - x0, y1 - y0, color);
}

void GraphicsContext::DrawImage(Rect rect, const uint8_t* pixels, int width, int height,
                                int rowBytes, PixelOrder order) {
  int x0, y0, x1, y1;
  bool mirrorX = false, mirrorY = false;
  if (!pixels || width <= 0 || height <= 0 || !ToCanvas(rect, x0, y0, x1, y1, &mirrorX, &mirrorY))
    return;
  Canvas& canvas = Target();
  const int dw = x1 - x0, dh = y1 - y0;
  const int bytesPerPixel = order == PixelOrder::kRGB ? 3 : 4;
  const int left = std::max(x0, 0), right = std::min(x1, canvas.Width());
  if (left >= right) return;
  // A preview draws every frame: the source column of each canvas column
  // is worked out once, not once per row.
  std::vector<int> columns(static_cast<size_t>(right - left));
  for (int x = left; x < right; ++x) {
    // Measured from x0, not from the clipped left, so clipping does not shift the picture. Four
    // source columns over eight canvas columns give 0, 0, 1, 1, 2, 2, 3, 3.
    int sx = static_cast<int>(static_cast<int64_t>(x - x0) * width / dw);
    if (mirrorX) sx = width - 1 - sx;
    columns[static_cast<size_t>(x - left)] = sx * bytesPerPixel;
  }
  // Takes the pixel copy as a parameter, so the byte order is chosen once per picture and not per
  // pixel.
  const auto draw = [&](auto put) {
    for (int y = std::max(y0, 0); y < std::min(y1, canvas.Height()); ++y) {
      int sy = static_cast<int>(static_cast<int64_t>(y - y0) * height / dh);
      if (mirrorY) sy = height - 1 - sy;
      const uint8_t* row = pixels + static_cast<int64_t>(sy) * rowBytes;
      uint8_t* out = canvas.Data() + static_cast<size_t>(y) * canvas.RowBytes() + size_t(left) * 4;
      for (const int offset : columns) {
        put(out, row + offset);
        out += 4;
      }
    }
  };
  switch (order) {
    case PixelOrder::kBGRA:
      draw(
          [](uint8_t* o, const uint8_t* p) { o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = p[3]; });
      break;
    case PixelOrder::kRGBX:
    case PixelOrder::kRGB:
      draw([](uint8_t* o, const uint8_t* p) { o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = 255; });
      break;
    case PixelOrder::kRGBA:
      draw(
          [](uint8_t* o, const uint8_t* p) { o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = p[3]; });
      break;
  }
}

}  // namespace ui
