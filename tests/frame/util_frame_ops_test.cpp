// The frame operations: copy with conversion, centring and field
// alignment; expand-and-centre; rectangles, overlays, fills, flips, test
// pattern and the host's transform and utility effects; and the preview's
// scale, LUT and overlay drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "device/qmx2_enums.h"
#include "foundation/util_color.h"
#include "foundation/util_rect.h"
#include "frame/ip_kernels_color.h"
#include "frame/ip_kernels_scale.h"
#include "frame/pixel_format_codes.h"
#include "frame/util_display_list.h"
#include "frame/util_frame.h"
#include "frame/util_lut.h"
#include "frame_test_support.h"
#include "ui/bitmap_context.h"

namespace {

using frame_test::Bytes;
using frame_test::FrameBytes;
using frame_test::FramePtr;
using frame_test::FrameTest;
using frame_test::Make;
using frame_test::PelionFrame;
using frame_test::RowBytes;

// Every byte a function of its row and column, so a moved row is seen.
Bytes Pattern(int rowBytes, int height, int seed = 0) {
  Bytes b(size_t(rowBytes) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < rowBytes; ++x) b[size_t(y) * rowBytes + x] = uint8_t(x * 7 + y * 13 + seed);
  return b;
}

// 8-bit 4:2:2 rows whose bytes say their row: Cb = row, Y = column,
// Cr = 255 - row (so no row looks like black).
Bytes UyvyRows(int width, int height) {
  Bytes b(size_t(width) * 2 * height);
  for (int y = 0; y < height; ++y)
    for (int k = 0; k < width / 2; ++k) {
      uint8_t* q = &b[size_t(y) * width * 2 + 4 * k];
      q[0] = uint8_t(y), q[1] = uint8_t(2 * k), q[2] = uint8_t(255 - y % 256),
      q[3] = uint8_t(2 * k + 1);
    }
  return b;
}

Bytes BlackUyvyRow(int width) {
  const auto* black = static_cast<const uint8_t*>(IpScan_Black_UYVY8());
  return Bytes(black, black + 2 * width);
}

using CopyTest = FrameTest;

TEST_F(CopyTest, SameSizeConvertsOnceAndTakesTheRowOrder) {
  constexpr int w = 64, h = 8;
  const Bytes bgra = Pattern(4 * w, h);
  FramePtr source = Make(kUtilFrameTypePelion);
  ASSERT_TRUE(source->Open(w, h, 4 * w, kPixFmt_bgra, 0, true));
  std::memcpy(source->QueryBuffer(), bgra.data(), bgra.size());
  auto card = PelionFrame(QMX2_FBF_8BIT_YCBCR, w, h, 2 * w);
  ASSERT_TRUE(card->Copy(source.get(), false));
  EXPECT_TRUE(card->QueryBottomToTop());
  Bytes expected(size_t(2) * w * h);
  IpFrame_Copy_BGRA8_To_CbYCrY8(expected.data(), 2 * w, bgra.data(), 4 * w, w, h);
  EXPECT_EQ(FrameBytes(*card), expected);
}

TEST_F(CopyTest, A480LinePictureIsCentredEvenlyIn486Lines) {
  // Same layout: the transform places source rows 0..479 on rows 4..483.
  auto source = PelionFrame(QMX2_FBF_8BIT_YCBCR, 720, 480, 1440, UyvyRows(720, 480));
  auto card = PelionFrame(QMX2_FBF_8BIT_YCBCR, 720, 486, 1440, Bytes(1440 * 486, 0x77));
  ASSERT_TRUE(card->Copy(source.get(), false));
  for (int y = 0; y < 486; ++y) {
    const Bytes expected = (y >= 4 && y < 484) ? RowBytes(*source, y - 4, 1440) : BlackUyvyRow(720);
    ASSERT_EQ(RowBytes(*card, y, 1440), expected) << y;
  }
}

TEST_F(CopyTest, A480LineHostPictureIsConvertedThenCentred) {
  // Different layouts and sizes: converted at the source's size first.
  const Bytes bgra = Pattern(720 * 4, 480, 5);
  auto source = PelionFrame(kPixFmt_bgra, 720, 480, 2880, bgra);
  auto same = PelionFrame(QMX2_FBF_8BIT_YCBCR, 720, 480, 1440);
  ASSERT_TRUE(same->Copy(source.get(), false));
  auto card = PelionFrame(QMX2_FBF_8BIT_YCBCR, 720, 486, 1440, Bytes(1440 * 486, 0x77));
  ASSERT_TRUE(card->Copy(source.get(), false));
  for (int y = 0; y < 486; ++y) {
    const Bytes expected = (y >= 4 && y < 484) ? RowBytes(*same, y - 4, 1440) : BlackUyvyRow(720);
    ASSERT_EQ(RowBytes(*card, y, 1440), expected) << y;
  }
}

TEST_F(CopyTest, OppositeFieldOrdersShiftThePictureOneLine) {
  struct Case {
    int destinationField, sourceField;
    bool shifted;
  } cases[] = {{1, 2, true}, {2, 1, true}, {1, 1, false}, {0, 2, false}, {2, 0, false}};
  for (const Case& c : cases) {
    auto source = PelionFrame(QMX2_FBF_8BIT_YCBCR, 12, 6, 24, UyvyRows(12, 6));
    auto card = PelionFrame(QMX2_FBF_8BIT_YCBCR, 12, 6, 24);
    source->SetFieldType(c.sourceField);
    card->SetFieldType(c.destinationField);
    ASSERT_TRUE(card->Copy(source.get(), false));
    for (int y = 0; y < 6; ++y) {
      const int from = c.shifted ? y + 1 : y;
      const Bytes expected = from < 6 ? RowBytes(*source, from, 24) : BlackUyvyRow(12);
      EXPECT_EQ(RowBytes(*card, y, 24), expected)
          << c.destinationField << c.sourceField << " " << y;
    }
  }
}

TEST_F(CopyTest, FailsWithoutWritingWhenNothingWouldPlaceThePicture) {
  // A media layout has no transform: a size mismatch cannot be placed, and
  // its wide pixels must not be converted into a 4-byte-a-pixel scratch row.
  auto source = PelionFrame(kPixFmt_bgra, 1920, 1080, 7680, Bytes(7680 * 1080, 0x40));
  auto file = PelionFrame(kPixFmt_RGB_, 1280, 720, 7680, Bytes(7680 * 720, 0x5A));
  EXPECT_FALSE(file->Copy(source.get(), false));
  EXPECT_EQ(FrameBytes(*file), Bytes(7680 * 720, 0x5A));
  // A source or destination without pixels, and no source.
  FramePtr empty = Make(kUtilFrameTypePlain);
  empty->SetFormat(kPixFmt_bgra);
  EXPECT_FALSE(file->Copy(empty.get(), false));
  EXPECT_FALSE(file->Copy(nullptr, false));
  FramePtr closed = Make(kUtilFrameTypePlain);
  closed->SetFormat(kPixFmt_RGB_);
  EXPECT_FALSE(closed->Copy(source.get(), false));
}

TEST_F(CopyTest, ReducedRendersAreExpandedToTheirMasterSize) {
  // A horizontal and a vertical ramp at half size, rendered for 128 x 64.
  constexpr int w = 64, h = 32;
  Bytes bgra(size_t(4) * w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &bgra[size_t(y) * 4 * w + 4 * x];
      p[0] = uint8_t(4 * x), p[1] = uint8_t(8 * y), p[2] = 100, p[3] = 255;
    }
  auto source = PelionFrame(kPixFmt_bgra, w, h, 4 * w, bgra);
  source->SetMasterResolution(2 * w, 2 * h);
  auto card = PelionFrame(QMX2_FBF_ARGB, 2 * w, 2 * h, 8 * w);
  ASSERT_TRUE(card->Copy(source.get(), false));
  for (int y = 8; y < 2 * h - 8; y += 9)
    for (int x = 8; x < 2 * w - 8; x += 11) {
      const uint8_t* p = card->QueryScan(y) + 4 * x;
      // Same orientation: row y of the result comes from row y / 2.
      EXPECT_NEAR(p[0], 2 * x, 3) << x << "," << y;
      EXPECT_NEAR(p[1], 4 * y, 5) << x << "," << y;
      EXPECT_EQ(p[2], 100);
    }
  // Into a smaller frame the expanded picture is centred and cropped.
  auto smaller = PelionFrame(QMX2_FBF_ARGB, w, h, 4 * w);
  ASSERT_TRUE(smaller->Copy(source.get(), false));
  const uint8_t* centre = smaller->QueryScan(h / 2) + 4 * (w / 2);
  EXPECT_NEAR(centre[0], 4 * (w / 2), 4);
  EXPECT_NEAR(centre[1], 8 * (h / 2), 6);
  // Only BGRA frames expand.
  EXPECT_FALSE(PelionFrame(QMX2_FBF_8BIT_YCBCR, 8, 8, 16)->ExpandAndCenter(source.get()));
}

// ---- Painting -------------------------------------------------------------------------

using PaintTest = FrameTest;

// The rows and columns of a BGRA frame that hold a colour.
std::vector<std::pair<int, int>> Painted(CUtilFrame& f, uint32_t pixel) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < f.QueryHeight(); ++y)
    for (int x = 0; x < f.QueryWidth(); ++x)
      if (std::memcmp(f.QueryScan(y) + 4 * x, &pixel, 4) == 0) out.push_back({y, x});
  return out;
}

TEST_F(PaintTest, RectangleOutlinesCoverTheirEdgesInclusively) {
  auto f = PelionFrame(QMX2_FBF_ARGB, 32, 32, 128, Bytes(128 * 32, 0));
  CUtilRect rect(10, 10, 20, 20);
  CUtilPoint thickness(2, 2);
  CUtilColor white(1, 1, 1, 1);
  f->DrawRect(&rect, &thickness, &white, true);
  std::vector<std::pair<int, int>> expected;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool topOrBottom = ((y >= 10 && y <= 12) || (y >= 20 && y <= 22)) && x >= 10 && x <= 21;
      const bool sides = y >= 10 && y <= 20 && ((x >= 10 && x <= 11) || (x >= 20 && x <= 21));
      if (topOrBottom || sides) expected.push_back({y, x});
    }
  EXPECT_EQ(Painted(*f, 0xFFFFFFFF), expected);

  // A filled rectangle past the frame's edges is filled only inside it.
  auto g = PelionFrame(QMX2_FBF_ARGB, 8, 8, 32, Bytes(32 * 8, 0));
  CUtilRect wide(-5, 6, 20, 30);
  g->DrawRect(&wide, nullptr, &white, false);
  EXPECT_EQ(Painted(*g, 0xFFFFFFFF).size(), 16u);  // rows 6 and 7, all 8 columns
  // A layout without a card format draws nothing.
  auto media = PelionFrame(kPixFmt_argB, 8, 8, 32, Bytes(32 * 8, 0));
  media->DrawRect(&rect, &thickness, &white, true);
  EXPECT_EQ(FrameBytes(*media), Bytes(32 * 8, 0));
}

TEST_F(PaintTest, CardFramesDrawOnlyTheirOwnRectanglesFromTheList) {
  auto f = PelionFrame(QMX2_FBF_ARGB, 1920, 1080, 7680, Bytes(7680 * 1080, 0));
  CUtilDisplayList list;
  CUtilColor red(1, 0, 0, 1), green(0, 1, 0, 1);
  CUtilPoint one(1, 1);
  CUtilRect safe(10, 10, 90, 90), other(20, 20, 80, 80);
  CUtilString text("not drawn here");
  list.AddPrimitive(kUtilPrimitiveText, &text, green, one);
  list.AddPrimitive(kUtilPrimitivePreviewRect, &other, green, one);
  list.AddPrimitive(kUtilPrimitiveCardRect, &safe, red, one);
  f->ApplyDisplayList(nullptr, &list);
  const auto painted = Painted(*f, 0xFFFF0000);  // B 0, G 0, R 255, A 255
  ASSERT_FALSE(painted.empty());
  int top = 1080, left = 1920, bottom = 0, right = 0;
  for (auto [y, x] : painted)
    top = std::min(top, y), left = std::min(left, x), bottom = std::max(bottom, y),
    right = std::max(right, x);
  EXPECT_EQ(top, 108);
  EXPECT_EQ(left, 192);
  EXPECT_EQ(bottom, 973);
  EXPECT_EQ(right, 1728);
  // Edges cover their rows inclusively: two rows each at top and bottom.
  EXPECT_EQ(painted.size(), size_t(4 * 1537 + 2 * 862));
  EXPECT_TRUE(Painted(*f, 0xFF00FF00).empty());
}

TEST_F(PaintTest, FillFlipTestPatternAndUtility) {
  auto f = PelionFrame(QMX2_FBF_ARGB, 4, 3, 16, Pattern(16, 3));
  const Bytes before = FrameBytes(*f);
  f->Flip();
  EXPECT_EQ(RowBytes(*f, 0, 16), Bytes(before.begin() + 32, before.end()));
  EXPECT_EQ(RowBytes(*f, 2, 16), Bytes(before.begin(), before.begin() + 16));

  float off[7] = {0, 0, 0, 0, 100, 100, 100};
  f->ApplyUtility(off);
  EXPECT_EQ(RowBytes(*f, 1, 16), Bytes(before.begin() + 16, before.begin() + 32));
  float on[7] = {0, 0, 0, 1, 150, -20, 50};
  f->ApplyUtility(on);  // (1, 0, 0.5, 1)
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(Bytes(f->QueryScan(2) + 4 * x, f->QueryScan(2) + 4 * x + 4),
              (Bytes{128, 0, 255, 255}));

  auto test = PelionFrame(QMX2_FBF_ARGB, 720, 486, 2880, Bytes(2880 * 486, 0));
  test->ApplyTest(0);
  for (int y : {0, 1, 243, 484, 485}) EXPECT_EQ(RowBytes(*test, y, 2880), Bytes(2880, 0xFF)) << y;
  EXPECT_EQ(RowBytes(*test, 2, 8), (Bytes{255, 255, 255, 255, 0, 0, 0, 0}));
  // Layouts outside the card's kernel table get no fill and no pattern.
  auto rgba = PelionFrame(QMX2_FBF_RGBA, 4, 2, 16, Bytes(32, 9));
  rgba->Fill(1, 1, 1, 1);
  rgba->ApplyTest(0);
  EXPECT_EQ(FrameBytes(*rgba), Bytes(32, 9));
}

TEST_F(PaintTest, TransformEffectCropsMovesAndFlips) {
  auto source = PelionFrame(QMX2_FBF_ARGB, 12, 10, 48, Pattern(48, 10, 1));
  auto out = PelionFrame(QMX2_FBF_ARGB, 12, 10, 48, Bytes(480, 0x66));
  float p[12] = {};
  p[3] = 10;  // top crop 10 %: one row
  p[11] = 1;  // flipped
  source->ApplyTransform(out.get(), p);
  for (int y = 0; y < 10; ++y) {
    const int from = 9 - y;
    EXPECT_EQ(RowBytes(*out, y, 48), from >= 1 ? RowBytes(*source, from, 48) : Bytes(48, 0)) << y;
  }
  // A destination of another layout is not written.
  auto other = PelionFrame(QMX2_FBF_8BIT_YCBCR, 12, 10, 24, Bytes(240, 0x66));
  source->ApplyTransform(other.get(), p);
  EXPECT_EQ(FrameBytes(*other), Bytes(240, 0x66));
  source->ApplyTransform(out.get(), nullptr);
}

// ---- The preview -----------------------------------------------------------------------

using PreviewTest = FrameTest;

TEST_F(PreviewTest, ScalesCardFramesAndSaysWhenItCannot) {
  auto card = PelionFrame(QMX2_FBF_ARGB, 64, 32, 256, Pattern(256, 32));
  FramePtr preview = Make(kUtilFrameTypeGui);
  ASSERT_TRUE(preview->Open(32, 16));
  // The scaler leaves the preview's fourth bytes as they were.
  std::memset(preview->QueryBuffer(), 0, 32 * 4 * 16);
  Bytes expected(32 * 4 * 16, 0);
  IpFrame_Scale_BGRA8_To_BGRA8(expected.data(), 128, 32, 16, card->QueryBuffer(), 256, 64, 32);
  ASSERT_TRUE(preview->Scale(card.get(), false));
  EXPECT_EQ(FrameBytes(*preview), expected);

  // One field: every other line.
  Bytes field = FrameBytes(*preview);
  IpFrame_Scale_BGRA8_To_BGRA8(field.data(), 128, 32, 16, card->QueryBuffer(), 512, 64, 16);
  ASSERT_TRUE(preview->Scale(card.get(), true));
  EXPECT_EQ(FrameBytes(*preview), field);

  // A layout with no plain-copy card format: false. A card format without
  // a preview scaler: true, and the preview stays.
  auto argb = PelionFrame(kPixFmt_argb, 64, 32, 256, Pattern(256, 32));
  EXPECT_FALSE(preview->Scale(argb.get(), false));
  auto rgba = PelionFrame(QMX2_FBF_RGBA, 64, 32, 256, Pattern(256, 32, 9));
  const Bytes kept = FrameBytes(*preview);
  EXPECT_TRUE(preview->Scale(rgba.get(), false));
  EXPECT_EQ(FrameBytes(*preview), kept);
  FramePtr empty = Make(kUtilFrameTypeGui);
  EXPECT_FALSE(empty->Scale(card.get(), false));
}

TEST_F(PreviewTest, LutCurvesReachTheirOwnChannels) {
  FramePtr preview = Make(kUtilFrameTypeGui);
  ASSERT_TRUE(preview->Open(4, 2));
  const Bytes pixels = {10, 20, 200, 255, 30, 40, 180, 255, 50, 60, 160, 255, 70, 80, 140, 255};
  std::memcpy(preview->QueryBuffer(), pixels.data(), 16);
  std::memcpy(preview->QueryBuffer() + 16, pixels.data(), 16);
  CUtilLut lut;
  lut.Open();
  lut.Reset();
  float noRed[3] = {0, 255, 255};
  lut.ApplyBalance(noRed);
  preview->ApplyLut(&lut);
  for (int x = 0; x < 4; ++x) {
    const uint8_t* p = preview->QueryScan(1) + 4 * x;
    EXPECT_EQ(p[0], pixels[4 * x]) << x;      // blue kept
    EXPECT_EQ(p[1], pixels[4 * x + 1]) << x;  // green kept
    EXPECT_EQ(p[2], 0) << x;                  // red gone
    EXPECT_EQ(p[3], 255) << x;
  }
  preview->ApplyLut(nullptr);
}

TEST_F(PreviewTest, OverlayRectanglesAreStrokedInTheFrame) {
  FramePtr preview = Make(kUtilFrameTypeGui);
  ASSERT_TRUE(preview->Open(200, 100));
  std::memset(preview->QueryBuffer(), 0, 200 * 4 * 100);
  CUtilDisplayList list;
  CUtilRect rect(10, 10, 90, 90);
  CUtilColor green(0, 1, 0, 1);
  CUtilPoint width(2, 0);
  list.AddPrimitive(kUtilPrimitivePreviewRect, &rect, green, width);
  list.AddPrimitive(kUtilPrimitiveCardRect, &rect, green, width);  // not the preview's
  preview->ApplyDisplayList(nullptr, &list);
  // x from 20 to 180, y from 10 to 90 in the context's coordinates, whose
  // origin is the last row: the line is 2 wide, centred on the edges.
  auto green255 = [&](int x, int row) {
    const uint8_t* p = preview->QueryScan(row) + 4 * x;
    return p[0] == 0 && p[1] == 255 && p[2] == 0 && p[3] == 255;
  };
  EXPECT_TRUE(green255(19, 50) && green255(20, 50));    // left edge
  EXPECT_TRUE(green255(180, 50) && green255(179, 50));  // right edge
  EXPECT_TRUE(green255(100, 99 - 10) && green255(100, 99 - 9));
  EXPECT_TRUE(green255(100, 99 - 90) && green255(100, 99 - 89));
  EXPECT_FALSE(green255(18, 50));
  EXPECT_FALSE(green255(100, 50));
  EXPECT_EQ(preview->QueryScan(50)[4 * 100 + 1], 0);
}

// Where the white text lands, in display rows (top first), as a bounding
// box of the pixels at least half covered.
struct Box {
  int top = 1 << 20, left = 1 << 20, bottom = -1, right = -1;
  bool operator==(const Box&) const = default;
};
Box WhiteBox(CUtilFrame& f) {
  Box box;
  for (int row = 0; row < f.QueryHeight(); ++row) {
    const int y = f.QueryBottomToTop() ? f.QueryHeight() - 1 - row : row;
    for (int x = 0; x < f.QueryWidth(); ++x) {
      const uint8_t* p = f.QueryScan(row) + 4 * x;
      if (p[0] < 128 || p[1] < 128 || p[2] < 128) continue;  // at least half white
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
    }
  }
  return box;
}

TEST_F(PreviewTest, TextStandsUprightAboveItsBaselineInEitherRowOrder) {
  if (ui::BitmapContext::FontFileFor("Helvetica").empty())
    GTEST_SKIP() << "DejaVu Sans is not installed; scripts/install-deps installs it";
  Box boxes[2];
  for (int order = 0; order < 2; ++order) {
    FramePtr preview = Make(kUtilFrameTypeGui);
    ASSERT_TRUE(preview->Open(160, 60));
    std::memset(preview->QueryBuffer(), 0x30, 160 * 4 * 60);
    auto grey = PelionFrame(QMX2_FBF_ARGB, 160, 60, 640, FrameBytes(*preview));
    if (order == 1) {
      FramePtr like = Make(kUtilFrameTypePelion);
      ASSERT_TRUE(like->Open(160, 60, 640, QMX2_FBF_ARGB, 0, true));
      std::memcpy(like->QueryBuffer(), grey->QueryBuffer(), 640 * 60);
      ASSERT_TRUE(preview->Scale(like.get(), false));  // takes its row order
      ASSERT_TRUE(preview->QueryBottomToTop());
    }
    CUtilDisplayList list;
    CUtilString text("Tj 1080");
    CUtilColor red(1, 0, 0, 1);
    CUtilPoint baseline(20, 40);
    list.AddPrimitive(kUtilPrimitiveText, &text, red, baseline);
    preview->ApplyDisplayList(nullptr, &list);
    boxes[order] = WhiteBox(*preview);
    // Capitals rise about 12 pixels above the baseline at 16 pixels; the
    // 'j' reaches below it.
    EXPECT_NEAR(boxes[order].top, 40 - 12, 2) << order;
    EXPECT_GT(boxes[order].bottom, 40) << order;
    EXPECT_NEAR(boxes[order].left, 20, 2) << order;
    EXPECT_GT(boxes[order].right, 70) << order;
    // The outline: black just above the top of the white.
    const int row = order == 1 ? 59 - (boxes[order].top - 1) : boxes[order].top - 1;
    bool black = false;
    for (int x = boxes[order].left; x <= boxes[order].right; ++x) {
      const uint8_t* p = preview->QueryScan(row) + 4 * x;
      black |= p[0] < 8 && p[1] < 8 && p[2] < 8;
    }
    EXPECT_TRUE(black) << order;
  }
  EXPECT_EQ(boxes[0], boxes[1]);
}

}  // namespace
