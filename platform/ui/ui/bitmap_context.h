// A 2-D drawing context over a caller's pixels, as the platform's bitmap
// contexts work: 8 bits per component, alpha premultiplied and stored
// first in a little-endian 32-bit pixel (bytes B, G, R, A), device RGB.
// Coordinates are in pixels with the origin at the bottom-left corner:
// y = 0 is the last row in memory.
//
// Drawing is source-over and clipped to the bitmap. Text is drawn with
// FreeType from the fonts installed on the machine; the platform's font
// names map to metric-compatible families ("Helvetica" is DejaVu Sans).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/ui_api.h"

namespace ui {

enum class LineCap { kButt, kRound, kSquare };

class UI_API BitmapContext {
 public:
  // Null pixels, a non-positive size, or rows shorter than 4 x width make
  // a context that draws nothing.
  BitmapContext(uint8_t* pixels, int width, int height, int rowBytes);
  ~BitmapContext();
  BitmapContext(const BitmapContext&) = delete;
  BitmapContext& operator=(const BitmapContext&) = delete;

  bool IsValid() const { return pixels_ != nullptr; }

  void SaveGState();
  void RestoreGState();  // nothing when no state was saved

  // Components in 0..1, not premultiplied.
  void SetFillColor(double red, double green, double blue, double alpha);
  void SetStrokeColor(double red, double green, double blue, double alpha);
  void SetLineWidth(double width);
  void SetLineCap(LineCap cap);
  void SetShouldAntialias(bool antialias);

  // Strokes the rectangle's outline, the line centred on its edges.
  void StrokeRect(double x, double y, double width, double height);
  void FillRect(double x, double y, double width, double height);

  // Selects a font by family name at a size in pixels; false (and text is
  // then not drawn) when no face for the name is installed.
  bool SelectFont(const std::string& name, double size);
  // The 2x2 part and translation of the text matrix: glyph space to user
  // space (a, b, c, d, tx, ty as the platform orders them).
  void SetTextMatrix(double a, double b, double c, double d, double tx, double ty);
  // Fills the text with the fill colour, its baseline starting at (x, y).
  void ShowTextAtPoint(double x, double y, const std::u32string& text);

  // The font file a family name maps to, empty when none is installed.
  static std::string FontFileFor(const std::string& name);

 private:
  struct State {
    double fill[4] = {0, 0, 0, 1};
    double stroke[4] = {0, 0, 0, 1};
    double lineWidth = 1;
    LineCap cap = LineCap::kButt;
    bool antialias = true;
    double textMatrix[6] = {1, 0, 0, 1, 0, 0};
    std::string fontFile;
    double fontSize = 0;
  };

  // Adds a rectangle in user space with an exact area coverage per pixel.
  void PaintRect(double x0, double y0, double x1, double y1, const double* colour);
  // Blends one pixel (device x, y with y up) at a coverage of 0..1.
  void Blend(int x, int y, double coverage, const double* colour);

  uint8_t* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int rowBytes_ = 0;
  State state_;
  std::vector<State> saved_;
};

}  // namespace ui
