/*
 * Drives a sample dialog and its window back end with scripted toolkit events. A modal test posts
 * its script first and then calls Open, which works through the events and returns when the
 * session ends. Checks on live controls sit in t::Call steps inside the script, because the window
 * no longer exists after Open. The dialog object records commands, ticks, handed-over texts and
 * keys, and those are compared afterwards. Modeless tests send events and advance the clock
 * themselves, and the DialogImplTest cases use DialogCocoaImpl directly.
 */
#include "foundation/dialog_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/dialog_impl.h"
#include "foundation/dialog_mac.h"
#include "foundation/util_rect.h"
#include "modal_dialog_fixture.h"
#include "sample_dialog.h"
#include "ui/test_hooks.h"
#include "ui/toolkit.h"

namespace {

namespace t = ui::test;
using namespace sample;
using Commands = std::vector<std::pair<unsigned, unsigned>>;

using DialogTest = ModalDialogTest;

// Compares the layout the dialog computes from its control table with the frames the toolkit
// reports. Table units are doubled, and the controls are then adjusted by type.
TEST_F(DialogTest, WindowAndControlsArePlacedFromTheTable) {
  Dialog dlg;
  CUtilRect size;
  dlg.QueryDialogSize(size);
  EXPECT_EQ(size.QueryLeft(), 0);
  EXPECT_EQ(size.QueryTop(), 0);
  EXPECT_EQ(size.QueryRight(), 690);   // 2 x 340 + 10
  EXPECT_EQ(size.QueryBottom(), 504);  // 2 x 247 + 10

  // Set at the end of the posted check. Without it the test would pass even if the script step
  // never ran or left early at a failed assertion.
  bool looked = false;
  t::Post(
      {t::Call([&] {
         ui::Window& w = Shown();
         EXPECT_EQ(w.ContentRect(), ui::MakeRect(0, 0, 690, 504));
         EXPECT_EQ(w.StyleMask(), 259u);
         EXPECT_EQ(w.Level(), ui::kFloatingWindowLevel);
         EXPECT_EQ(w.Backing(), ui::BackingStore::kBuffered);
         EXPECT_FALSE(w.PreservesContentDuringLiveResize());
         EXPECT_EQ(w.Title(), "Sample Settings");
         EXPECT_NE(w.FirstResponder(), nullptr);

         // Content height 504: base line = 474 - 2 x top.
         struct Case {
           int id;
           ui::Rect frame;
         };
         // The toolkit counts y upwards from the bottom while the table counts downwards. The OK
         // button has a doubled top of 450, so its frame starts at 474 - 450 = 24. A pop-up on the
         // same line as its label gets 459 where the label has 454.
         const Case cases[] = {
             {kOk, ui::MakeRect(520, 24, 160, 44)},
             {kFormatLabel, ui::MakeRect(20, 454, 120, 24)},
             {kFormat, ui::MakeRect(160, 459, 300, 40)},  // pop-ups 5 higher
             {kLoop, ui::MakeRect(20, 334, 200, 32)},
             {kOffset, ui::MakeRect(160, 289, 200, 22)},  // 15 higher, fitted to its font
             {kStatus, ui::MakeRect(20, 214, 400, 24)},
         };
         for (const auto& c : cases) {
           ui::Control* control = Control(c.id);
           ASSERT_NE(control, nullptr) << c.id;
           EXPECT_EQ(control->Frame(), c.frame) << c.id;
           EXPECT_TRUE(control->HasAction()) << c.id;
         }
         EXPECT_EQ(Control<ui::Button>(kOk)->GetBezelStyle(), ui::BezelStyle::kTexturedSquare);
         EXPECT_EQ(Control<ui::Button>(kOk)->Title(), "OK");
         EXPECT_EQ(Control<ui::Button>(kLoop)->GetButtonType(), ui::ButtonType::kSwitch);
         EXPECT_EQ(Control<ui::Button>(kLoop)->Title(), "Loop");
         EXPECT_TRUE(Control<ui::TextField>(kOffset)->IsEditable());
         EXPECT_FALSE(Control<ui::TextField>(kStatus)->IsEditable());
         EXPECT_FALSE(Control<ui::TextField>(kStatus)->IsBezeled());
         EXPECT_FALSE(Control<ui::PopUpButton>(kFormat)->PullsDown());
         EXPECT_EQ(Control(kSpare), nullptr);  // placeholders create nothing

         // Separators carry no tag; the vertical one hangs from its top.
         std::vector<ui::Rect> lines;
         // Separators are found by their class, in the order in which the content view holds them.
         for (const auto& v : w.ContentView()->Subviews()) {
           if (auto* box = dynamic_cast<ui::Box*>(v.get())) {
             EXPECT_EQ(box->GetBoxType(), ui::BoxType::kSeparator);
             EXPECT_EQ(box->GetBorderType(), ui::BorderType::kGroove);
             lines.push_back(box->Frame());
           }
         }
         // Both lines are made 5 thick. The vertical frame starts at its lower end: 263 + 216 =
         // 479 is where its top lies.
         EXPECT_EQ(lines, (std::vector<ui::Rect>{ui::MakeRect(20, 199, 640, 5),
                                                 ui::MakeRect(500, 263, 5, 216)}));
         // A picture of the dialog for a person to look at, on request.
         if (const char* dir = std::getenv("QOR_UI_SNAPSHOT_DIR")) {
           std::string error;
           EXPECT_TRUE(t::SavePng(t::Render(w), std::string(dir) + "/sample_dialog.png", &error))
               << error;
         }
         looked = true;
       }),
       t::Click(kOk)});
  EXPECT_TRUE(dlg.Open());
  EXPECT_TRUE(looked);
}

// The result of Open is true for OK alone. Cancel, the close box and a script without further
// events give false. A click on a disabled button is no command, so the third-to-last list of
// commands is the same as for plain OK.
TEST_F(DialogTest, ModalSessionEndings) {
  struct Case {
    const char* name;
    std::vector<t::Event> script;
    bool result;
    Commands commands;
  };
  const Case cases[] = {
      {"ok", {t::Click(kOk)}, true, {{kOk, 0}}},
      {"cancel", {t::Click(kCancel)}, false, {{kCancel, 0}}},
      {"close box", {t::CloseBox()}, false, {}},
      {"disabled button, then ok", {t::Click(kApply), t::Click(kOk)}, true, {{kOk, 0}}},
      {"script runs out", {t::Click(kLoop)}, false, {{kLoop, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog dlg;
    // The script has to be queued before Open, which does not return until the session is over.
    t::Post(c.script);
    EXPECT_EQ(dlg.Open(), c.result);
    EXPECT_EQ(dlg.commands, c.commands);
    EXPECT_EQ(dlg.Window(), nullptr);  // the window object is gone
    // An event still waiting or a window still alive here would leak into the next row.
    EXPECT_EQ(t::PendingEvents(), 0u);
    EXPECT_EQ(t::LiveWindowCount(), 0);
  }
}

TEST_F(DialogTest, FreePoolFlagDrainsThePoolAtCleanUp) {
  for (bool freePool : {false, true}) {
    // Clears the toolkit's counters, so the second round counts its own drained pool and not the
    // first one's.
    t::Reset();
    Dialog dlg({.freePool = freePool});
    t::Post(t::Click(kOk));
    EXPECT_TRUE(dlg.Open());
    EXPECT_EQ(t::PoolsDrained(), freePool ? 1 : 0);
  }
}

// A command answered with 0 refreshes every control from the subclass.
TEST_F(DialogTest, PopUpChoiceRefreshesTheDependentControls) {
  Dialog dlg;
  // Reads the titles and also checks that an entry's tag equals its index.
  auto entries = [](ui::PopUpButton* p) {
    std::vector<std::string> out;
    for (int i = 0; i < p->NumberOfItems(); ++i) {
      out.push_back(p->ItemAt(i)->title);
      EXPECT_EQ(p->ItemAt(i)->tag, i);
    }
    return out;
  };
  // Assigning dlg.status changes the dialog object but not the window. The label shows the new
  // text after the pop-up choice below has run its command and refreshed the controls. That
  // refresh also swaps the list of rates, since the rates depend on the format.
  t::Post({t::Call([&] {
             EXPECT_EQ(entries(Control<ui::PopUpButton>(kFormat)), kFormats);
             EXPECT_EQ(Control<ui::PopUpButton>(kFormat)->IndexOfSelectedItem(), 1);
             EXPECT_EQ(entries(Control<ui::PopUpButton>(kRate)), kRates[1]);
             EXPECT_EQ(Control(kStatus)->StringValue(), "Idle");
             EXPECT_EQ(Control(kOffset)->StringValue(), "00:00:00:00");
             dlg.status = "Format changed";
           }),
           t::ChoosePopUpItem(kFormat, 0), t::Call([&] {
             EXPECT_EQ(entries(Control<ui::PopUpButton>(kRate)), kRates[0]);
             EXPECT_EQ(Control<ui::PopUpButton>(kRate)->IndexOfSelectedItem(), 0);
             EXPECT_EQ(Control(kStatus)->StringValue(), "Format changed");
           }),
           t::ChoosePopUpItem(kRate, 3), t::Click(kLoop), t::Call([&] {
             EXPECT_EQ(Control<ui::PopUpButton>(kRate)->IndexOfSelectedItem(), 3);
             EXPECT_EQ(Control<ui::Button>(kLoop)->State(), 1);
           }),
           t::Click(kOk)});
  EXPECT_TRUE(dlg.Open());
  // The second number of a command is the index of the chosen entry for a pop-up. For buttons it
  // is 0, also when the check box has just been switched on.
  EXPECT_EQ(dlg.commands, (Commands{{kFormat, 0}, {kRate, 3}, {kLoop, 0}, {kOk, 0}}));
  EXPECT_EQ(dlg.format, 0);
  EXPECT_EQ(dlg.rate, 3);
  EXPECT_TRUE(dlg.loop);
}

TEST_F(DialogTest, RowStatesHideDisableAndShow) {
  Dialog dlg;
  // States are set by row in the control table, while the window finds its controls by id, so the
  // row is looked up once here.
  const int advanced = dlg.QueryControlNum(kAdvanced);
  auto state = [&](int id) {
    ui::Control* c = Control(id);
    return std::string(c->IsHidden() ? "hidden" : "shown") + (c->IsEnabled() ? "" : " disabled");
  };
  // A state change takes two steps: SetControlState writes the table row, and UpdateControls
  // carries it to the window. The refresh after the pop-up choice keeps the row hidden because the
  // table still says so. Each change is checked in its own step, so that the click between them
  // meets the control in its new state.
  t::Post({t::Call([&] {
             EXPECT_EQ(state(kAdvanced), "hidden");
             EXPECT_EQ(state(kApply), "shown disabled");
           }),
           t::Click(kAdvanced),             // a hidden control cannot be clicked
           t::ChoosePopUpItem(kFormat, 2),  // refreshes every control
           t::Call([&] {
             EXPECT_EQ(state(kAdvanced), "hidden");
             dlg.SetControlState(advanced, kDialogCtrlShown);
             dlg.UpdateControls(false, false);
             EXPECT_EQ(state(kAdvanced), "shown");
           }),
           t::Click(kAdvanced), t::Call([&] {
             dlg.SetControlState(advanced, kDialogCtrlHidden);
             dlg.UpdateControls(false, false);
             EXPECT_EQ(state(kAdvanced), "hidden");
             // A disabled row is shown, also when it was hidden before.
             dlg.SetControlState(advanced, kDialogCtrlDisabled);
             dlg.UpdateControls(false, false);
             EXPECT_EQ(state(kAdvanced), "shown disabled");
           }),
           t::Click(kCancel)});
  EXPECT_FALSE(dlg.Open());
  // The first click on kAdvanced is missing here because the control was hidden. It is the one
  // event counted as dropped below.
  EXPECT_EQ(dlg.commands, (Commands{{kFormat, 2}, {kAdvanced, 0}, {kCancel, 0}}));
  EXPECT_EQ(t::DroppedEvents(), 1);
}

// One timer serves both ticks. It runs at the shorter period, and the slower tick comes after a
// whole number of fast ones, found by integer division. With 1000 and 250 each fourth tick is also
// a status tick. With 1000 and 300 the ratio is 3, so 1800 ms give 6 polls and 2 status ticks. A
// period of 0 switches its tick off.
TEST_F(DialogTest, StatusAndPollTicksComeAtTheirRatios) {
  struct Case {
    int statusMs, pollMs;
    double ms;
    int status, poll;
  };
  const Case cases[] = {
      {1000, 250, 1000, 1, 4}, {1000, 250, 2000, 2, 8}, {500, 500, 1500, 3, 3},
      {250, 1000, 1000, 4, 1}, {1000, 0, 3000, 3, 0},   {0, 300, 900, 0, 3},
      {0, 0, 5000, 0, 0},      {1000, 300, 1800, 2, 6},  // 1000 / 300 truncates to 3: status every
                                                         // 900 ms
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "S=" << c.statusMs << " P=" << c.pollMs << " for " << c.ms);
    Dialog dlg({.statusMs = c.statusMs, .pollMs = c.pollMs});
    t::Post({t::Advance(c.ms), t::Click(kCancel)});
    EXPECT_FALSE(dlg.Open());
    // The dialog's log writes a status tick as -1 and a poll tick as -2.
    EXPECT_EQ(std::count(dlg.ticks.begin(), dlg.ticks.end(), -1), c.status);
    EXPECT_EQ(std::count(dlg.ticks.begin(), dlg.ticks.end(), -2), c.poll);
    EXPECT_EQ(dlg.polls, c.poll);
    // Each status tick hands the edit field's text to the subclass.
    EXPECT_EQ(static_cast<int>(dlg.pushes.size()), c.status);
  }
  // The slow tick follows the fast one of the same timer tick.
  Dialog dlg({.statusMs = 1000, .pollMs = 250});
  t::Post({t::Advance(1000), t::Click(kCancel)});
  dlg.Open();
  EXPECT_EQ(dlg.ticks, (std::vector<int>{-2, -2, -2, -2, -1}));
}

// A dialog's count of timer ticks starts with the dialog.
TEST_F(DialogTest, EachDialogCountsItsOwnTicks) {
  // Stops after two fast ticks, halfway to a status tick. If the count carried over, the second
  // dialog would get its status tick after two more polls; the check at 750 ms shows three polls
  // and no status tick yet.
  Dialog first({.statusMs = 1000, .pollMs = 250});
  t::Post({t::Advance(500), t::Click(kCancel)});
  first.Open();
  EXPECT_EQ(first.ticks, (std::vector<int>{-2, -2}));

  Dialog second({.statusMs = 1000, .pollMs = 250});
  t::Post({t::Advance(750), t::Call([&] {
             EXPECT_EQ(second.ticks, (std::vector<int>{-2, -2, -2}));
           }),
           t::Advance(250), t::Click(kCancel)});
  second.Open();
  EXPECT_EQ(second.ticks, (std::vector<int>{-2, -2, -2, -2, -1}));
}

TEST_F(DialogTest, StatusTickPushesEditTextsAndRefreshesStatics) {
  Dialog dlg({.statusMs = 1000});
  // The text is put straight into the control, as if the user were still typing. Nothing moves at
  // 999 ms. The tick at 1000 ms then works in both directions: it hands the edit field's text to
  // the dialog and shows the dialog's new status in the label.
  t::Post({t::Call([&] {
             // Text in the field that no editing notification has handed over.
             Control(kOffset)->SetStringValue("01:02:03:04");
             dlg.status = "Capturing";
           }),
           t::Advance(999), t::Call([&] {
             EXPECT_EQ(dlg.offset, "00:00:00:00");
             EXPECT_EQ(Control(kStatus)->StringValue(), "Idle");
           }),
           t::Advance(1), t::Call([&] {
             EXPECT_EQ(dlg.offset, "01:02:03:04");
             EXPECT_EQ(Control(kStatus)->StringValue(), "Capturing");
           }),
           t::Click(kCancel)});
  EXPECT_FALSE(dlg.Open());
}

TEST_F(DialogTest, TypedTextReachesTheSubclass) {
  {
    // Editing ends: the text is handed over at once.
    Dialog dlg;
    t::Post({t::TypeText(kOffset, "01:00:00:00"), t::Click(kOk)});
    EXPECT_TRUE(dlg.Open());
    ASSERT_FALSE(dlg.pushes.empty());
    // The first hand-over still carries the text from before the typing; the typed text arrives in
    // a later one.
    EXPECT_EQ(dlg.pushes.front(), std::make_pair(int(kOffset), std::string("00:00:00:00")));
    EXPECT_EQ(dlg.offset, "01:00:00:00");
  }
  {
    // OK while the field is still being edited: the text is not lost.
    Dialog dlg;
    // No editing notification is sent for this text, so OK itself has to collect the edit fields
    // before the window goes away.
    t::Post({t::Call([&] { Control(kOffset)->SetStringValue("02:00:00:00"); }), t::Click(kOk)});
    EXPECT_TRUE(dlg.Open());
    EXPECT_EQ(dlg.offset, "02:00:00:00");
  }
  {
    // Cancel hands nothing over.
    Dialog dlg;
    t::Post({t::Call([&] { Control(kOffset)->SetStringValue("03:00:00:00"); }), t::Click(kCancel)});
    EXPECT_FALSE(dlg.Open());
    EXPECT_EQ(dlg.offset, "00:00:00:00");
  }
  {
    // With reformat-on-edit every control is tidied and the field shows
    // the subclass's tidy form of what was typed.
    Dialog dlg({.reformatOnEdit = true});
    // The digits fill the time from the right, so "1234" becomes 00:00:12:34. The check reads the
    // control itself, which shows that the tidy form was written back to the window.
    t::Post({t::TypeText(kOffset, "1234"),
             t::Call([&] { EXPECT_EQ(Control(kOffset)->StringValue(), "00:00:12:34"); }),
             t::Click(kOk)});
    EXPECT_TRUE(dlg.Open());
    EXPECT_EQ(dlg.offset, "00:00:12:34");
    // One pass over all rows when editing starts and one when it ends.
    EXPECT_EQ(dlg.reformats, 2 * kRows);  // editing began and ended
  }
}

// The table lies in blocks: small letters from 0, capitals from 26, digits from 52 and the
// remaining keys from 62. A new entry in the middle would shift the blocks after it.
TEST_F(DialogTest, KeyTableMapsKeysAndNames) {
  ASSERT_EQ(kKeyMappingCount, 70);
  EXPECT_STREQ(KeyMappingArray[0].name, "a");
  EXPECT_STREQ(KeyMappingArray[26].name, "A");
  EXPECT_STREQ(KeyMappingArray[52].name, "0");
  EXPECT_STREQ(KeyMappingArray[62].name, " ");
  EXPECT_STREQ(KeyMappingArray[69].name, "esc");

  struct Case {
    uint16_t keyCode;
    const char* characters;
    int code;
  };
  // Letters, digits and space answer with their character code, so the case of the letter matters:
  // 120 for x and 88 for X. Return, delete and the arrows have codes of their own, which differ
  // from the character in the event: return carries 13 and maps to 10, delete carries 127 and maps
  // to 8. A key without an entry gives -1.
  const Case cases[] = {
      {ui::kKeyCodeX, "x", 120},
      {ui::kKeyCodeX, "X", 88},
      {ui::kKeyCode5, "5", 53},
      {ui::kKeyCodeSpace, " ", 32},
      {ui::kKeyCodeEscape, "\x1b", 27},
      {ui::kKeyCodeReturn, "\r", 10},
      {ui::kKeyCodeDelete, "\x7f", 8},
      {ui::kKeyCodeLeftArrow, "\uF702", 37},
      {ui::kKeyCodeRightArrow, "\uF703", 39},
      {ui::kKeyCodeUpArrow, "\uF700", 38},
      {ui::kKeyCodeDownArrow, "\uF701", 40},
      {ui::kKeyCodeF5, "\uF708", -1},  // function keys are not in the table
      {ui::kKeyCodeE, "\u00e9", -1},
      {ui::kKeyCodeTab, "\t", -1},
      {ui::kKeyCodeA, "", -1},
      {ui::kKeyCodeL, "leftover", -1},  // names only come from the navigation keys
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapKeyEvent(ui::KeyEvent{c.keyCode, c.characters}), c.code) << c.characters;
  }
}

TEST_F(DialogTest, KeysPressedInTheWindowReachDoHotKey) {
  Dialog dlg;
  t::Post({t::Key(ui::kKeyCodeX, "x"), t::Key(ui::kKeyCodeEscape, "\x1b"),
           t::Key(ui::kKeyCodeF5, "\uF708"), t::Click(kCancel)});
  dlg.Open();
  // A key without a mapping is still delivered, as -1, so DoHotKey has to expect that value.
  EXPECT_EQ(dlg.hotKeys, (std::vector<int>{120, 27, -1}));
}

// A modeless Open returns at once with the window on screen. There is no session to run a script,
// so the test sends events and moves the clock by hand.
TEST_F(DialogTest, ModelessDialogLivesUntilClose) {
  {
    Dialog dlg({.statusMs = 1000, .modeless = true});
    EXPECT_TRUE(dlg.Open());
    ui::Window* w = t::FindWindow("Sample Settings");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsVisible());
    EXPECT_TRUE(w->IsKeyWindow());
    t::AdvanceClock(2000);  // modeless timers run outside modal sessions too
    EXPECT_EQ(dlg.ticks, (std::vector<int>{-1, -1}));
    EXPECT_TRUE(t::Send(t::ChoosePopUpItem(kFormat, 2)));
    EXPECT_EQ(dlg.format, 2);

    // Measured on the toolkit's test clock. The wait takes it from 2000 to 2250 ms, short of the
    // next status tick at 3000, so the count of two ticks below still holds.
    const double before = t::ClockMs();
    EXPECT_EQ(dlg.Close(), 0);
    EXPECT_EQ(t::ClockMs() - before, 250);  // waits a quarter second before closing
    EXPECT_EQ(t::LiveWindowCount(), 0);
    EXPECT_EQ(dlg.Window(), nullptr);
    // Two more periods pass after Close. A timer left running would add ticks here.
    t::AdvanceClock(2000);
    EXPECT_EQ(dlg.ticks.size(), 2u);
  }
  {
    // OK closes the window; the dialog's own Close and destruction after
    // it are harmless.
    Dialog dlg({.statusMs = 1000, .modeless = true});
    EXPECT_TRUE(dlg.Open());
    EXPECT_TRUE(t::Send(t::Click(kOk)));
    EXPECT_EQ(t::LiveWindowCount(), 0);
    // The timer has to go together with the window, as it would otherwise call into a closed
    // dialog.
    EXPECT_EQ(t::ScheduledTimerCount(), 0);
  }
  {
    Dialog dlg({.pollMs = 100, .modeless = true});
    dlg.Open();
  }  // destruction closes it
}

TEST_F(DialogTest, TableAccessAnswersOutOfRangeRowsSafely) {
  Dialog dlg;
  EXPECT_EQ(dlg.QueryControlCount(), kRows);
  EXPECT_EQ(dlg.QueryControlNum(kRate), 4);
  EXPECT_EQ(dlg.QueryControlNum(4242), -1);
  EXPECT_EQ(dlg.QueryControlId(4), kRate);
  EXPECT_STREQ(dlg.QueryControlName(0), "OK");

  CUtilRect location, size;
  // The location is in doubled units within the window. The size is the same rectangle moved to
  // the origin: 680 - 520 = 160 and 494 - 450 = 44.
  dlg.QueryControlLocation(0, location);
  dlg.QueryControlSize(0, size);
  EXPECT_EQ((std::vector<int>{location.QueryLeft(), location.QueryTop(), location.QueryRight(),
                              location.QueryBottom()}),
            (std::vector<int>{520, 450, 680, 494}));
  EXPECT_EQ(
      (std::vector<int>{size.QueryLeft(), size.QueryTop(), size.QueryRight(), size.QueryBottom()}),
      (std::vector<int>{0, 0, 160, 44}));
  char r = 1, g = 1, b = 1;
  dlg.QueryControlColor(0, &r, &g, &b);
  // A plain char may be signed, in which case 128 would read as -128; the cast brings back the
  // byte value.
  EXPECT_EQ((std::vector<int>{uint8_t(r), uint8_t(g), uint8_t(b)}),
            (std::vector<int>{128, 128, 128}));

  // One index below the table, the first one after the used rows and one equal to the largest
  // number of rows.
  for (int index : {-1, kRows, kDialogMaxControls}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(dlg.QueryControlType(index), 0);
    EXPECT_EQ(dlg.QueryControlId(index), 0);
    EXPECT_EQ(dlg.QueryControlState(index), 0);
    EXPECT_EQ(dlg.QueryControlName(index), nullptr);
    // Starts with values other than zero, so that the check below shows the call cleared the
    // rectangle and did not just leave it alone.
    CUtilRect rect(1, 2, 3, 4);
    dlg.QueryControlLocation(index, rect);
    EXPECT_EQ(rect.QueryWidth() + rect.QueryHeight() + rect.QueryLeft() + rect.QueryTop(), 0);
    dlg.QueryControlColor(index, &r, &g, &b);
    EXPECT_EQ(r | g | b, 0);
    dlg.SetControlState(index, kDialogCtrlHidden);  // ignored
  }
  // Without a window, window operations do nothing.
  EXPECT_EQ(dlg.SetString(kStatus, "x"), 0);
  dlg.UpdateControls(true, false);
  dlg.DialogProc(kOk, -1);
  EXPECT_EQ(dlg.Close(), 0);
}

// The window back end on its own.
class DialogImplTest : public DialogTest {};

TEST_F(DialogImplTest, PopUpEntriesAndSelection) {
  DialogCocoaImpl impl(ui::MakeRect(0, 0, 300, 200), false, false);
  ASSERT_TRUE(impl.AddControl(7, kDialogCtrlPopup, ui::MakeRect(10, 10, 100, 20), ""));
  auto* popup = t::ControlWithTag<ui::PopUpButton>(*impl.GetWindow(), 7);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->NumberOfItems(), 1);
  EXPECT_EQ(popup->ItemAt(0)->title, "empty");

  const DialogStringList three = {"one", "two", "three"};
  int select = 5;  // outside the list: entries shown, no selection made
  EXPECT_TRUE(impl.UpdateControl(7, kDialogCtrlPopup, &select, &three));
  EXPECT_EQ(popup->NumberOfItems(), 3);
  int value = -1;
  EXPECT_TRUE(impl.GetControlValue(7, kDialogCtrlPopup, &value));
  EXPECT_EQ(value, 0);  // the list's own first entry, as the toolkit shows it
  // Selecting the third entry gives the value something to lose: the empty list below must report
  // false and also set it back to 0.
  select = 2;
  impl.UpdateControl(7, kDialogCtrlPopup, &select, &three);
  impl.GetControlValue(7, kDialogCtrlPopup, &value);
  EXPECT_EQ(value, 2);

  const DialogStringList none;
  impl.UpdateControl(7, kDialogCtrlPopup, &select, &none);
  EXPECT_FALSE(impl.GetControlValue(7, kDialogCtrlPopup, &value));
  EXPECT_EQ(value, 0);
}

// Adding and updating answer by type: 0 and 9 are unknown and refused, while a known type is
// accepted. UpdateControl even says true for id 99, which does not exist. SetControlVisible and
// SetControlEnabled do look for the control and answer false.
TEST_F(DialogImplTest, AnswersForUnknownTypesAndMissingControls) {
  DialogCocoaImpl impl(ui::MakeRect(0, 0, 300, 200), false, false);
  impl.AddControl(1, kDialogCtrlStatic, ui::MakeRect(0, 0, 50, 20), "");
  int value = 42;
  struct Case {
    int type;
    bool add, update, get;
  };
  const Case cases[] = {
      {0, false, false, false},
      {9, false, false, false},
      {kDialogCtrlButton, true, true, true},
      {kDialogCtrlPlaceholder, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Ids from 100 upwards stay clear of the control with id 1 and of the missing 99.
    EXPECT_EQ(impl.AddControl(100 + c.type, c.type, ui::MakeRect(0, 0, 10, 10), "x"), c.add);
    EXPECT_EQ(impl.UpdateControl(99, c.type, nullptr, nullptr), c.update);  // 99 is missing
    EXPECT_EQ(impl.GetControlValue(1, c.type, &value), c.get);
  }
  EXPECT_EQ(value, 42);  // never written by these types
  EXPECT_FALSE(impl.SetControlVisible(99, true));
  EXPECT_FALSE(impl.SetControlEnabled(99, true));
  EXPECT_TRUE(impl.SetControlVisible(1, false));
}

TEST_F(DialogImplTest, TextCopiesStayInsideTheBuffer) {
  DialogCocoaImpl impl(ui::MakeRect(0, 0, 300, 200), false, false);
  impl.AddControl(1, kDialogCtrlStatic, ui::MakeRect(0, 0, 50, 20), "");
  impl.UpdateControl(1, kDialogCtrlStatic, "h\u00e9llo", nullptr);  // 'h', 2-byte 'é', "llo"
  struct Case {
    size_t size;
    const char* copy;
  };
  // The size is in bytes and includes the terminator. Size 3 has room for 2 bytes, but the
  // accented letter would need both after the 'h', so the copy ends at "h". Size 4 holds both
  // characters.
  const Case cases[] = {{1, ""}, {2, "h"}, {3, "h"}, {4, "h\u00e9"}, {64, "h\u00e9llo"}};
  for (const auto& c : cases) {
    char buf[64];
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_TRUE(impl.GetControlString(1, kDialogCtrlStatic, buf, c.size));
    EXPECT_STREQ(buf, c.copy) << c.size;
    // With the full 64 bytes there is no byte behind the given size to look at.
    if (c.size < sizeof buf) {
      EXPECT_EQ(buf[c.size], 'Z') << c.size;  // nothing written past it
    }
  }
  char buf[8] = "old";
  // This type has no text to give. The call fails and empties the buffer, so the old content
  // cannot be taken for an answer.
  EXPECT_FALSE(impl.GetControlString(1, kDialogCtrlCheck, buf, sizeof buf));
  EXPECT_STREQ(buf, "");
}

// Both rows have the same top of 40, so their lines meet at 255. The horizontal one starts there,
// and the vertical one ends there, with its frame beginning 217 lower at 38. The given thickness
// of 1 becomes 5 in both.
TEST_F(DialogImplTest, VerticalSeparatorHangsFromItsTop) {
  DialogCocoaImpl impl(ui::MakeRect(0, 0, 400, 300), false, false);
  impl.AddControl(1, kDialogCtrlSeparator, ui::MakeRect(20, 40, 100, 1), "");
  impl.AddControl(2, kDialogCtrlSeparator, ui::MakeRect(60, 40, 1, 217), "");
  std::vector<ui::Rect> frames;
  for (const auto& v : impl.GetWindow()->ContentView()->Subviews()) frames.push_back(v->Frame());
  // Base line 270 - 40 = 230, plus 25.
  EXPECT_EQ(frames, (std::vector<ui::Rect>{ui::MakeRect(20, 255, 100, 5),
                                           ui::MakeRect(60, 255 - 217, 5, 217)}));
}

}  // namespace
