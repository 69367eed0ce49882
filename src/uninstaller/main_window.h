// The uninstaller's main window, made in code: a titled window holding a
// tab view of three pages (welcome, file list, finished) that the buttons
// turn. Connects the controller's outlets and the buttons' actions.
#pragma once

#include <memory>

#include "ui/toolkit.h"

namespace uninstaller {

class MyController;

// Tags of the window's buttons.
enum WindowTag : int {
  kTagQuit1 = 1,       // page 0: quitButton
  kTagContinue1 = 2,   // page 0: continue1
  kTagBack2 = 3,       // page 1: backButton2
  kTagUninstall2 = 4,  // page 1: uninstall2
  kTagBack3 = 5,       // page 2: backButton3
  kTagQuit3 = 6,       // page 2: quitButton
};

inline constexpr char kMainWindowTitle[] = "QOR Uninstaller";

// The window, with the controller's outlets pointing into it. The caller
// keeps it as long as the controller works with it.
std::unique_ptr<ui::Window> LoadMainWindow(MyController& controller);

}  // namespace uninstaller
