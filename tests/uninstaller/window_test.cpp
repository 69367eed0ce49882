// The uninstaller's window: its three pages, the list view's text and
// colours, the rich-text pages, and what the buttons do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "auth/test_hooks.h"
#include "scratch_tree.h"
#include "ui/test_hooks.h"
#include "ui/toolkit.h"
#include "uninstaller/list_view.h"
#include "uninstaller/main_window.h"
#include "uninstaller/my_controller.h"

namespace ui {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// TextColor. Without it a failed colour comparison would not show the four components in this
// form.
void PrintTo(const TextColor& c, std::ostream* os) {
  *os << "(" << c.red << "," << c.green << "," << c.blue << "," << c.alpha << ")";
}
}  // namespace ui

namespace {

using namespace uninstaller_test;
namespace t = ui::test;
using uninstaller::kFileLineColor;
using uninstaller::kFolderLineColor;

using Pieces = std::vector<std::pair<std::string, ui::TextColor>>;

// Pairs each run's text with its colour, so one comparison checks wording, colours and run
// boundaries together. Two neighbouring runs of the same colour stay two pieces.
Pieces PiecesOf(const ui::TextView& view) {
  Pieces pieces;
  for (const ui::TextRun& run : view.Runs()) {
    pieces.emplace_back(view.String().substr(run.range.location, run.range.length), run.color);
  }
  return pieces;
}

// The toolkit and authorization hooks hold state outside the fixture, so both are reset before and
// after each test. Tests prepare tree_ first, then call Open, then send clicks.
class UninstallerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    t::Reset();
    auth::test::Reset();
  }
  void TearDown() override {
    // The window was loaded against the controller, so it goes first. Releasing both here also
    // lets the live-window count be taken afterwards, and ends the controller's log callback
    // before log_, which as the last member is destroyed first.
    window_.reset();
    controller_.reset();
    EXPECT_EQ(t::LiveWindowCount(), 0);
    t::Reset();
    auth::test::Reset();
  }
  // Makes the controller and its window as the program does.
  uninstaller::MyController& Open(const std::string& root) {
    // A second call replaces the controller, so a test that reopens must reset window_ beforehand
    // and drop references to the old controller.
    controller_ = std::make_unique<uninstaller::MyController>(
        root, [this](std::string_view message) { log_.emplace_back(message); });
    window_ = uninstaller::LoadMainWindow(*controller_);
    ui::Application::Shared().SetDelegate(controller_.get());
    controller_->AwakeFromNib();
    window_->MakeKeyAndOrderFront();
    return *controller_;
  }
  // Zero-based: 0 is the welcome page, 1 the list, 2 the finished page. Needs Open to have run.
  int Page() const { return controller_->m_tabView->IndexOfSelectedTabViewItem(); }

  ScratchTree tree_;
  std::unique_ptr<uninstaller::MyController> controller_;
  std::unique_ptr<ui::Window> window_;
  std::vector<std::string> log_;
};

TEST_F(UninstallerWindow, ListsByFolderInItsColours) {
  // Photoshop is created before Adobe, yet Adobe is expected first, so creation order cannot pass
  // for the listing order.
  tree_.File("/Library/Receipts/QOR Photoshop.pkg");
  tree_.File("/Library/Receipts/QOR Adobe.pkg");
  tree_.Folder("/Library/Frameworks/mcdv.framework");
  auto& c = Open(tree_.Root());
  EXPECT_EQ(Page(), 0);
  ASSERT_TRUE(t::Send(t::Click(uninstaller::kTagContinue1)));
  EXPECT_EQ(Page(), 1);
  const std::string receipts = tree_.At("/Library/Receipts");
  const std::string frameworks = tree_.At("/Library/Frameworks");
  // Files under one folder share a single run, and the blank line between folders belongs to the
  // next heading's run.
  EXPECT_EQ(PiecesOf(*c.m_textView2),
            (Pieces{{receipts + "\n", kFolderLineColor},
                    {"   QOR Adobe.pkg\n   QOR Photoshop.pkg\n", kFileLineColor},
                    {"\n" + frameworks + "\n", kFolderLineColor},
                    {"   mcdv.framework\n", kFileLineColor}}));
  // The list above is compared with these same constants, so their values are pinned separately
  // here.
  EXPECT_EQ(kFileLineColor, (ui::TextColor{0, 0, 0.3, 1.0}));
  EXPECT_EQ(kFolderLineColor, (ui::TextColor{0, 0, 0, 1.0}));
}

TEST_F(UninstallerWindow, AnEmptyListSaysSoAndALongOneShowsItsTop) {
  auto& c = Open(tree_.Root());
  t::Send(t::Click(uninstaller::kTagContinue1));
  EXPECT_EQ(c.m_textView2->String(), "No Tavi files found");

  // The list is made once: what appears later shows only in a new window.
  for (int i = 0; i < 60; ++i)
    tree_.File("/Library/Receipts/QOR Adobe " + std::to_string(i) + ".pkg");
  t::Send(t::Click(uninstaller::kTagBack2));
  t::Send(t::Click(uninstaller::kTagContinue1));
  EXPECT_EQ(c.m_textView2->String(), "No Tavi files found");
  window_.reset();
  auto& again = Open(tree_.Root());
  t::Send(t::Click(uninstaller::kTagContinue1));
  // One folder heading and 60 file lines make 61 newline-ended lines; the empty line after the
  // last newline makes 62.
  EXPECT_EQ(again.m_textView2->LineCount(), 62u);
  // If the whole list fitted, the first visible line would be 0 without proving anything about
  // scrolling.
  EXPECT_GT(again.m_textView2->LineCount(), again.m_textView2->VisibleLineCount());
  EXPECT_EQ(again.m_textView2->FirstVisibleLine(), 0u);
}

TEST_F(UninstallerWindow, WelcomeAndFinishedPagesComeFromTheProgramsRichText) {
  auto& c = Open(tree_.Root());
  const std::string& welcome = c.m_textView1->String();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(welcome.rfind("Welcome to the QOR Uninstaller\n", 0), 0u) << welcome;
  // The heading is coloured, the body is not.
  EXPECT_EQ(c.m_textView1->ColorAt(0), (ui::TextColor{0, 0, 77 / 255.0, 1}));
  EXPECT_EQ(c.m_textView1->ColorAt(welcome.find("This program")), ui::kDefaultTextColor);
  EXPECT_NE(welcome.find("administrator rights"), std::string::npos);
  EXPECT_EQ(welcome.find('\\'), std::string::npos) << "no markup shows";
  EXPECT_EQ(c.m_textView3->String().rfind("Uninstall finished\n", 0), 0u);
}

TEST_F(UninstallerWindow, ButtonsTurnThePagesAndOnlyTheShownOnesAnswer) {
  tree_.File("/Library/Receipts/QOR Adobe.pkg");
  tree_.File("/Library/Frameworks/mcdv.framework");
  auth::test::SetAdministrator(auth::test::Administrator::kGranted);
  auto& c = Open(tree_.Root());
  // Send reports whether a control took the click, so a button on a hidden page yields false.
  EXPECT_FALSE(t::Send(t::Click(uninstaller::kTagUninstall2)));  // not on page 0
  EXPECT_TRUE(t::Send(t::Click(uninstaller::kTagContinue1)));
  EXPECT_TRUE(t::Send(t::Click(uninstaller::kTagBack2)));
  EXPECT_EQ(Page(), 0);
  EXPECT_TRUE(t::Send(t::Click(uninstaller::kTagContinue1)));
  // A copy, since it is compared after the uninstall has removed the files.
  const std::string list = c.m_textView2->String();
  EXPECT_TRUE(t::Send(t::Click(uninstaller::kTagUninstall2)));
  EXPECT_EQ(Page(), 2);
  EXPECT_EQ(c.m_resultText->StringValue(), "Removed 2 of 2 listed items.");
  EXPECT_FALSE(tree_.Exists("/Library/Receipts/QOR Adobe.pkg"));
  EXPECT_TRUE(log_.empty());
  // Back from the finished page shows the list as it was made.
  EXPECT_TRUE(t::Send(t::Click(uninstaller::kTagBack3)));
  EXPECT_EQ(Page(), 1);
  EXPECT_EQ(c.m_textView2->String(), list);

  // Quit ends the running application.
  t::Send(t::Click(uninstaller::kTagUninstall2));
  // Back is queued behind Quit so that one unhandled event shows the loop stopped at once.
  t::Post({t::Click(uninstaller::kTagQuit3), t::Click(uninstaller::kTagBack3)});
  ui::Application::Shared().Run();
  EXPECT_TRUE(ui::Application::Shared().IsTerminated());
  EXPECT_EQ(t::PendingEvents(), 1u);
}

TEST_F(UninstallerWindow, RefusedRightsKeepTheListPage) {
  tree_.File("/Library/Receipts/QOR Adobe.pkg");
  auth::test::SetAdministrator(auth::test::Administrator::kDenied);
  auto& c = Open(tree_.Root());
  t::Send(t::Click(uninstaller::kTagContinue1));
  t::Send(t::Click(uninstaller::kTagUninstall2));
  EXPECT_EQ(Page(), 1);
  // The status is printed as unsigned hex: ffff159b is -60005, errAuthorizationDenied.
  EXPECT_EQ(log_, (std::vector<std::string>{"Authorization failed myStatus = ffff159b\n"}));
  EXPECT_TRUE(tree_.Exists("/Library/Receipts/QOR Adobe.pkg"));
  EXPECT_EQ(c.m_resultText->StringValue(), "");

  // No reference: silently nothing.
  log_.clear();
  auth::test::FailNextCreate(errAuthorizationInternal);
  t::Send(t::Click(uninstaller::kTagUninstall2));
  EXPECT_EQ(Page(), 1);
  EXPECT_TRUE(log_.empty());
  // Covers both attempts: the denied one must have released its reference, and the failed creation
  // must leave none.
  EXPECT_EQ(auth::test::LiveReferences(), 0);
}

TEST_F(UninstallerWindow, ClosingTheWindowEndsTheApplication) {
  Open(tree_.Root());
  t::Post(t::CloseBox());
  ui::Application::Shared().Run();
  // Closing does not destroy the window; the fixture still owns it, so its state can be read.
  EXPECT_TRUE(window_->IsClosed());
  EXPECT_TRUE(ui::Application::Shared().IsTerminated());
}

}  // namespace
