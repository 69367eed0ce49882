// The bitmap drawing context over caller pixels: coordinates from the
// bottom-left, exact coverage of axis-aligned shapes, premultiplied
// source-over, and text from the installed fonts.
#include "ui/bitmap_context.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Pixels {
  int width, height, rowBytes;
  std::vector<uint8_t> bytes;
  Pixels(int w, int h, int pad = 0)
      : width(w), height(h), rowBytes(4 * w + pad), bytes(size_t(4 * w + pad) * h, 0) {}
  const uint8_t* At(int x, int rowFromTop) const {
    return &bytes[size_t(rowFromTop) * rowBytes + 4 * x];
  }
};

TEST(BitmapContext, ShapesLandFromTheBottomLeftWithExactCoverage) {
  Pixels p(10, 10, 8);
  ui::BitmapContext context(p.bytes.data(), p.width, p.height, p.rowBytes);
  ASSERT_TRUE(context.IsValid());
  context.SetFillColor(1, 0, 0, 1);
  context.FillRect(0, 0, 2, 1.5);  // bottom-left corner, one and a half rows
  EXPECT_EQ(p.At(0, 9)[2], 255);   // bytes B, G, R, A
  EXPECT_EQ(p.At(1, 9)[3], 255);
  EXPECT_EQ(p.At(0, 8)[2], 128);  // half covered: premultiplied half red
  EXPECT_EQ(p.At(0, 8)[3], 128);
  EXPECT_EQ(p.At(2, 9)[3], 0);
  EXPECT_EQ(p.bytes[4 * 10 + 3], 0);  // the padding stays

  // A stroked outline one pixel wide, centred on the edges at x = 4.5...
  Pixels s(12, 12);
  ui::BitmapContext stroke(s.bytes.data(), 12, 12, s.rowBytes);
  stroke.SetStrokeColor(0, 0, 1, 1);
  stroke.SetLineWidth(1);
  stroke.StrokeRect(2.5, 2.5, 6, 4);
  for (int x = 2; x <= 8; ++x) {
    EXPECT_EQ(s.At(x, 11 - 2)[0], 255) << x;  // bottom edge, device row 2
    EXPECT_EQ(s.At(x, 11 - 6)[0], 255) << x;  // top edge, device row 6
  }
  EXPECT_EQ(s.At(5, 11 - 4)[0], 0);  // inside
  EXPECT_EQ(s.At(2, 11 - 4)[0], 255);
  EXPECT_EQ(s.At(8, 11 - 4)[0], 255);
  EXPECT_EQ(s.At(9, 11 - 4)[0], 0);

  // Half-transparent white over opaque black: premultiplied source-over.
  Pixels b(2, 2);
  for (size_t i = 3; i < b.bytes.size(); i += 4) b.bytes[i] = 255;
  ui::BitmapContext blend(b.bytes.data(), 2, 2, b.rowBytes);
  blend.SetFillColor(1, 1, 1, 0.5);
  blend.FillRect(0, 0, 2, 2);
  EXPECT_EQ(b.At(1, 1)[1], 128);
  EXPECT_EQ(b.At(1, 1)[3], 255);
  // Saved state comes back; clipping keeps writes inside.
  blend.SaveGState();
  blend.SetFillColor(0, 1, 0, 1);
  blend.RestoreGState();
  blend.FillRect(-10, -10, 100, 100);
  EXPECT_EQ(b.At(0, 0)[0], 192);  // 127.5 + 128 x 0.5
  blend.RestoreGState();          // nothing saved: no change

  EXPECT_FALSE(ui::BitmapContext(nullptr, 4, 4, 16).IsValid());
  EXPECT_FALSE(ui::BitmapContext(p.bytes.data(), 4, 4, 15).IsValid());
}

TEST(BitmapContext, TextUsesTheStandInFontAndItsMatrix) {
  if (ui::BitmapContext::FontFileFor("Helvetica").empty())
    GTEST_SKIP() << "DejaVu Sans is not installed; scripts/install-deps installs it";
  EXPECT_TRUE(ui::BitmapContext::FontFileFor("No Such Family").empty());
  auto inkRows = [](const Pixels& p, int* top, int* bottom) {
    *top = p.height, *bottom = -1;
    for (int r = 0; r < p.height; ++r)
      for (int x = 0; x < p.width; ++x)
        if (p.At(x, r)[3] > 0) *top = std::min(*top, r), *bottom = std::max(*bottom, r);
  };
  Pixels upright(80, 40), turned(80, 40);
  for (auto [pixels, d] : {std::pair{&upright, 1.0}, std::pair{&turned, -1.0}}) {
    ui::BitmapContext context(pixels->bytes.data(), 80, 40, pixels->rowBytes);
    ASSERT_TRUE(context.SelectFont("Helvetica", 16));
    context.SetFillColor(1, 1, 1, 1);
    context.SetTextMatrix(1, 0, 0, d, 0, 0);
    context.ShowTextAtPoint(4, 20, U"HH");
  }
  int top, bottom;
  inkRows(upright, &top, &bottom);
  // Capitals stand on the baseline (device row 20, row 19 from the top)
  // about 12 pixels high.
  EXPECT_EQ(bottom, 19);
  EXPECT_NEAR(top, 19 - 11, 1);
  int tTop, tBottom;
  inkRows(turned, &tTop, &tBottom);
  EXPECT_EQ(tTop, 20);  // hanging from the baseline
  EXPECT_EQ(tBottom - tTop, bottom - top);
  ui::BitmapContext none(upright.bytes.data(), 80, 40, upright.rowBytes);
  EXPECT_FALSE(none.SelectFont("No Such Family", 16));
}

}  // namespace
