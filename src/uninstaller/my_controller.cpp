/*
 * Drives the three pages: builds the path list once, shows it, and hands that same list to the
 * removal. The page buttons select a page first and then run its init method. The constructor
 * touches only the table, so the outlets may still be null then; AwakeFromNib needs them connected
 * to show anything.
 */
#include "uninstaller/my_controller.h"

#include "uninstaller/bundle_resources.h"
#include "uninstaller/list_view.h"
#include "uninstaller/path_table.h"

namespace uninstaller {

namespace {

void LoadRichText(ui::TextView* view, std::string_view name) {
  std::string_view rtf;
  if (view && BundleResource(name, "rtf", rtf)) view->ReadRtf(rtf);
}

}  // namespace

MyController::MyController(std::string root, LogSink log)
    : root_(std::move(root)), log_(std::move(log)) {
  // With no sink given, messages are dropped, so log_ can be called without a check.
  if (!log_) log_ = [](std::string_view) {};
  InitPathNameTable();
}

void MyController::AwakeFromNib() {
  ShowPage(0);
  LoadRichText(m_textView1, "Screen1Text");
  LoadRichText(m_textView3, "Screen3Text");
  InitPathNameView();
}

void MyController::ShowPage(int index) {
  if (m_tabView) m_tabView->SelectTabViewItemAtIndex(index);
}

void MyController::Continue1() {
  ShowPage(1);
  InitTab2();
}

void MyController::BackButton3() { Continue1(); }

void MyController::BackButton2() {
  ShowPage(0);
  InitTab1();
}

void MyController::Uninstall2() {
  const UninstallResult result = UninstallPaths(root_, m_PathNameArray, log_);
  // Without authorization, even if refused partway, the summary and lastRemoval_ also stay as they
  // were.
  if (result.outcome != UninstallResult::Outcome::kFinished) return;  // page 1 stays
  lastRemoval_ = result;
  if (m_resultText) m_resultText->SetStringValue(RemovalSummary(result));
  ShowPage(2);
  InitTab3();
}

void MyController::QuitButton() { ui::Application::Shared().Terminate(); }

void MyController::InitTab1() {}

void MyController::InitTab2() { InitPathNameView(); }

void MyController::InitTab3() {}

std::vector<std::string> MyController::GetFilesMatching(std::string_view prefix,
                                                        const std::string& path) const {
  return uninstaller::GetFilesMatching(prefix, path);
}

void MyController::InitPathNameTable() { m_PathNameArray = BuildPathList(root_); }

void MyController::InitPathNameView() {
  ui::TextView* view = m_textView2;
  if (!view) return;
  view->SetEditable(true);
  view->SelectAll();
  view->Delete();
  for (const ListPiece& piece : ListViewPieces(m_PathNameArray)) {
    // The length before the insertion is where the new piece starts, so the colour covers that
    // piece alone: after "/a" and "\n", the blanks start at 3.
    const size_t at = view->String().size();
    view->InsertText(piece.text);
    view->SetTextColor(piece.color, ui::TextRange{at, piece.text.size()});
  }
  view->ScrollRangeToVisible(ui::TextRange{0, 0});
}

bool MyController::ApplicationShouldTerminate() { return true; }

bool MyController::ApplicationShouldTerminateAfterLastWindowClosed() { return true; }

}  // namespace uninstaller
