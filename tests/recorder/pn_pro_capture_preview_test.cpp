// The recorder object's preview in the host's view: the display position
// and its window, and the logo (an ImageMagick bitmap read through our BMP
// reader) drawn centred on black, judged by the view's pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/pn_os.h"
#include "recorder/pn_video_window.h"
#include "recorder/recorder_fixture.h"
#include "tool_runner.h"
#include "ui/canvas.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLogoW = 37, kLogoH = 23;  // odd width: padded bitmap rows

ui::Color LogoColour(int x, int y) {
  return {uint8_t(40 + 5 * x), uint8_t(250 - 9 * y), uint8_t((x * 31 + y * 17) & 0xFF), 255};
}

// Where the recorder looks for its logo when the host's program is this
// test: two folders up from the executable, then the plug-in folder.
fs::path LogoPathForThisProgram() {
  wchar_t path[2048] = {};
  if (PnGetModuleFileName(reinterpret_cast<void*>(&LogoColour), path, 2048) != 0) return {};
  return fs::path(path).parent_path().parent_path() / "Plug-ins/en_US/QOR/qorlogo.bmp";
}

class PreviewTest : public RecorderTest {
 protected:
  void SetUp() override {
    RecorderTest::SetUp();
    g_hInstance = nullptr;  // the logo's installed place, not on this machine
  }
  void TearDown() override {
    std::error_code ec;
    if (!logo_.empty()) fs::remove_all(logo_.parent_path().parent_path().parent_path(), ec);
    g_hInstance = nullptr;
    RecorderTest::TearDown();
  }

  // The logo made by ImageMagick as a 24-bit bitmap, where the recorder
  // looks for it when this program is the host; false without ImageMagick.
  // (Other tests leave the host's bundle unknown: their logo path is the
  // installed default, which is not on this machine.)
  bool WriteLogo() {
    g_hInstance = reinterpret_cast<void*>(&LogoColour);
    logo_ = LogoPathForThisProgram();
    const std::string convert = ImageMagickConvert();
    if (convert.empty() || logo_.empty()) return false;
    if (convert.empty()) return false;
    fs::create_directories(logo_.parent_path());
    const fs::path ppm = logo_.parent_path() / "logo.ppm";
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << kLogoW << " " << kLogoH << "\n255\n";
    for (int y = 0; y < kLogoH; ++y)
      for (int x = 0; x < kLogoW; ++x) {
        const ui::Color c = LogoColour(x, y);
        out.put(char(c.r)).put(char(c.g)).put(char(c.b));
      }
    out.close();
    return RunTool(convert + " '" + ppm.string() + "' -type TrueColor 'BMP3:" + logo_.string() + "'")
               .status == 0;
  }

  const ui::Canvas& View() { return host_->Window().BackingCanvas(); }

  fs::path logo_;
};

TEST_F(PreviewTest, LogoIsDrawnCentredOnBlack) {
  if (!WriteLogo()) GTEST_SKIP() << "ImageMagick is not installed";
  AddBoards(1);
  PnPProCapture* recorder = Open(PnRecorderBuild::kMovie);
  ASSERT_NE(recorder, nullptr);
  ASSERT_TRUE(recorder->HasLogo());
  recDisplayPos pos = host_->DisplayPos();
  ASSERT_EQ(recorder->SetDisplayPos(&pos), 0);
  ASSERT_NE(recorder->GetVideoWindow(), nullptr);
  ASSERT_EQ(recorder->DrawLogo(true), 0);

  const ui::Canvas& view = View();
  const int x0 = (host::RecorderHost::kViewWidth - kLogoW) / 2;
  // The view's origin is its bottom-left corner: the logo's top row lies
  // its height plus the lower margin below the view's top.
  const int bottomMargin = (host::RecorderHost::kViewHeight - kLogoH) / 2;
  const int y0 = host::RecorderHost::kViewHeight - bottomMargin - kLogoH;
  int wrong = 0;
  for (int y = 0; y < host::RecorderHost::kViewHeight; ++y)
    for (int x = 0; x < host::RecorderHost::kViewWidth; ++x) {
      const bool inLogo = x >= x0 && x < x0 + kLogoW && y >= y0 && y < y0 + kLogoH;
      const ui::Color want = inLogo ? LogoColour(x - x0, y - y0) : ui::Color{0, 0, 0, 255};
      if (!(view.At(x, y) == want) && ++wrong < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " in logo " << inLogo;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(PreviewTest, WithoutALogoTheViewIsBlack) {
  AddBoards(1);
  PnPProCapture* recorder = Open(PnRecorderBuild::kMovie);
  ASSERT_NE(recorder, nullptr);
  EXPECT_FALSE(recorder->HasLogo());
  // Something in the view first, so that black is the recorder's doing.
  const ui::Canvas& view = View();
  host_->Window().BackingCanvas().FillRect(0, 0, view.Width(), view.Height(), {9, 9, 9, 255});
  recDisplayPos pos = host_->DisplayPos();
  ASSERT_EQ(recorder->SetDisplayPos(&pos), 0);
  ASSERT_EQ(recorder->DrawLogo(false), 0);
  EXPECT_TRUE(recorder->IsVideoWindowStarted());
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{320, 240}, std::pair{639, 479}})
    EXPECT_EQ(view.At(x, y), (ui::Color{0, 0, 0, 255})) << x << "," << y;
}

TEST_F(PreviewTest, DisplayPositionMakesOrResetsTheWindow) {
  AddBoards(1);
  PnPProCapture* recorder = Open(PnRecorderBuild::kMovie);
  ASSERT_NE(recorder, nullptr);
  PnPProCapture closed;
  recDisplayPos pos = host_->DisplayPos();
  EXPECT_EQ(closed.SetDisplayPos(&pos), -2);

  // No view, or no size: nothing is made.
  recDisplayPos none = pos;
  none.view = nullptr;
  EXPECT_EQ(recorder->SetDisplayPos(&none), 0);
  EXPECT_EQ(recorder->GetVideoWindow(), nullptr);
  none = pos;
  none.height = 0;
  EXPECT_EQ(recorder->SetDisplayPos(&none), 0);
  EXPECT_EQ(recorder->GetVideoWindow(), nullptr);
  EXPECT_EQ(recorder->GetViewWidth(), 0);

  ASSERT_EQ(recorder->SetDisplayPos(&pos), 0);
  PNVideoWindowNode* window = recorder->GetVideoWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(recorder->IsVideoWindowStarted());
  EXPECT_EQ(window->rect.right, pos.width);
  EXPECT_EQ(window->rect.bottom, pos.height);

  // The same view at another size keeps its window, reset to the new size.
  recDisplayPos smaller = host_->DisplayPos(320, 200);
  ASSERT_EQ(recorder->SetDisplayPos(&smaller), 0);
  EXPECT_EQ(recorder->GetVideoWindow(), window);
  EXPECT_EQ(window->rect.right, 320);
  EXPECT_EQ(window->rect.bottom, 200);
  EXPECT_EQ(recorder->GetViewWidth(), 320);
  EXPECT_TRUE(window->displaying);

  // While prepared only the size is kept; the window stays as it is.
  recorder->SetPrepared(true);
  ASSERT_EQ(recorder->SetDisplayPos(&pos), 0);
  EXPECT_EQ(recorder->GetViewWidth(), pos.width);
  EXPECT_EQ(window->rect.right, 320);
  recorder->SetPrepared(false);
}

}  // namespace
