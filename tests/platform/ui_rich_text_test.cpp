// The headless toolkit's rich text, tab view and main event loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/test_hooks.h"
#include "ui/toolkit.h"

namespace {

namespace t = ui::test;

// Also what text gets when nothing colours it: new insertions and rich text without a colour
// command are compared with this value.
constexpr ui::TextColor kBlack{0, 0, 0, 1};
constexpr ui::TextColor kBlue{0, 0, 0.3, 1};
constexpr ui::TextColor kRed{1, 0, 0, 1};

// Runs as (text, colour) pairs, easier to read in a failure than offsets.
using Pieces = std::vector<std::pair<std::string, ui::TextColor>>;

// Checks the runs while converting them: the first starts at 0, each next one starts where the
// last ended, none is empty and neighbours differ in colour. Comparing the pieces therefore also
// tests that the runs are whole and merged. The checks are not fatal, so the pieces are still
// returned for the caller's comparison.
Pieces PiecesOf(const ui::AttributedText& content) {
  Pieces pieces;
  size_t end = 0;
  for (const ui::TextRun& run : content.runs) {
    EXPECT_EQ(run.range.location, end) << "runs cover the text in order";
    EXPECT_GT(run.range.length, 0u);
    if (!pieces.empty()) {
      EXPECT_FALSE(pieces.back().second == run.color) << "neighbours differ";
    }
    pieces.emplace_back(content.text.substr(run.range.location, run.range.length), run.color);
    end = run.range.End();
  }
  // The last run has to reach the end of the text; an empty text passes with no runs, since both
  // sides are 0.
  EXPECT_EQ(end, content.text.size());
  return pieces;
}

}  // namespace

namespace ui {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// TextColor; in the unnamed namespace it would not be found.
void PrintTo(const TextColor& c, std::ostream* os) {
  *os << "(" << c.red << "," << c.green << "," << c.blue << "," << c.alpha << ")";
}
}  // namespace ui

namespace {

// The toolkit's state is shared by the whole process, so it is reset on both sides of each test.
class RichTextTest : public ::testing::Test {
 protected:
  void SetUp() override { t::Reset(); }
  void TearDown() override {
    // Windows are locals of the test bodies and are destroyed before this runs, so the count has
    // to be back at zero.
    EXPECT_EQ(t::LiveWindowCount(), 0);
    t::Reset();
  }
};

TEST_F(RichTextTest, EditingKeepsEveryCharacterColouredOnce) {
  ui::TextView view(ui::MakeRect(0, 0, 200, 100));
  view.InsertText("alpha beta");
  EXPECT_EQ(PiecesOf(view.Content()), (Pieces{{"alpha beta", kBlack}}));
  // Ranges are a location and a length: {6, 4} is "beta" and {2, 2} is "ph", which splits the
  // black run in two.
  view.SetTextColor(kBlue, {6, 4});
  view.SetTextColor(kRed, {2, 2});
  EXPECT_EQ(PiecesOf(view.Content()),
            (Pieces{{"al", kBlack}, {"ph", kRed}, {"a ", kBlack}, {"beta", kBlue}}));

  // Inserted text takes the colour of the character before it.
  view.SetSelectedRange({10, 0});
  view.InsertText("!");
  view.SetSelectedRange({3, 0});
  // Offset 3 lies between "p" and "h", so the red run grows from two characters to four and the
  // caret moves to 3 + 2 = 5.
  view.InsertText("--");
  EXPECT_EQ(view.String(), "alp--ha beta!");
  EXPECT_EQ(PiecesOf(view.Content()),
            (Pieces{{"al", kBlack}, {"p--h", kRed}, {"a ", kBlack}, {"beta!", kBlue}}));
  EXPECT_EQ(view.SelectedRange(), (ui::TextRange{5, 0}));

  // Colouring back to the neighbours' colour merges the runs; a range
  // past the end is cut to the text.
  view.SetTextColor(kBlack, {2, 4});
  // The text has 13 characters, so this range is cut to 8 up to 13, which is "beta!".
  view.SetTextColor(kBlack, {8, 100});
  EXPECT_EQ(PiecesOf(view.Content()), (Pieces{{"alp--ha beta!", kBlack}}));

  // Only an editable view takes the editing commands; the program's own
  // changes go through either way.
  view.SetEditable(false);
  view.SelectAll();
  view.Delete();
  view.InsertText("x");
  EXPECT_EQ(view.String(), "alp--ha beta!");
  view.ReplaceCharacters({0, 3}, "AL");
  EXPECT_EQ(view.String(), "AL--ha beta!");
  view.SetEditable(true);
  view.SelectAll();
  view.Delete();
  EXPECT_EQ(view.String(), "");
  // An empty text has no run to take a colour from, so ColorAt falls back to the default.
  EXPECT_TRUE(view.Runs().empty());
  EXPECT_EQ(view.ColorAt(0), ui::kDefaultTextColor);
}

TEST_F(RichTextTest, InsertingScrollsToTheCaretAndScrollingBringsALineBack) {
  // 16-point lines: a 50-point view shows 3 of them.
  ui::TextView view(ui::MakeRect(0, 0, 200, 50));
  ASSERT_EQ(view.VisibleLineCount(), 3u);
  for (int i = 0; i < 10; ++i) view.InsertText("line " + std::to_string(i) + "\n");
  EXPECT_EQ(view.LineCount(), 11u);
  EXPECT_EQ(view.FirstVisibleLine(), 8u);  // the caret is on the empty last line
  view.ScrollRangeToVisible({0, 0});
  EXPECT_EQ(view.FirstVisibleLine(), 0u);
  view.ScrollRangeToVisible({view.String().find("line 4"), 0});
  EXPECT_EQ(view.FirstVisibleLine(), 2u);
  view.SelectAll();
  view.Delete();
  EXPECT_EQ(view.FirstVisibleLine(), 0u);
}

// When read is false, pieces stays empty and is not compared.
struct RtfCase {
  const char* name;
  std::string rtf;
  bool read;
  Pieces pieces;
};

TEST_F(RichTextTest, ReadsTheRichTextItShows) {
  // Rich text gives colour channels as 0 to 255, while TextColor holds them as 0 to 1.
  const ui::TextColor kGreen{0, 128 / 255.0, 0, 1};
  const std::vector<RtfCase> cases = {
      {"plain text and breaks",
       "{\\rtf1\\ansi Hello,\\par world\\line a\\tab b}",
       true,
       {{"Hello,\nworld\na\tb", kBlack}}},
      {"colour table",
       "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
       "A\\cf1 B{\\cf2 C}D\\plain E\\cf0 F}",
       true,
       {{"A", kBlack}, {"B", kRed}, {"C", kGreen}, {"D", kRed}, {"EF", kBlack}}},
      {"skipped groups",
       "{\\rtf1{\\fonttbl\\f0\\fswiss Helvetica;}{\\*\\expandedcolortbl;;}"
       // clang-format off
                         "{\\info{\\title T}}\\f0 Body}",
       true, {{"Body", kBlack}}},
      {"escapes and code pages", "{\\rtf1 a\\\\b\\{c\\}d \\'e9\\'93\\~x}", true,
       {{"a\\b{c}d \xC3\xA9\xE2\x80\x9C\xC2\xA0x", kBlack}}},
      {"unicode with fallbacks", "{\\rtf1 \\u12503?\\uc2\\u12521\\'83\\'89\\uc0\\u-10179\\u-8704 end}", true,
       {{"\xE3\x83\x97\xE3\x83\xA9\xF0\x9F\x98\x80" "end", kBlack}}},
      {"named characters", "{\\rtf1 a\\emdash b\\bullet}", true, {{"a\xE2\x80\x94" "b\xE2\x80\xA2", kBlack}}},
      {"cut short", "{\\rtf1 {\\colortbl;\\red255\\green0\\blue0;}\\cf1 half", true, {{"half", kRed}}},
      {"line ends in the source are not text", "{\\rtf1 one\r\ntwo\\\nthree}", true,
       {{"onetwo\nthree", kBlack}}},
      {"a colour index past the table", "{\\rtf1{\\colortbl;}\\cf7 x}", true, {{"x", kBlack}}},
      {"not rich text", "Hello", false, {}},
      {"too deep", "{\\rtf1 " + std::string(ui::kRtfMaxGroupDepth + 1, '{') + "x}", false, {}},
      // clang-format on
  };
  for (const RtfCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand so that a refused read can be seen to leave its target alone.
    ui::AttributedText read{"untouched", {}};
    ASSERT_EQ(ui::ReadRtf(c.rtf, read), c.read);
    if (!c.read) {
      EXPECT_EQ(read.text, "untouched");
      continue;
    }
    EXPECT_EQ(PiecesOf(read), c.pieces);
  }

  // A view keeps its text when handed something else.
  ui::TextView view;
  view.SetString("kept");
  EXPECT_FALSE(view.ReadRtf("plain"));
  EXPECT_EQ(view.String(), "kept");
  // Index 1 is the "colour table" case; reordering the list would change the text expected below.
  EXPECT_TRUE(view.ReadRtf(cases[1].rtf));
  EXPECT_EQ(view.String(), "ABCDEF");
}

TEST_F(RichTextTest, TabViewShowsOnePageAndOnlyItsControlsAnswer) {
  ui::Window window(ui::MakeRect(0, 0, 300, 200), ui::kWindowStyleTitled,
                    ui::BackingStore::kBuffered, false);
  auto* tabs =
      window.ContentView()->AddSubview(std::make_unique<ui::TabView>(ui::MakeRect(0, 0, 300, 200)));
  EXPECT_EQ(tabs->IndexOfSelectedTabViewItem(), -1);
  int clicks[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    // The tab view takes ownership of the page, and the page of its button; the raw pointers stay
    // usable while the window's tree lives.
    auto* page = tabs->AddTabViewItem("page " + std::to_string(i), std::make_unique<ui::View>());
    auto* button = page->AddSubview(std::make_unique<ui::Button>(ui::MakeRect(10, 10, 80, 24)));
    // The tag is how t::Click finds its button: 100 on the first page, 101 on the second.
    button->SetTag(100 + i);
    button->SetAction([&clicks, i](ui::Control&) { ++clicks[i]; });
  }
  EXPECT_EQ(tabs->NumberOfTabViewItems(), 2);
  EXPECT_EQ(tabs->LabelAt(1), "page 1");
  EXPECT_EQ(tabs->ViewAt(1)->Frame(), tabs->ContentRect());
  // The first page added becomes the selected one, and adding the second does not change that.
  EXPECT_EQ(tabs->IndexOfSelectedTabViewItem(), 0);
  window.MakeKeyAndOrderFront();
  EXPECT_TRUE(t::Send(t::Click(100)));
  EXPECT_FALSE(t::Send(t::Click(101)));

  tabs->SelectTabViewItemAtIndex(1);
  tabs->SelectTabViewItemAtIndex(5);  // ignored
  EXPECT_EQ(tabs->IndexOfSelectedTabViewItem(), 1);
  EXPECT_FALSE(t::Send(t::Click(100)));
  EXPECT_TRUE(t::Send(t::Click(101)));
  // Each button was sent two clicks, one of them while its page was hidden; only the other may
  // have run the action.
  EXPECT_EQ(clicks[0], 1);
  EXPECT_EQ(clicks[1], 1);

  // Tabless pages fill the whole view.
  tabs->SetTabViewType(ui::TabViewType::kNoTabsNoBorder);
  // Page 1 is selected here, so this shows that a hidden page is resized too.
  EXPECT_EQ(tabs->ViewAt(0)->Frame(), ui::MakeRect(0, 0, 300, 200));
  window.Close();
}

TEST_F(RichTextTest, TextBandsAreDrawnInTheirRunsColours) {
  ui::Window window(ui::MakeRect(0, 0, 200, 100), ui::kWindowStyleTitled,
                    ui::BackingStore::kBuffered, false);
  auto* view = window.ContentView()->AddSubview(
      std::make_unique<ui::TextView>(ui::MakeRect(0, 0, 200, 100)));
  view->InsertText("ab\ncd");
  // The line break counts as a character, so offset 3 is "c".
  view->SetTextColor(kRed, {3, 1});
  const ui::Canvas picture = t::Render(window);
  // 13-point text: 16-point lines, characters 8 points apart, from (4, 3).
  EXPECT_EQ(picture.At(6, 11), kBlack.ToPixel());   // "a"
  // The second line spans y 19 to 35, so 27 is its middle; x 6 falls in the first character, 4 to
  // 12, and x 14 in the second, 12 to 20.
  EXPECT_EQ(picture.At(6, 27), kRed.ToPixel());     // "c"
  EXPECT_EQ(picture.At(14, 27), kBlack.ToPixel());  // "d"
  // Two characters end at x 20, so this point shows the background.
  EXPECT_EQ(picture.At(30, 11), (ui::Color{255, 255, 255, 255}));
  window.Close();
}

struct QuitOnLastWindow : ui::ApplicationDelegate {
  std::vector<std::string> log;
  bool allowTerminate = true;
  void ApplicationDidFinishLaunching() override { log.push_back("launched"); }
  // Logged before answering, so a refused request leaves an entry as well.
  bool ApplicationShouldTerminate() override {
    log.push_back("should terminate");
    return allowTerminate;
  }
  bool ApplicationShouldTerminateAfterLastWindowClosed() override { return true; }
  void ApplicationWillTerminate() override { log.push_back("will terminate"); }
};

TEST_F(RichTextTest, RunHandlesEventsUntilTheApplicationTerminates) {
  auto& app = ui::Application::Shared();
  QuitOnLastWindow delegate;
  app.SetDelegate(&delegate);
  ui::Window window(ui::MakeRect(0, 0, 200, 100), ui::kWindowStyleTitled | ui::kWindowStyleClosable,
                    ui::BackingStore::kBuffered, false);
  auto* quit =
      window.ContentView()->AddSubview(std::make_unique<ui::Button>(ui::MakeRect(0, 0, 80, 24)));
  quit->SetTag(1);
  quit->SetAction([&](ui::Control&) { app.Terminate(); });
  window.MakeKeyAndOrderFront();

  // The delegate refuses once, then agrees; what was queued after the
  // terminating event is left alone.
  delegate.allowTerminate = false;
  // The first click is refused, the call changes the delegate's answer, and the second click
  // terminates; the third stays queued, which is the one pending event checked below.
  t::Post(
      {t::Click(1), t::Call([&] { delegate.allowTerminate = true; }), t::Click(1), t::Click(1)});
  app.Run();
  EXPECT_TRUE(app.IsTerminated());
  EXPECT_FALSE(app.IsRunning());
  EXPECT_EQ(t::PendingEvents(), 1u);
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"launched", "should terminate",
                                                    "should terminate", "will terminate"}));

  // Closing the last window ends a running application whose delegate
  // asks for it; with no event left, Run returns on its own.
  t::Reset();
  app.SetDelegate(&delegate);
  delegate.log.clear();
  window.MakeKeyAndOrderFront();
  app.Run();
  // An empty queue ends Run without terminating. Had the reset kept the leftover click, its action
  // would have terminated the application here.
  EXPECT_FALSE(app.IsTerminated());
  t::Post(t::CloseBox());
  // Run can be entered again after it has returned for want of events.
  app.Run();
  EXPECT_TRUE(window.IsClosed());
  EXPECT_TRUE(app.IsTerminated());
  EXPECT_EQ(delegate.log.back(), "will terminate");
}

}  // namespace
