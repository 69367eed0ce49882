// The fixture of tests that run a settings dialog on the headless toolkit's
// modal session: every test starts on a fresh toolkit and must leave no
// window or timer; inside the session the dialog's window and its controls
// are at hand by control id.
#pragma once

#include <gtest/gtest.h>

#include "ui/test_hooks.h"
#include "ui/toolkit.h"

class ModalDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::test::Reset(); }
  void TearDown() override {
    EXPECT_EQ(ui::test::LiveWindowCount(), 0);
    EXPECT_EQ(ui::test::ScheduledTimerCount(), 0);
    ui::test::Reset();
  }
  // The window of the running modal dialog.
  static ui::Window& Shown() {
    ui::Window* w = ui::Application::Shared().ModalWindow();
    EXPECT_NE(w, nullptr);
    return *w;
  }
  template <typename T = ui::Control>
  static T* Control(int id) {
    return ui::test::ControlWithTag<T>(Shown(), id);
  }
};
