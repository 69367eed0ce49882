/*
 * Paints rectangles and glyphs into pixels the caller owns. Filled and stroked rectangles go
 * through PaintRect, which works out how much of each pixel is covered; text takes its coverage
 * from FreeType's rendered glyphs. Both end in Blend, the one place that clips, applies the
 * antialias switch and writes bytes. Colours, line width, text matrix and font sit in one state,
 * saved and restored as a whole. SelectFont has to succeed before ShowTextAtPoint draws, and the
 * FreeType faces behind both are shared by the whole process under one lock.
 */
#include "ui/bitmap_context.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

namespace ui {

namespace {

// The platform's family names and the installed families that stand in
// for them, with the folders the distribution keeps them in.
struct FontMapping {
  const char* name;
  const char* file;
};
constexpr FontMapping kFontMappings[] = {
    {"Helvetica", "DejaVuSans.ttf"},
    {"Helvetica-Bold", "DejaVuSans-Bold.ttf"},
    {"Courier", "DejaVuSansMono.ttf"},
    {"Times-Roman", "DejaVuSerif.ttf"},
};
constexpr const char* kFontFolders[] = {
    "/usr/share/fonts/truetype/dejavu",
    "/usr/share/fonts/dejavu",
    "/usr/local/share/fonts",
};

// FreeType's library and faces are not safe across threads; one lock
// serves every context in the process.
struct FontCache {
  std::mutex mutex;
  FT_Library library = nullptr;
  // Set at the first attempt, so a library that failed to start is not tried again.
  bool tried = false;
  // Keyed by file path. A null face is kept too, so a file that would not open is not opened
  // again.
  std::map<std::string, FT_Face> faces;

  // Opens a file on first request and hands out that same face from then on, so a size or
  // transform set on it stays until someone sets another.
  FT_Face Face(const std::string& file) {  // caller holds mutex
    if (!tried) {
      tried = true;
      if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    if (library == nullptr || file.empty()) return nullptr;
    auto found = faces.find(file);
    if (found != faces.end()) return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) face = nullptr;
    faces[file] = face;
    return face;
  }
};

FontCache& Fonts() {
  static FontCache* cache = new FontCache();  // lives as long as the process
  return *cache;
}

// Rounds to nearest: 0.5 x 255 = 127.5 becomes 128. The clamp absorbs sums that land slightly
// outside 0..1.
uint8_t ToByte(double v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

}  // namespace

// Rejected arguments leave the null pixels and zero sizes of the field defaults, which the
// painting methods test for.
BitmapContext::BitmapContext(uint8_t* pixels, int width, int height, int rowBytes) {
  if (pixels == nullptr || width <= 0 || height <= 0 || rowBytes < 4 * width) return;
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  rowBytes_ = rowBytes;
}

BitmapContext::~BitmapContext() = default;

void BitmapContext::SaveGState() { saved_.push_back(state_); }

void BitmapContext::RestoreGState() {
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
}

void BitmapContext::SetFillColor(double red, double green, double blue, double alpha) {
  const double c[4] = {red, green, blue, alpha};
  for (int i = 0; i < 4; ++i) state_.fill[i] = std::clamp(c[i], 0.0, 1.0);
}

void BitmapContext::SetStrokeColor(double red, double green, double blue, double alpha) {
  const double c[4] = {red, green, blue, alpha};
  for (int i = 0; i < 4; ++i) state_.stroke[i] = std::clamp(c[i], 0.0, 1.0);
}

void BitmapContext::SetLineWidth(double width) { state_.lineWidth = std::max(width, 0.0); }
void BitmapContext::SetLineCap(LineCap cap) { state_.cap = cap; }
void BitmapContext::SetShouldAntialias(bool antialias) { state_.antialias = antialias; }

void BitmapContext::Blend(int x, int y, double coverage, const double* colour) {
  if (x < 0 || x >= width_ || y < 0 || y >= height_ || coverage <= 0) return;
  // Without antialiasing a pixel is all or nothing: coverage 0.5 paints in full, 0.49 not at all.
  if (!state_.antialias) coverage = coverage >= 0.5 ? 1.0 : 0.0;
  if (coverage <= 0) return;
  coverage = std::min(coverage, 1.0);
  // User y grows upwards while memory rows run down: with height 10, y = 0 is row 9. The 64-bit
  // product keeps large bitmaps from overflowing int.
  uint8_t* p = pixels_ + static_cast<int64_t>(height_ - 1 - y) * rowBytes_ + 4 * x;
  const double a = colour[3] * coverage;
  // Premultiplied source-over; the bytes are B, G, R, A.
  const double source[4] = {colour[2] * a, colour[1] * a, colour[0] * a, a};
  // Opaque red at coverage 0.5 over opaque white: a = 0.5, so blue and green become 128 while red
  // and alpha stay 255.
  for (int i = 0; i < 4; ++i) p[i] = ToByte(source[i] + p[i] / 255.0 * (1.0 - a));
}

// The negated comparisons also turn away NaN edges, not just empty rectangles.
void BitmapContext::PaintRect(double x0, double y0, double x1, double y1, const double* colour) {
  if (pixels_ == nullptr || !(x1 > x0) || !(y1 > y0)) return;
  const int left = std::max(0, static_cast<int>(std::floor(x0)));
  const int right = std::min(width_, static_cast<int>(std::ceil(x1)));
  const int bottom = std::max(0, static_cast<int>(std::floor(y0)));
  const int top = std::min(height_, static_cast<int>(std::ceil(y1)));
  for (int y = bottom; y < top; ++y) {
    // Length of the pixel's overlap with the rectangle. Along x, a span from 1.25 to 3.5 gives
    // columns 1, 2 and 3 the lengths 0.75, 1 and 0.5; the product of both lengths is the area.
    const double cy = std::min(y1, y + 1.0) - std::max(y0, double(y));
    for (int x = left; x < right; ++x) {
      const double cx = std::min(x1, x + 1.0) - std::max(x0, double(x));
      Blend(x, y, cx * cy, colour);
    }
  }
}

// A negative width or height extends the rectangle to the other side, so the corners are sorted
// first.
void BitmapContext::FillRect(double x, double y, double width, double height) {
  PaintRect(std::min(x, x + width), std::min(y, y + height), std::max(x, x + width),
            std::max(y, y + height), state_.fill);
}

void BitmapContext::StrokeRect(double x, double y, double width, double height) {
  // Half the line falls on each side of the edge: width 1 on x = 10 covers 9.5 to 10.5, half of
  // two columns.
  const double h = state_.lineWidth / 2;
  if (h <= 0) return;
  const double x0 = std::min(x, x + width), x1 = std::max(x, x + width);
  const double y0 = std::min(y, y + height), y1 = std::max(y, y + height);
  const double* c = state_.stroke;
  // A closed path: mitred corners whatever the cap. The four bands do not
  // overlap, so each pixel's coverage is added once.
  PaintRect(x0 - h, y1 - h, x1 + h, y1 + h, c);  // top
  PaintRect(x0 - h, y0 - h, x1 + h, y0 + h, c);  // bottom
  PaintRect(x0 - h, y0 + h, x0 + h, y1 - h, c);  // left
  PaintRect(x1 - h, y0 + h, x1 + h, y1 - h, c);  // right
}

// Names match exactly, case included, and the first folder holding the file wins.
std::string BitmapContext::FontFileFor(const std::string& name) {
  for (const FontMapping& m : kFontMappings) {
    if (name != m.name) continue;
    for (const char* folder : kFontFolders) {
      // With an error code a missing or unreadable folder counts as no file instead of throwing.
      std::error_code ec;
      const std::filesystem::path path = std::filesystem::path(folder) / m.file;
      if (std::filesystem::is_regular_file(path, ec)) return path.string();
    }
  }
  return {};
}

// The state is changed before the checks, so a failed selection also replaces the font chosen
// earlier.
bool BitmapContext::SelectFont(const std::string& name, double size) {
  state_.fontFile = FontFileFor(name);
  state_.fontSize = size;
  if (state_.fontFile.empty() || !(size > 0)) return false;
  FontCache& fonts = Fonts();
  std::lock_guard lock(fonts.mutex);
  return fonts.Face(state_.fontFile) != nullptr;
}

void BitmapContext::SetTextMatrix(double a, double b, double c, double d, double tx, double ty) {
  const double m[6] = {a, b, c, d, tx, ty};
  std::copy(m, m + 6, state_.textMatrix);
}

void BitmapContext::ShowTextAtPoint(double x, double y, const std::u32string& text) {
  if (pixels_ == nullptr || state_.fontFile.empty() || !(state_.fontSize > 0)) return;
  FontCache& fonts = Fonts();
  // Held until the last glyph is blended: size, transform and glyph slot all belong to the shared
  // face.
  std::lock_guard lock(fonts.mutex);
  FT_Face face = fonts.Face(state_.fontFile);
  if (face == nullptr) return;
  // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: size 12 is passed as 768.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(state_.fontSize * 64)), 72,
                       72) != 0)
    return;
  const double* m = state_.textMatrix;
  // FreeType wants 16.16 fixed point, so 1.0 becomes 65536. Note the order: b goes to yx and c to
  // xy.
  FT_Matrix matrix;
  matrix.xx = static_cast<FT_Fixed>(std::lround(m[0] * 65536));
  matrix.yx = static_cast<FT_Fixed>(std::lround(m[1] * 65536));
  matrix.xy = static_cast<FT_Fixed>(std::lround(m[2] * 65536));
  matrix.yy = static_cast<FT_Fixed>(std::lround(m[3] * 65536));
  FT_Set_Transform(face, &matrix, nullptr);
  // The pen in 26.6 device units; glyph origins land on whole pixels.
  FT_Pos penX = static_cast<FT_Pos>(std::lround((x + m[4]) * 64));
  // The matrix translation is added to the point as it is; the 2x2 part turns and scales the
  // glyphs, not x and y.
  FT_Pos penY = static_cast<FT_Pos>(std::lround((y + m[5]) * 64));
  const FT_Int32 load = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER |
                        (state_.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  for (char32_t ch : text) {
    // A character that fails to load is passed over without moving the pen.
    if (FT_Load_Char(face, ch, load) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bitmap = g->bitmap;
    // Adding 32 rounds to the nearest pixel: 100 (1.56 pixels) gives 2. The pen keeps its
    // fraction, so rounding does not build up along the line.
    const int originX = static_cast<int>((penX + 32) >> 6);
    const int originY = static_cast<int>((penY + 32) >> 6);
    for (unsigned r = 0; r < bitmap.rows; ++r) {
      const unsigned char* row = bitmap.buffer + static_cast<int64_t>(r) * bitmap.pitch;
      // Bitmap row 0 is the top, bitmap_top above the baseline.
      const int deviceY = originY + g->bitmap_top - 1 - static_cast<int>(r);
      for (unsigned c = 0; c < bitmap.width; ++c) {
        double coverage;
        // Mono bitmaps pack eight pixels to a byte, leftmost in the top bit: column 10 is bit 5 of
        // byte 1.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
          coverage = (row[c >> 3] >> (7 - (c & 7))) & 1 ? 1.0 : 0.0;
        else
          coverage = row[c] / 255.0;
        Blend(originX + g->bitmap_left + static_cast<int>(c), deviceY, coverage, state_.fill);
      }
    }
    // The advance has already been through the matrix, so rotated text follows its own baseline.
    penX += g->advance.x;
    penY += g->advance.y;
  }
  // Puts the shared face back to the identity transform for its next user.
  FT_Set_Transform(face, nullptr, nullptr);
}

}  // namespace ui
