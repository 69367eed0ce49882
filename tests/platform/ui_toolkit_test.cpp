/*
 * Exercises the UI toolkit with a scripted clock and scripted input, so that expected results are
 * exact. Time moves when a test advances the clock or sleeps, and events are either sent at once
 * or posted for a modal session to work through step by step. Clock, timers, counters and live
 * windows are shared across the process, so the fixture resets the hooks around every test and
 * expects each window to be closed by the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ui/test_hooks.h"
#include "ui/toolkit.h"
#include "tool_runner.h"

namespace {

namespace t = ui::test;

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override { t::Reset(); }
  void TearDown() override {
    // Checked before the reset, so a window left open fails the test that left it. The count
    // follows closing rather than destruction: the scripted-event test reads zero while the closed
    // window object still exists.
    EXPECT_EQ(t::LiveWindowCount(), 0);
    t::Reset();
  }
  static std::unique_ptr<ui::Window> MakeWindow(double w = 200, double h = 100) {
    return std::make_unique<ui::Window>(ui::MakeRect(0, 0, w, h),
                                        ui::kWindowStyleTitled | ui::kWindowStyleClosable,
                                        ui::BackingStore::kBuffered, false);
  }
};

TEST_F(ToolkitTest, TimersFireEveryDueTickInTheirModes) {
  std::vector<std::string> fired;
  // Only the pointer to the name is kept in the callback, which holds because the callers pass
  // string literals. The suffix is the clock in whole milliseconds.
  auto every = [&](const char* name) {
    return
        [&fired, name](ui::Timer&) { fired.push_back(name + std::to_string(int(t::ClockMs()))); };
  };
  auto& loop = ui::RunLoop::Current();
  loop.AddTimer(ui::Timer::Make(0.25, true, every("d")), ui::RunLoopMode::kDefault);
  loop.AddTimer(ui::Timer::Make(0.5, true, every("m")), ui::RunLoopMode::kModalPanel);
  loop.AddTimer(ui::Timer::Make(0.5, false, every("c")), ui::RunLoopMode::kCommon);

  // At 500 ms both d and c are due, and d, added first, is expected first. The modal-panel timer
  // falls due too but stays silent, because no modal session is running.
  t::AdvanceClock(1000);
  EXPECT_EQ(fired, (std::vector<std::string>{"d250", "d500", "c500", "d750", "d1000"}));
  EXPECT_EQ(t::ClockMs(), 1000);
  EXPECT_EQ(t::ScheduledTimerCount(), 2);  // the one-shot is gone

  // Inside a modal session only the modal-panel timer is serviced; the
  // ticks it missed come as one.
  fired.clear();
  auto window = MakeWindow();
  auto* session = ui::Application::Shared().BeginModalSession(*window);
  // Posting only queues the advance; RunModalSession carries it out. The m timer has been due
  // since 500 ms, so it fires once at 1000 for both missed ticks and again at 1500.
  t::Post(t::Advance(500));
  EXPECT_EQ(ui::Application::Shared().RunModalSession(session), ui::kModalResponseContinue);
  ui::Application::Shared().EndModalSession(session);
  window->Close();
  EXPECT_EQ(fired, (std::vector<std::string>{"m1000", "m1500"}));
}

TEST_F(ToolkitTest, SleepMovesTheClockAndInvalidationStopsTicks) {
  int ticks = 0;
  // The callback is handed its own timer, so it can invalidate it without capturing a variable
  // that is still being initialised.
  auto timer = ui::Timer::Make(0.1, true, [&](ui::Timer& self) {
    if (++ticks == 3) self.Invalidate();
  });
  ui::RunLoop::Current().AddTimer(timer, ui::RunLoopMode::kCommon);
  ui::SleepForTimeInterval(0.25);
  EXPECT_EQ(ticks, 0);  // the run loop was not serviced
  EXPECT_DOUBLE_EQ(ui::ClockNow(), 0.25);
  // Time runs on from 250 ms to 1250 ms, long enough for many ticks at 0.1 s, so a count of
  // exactly three shows that the invalidation took hold.
  t::AdvanceClock(1000);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(t::ScheduledTimerCount(), 0);
}

// One object fills all three roles so that editing, closing and key events land in a single log
// and their order relative to each other can be compared.
struct Recorder : ui::TextFieldDelegate, ui::WindowDelegate, ui::Responder {
  std::vector<std::string> log;
  bool allowClose = false;
  // clang-format off
  void ControlTextDidBeginEditing(ui::TextField& f) override { log.push_back("begin " + f.StringValue()); }
  void ControlTextDidEndEditing(ui::TextField& f) override { log.push_back("end " + f.StringValue()); }
  // clang-format on
  bool WindowShouldClose(ui::Window&) override {
    log.push_back("should close");
    return allowClose;
  }
  bool AcceptsFirstResponder() override { return true; }
  void KeyDown(const ui::KeyEvent& e) override {
    log.push_back("key " + std::to_string(e.keyCode) + " " + e.characters);
  }
};

TEST_F(ToolkitTest, ScriptedEventsReachOnlyWhatAUserCouldReach) {
  auto window = MakeWindow();
  Recorder rec;
  window->SetDelegate(&rec);
  // The test stops here if the recorder is refused, since the later key case relies on KeyDown
  // being reached.
  ASSERT_TRUE(window->MakeFirstResponder(&rec));
  window->MakeKeyAndOrderFront();
  ui::View* content = window->ContentView();
  // The control's ownership moves to the content view, and the returned pointer is only borrowed
  // for further setup. The tag is captured by value because the action runs after this helper has
  // returned.
  auto add = [&](auto control, int tag) {
    control->SetTag(tag);
    control->SetAction(
        [&rec, tag](ui::Control&) { rec.log.push_back("action " + std::to_string(tag)); });
    return content->AddSubview(std::move(control));
  };
  add(std::make_unique<ui::Button>(), 1);
  auto* check = add(std::make_unique<ui::Button>(), 2);
  check->SetButtonType(ui::ButtonType::kSwitch);
  add(std::make_unique<ui::Button>(), 3)->SetHidden(true);
  add(std::make_unique<ui::Button>(), 4)->SetEnabled(false);
  auto* field = add(std::make_unique<ui::TextField>(), 5);
  field->SetDelegate(&rec);
  field->SetStringValue("old");
  auto* popup = add(std::make_unique<ui::PopUpButton>(ui::Rect{}, false), 6);
  popup->AddItem("a");
  popup->AddItem("b");

  struct Case {
    t::Event event;
    bool delivered;
  };
  // The cases run in order on one window and share its state. The pop-up has items 0 and 1, so
  // choosing 2 is not delivered.
  const Case cases[] = {
      {t::Click(1), true},
      {t::Click(2), true},
      {t::Click(3), false},  // hidden
      {t::Click(4), false},  // disabled
      {t::Click(99), false},
      {t::TypeText(5, "new"), true},
      {t::TypeText(1, "x"), false},  // not a text field
      {t::ChoosePopUpItem(6, 1), true},
      {t::ChoosePopUpItem(6, 2), false},
      {t::Key(ui::kKeyCodeX, "x"), true},
      {t::CloseBox(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(t::Send(c.event), c.delivered);
  EXPECT_EQ(t::DroppedEvents(), 5);
  EXPECT_EQ(check->State(), 1);
  EXPECT_EQ(popup->IndexOfSelectedItem(), 1);
  // Typing brackets the change with "begin old" and "end new" but fires no action 5. The close box
  // counts as delivered even though the delegate refuses, because the question reached it.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"action 1", "action 2", "begin old", "end new",
                                               "action 6", "key 7 x", "should close"}));
  EXPECT_FALSE(window->IsClosed());  // the delegate refused
  rec.allowClose = true;
  t::Send(t::CloseBox());
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(t::LiveWindowCount(), 0);
}

TEST_F(ToolkitTest, ModalSessionStepsThroughTheScriptAndStarvesWhenItEnds) {
  auto window = MakeWindow();
  auto& app = ui::Application::Shared();
  auto* session = app.BeginModalSession(*window);
  EXPECT_TRUE(window->IsKeyWindow());
  EXPECT_EQ(app.ModalWindow(), window.get());
  int calls = 0;
  // Each RunModalSession call takes one posted step: the first runs the counter and continues, the
  // second stops the session.
  t::Post({t::Call([&] { ++calls; }), t::Call([&] { app.StopModal(); })});
  EXPECT_EQ(app.RunModalSession(session), ui::kModalResponseContinue);
  EXPECT_EQ(app.RunModalSession(session), ui::kModalResponseStop);
  app.EndModalSession(session);

  session = app.BeginModalSession(*window);
  // With nothing left in the script, the step returns an abort and is counted as starved.
  EXPECT_EQ(app.RunModalSession(session), ui::kModalResponseAbort);
  EXPECT_EQ(t::StarvedModalSteps(), 1);
  app.EndModalSession(session);
  EXPECT_EQ(calls, 1);
  window->Close();
}

TEST_F(ToolkitTest, ContextDrawsInContentCoordinatesGrowingUpwards) {
  auto window = MakeWindow(8, 4);
  ui::GraphicsContext* ctx = ui::GraphicsContext::WithWindow(*window);
  ASSERT_EQ(ctx, ui::GraphicsContext::WithWindow(*window));
  // A 2x1 BGRA picture (blue, red) stretched over the bottom-left 4x2 points.
  const uint8_t bgra[] = {255, 0, 0, 255, 0, 0, 255, 255};
  // The row stride is 8 bytes, two pixels of four. Doubled in both directions, blue covers x 0 to
  // 1 and red x 2 to 3. Canvas rows count from the top, so the points from 0 to 2 upwards are rows
  // 3 and 2.
  ctx->DrawImage(ui::MakeRect(0, 0, 4, 2), bgra, 2, 1, 8, ui::PixelOrder::kBGRA);
  const ui::Canvas& c = window->BackingCanvas();
  EXPECT_EQ(c.At(0, 3), (ui::Color{0, 0, 255, 255}));  // bottom row of the canvas
  EXPECT_EQ(c.At(3, 2), (ui::Color{255, 0, 0, 255}));
  EXPECT_EQ(c.At(0, 1), ui::kWindowBackground);  // above the picture
  EXPECT_EQ(c.At(4, 3), ui::kWindowBackground);
  window->Close();
}

// The PNG a test saves must be read back as drawn by an independent reader.
TEST_F(ToolkitTest, SavedPngReadsBackWithImageMagick) {
  if (RunTool("identify -version").out.find("ImageMagick") == std::string::npos) {
    GTEST_SKIP() << "ImageMagick's identify is not installed";
  }
  auto window = MakeWindow(20, 10);
  window->BackingCanvas().FillRect(0, 0, 20, 10, ui::Color{10, 20, 30, 255});
  // A single odd pixel in the far corner reveals flipped rows or columns, which a plain fill would
  // hide.
  window->BackingCanvas().Set(19, 9, ui::Color{200, 100, 50, 255});
  // The process id keeps test processes running at the same time from sharing a file.
  auto path = std::filesystem::temp_directory_path() /
              ("qor_ui_png_" + std::to_string(::getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(t::SavePng(t::Render(*window), path.string(), &error)) << error;
  window->Close();

  const ToolRun identify = RunTool(
      "identify -format '%w %h %[pixel:p{0,0}] %[pixel:p{19,9}]' " + Quote(path.string()), false);
  std::filesystem::remove(path);
  EXPECT_EQ(identify.out, "20 10 srgba(10,20,30,1) srgba(200,100,50,1)");
}

TEST_F(ToolkitTest, SavePngReportsAFolderThatIsNotThere) {
  std::string error;
  EXPECT_FALSE(t::SavePng(ui::Canvas(2, 2), "/nonexistent-folder/x.png", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
