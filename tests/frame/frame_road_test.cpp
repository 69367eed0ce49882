// The road of one played frame, judged by ImageMagick: a host picture is
// wrapped, converted into the card's layout the stream offers, given its
// overlay rectangle, scaled from one field into the preview, passed
// through the LUT and labelled. ImageMagick makes the reference from the
// same picture: the field's rows, the same rectangle, a bilinear resize,
// the gamma and the channel gains; the text is compared with ImageMagick's
// own rendering of it in the same face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "device/qmx2_enums.h"
#include "frame/pixel_format_codes.h"
#include "frame/util_display_list.h"
#include "frame/util_frame.h"
#include "frame/util_lut.h"
#include "frame_test_support.h"
#include "host/synthetic_source.h"
#include "ip_tools.h"
#include "ui/bitmap_context.h"

namespace {

using frame_test::Bytes;
using frame_test::CardFrame;
using frame_test::FakeCardStream;
using frame_test::FramePtr;
using frame_test::FrameTest;
using frame_test::HostPictures;
using frame_test::Make;

struct RoadCase {
  const char* name;
  int width, height;
  QMX2Standard standard;
};

// A binary PPM of w x h RGB pixels, and its pixels back.
Bytes Ppm(const Bytes& rgb, int w, int h) {
  const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  Bytes out(head.begin(), head.end());
  out.insert(out.end(), rgb.begin(), rgb.end());
  return out;
}
Bytes PpmPixels(const Bytes& file, int w, int h) {
  int fw = 0, fh = 0, maxv = 0, used = 0;
  const std::string text(file.begin(), file.begin() + std::min<size_t>(file.size(), 64));
  if (std::sscanf(text.c_str(), "P6 %d %d %d%n", &fw, &fh, &maxv, &used) != 3 || fw != w ||
      fh != h || maxv != 255)
    return {};
  const size_t start = size_t(used) + 1;
  if (file.size() < start + size_t(3) * w * h) return {};
  return Bytes(file.begin() + start, file.begin() + start + size_t(3) * w * h);
}

// Memory row r of a frame as RGB.
void RowRgb(CUtilFrame& f, int r, Bytes& out) {
  const uint8_t* p = f.QueryScan(r);
  for (int x = 0; x < f.QueryWidth(); ++x, p += 4) out.insert(out.end(), {p[2], p[1], p[0]});
}

struct Text {
  int top = 1 << 20, left = 1 << 20, bottom = -1, right = -1;
  void Add(int x, int y) {
    top = std::min(top, y), bottom = std::max(bottom, y);
    left = std::min(left, x), right = std::max(right, x);
  }
};

class FrameRoad : public FrameTest, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(FrameRoad, HostPictureToCardToPreviewAgreesWithImageMagick) {
  const RoadCase& c = GetParam();
  const std::string convert = ImageMagickConvert();
  if (convert.empty())
    GTEST_SKIP() << "ImageMagick is not installed; scripts/install-deps installs it";
  const bool haveFont = !ui::BitmapContext::FontFileFor("Helvetica").empty();

  // The host renders its picture in 'bgra', bottom row first.
  HostPictures host;
  PPixHand picture = host.Store().Create(c.width, c.height, kPixFmt_bgra);
  ASSERT_NE(picture, nullptr);
  host::PictureInfo info;
  host.Store().Info(picture, &info);
  ASSERT_LT(info.rowBytes, 0);
  const host::SyntheticPicture synthetic(c.width, c.height, 1234);
  ASSERT_TRUE(
      host::RenderPicture(synthetic, kPixFmt_bgra, host.Store().TopRow(picture), info.rowBytes));
  FramePtr rendered = Make(kUtilFrameTypePix, host.Suites());
  ASSERT_TRUE(rendered->Open(picture, 0, true));
  ASSERT_TRUE(rendered->QueryBottomToTop());

  // The stream offers 10-bit and 8-bit Y'CbCr; 'bgra' goes to the 8-bit one.
  FakeCardStream stream(c.width, c.height, c.standard);
  UtilFrameLayout layouts[2] = {{QMX2_FBF_10BIT_YCBCR, 0, true}, {QMX2_FBF_8BIT_YCBCR, 0, true}};
  bool plain = true;
  const int chosen = rendered->FindClosestLayout(layouts, 2, &plain);
  ASSERT_EQ(chosen, 1);
  EXPECT_FALSE(plain);
  FramePtr card = CardFrame(stream, int(layouts[chosen].format));
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(card->Copy(rendered.get(), false));
  EXPECT_TRUE(card->QueryBottomToTop());

  CUtilDisplayList overlay;
  CUtilRect safeArea(10, 10, 90, 90);
  CUtilColor white(1, 1, 1, 1);
  CUtilPoint thickness(2, 2);
  overlay.AddPrimitive(kUtilPrimitiveCardRect, &safeArea, white, thickness);
  card->ApplyDisplayList(nullptr, &overlay);

  const int pw = c.width / 4, ph = c.height / 4;
  FramePtr preview = Make(kUtilFrameTypeGui);
  ASSERT_TRUE(preview->Open(pw, ph));
  ASSERT_TRUE(preview->Scale(card.get(), true));
  ASSERT_TRUE(preview->QueryBottomToTop());
  CUtilLut lut;
  lut.Open();
  lut.Reset();
  float gamma[1] = {15};
  float balance[3] = {255, 230, 200};
  lut.ApplyGamma(gamma);
  lut.ApplyBalance(balance);
  preview->ApplyLut(&lut);
  const Bytes beforeText = frame_test::FrameBytes(*preview);

  const int textX = pw / 8, textBaseline = ph / 3;
  CUtilDisplayList label;
  CUtilString text("QOR 01:02:03:04");
  CUtilPoint textAt(textX, textBaseline);
  label.AddPrimitive(kUtilPrimitiveText, &text, white, textAt);
  preview->ApplyDisplayList(nullptr, &label);

  // The reference input: the field the preview is made from (memory rows
  // 0, 2, 4... of the card frame, which hold the picture bottom row first),
  // with the overlay's rows and columns painted white as the card has them.
  const int fieldRows = c.height / 2;
  const int left = 10 * c.width / 100, right = 90 * c.width / 100;
  const int top = 10 * c.height / 100, bottom = 90 * c.height / 100;
  auto onOverlay = [&](int x, int r) {
    const bool rows = (r >= top && r <= top + 2) || (r >= bottom && r <= bottom + 2);
    const bool cols = (x >= left && x <= left + 1) || (x >= right && x <= right + 1);
    return (rows && x >= left && x <= right + 1) || (cols && r >= top && r <= bottom);
  };
  Bytes field;
  std::vector<host::Rgb> row(c.width);
  for (int k = 0; k < fieldRows; ++k) {
    const int memoryRow = 2 * k;
    synthetic.Row(c.height - 1 - memoryRow, row.data());
    for (int x = 0; x < c.width; ++x) {
      const host::Rgb& v = row[x];
      auto byte = [](float f) { return uint8_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
      if (onOverlay(x, memoryRow))
        field.insert(field.end(), {255, 255, 255});
      else
        field.insert(field.end(), {byte(v.r), byte(v.g), byte(v.b)});
    }
  }
  ip_test::TempDir dir;
  ip_test::WriteFile(dir / "field.ppm", Ppm(field, c.width, fieldRows));
  // clang-format off
  ASSERT_EQ(RunTool(convert + " " + Quote(dir / "field.ppm") + " -interpolate bilinear -interpolative-resize " +
                           std::to_string(pw) + "x" + std::to_string(ph) +
                           "! -gamma 0.666667 -channel G -evaluate multiply 0.901961 -channel B "
                           "-evaluate multiply 0.784314 +channel -depth 8 " + Quote(dir / "preview.ppm")).status, 0);
  // clang-format on
  const Bytes reference = PpmPixels(ip_test::ReadFile(dir / "preview.ppm"), pw, ph);
  ASSERT_FALSE(reference.empty()) << "unreadable ImageMagick output";

  // The text: where our white lands, in the picture's own rows.
  Text ours;
  std::vector<bool> touched(size_t(pw) * ph, false);
  for (int r = 0; r < ph; ++r)
    for (int x = 0; x < pw; ++x) {
      const size_t at = size_t(r) * 4 * pw + 4 * x;
      const uint8_t* p = preview->QueryBuffer() + at;
      if (std::equal(p, p + 3, beforeText.begin() + at)) continue;
      touched[size_t(r) * pw + x] = true;
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) ours.Add(x, ph - 1 - r);
    }

  // The picture's number box is fine detail that a 4:1 bilinear resize
  // samples by its phase alone; the kernels' own tests judge that. Where it
  // lies in the preview (the field holds the picture bottom row first):
  int boxLeft, boxTop, boxRight, boxBottom;
  synthetic.NumberBox(&boxLeft, &boxTop, &boxRight, &boxBottom);
  auto inBox = [&](int x, int r) {
    const int fieldRow = r * fieldRows / ph, column = x * c.width / pw;
    const int pictureRow = c.height - 1 - 2 * fieldRow;
    return column >= boxLeft - 8 && column < boxRight + 8 && pictureRow >= boxTop - 8 &&
           pictureRow < boxBottom + 8;
  };

  // The overlay's upright lines are one chroma pair wide: at the preview's
  // scale their colour mixes with the neighbouring pairs' (4:2:2), so they
  // are judged by their lightness.
  auto onUprightLine = [&](int x) {
    const int column = x * c.width / pw;
    return std::abs(column - left) <= 4 || std::abs(column - right) <= 4;
  };
  auto lightness = [](const uint8_t* p) { return (p[0] + 2 * p[1] + p[2]) / 4; };

  // The picture, outside the text and the box: within a few levels of
  // ImageMagick.
  Bytes mine;
  for (int r = 0; r < ph; ++r) RowRgb(*preview, r, mine);
  double sum = 0;
  int far = 0, compared = 0;
  for (int r = 0; r < ph; ++r)
    for (int x = 0; x < pw; ++x) {
      bool nearText = false;
      for (int dy = -2; dy <= 2 && !nearText; ++dy)
        for (int dx = -2; dx <= 2 && !nearText; ++dx) {
          const int yy = r + dy, xx = x + dx;
          nearText = yy >= 0 && yy < ph && xx >= 0 && xx < pw && touched[size_t(yy) * pw + xx];
        }
      if (nearText || inBox(x, r)) continue;
      const size_t at = 3 * (size_t(r) * pw + x);
      if (onUprightLine(x)) {
        EXPECT_NEAR(lightness(&mine[at]), lightness(&reference[at]), 40) << x << "," << r;
        continue;
      }
      ++compared;
      for (int k = 0; k < 3; ++k) {
        const int d = std::abs(int(mine[3 * (size_t(r) * pw + x) + k]) -
                               int(reference[3 * (size_t(r) * pw + x) + k]));
        sum += d;
        far += d > 24;
      }
    }
  const double mean = sum / (3.0 * compared);
  EXPECT_LT(mean, 1.5) << c.name;
  EXPECT_LT(far, compared * 3 / 1000) << c.name;  // under 0.1 % of the samples

  if (!haveFont) GTEST_SKIP() << "DejaVu Sans is not installed; text not compared";
  ASSERT_EQ(
      RunTool(convert + " -size " + std::to_string(pw) + "x" + std::to_string(ph) +
              " xc:black -type TrueColor -depth 8 -font " +
              ui::BitmapContext::FontFileFor("Helvetica") +
              " -density 72 -pointsize 16 -fill white -annotate +" + std::to_string(textX) + "+" +
              std::to_string(textBaseline) + " 'QOR 01:02:03:04' " + Quote(dir / "text.ppm"))
          .status,
      0);
  const Bytes theirsText = PpmPixels(ip_test::ReadFile(dir / "text.ppm"), pw, ph);
  ASSERT_FALSE(theirsText.empty());
  Text theirs;
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x)
      if (theirsText[3 * (size_t(y) * pw + x)] >= 250) theirs.Add(x, y);
  EXPECT_NEAR(ours.top, theirs.top, 2) << c.name;
  EXPECT_NEAR(ours.bottom, theirs.bottom, 2) << c.name;
  EXPECT_NEAR(ours.left, theirs.left, 2) << c.name;
  EXPECT_NEAR(ours.right, theirs.right, 3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Lines, FrameRoad,
                         ::testing::Values(RoadCase{"486", 720, 486, QMX2_STANDARD_525},
                                           RoadCase{"576", 720, 576, QMX2_STANDARD_625},
                                           RoadCase{"720", 1280, 720, QMX2_STANDARD_720},
                                           RoadCase{"1080", 1920, 1080, QMX2_STANDARD_1080}),
                         [](const auto& info) { return std::string("lines") + info.param.name; });

}  // namespace
