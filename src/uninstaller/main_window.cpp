/*
 * Builds the window and its three pages in code and ties them to the controller in both
 * directions. Raw pointers to the new views go into the controller's outlets, and each button gets
 * a lambda that calls back into the controller. The views themselves are handed over to their page
 * by unique_ptr, so the outlets own nothing. The text views are left empty here; the controller's
 * AwakeFromNib fills them and so has to run afterwards.
 */
#include "uninstaller/main_window.h"

#include <string>

#include "uninstaller/my_controller.h"

namespace uninstaller {

namespace {

constexpr double kWidth = 620;
constexpr double kHeight = 460;
constexpr char kVersionText[] = "QOR Uninstaller for Adobe CS3, CS4 and CS5";

ui::TextField* AddLabel(ui::View& page, ui::Rect frame, const std::string& text) {
  auto label = std::make_unique<ui::TextField>(frame);
  label->SetEditable(false);
  label->SetBezeled(false);
  label->SetDrawsBackground(false);
  label->SetStringValue(text);
  return page.AddSubview(std::move(label));
}

// Buttons share one row and size, so only the left edge varies: 390 ends at 490, 500 ends at 600,
// leaving 20 to the window's right edge at 620.
ui::Button* AddButton(ui::View& page, double left, const char* title, int tag,
                      ui::Control::Action action) {
  auto button = std::make_unique<ui::Button>(ui::MakeRect(left, 16, 100, 28));
  button->SetButtonType(ui::ButtonType::kMomentaryPushIn);
  button->SetBezelStyle(ui::BezelStyle::kRounded);
  button->SetTitle(title);
  button->SetTag(tag);
  button->SetAction(std::move(action));
  return page.AddSubview(std::move(button));
}

ui::TextView* AddTextView(ui::View& page, ui::Rect frame) {
  auto view = std::make_unique<ui::TextView>(frame);
  view->SetEditable(false);
  return page.AddSubview(std::move(view));
}

}  // namespace

// The lambdas capture the controller by reference, so it must outlive any click on the returned
// window.
std::unique_ptr<ui::Window> LoadMainWindow(MyController& c) {
  auto window = std::make_unique<ui::Window>(
      ui::MakeRect(0, 0, kWidth, kHeight),
      ui::kWindowStyleTitled | ui::kWindowStyleClosable | ui::kWindowStyleMiniaturizable,
      ui::BackingStore::kBuffered, false);
  window->SetTitle(kMainWindowTitle);
  c.m_mainWindow = window.get();

  auto tabs = std::make_unique<ui::TabView>(ui::MakeRect(0, 0, kWidth, kHeight));
  tabs->SetTabViewType(ui::TabViewType::kNoTabsNoBorder);
  c.m_tabView = window->ContentView()->AddSubview(std::move(tabs));

  // Pages are added in the order of the indices ShowPage takes: 0, 1, 2.
  ui::View& welcome = *c.m_tabView->AddTabViewItem("Welcome", std::make_unique<ui::View>());
  c.m_textView1 = AddTextView(welcome, ui::MakeRect(20, 70, 580, 370));
  c.m_versionText1 = AddLabel(welcome, ui::MakeRect(20, 20, 300, 20), kVersionText);
  AddButton(welcome, 390, "Quit", kTagQuit1, [&c](ui::Control&) { c.QuitButton(); });
  AddButton(welcome, 500, "Continue", kTagContinue1, [&c](ui::Control&) { c.Continue1(); });

  ui::View& list = *c.m_tabView->AddTabViewItem("Files", std::make_unique<ui::View>());
  c.m_textView2 = AddTextView(list, ui::MakeRect(20, 70, 580, 370));
  c.m_versionText2 = AddLabel(list, ui::MakeRect(20, 20, 300, 20), kVersionText);
  AddButton(list, 390, "Go Back", kTagBack2, [&c](ui::Control&) { c.BackButton2(); });
  c.m_nextButton2 =
      AddButton(list, 500, "Uninstall", kTagUninstall2, [&c](ui::Control&) { c.Uninstall2(); });

  ui::View& finished = *c.m_tabView->AddTabViewItem("Finished", std::make_unique<ui::View>());
  c.m_textView3 = AddTextView(finished, ui::MakeRect(20, 110, 580, 330));
  // Starts empty; Uninstall2 writes the removal summary here before it turns to this page.
  c.m_resultText = AddLabel(finished, ui::MakeRect(20, 70, 580, 24), "");
  c.m_versionText3 = AddLabel(finished, ui::MakeRect(20, 44, 300, 20), kVersionText);
  c.m_tab3VersionText = AddLabel(finished, ui::MakeRect(20, 20, 300, 20), kVersionText);
  AddButton(finished, 390, "Go Back", kTagBack3, [&c](ui::Control&) { c.BackButton3(); });
  AddButton(finished, 500, "Quit", kTagQuit3, [&c](ui::Control&) { c.QuitButton(); });
  return window;
}

}  // namespace uninstaller
