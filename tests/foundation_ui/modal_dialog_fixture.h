// Tests that run a settings dialog on the headless toolkit's modal session:
// inside the session the dialog's window and its controls are at hand by
// control id (modal_dialog::Shown, modal_dialog::Control); the fixture
// starts every test on a fresh toolkit and wants no window or timer left.
#pragma once

#include <gtest/gtest.h>

#include "ui/test_hooks.h"
#include "ui/toolkit.h"

namespace modal_dialog {

// The window of the running modal dialog.
inline ui::Window& Shown() {
  ui::Window* w = ui::Application::Shared().ModalWindow();
  EXPECT_NE(w, nullptr);
  return *w;
}

template <typename T = ui::Control>
T* Control(int id) {
  return ui::test::ControlWithTag<T>(Shown(), id);
}

// Nothing of a dialog may outlive its test.
inline void ExpectNothingLeft() {
  EXPECT_EQ(ui::test::LiveWindowCount(), 0);
  EXPECT_EQ(ui::test::ScheduledTimerCount(), 0);
}

}  // namespace modal_dialog

class ModalDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::test::Reset(); }
  void TearDown() override {
    modal_dialog::ExpectNothingLeft();
    ui::test::Reset();
  }
  static ui::Window& Shown() { return modal_dialog::Shown(); }
  template <typename T = ui::Control>
  static T* Control(int id) {
    return modal_dialog::Control<T>(id);
  }
};
