// The video window drawing preview frames into a host view: judged by the
// view's pixels, scaled against ImageMagick's resize of the same frame,
// centred and flipped against the frame itself.
#include "recorder/pn_video_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "frame/ip_tools.h"
#include "ui/canvas.h"
#include "ui/graphics_context.h"
#include "ui/view.h"
#include "ui/window.h"

namespace {

constexpr int kFrameW = 160, kFrameH = 120;
constexpr int kViewX = 20, kViewY = 10, kViewW = 80, kViewH = 60;  // origin bottom-left
constexpr int kWindowW = 140, kWindowH = 100;

// Smooth colour waves over a strong vertical ramp: a picture upside down or
// shifted is far off.
ui::Color Colour(int x, int y) {
  return {uint8_t(128 + 100 * std::sin(x / 29.0 + y / 37.0)), uint8_t(10 + 230 * y / (kFrameH - 1)),
          uint8_t(128 + 110 * std::cos((x - y) / 47.0)), 255};
}

// An 'rgba' frame of the picture's top-left w x h, rows stored top first
// (orientation 1) or bottom first (orientation 0). The fourth byte is no
// alpha: the view shows the picture opaque.
struct TestFrame {
  std::vector<uint8_t> pixels;
  PNVideoFrame frame;
  // Three bytes a pixel (rows padded to four bytes, as in a 24-bit BMP) or
  // four.
  TestFrame(int w, int h, int orientation, int bytesPerPixel = 4) {
    const int rowBytes = (w * bytesPerPixel + 3) & ~3;
    pixels.assign(size_t(rowBytes) * h, 0xEE);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = &pixels[size_t(rowBytes) * (orientation == 0 ? h - 1 - y : y)];
      for (int x = 0; x < w; ++x) {
        const ui::Color c = Colour(x, y);
        uint8_t* p = row + bytesPerPixel * x;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        if (bytesPerPixel == 4) p[3] = 0x10;
      }
    }
    frame.pixels = pixels.data();
    frame.width = w;
    frame.height = h;
    frame.rowBytes = rowBytes;
    frame.orientation = orientation;
  }
};

// ImageMagick's triangle-filter resize of the whole picture to the view's
// size: RGB bytes, rows top first; empty when ImageMagick is missing.
std::vector<uint8_t> ScaledReference(const ip_test::TempDir& dir) {
  const std::string convert = ImageMagickConvert();
  if (convert.empty()) return {};
  std::string head = "P6\n" + std::to_string(kFrameW) + " " + std::to_string(kFrameH) + "\n255\n";
  std::vector<uint8_t> ppm(head.begin(), head.end());
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) {
      const ui::Color c = Colour(x, y);
      ppm.insert(ppm.end(), {c.r, c.g, c.b});
    }
  ip_test::WriteFile(dir / "frame.ppm", ppm);
  if (RunTool(convert + " " + (dir / "frame.ppm") + " -filter Triangle -resize " +
              std::to_string(kViewW) + "x" + std::to_string(kViewH) + "! " + (dir / "view.ppm"))
          .status != 0)
    return {};
  const std::vector<uint8_t> file = ip_test::ReadFile(dir / "view.ppm");
  const size_t bytes = size_t(3) * kViewW * kViewH;
  return file.size() < bytes ? std::vector<uint8_t>{}
                             : std::vector<uint8_t>(file.end() - ptrdiff_t(bytes), file.end());
}

class VideoWindow : public ::testing::Test {
 protected:
  VideoWindow()
      : window_(ui::MakeRect(0, 0, kWindowW, kWindowH), ui::kWindowStyleTitled,
                ui::BackingStore::kBuffered, false) {
    view_ = window_.ContentView()->AddSubview(
        std::make_unique<ui::View>(ui::MakeRect(kViewX, kViewY, kViewW, kViewH)));
    const PNVideoRect rect{0, 0, kViewW, kViewH};
    video_ = PNCreateVideoWindow(view_, "Preview", &rect);
  }
  ~VideoWindow() override { PNDestroyVideoWindow(video_); }

  ui::Canvas& Canvas() { return window_.BackingCanvas(); }
  void ClearCanvas() { Canvas().FillRect(0, 0, kWindowW, kWindowH, ui::kWindowBackground); }
  int Flushes() { return ui::GraphicsContext::WithWindow(window_)->Flushes(); }
  static bool InView(int x, int y) {
    const int top = kWindowH - (kViewY + kViewH);
    return x >= kViewX && x < kViewX + kViewW && y >= top && y < top + kViewH;
  }
  // Every pixel of the canvas checked: `inside(x, y)` gives the colour the
  // view should show at its own (x, y), top-left origin; outside the view
  // nothing may change. The worst channel difference, or 999.
  template <typename Want>
  int Worst(Want inside) {
    const int top = kWindowH - (kViewY + kViewH);
    int worst = 0;
    for (int y = 0; y < kWindowH; ++y)
      for (int x = 0; x < kWindowW; ++x) {
        const ui::Color got = Canvas().At(x, y);
        if (!InView(x, y)) {
          if (!(got == ui::kWindowBackground)) return 999;
          continue;
        }
        const ui::Color want = inside(x - kViewX, y - top);
        if (got.a != 255) return 999;
        worst = std::max(
            {worst, std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
      }
    return worst;
  }
  bool AllBackground() {
    for (int y = 0; y < kWindowH; ++y)
      for (int x = 0; x < kWindowW; ++x)
        if (!(Canvas().At(x, y) == ui::kWindowBackground)) return false;
    return true;
  }
  bool ViewBlack() {
    return Worst([](int, int) { return ui::Color{0, 0, 0, 255}; }) == 0;
  }

  ui::Window window_;
  ui::View* view_ = nullptr;
  PNVideoWindowNode* video_ = nullptr;
  ip_test::TempDir dir_;
};

}  // namespace

TEST_F(VideoWindow, ScalesTheFrameToTheViewAsImageMagickDoes) {
  const std::vector<uint8_t> reference = ScaledReference(dir_);
  if (reference.empty()) GTEST_SKIP() << "ImageMagick is not installed; the drawing is not judged";
  ASSERT_NE(video_, nullptr);
  ASSERT_EQ(PNStartDisplayVideoFrame(video_, kFrameW, kFrameH), 0);
  for (int orientation : {1, 0}) {  // bottom-first frames are drawn upright
    ClearCanvas();
    TestFrame frame(kFrameW, kFrameH, orientation);
    const int flushes = Flushes();
    EXPECT_EQ(PNDisplayVideoFrame(video_, &frame.frame, 0, 0), 0);
    EXPECT_EQ(Flushes(), flushes + 1);
    EXPECT_LE(Worst([&](int x, int y) {
                const uint8_t* p = &reference[size_t(3) * (y * kViewW + x)];
                return ui::Color{p[0], p[1], p[2], 255};
              }),
              6)
        << "orientation " << orientation;
  }
}

TEST_F(VideoWindow, CentresTheFrameAtItsOwnSizeOnBlack) {
  ASSERT_EQ(PNStartDisplayVideoFrame(video_, 0, 0), 0);
  const struct {
    int w, h, orientation, bytesPerPixel;
  } cases[] = {
      {40, 30, 1, 4}, {41, 31, 0, 4}, {kViewW, kViewH, 1, 4},
      {41, 31, 0, 3},  // a 24-bit picture stored bottom row first, rows padded
      {40, 30, 1, 3},
  };
  for (const auto& c : cases) {
    ClearCanvas();
    TestFrame frame(c.w, c.h, c.orientation, c.bytesPerPixel);
    EXPECT_EQ(PNDisplayVideoFrame(video_, &frame.frame, 0, 1), 0);
    // Integer halves, measured from the bottom-left as the view is.
    const int left = (kViewW - c.w) / 2;
    const int top = kViewH - ((kViewH - c.h) / 2 + c.h);
    EXPECT_EQ(Worst([&](int x, int y) {
                const bool inFrame = x >= left && x < left + c.w && y >= top && y < top + c.h;
                return inFrame ? Colour(x - left, y - top) : ui::Color{0, 0, 0, 255};
              }),
              0)
        << c.w << "x" << c.h << "x" << c.bytesPerPixel;
  }
}

TEST_F(VideoWindow, DrawsNothingUnlessStarted) {
  TestFrame frame(kFrameW, kFrameH, 1);
  ClearCanvas();
  EXPECT_EQ(PNDisplayVideoFrame(video_, &frame.frame, 0, 0), -2);
  EXPECT_EQ(PNDisplayVideoFrame(video_, nullptr, 0, 0), -2);
  EXPECT_EQ(PNStopDisplayVideoFrame(video_), -2);
  EXPECT_TRUE(AllBackground());

  // Starting fills the view black; a second start changes nothing.
  EXPECT_EQ(PNStartDisplayVideoFrame(video_, 1, 1), 0);
  EXPECT_TRUE(ViewBlack());
  ClearCanvas();
  EXPECT_EQ(PNStartDisplayVideoFrame(video_, 1, 1), 0);
  EXPECT_TRUE(AllBackground());
  // Without a frame: black.
  EXPECT_EQ(PNDisplayVideoFrame(video_, nullptr, 0, 0), 0);
  EXPECT_TRUE(ViewBlack());

  // Stopped: nothing drawn again.
  EXPECT_EQ(PNStopDisplayVideoFrame(video_), 0);
  EXPECT_EQ(PNStopDisplayVideoFrame(video_), -2);
  ClearCanvas();
  EXPECT_EQ(PNDisplayVideoFrame(video_, &frame.frame, 0, 0), -2);
  EXPECT_TRUE(AllBackground());
  EXPECT_EQ(PNDisplayVideoFrame(nullptr, &frame.frame, 0, 0), -2);
  EXPECT_EQ(PNStartDisplayVideoFrame(nullptr, 1, 1), 0);
}

TEST_F(VideoWindow, RefusesFramesOfOtherPixelSizes) {
  ASSERT_EQ(PNStartDisplayVideoFrame(video_, 0, 0), 0);
  TestFrame frame(kFrameW, kFrameH, 1);
  const struct {
    int width, rowBytes;
    bool pixels;
  } cases[] = {{kFrameW, 2 * kFrameW, true},
               {kFrameW, 5 * kFrameW, true},
               {0, 0, true},
               {kFrameW, 4 * kFrameW, false}};
  for (const auto& c : cases) {
    ClearCanvas();
    PNVideoFrame bad = frame.frame;
    bad.width = c.width;
    bad.rowBytes = c.rowBytes;
    if (!c.pixels) bad.pixels = nullptr;
    EXPECT_EQ(PNDisplayVideoFrame(video_, &bad, 0, 0), -2) << c.width << "/" << c.rowBytes;
    EXPECT_TRUE(AllBackground());
  }
}

TEST_F(VideoWindow, ResetKeepsTheViewAndPaintsItBlack) {
  EXPECT_EQ(PNCreateVideoWindow(nullptr, "x", nullptr), nullptr);
  ASSERT_NE(video_, nullptr);
  EXPECT_EQ(video_->displaying, 0);
  video_->scaleX = 3.0f;
  video_->reserved2 = 9;
  ClearCanvas();
  const PNVideoRect rect{1, 2, 30, 40};
  EXPECT_EQ(PNResetVideoWindow(video_, &rect), 0);
  EXPECT_TRUE(ViewBlack());
  EXPECT_EQ(video_->view, view_);
  EXPECT_EQ(video_->rect.right, 30);
  EXPECT_EQ(video_->rect.bottom, 40);
  EXPECT_EQ(video_->scaleX, -1.0f);
  EXPECT_EQ(video_->reserved2, 0);
  EXPECT_EQ(video_->one, 1);
  EXPECT_EQ(PNResetVideoWindow(nullptr, &rect), -2);
}
