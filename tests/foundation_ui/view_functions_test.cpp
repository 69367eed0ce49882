/*
 * Checks the functions that reach a host's views and windows from a bare view pointer or a title.
 * One test takes a view's drawing context and frame, paints through them and reads the pixels back
 * from the window's canvas. The other hides and shows windows by title alone. Both rely on toolkit
 * state that outlives a single call, so the fixture resets it before and after each test.
 */
#include "foundation/view_functions.h"

#include <gtest/gtest.h>

#include <memory>

#include "ui/test_hooks.h"
#include "ui/toolkit.h"

namespace {

namespace t = ui::test;

class ViewFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override { t::Reset(); }
  void TearDown() override { t::Reset(); }
  static std::unique_ptr<ui::Window> MakeWindow(const char* title, double w = 64, double h = 48) {
    auto window = std::make_unique<ui::Window>(ui::MakeRect(0, 0, w, h), ui::kWindowStyleTitled,
                                               ui::BackingStore::kBuffered, false);
    window->SetTitle(title);
    return window;
  }
};

// The monitor view draws its frames into the context of the host view's
// window, at the view's frame.
TEST_F(ViewFunctionsTest, ContextAndFrameOfAHostView) {
  auto window = MakeWindow("Program Monitor");
  ui::View* monitor =
      window->ContentView()->AddSubview(std::make_unique<ui::View>(ui::MakeRect(8, 4, 32, 16)));

  ui::GraphicsContext* ctx = getCGContextRefFromNSView(monitor);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(&ctx->GetWindow(), window.get());
  EXPECT_EQ(getCGContextRefFromNSView(monitor), ctx);  // the window's one context
  ui::Rect frame = getNSViewFrame(monitor);
  EXPECT_EQ(frame, ui::MakeRect(8, 4, 32, 16));

  ctx->FillRect(frame, ui::Color{0, 200, 0, 255});
  const ui::Canvas& c = window->BackingCanvas();
  // The frame counts up from the bottom of the window, the canvas down from its top. The view's
  // top edge is 4 + 16 = 20 above the bottom, so its first row is 48 - 20 = 28 and its last is 48
  // - 4 - 1 = 43.
  EXPECT_EQ(c.At(8, 48 - 4 - 16), (ui::Color{0, 200, 0, 255}));  // top-left of the view
  EXPECT_EQ(c.At(39, 43), (ui::Color{0, 200, 0, 255}));          // bottom-right
  EXPECT_EQ(c.At(7, 43), ui::kWindowBackground);

  ui::View loose(ui::MakeRect(1, 2, 3, 4));  // in no window
  EXPECT_EQ(getCGContextRefFromNSView(&loose), nullptr);
  EXPECT_EQ(getCGContextRefFromNSView(nullptr), nullptr);
  EXPECT_EQ(getNSViewFrame(nullptr), ui::Rect{});
  EXPECT_EQ(t::PoolsCreated(), t::PoolsDrained());  // each call's pool is let go
}

TEST_F(ViewFunctionsTest, WindowsAreFoundByTitleWithoutRegardToCase) {
  auto first = MakeWindow("QOR Capture Settings");
  auto second = MakeWindow("qor capture settings");
  auto other = MakeWindow("Other");
  for (auto* w : {first.get(), second.get(), other.get()}) w->MakeKeyAndOrderFront();

  hideWindowWithName("QOR CAPTURE SETTINGS");
  EXPECT_FALSE(first->IsVisible());  // only the first match
  EXPECT_TRUE(second->IsVisible());
  EXPECT_TRUE(other->IsVisible());

  // The search takes in hidden windows too: the second window also matches and is visible, yet the
  // hidden first one is shown and made key.
  showWindowWithName("qor Capture settings");
  EXPECT_TRUE(first->IsVisible());
  EXPECT_TRUE(first->IsKeyWindow());

  hideWindowWithName("Nothing like it");
  hideWindowWithName(nullptr);
  EXPECT_TRUE(first->IsVisible() && second->IsVisible() && other->IsVisible());
}

}  // namespace
