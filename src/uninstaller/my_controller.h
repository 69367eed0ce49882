// MyController: the uninstaller's one controller, connected to the main
// window. Page 0 welcomes, page 1 lists what the table finds, page 2 says
// the removal is done and how it went.
//
// The path list is built once, when the controller is made, and never
// again: going back to page 1 after a removal shows the same list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit.h"
#include "uninstaller/uninstall.h"

namespace uninstaller {

class MyController : public ui::ApplicationDelegate {
 public:
  // `root`: the folder the table's folders lie under ("/" in use). `log`
  // takes the program's log messages.
  MyController(std::string root, LogSink log);

  // Outlets, connected by the window (LoadMainWindow).
  ui::Window* m_mainWindow = nullptr;
  ui::TabView* m_tabView = nullptr;
  ui::TextView* m_textView1 = nullptr;
  ui::TextView* m_textView2 = nullptr;
  ui::TextView* m_textView3 = nullptr;
  ui::TextField* m_versionText1 = nullptr;
  ui::TextField* m_versionText2 = nullptr;
  ui::TextField* m_versionText3 = nullptr;
  ui::TextField* m_tab3VersionText = nullptr;
  ui::Button* m_nextButton2 = nullptr;
  // Page 2's line saying how many of the listed items were removed.
  ui::TextField* m_resultText = nullptr;

  // Full paths, in table order.
  std::vector<std::string> m_PathNameArray;

  // Once the outlets are connected: page 0 with the welcome text, the
  // finished text loaded, the list view filled.
  void AwakeFromNib();

  // Actions of the window's buttons.
  void Continue1();
  void BackButton3();
  void BackButton2();
  void Uninstall2();
  void QuitButton();

  void InitTab1();
  void InitTab2();
  void InitTab3();
  std::vector<std::string> GetFilesMatching(std::string_view prefix, const std::string& path) const;
  void InitPathNameTable();
  void InitPathNameView();

  // The application's delegate.
  bool ApplicationShouldTerminate() override;
  bool ApplicationShouldTerminateAfterLastWindowClosed() override;

  const std::string& Root() const { return root_; }
  // How the last removal went (outcome kFinished with nothing listed
  // before the first).
  const UninstallResult& LastRemoval() const { return lastRemoval_; }

 private:
  void ShowPage(int index);

  std::string root_;
  LogSink log_;
  UninstallResult lastRemoval_;
};

}  // namespace uninstaller
