// The monitor-view stream: what it keeps of the records it is sent, which
// one it draws for a frame offset, and what the host's view then shows,
// judged against ImageMagick's resize of the same picture.
#include "player/av_stream_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "device/qmx2_enums.h"
#include "frame/ip_tools.h"
#include "frame/util_frame.h"
#include "player/play_rec.h"
#include "ui/graphics_context.h"
#include "ui/view.h"
#include "ui/window.h"

namespace {

constexpr int kSourceW = 200, kSourceH = 150;  // the played picture
constexpr int kDisplayW = 80, kDisplayH = 60;  // the monitor's picture
constexpr int kViewX = 20, kViewY = 10;        // the view in the window (origin bottom-left)
constexpr int kWindowW = 140, kWindowH = 100;

// Smooth colour waves with a strong vertical ramp, so that a picture shown
// upside down or from the wrong record is far off.
void Colour(int x, int y, int seed, uint8_t rgb[3]) {
  rgb[0] = uint8_t(128 + 100 * std::sin(x / 17.0 + y / 23.0 + seed));
  rgb[1] = uint8_t(20 + 210 * y / (kSourceH - 1));
  rgb[2] = uint8_t(128 + 110 * std::cos((x - y) / 29.0 + 2 * seed));
}

// A card frame (format 2, bytes B, G, R, A) of the picture, stored top row
// first or bottom row first.
CUtilFrame* SourceFrame(int seed, bool bottomToTop) {
  CUtilFrame* frame = CUtilFrame::Factory(kUtilFrameTypePelion, nullptr);
  EXPECT_TRUE(frame->Open(kSourceW, kSourceH, 4 * kSourceW, QMX2_FBF_ARGB, 0, bottomToTop));
  for (int y = 0; y < kSourceH; ++y) {
    uint8_t* row = frame->QueryScan(bottomToTop ? kSourceH - 1 - y : y);
    for (int x = 0; x < kSourceW; ++x) {
      uint8_t rgb[3];
      Colour(x, y, seed, rgb);
      row[4 * x] = rgb[2];
      row[4 * x + 1] = rgb[1];
      row[4 * x + 2] = rgb[0];
      row[4 * x + 3] = 0x11;  // the monitor shows pictures opaque whatever their alpha
    }
  }
  return frame;
}

std::unique_ptr<CPlayRec> Record(unsigned offset, int seed, bool bottomToTop = false) {
  auto rec = std::make_unique<CPlayRec>();
  rec->Open();
  rec->SetFrameOffset(offset);
  rec->SetFrame(SourceFrame(seed, bottomToTop), 0);
  return rec;
}

// What the monitor should show: the first field of the picture as stored
// (every other row from the first one in memory), shown upright, resized
// by ImageMagick with a triangle filter. RGB bytes, rows top first; empty
// when ImageMagick is missing or fails.
std::vector<uint8_t> Reference(const ip_test::TempDir& dir, int seed, bool bottomToTop) {
  const std::string convert = ImageMagickConvert();
  if (convert.empty()) return {};
  const int fieldRows = kSourceH / 2;
  std::string head =
      "P6\n" + std::to_string(kSourceW) + " " + std::to_string(fieldRows) + "\n255\n";
  std::vector<uint8_t> ppm(head.begin(), head.end());
  for (int r = 0; r < fieldRows; ++r) {
    // Memory row 2r holds picture row 2r (top first) or kSourceH - 1 - 2r
    // (bottom first); the field is shown in picture order.
    const int y = bottomToTop ? kSourceH - 1 - 2 * (fieldRows - 1 - r) : 2 * r;
    for (int x = 0; x < kSourceW; ++x) {
      uint8_t rgb[3];
      Colour(x, y, seed, rgb);
      ppm.insert(ppm.end(), rgb, rgb + 3);
    }
  }
  const std::string name = "field" + std::to_string(seed) + (bottomToTop ? "b" : "t");
  ip_test::WriteFile(dir / (name + ".ppm"), ppm);
  if (RunTool(convert + " " + (dir / (name + ".ppm")) + " -filter Triangle -resize " +
              std::to_string(kDisplayW) + "x" + std::to_string(kDisplayH) + "! " +
              (dir / (name + "_out.ppm")))
          .status != 0)
    return {};
  const std::vector<uint8_t> file = ip_test::ReadFile(dir / (name + "_out.ppm"));
  const size_t bytes = size_t(3) * kDisplayW * kDisplayH;
  return file.size() < bytes ? std::vector<uint8_t>{}
                             : std::vector<uint8_t>(file.end() - ptrdiff_t(bytes), file.end());
}

class MonitorView : public ::testing::Test {
 protected:
  MonitorView()
      : window_(ui::MakeRect(0, 0, kWindowW, kWindowH), ui::kWindowStyleTitled,
                ui::BackingStore::kBuffered, false) {
    view_ = window_.ContentView()->AddSubview(
        std::make_unique<ui::View>(ui::MakeRect(kViewX, kViewY, kDisplayW, kDisplayH)));
    pmDisplayPos position{view_, 0, 0, kDisplayW, kDisplayH};
    stream_.Open(0, nullptr, nullptr);
    stream_.SetDisp(&position);
  }
  ~MonitorView() override { stream_.Close(); }

  void Cache(unsigned offset, int seed, bool bottomToTop = false) {
    stream_.Cache(Record(offset, seed, bottomToTop).get());
  }
  void ClearCanvas() {
    window_.BackingCanvas().FillRect(0, 0, kWindowW, kWindowH, ui::kWindowBackground);
  }
  bool CanvasUntouched() const {
    const ui::Canvas& c = const_cast<ui::Window&>(window_).BackingCanvas();
    for (int y = 0; y < kWindowH; ++y)
      for (int x = 0; x < kWindowW; ++x)
        if (!(c.At(x, y) == ui::kWindowBackground)) return false;
    return true;
  }
  // The worst difference of the view's pixels from the reference, and that
  // everything outside the view is untouched and the view opaque.
  int Worst(const std::vector<uint8_t>& reference) {
    const ui::Canvas& c = window_.BackingCanvas();
    const int top = kWindowH - (kViewY + kDisplayH);
    int worst = 0;
    for (int y = 0; y < kWindowH; ++y)
      for (int x = 0; x < kWindowW; ++x) {
        const ui::Color got = c.At(x, y);
        const bool inside =
            x >= kViewX && x < kViewX + kDisplayW && y >= top && y < top + kDisplayH;
        if (!inside) {
          if (!(got == ui::kWindowBackground)) return 999;
          continue;
        }
        if (got.a != 255) return 998;
        const uint8_t* want = &reference[size_t(3) * ((y - top) * kDisplayW + (x - kViewX))];
        worst = std::max({worst, std::abs(got.r - want[0]), std::abs(got.g - want[1]),
                          std::abs(got.b - want[2])});
      }
    return worst;
  }

  ui::Window window_;
  ui::View* view_ = nullptr;
  CAvStreamWindow stream_;
  ip_test::TempDir dir_;
};

TEST_F(MonitorView, DrawsTheNearestKeptFrameAsImageMagickScalesIt) {
  std::vector<uint8_t> refs[3];
  for (int seed = 0; seed < 3; ++seed) {
    refs[seed] = Reference(dir_, seed, false);
    if (refs[seed].empty())
      GTEST_SKIP() << "ImageMagick is not installed; the monitor view is not judged";
  }
  Cache(10, 0);
  Cache(20, 1);
  Cache(30, 2);
  EXPECT_EQ(stream_.QueryFramesOut(), 3u);
  struct Case {
    unsigned asked, shown;
    int seed;
  } cases[] = {
      {24, 20, 1},                          // the nearer one
      {25, 30, 2},                          // equally near: the newer
      {30, 30, 2},                          // its own
      {CAvStreamWindow::kNoOffset, 10, 0},  // the oldest kept
      {0, 10, 0},
  };
  for (const Case& c : cases) {
    ClearCanvas();
    stream_.Play(c.asked, nullptr);
    EXPECT_EQ(stream_.QueryLastShownOffset(), c.shown) << c.asked;
    EXPECT_LE(Worst(refs[c.seed]), 6) << c.asked;
  }
  // A redraw shows the frame last shown.
  ClearCanvas();
  stream_.Redraw(nullptr);
  EXPECT_LE(Worst(refs[0]), 6);
}

TEST_F(MonitorView, AFrameStoredBottomRowFirstIsShownUpright) {
  const std::vector<uint8_t> upright = Reference(dir_, 1, true);
  if (upright.empty())
    GTEST_SKIP() << "ImageMagick is not installed; the monitor view is not judged";
  Cache(5, 1, true);
  stream_.Play(5, nullptr);
  EXPECT_LE(Worst(upright), 6);
  // The context's transformation is given back.
  ClearCanvas();
  Cache(6, 1, false);
  stream_.Play(6, nullptr);
  EXPECT_LE(Worst(Reference(dir_, 1, false)), 6);
}

TEST_F(MonitorView, DrawsOnlyInCompositeDisplay) {
  Cache(1, 0);
  pmVideoDisplayType type{};
  const struct {
    int32_t type;
    long result;
    bool drawn;
  } cases[] = {{9, -1, false}, {8, 0, false}, {11, 0, false}, {10, 0, true}};
  for (const auto& c : cases) {
    type.displayType = c.type;
    EXPECT_EQ(stream_.SetDispType(&type), c.result) << c.type;
    ClearCanvas();
    stream_.Play(1, nullptr);
    EXPECT_EQ(!CanvasUntouched(), c.drawn) << c.type;
  }
  EXPECT_EQ(stream_.SetDispType(nullptr), 0);
}

TEST_F(MonitorView, KeepsTheLastTwentyAndForgetsThemAtReset) {
  for (unsigned offset = 0; offset <= 20; ++offset) Cache(offset, 0);
  EXPECT_EQ(stream_.QueryKeptCount(), 20);
  EXPECT_EQ(stream_.QueryFramesOut(), 21u);
  stream_.Play(0, nullptr);
  EXPECT_EQ(stream_.QueryLastShownOffset(), 1u);  // the first one was dropped

  stream_.Reset();
  EXPECT_EQ(stream_.QueryKeptCount(), 0);
  EXPECT_EQ(stream_.QueryFramesOut(), 0u);
  EXPECT_EQ(stream_.QueryLastShownOffset(), CAvStreamWindow::kNoOffset);
  ClearCanvas();
  stream_.Redraw(nullptr);
  EXPECT_TRUE(CanvasUntouched());
}

// Records what the stream prepares, to see the size it scales to.
class SizeSpy : public CAvStreamWindow {
 public:
  void Prep(CPlayRec* record, const pmDisplayPos& position) override {
    displayWidth = position.width;
    frameWidth = record->QueryFrame(0) ? record->QueryFrame(0)->QueryWidth() : -1;
    CAvStreamWindow::Prep(record, position);
  }
  int displayWidth = -1, frameWidth = -1;
};

TEST(MonitorViewDisplay, AnOddWidthIsKeptEvenAndAMissingPictureIsNotKept) {
  SizeSpy spy;
  pmDisplayPos position{nullptr, 3, 4, 641, 360};
  EXPECT_EQ(spy.SetDisp(&position), 0);
  spy.Cache(Record(1, 0).get());
  EXPECT_EQ(spy.displayWidth, 640);
  EXPECT_EQ(spy.frameWidth, 640);

  CPlayRec empty;
  empty.Open();
  spy.Cache(&empty);  // no picture: nothing kept
  EXPECT_EQ(spy.QueryKeptCount(), 1);
  EXPECT_EQ(spy.QueryLayoutPitch(2, 640, 360), 640 * 8);
  EXPECT_EQ(spy.QueryLayoutFormat(0, 640, 360), 2);
}

// The host may resize the display between a record's copy and its
// drawing: the copy is drawn from its own pixels only.
TEST_F(MonitorView, ACopyOutlivesAResizeOfTheDisplay) {
  pmDisplayPos small{view_, 0, 0, kDisplayW / 2, kDisplayH / 2};
  stream_.SetDisp(&small);
  Cache(1, 0);
  pmDisplayPos big{view_, 0, 0, 2 * kDisplayW, 2 * kDisplayH};
  stream_.SetDisp(&big);
  stream_.Play(1, nullptr);  // the sanitizer build checks the reads
  EXPECT_FALSE(CanvasUntouched());
}

}  // namespace
