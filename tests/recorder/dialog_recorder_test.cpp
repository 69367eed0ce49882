// The capture settings dialog: its control table as the system has always
// laid it out, and the dialog run headlessly on the toolkit's modal
// session without a board (every control but the board list hidden) and
// with Ok and Cancel.
#include "recorder/dialog_recorder.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation_ui/modal_dialog_fixture.h"
#include "recorder/pn_pro_capture.h"
#include "ui/test_hooks.h"
#include "ui/toolkit.h"

namespace {

namespace t = ui::test;

// The layout copied independently: id, label, kind, x, y, width, height.
struct TableRow {
  int id;
  const char* label;
  // Compared in this order with a control's type, left, top, width and height.
  int kind, x, y, w, h;
};
// Rows are matched to the control table by position, so their order matters as much as their
// values. Ids run without a gap from 5000 to 5052. Video Quality and Sequence Type (5045 to 5048)
// share the same two places on purpose of the layout under test, and the trailing space in
// "Timecode Input " counts, because labels are compared exactly.
const TableRow kExpectedRows[] = {
    {5000, "Board:", 4, 5, 11, 65, 20},
    {5001, "Board", 3, 70, 9, 95, 20},
    {5002, "Uninitialized", 8, 180, 11, 105, 15},
    {5003, "Capture Options", 4, 5, 29, 65, 20},
    {5004, "StaticSeparatorH", 7, 5, 39, 160, 1},
    {5005, "Primary Format:", 4, 5, 47, 65, 20},
    {5006, "Primary Format", 3, 70, 45, 95, 20},
    {5007, "Secondary:", 4, 5, 67, 65, 20},
    {5008, "Secondary", 3, 70, 65, 95, 20},
    {5009, "Conversion Mode:", 4, 5, 87, 65, 20},
    {5010, "Conversion Mode", 3, 70, 85, 95, 20},
    {5011, "YUV<->RGB:", 4, 5, 107, 65, 20},
    {5012, "YUV<->RGB", 3, 70, 105, 95, 20},
    {5013, "Video Input:", 4, 5, 127, 65, 20},
    {5014, "Video Input", 3, 70, 125, 95, 20},
    {5015, "Audio Input:", 4, 5, 147, 65, 20},
    {5016, "Audio Input", 3, 70, 145, 95, 20},
    {5017, "SDI1 Output:", 4, 5, 167, 65, 20},
    {5018, "SDI1 Output", 3, 70, 165, 95, 20},
    {5019, "SDI2 Output:", 4, 5, 187, 65, 20},
    {5020, "SDI2 Output", 3, 70, 185, 95, 20},
    {5021, "Analog Output:", 4, 5, 207, 65, 20},
    {5022, "Analog Output", 3, 70, 205, 95, 20},
    {5023, "Monitor Level:", 4, 5, 227, 65, 20},
    {5024, "Monitor Level", 3, 70, 225, 95, 20},
    {5025, "Timecode Input:", 4, 5, 247, 65, 20},
    {5026, "Timecode Input ", 3, 70, 245, 95, 20},
    {5027, "Desktop Display Options", 4, 180, 29, 105, 20},
    {5028, "StaticSeparatorH", 7, 180, 39, 165, 1},
    {5029, "Display To Screen:", 4, 180, 47, 65, 20},
    {5030, "Display To Screen", 3, 250, 45, 95, 20},
    {5031, "Display Speed:", 4, 180, 67, 65, 20},
    {5032, "Display Speed", 3, 250, 65, 95, 20},
    {5033, "Display Width:", 4, 180, 87, 65, 20},
    {5034, "Display Width", 3, 250, 85, 95, 20},
    {5035, "Display Height:", 4, 180, 107, 65, 20},
    {5036, "Display Height", 3, 250, 105, 95, 20},
    {5037, "File Options", 4, 180, 129, 65, 20},
    {5038, "StaticSeparatorH", 7, 180, 139, 165, 1},
    {5039, "Video Format:", 4, 180, 147, 65, 20},
    {5040, "Video Format", 3, 250, 145, 95, 20},
    {5041, "Audio Format:", 4, 180, 167, 65, 20},
    {5042, "Audio Format", 3, 250, 165, 95, 20},
    {5043, "Audio Track Count:", 4, 180, 187, 65, 20},
    {5044, "Audio Track Count", 3, 250, 185, 95, 20},
    {5045, "Video Quality:", 4, 180, 207, 65, 20},
    {5046, "Video Quality", 3, 250, 205, 95, 20},
    {5047, "Sequence Type:", 4, 180, 207, 65, 20},
    {5048, "Sequence Type", 3, 250, 205, 95, 20},
    {5049, "Sequence Offset:", 4, 180, 227, 65, 20},
    {5050, "Sequence Offset", 2, 250, 225, 95, 20},
    {5051, "Ok", 1, 180, 245, 80, 13},
    {5052, "Cancel", 1, 270, 245, 80, 13},
};

using DialogRecorderTest = ModalDialogTest;

}  // namespace

TEST(DialogRecorderTable, HoldsEveryRowAsLaidOut) {
  // A row added or removed on one side only stops the build, so the loop below can index both
  // tables with the same i.
  static_assert(sizeof kExpectedRows / sizeof kExpectedRows[0] == CDialogRecorder::kRows);
  CDialogRecorder dialog;
  // Ids 5000 to 5052 inclusive make 53 controls.
  EXPECT_EQ(dialog.QueryControlCount(), 53);
  const DialogCtrl* table = CDialogRecorder::ControlTable();
  for (int i = 0; i < CDialogRecorder::kRows; ++i) {
    const TableRow& want = kExpectedRows[i];
    const DialogCtrl& row = table[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(row.id, want.id);
    // The length is bounded by the field's size, so a name that fills the field with no terminator
    // is not read past its end.
    EXPECT_EQ(std::string(row.name, strnlen(row.name, sizeof row.name)), want.label);
    EXPECT_EQ(row.type, want.kind);
    EXPECT_EQ(row.left, want.x);
    EXPECT_EQ(row.top, want.y);
    EXPECT_EQ(row.width, want.w);
    EXPECT_EQ(row.height, want.h);
    EXPECT_EQ(row.color[0], 0x80);
    EXPECT_EQ(row.color[1], 0x80);
    EXPECT_EQ(row.color[2], 0x80);
    // The board list, 5001, is the one row whose reserved field is 0.
    EXPECT_EQ(row.reserved, want.id == 5001 ? 0 : 1);
    EXPECT_EQ(row.state, 0);
    // The dialog's copy is the table.
    EXPECT_EQ(dialog.QueryControlId(i), want.id);
    EXPECT_STREQ(dialog.QueryControlName(i), want.label);
  }
  // Outside the table: hidden.
  EXPECT_EQ(dialog.QueryControlState(-1), kDialogCtrlHidden);
  // Valid indexes are 0 to 52, so kRows is the first one past the end, as -1 is the last one
  // before the start.
  EXPECT_EQ(dialog.QueryControlState(CDialogRecorder::kRows), kDialogCtrlHidden);
}

TEST_F(DialogRecorderTest, WithoutAnEngineOnlyTheBoardListShows) {
  PnPProCapture recorder;  // never opened: no engine
  CDialogRecorder dialog;
  bool looked = false;
  // The script is queued before Open because Open runs the modal session and returns only once the
  // dialog has ended. The calls run inside it, so the locals they capture by reference are still
  // alive.
  t::Post({t::Call([&] {
             ui::Window& w = Shown();
             EXPECT_EQ(w.Title(), "QOR Capture Settings");
             for (const TableRow& row : kExpectedRows) {
               if (row.kind == kDialogCtrlSeparator) continue;  // separators carry no tag
               ui::Control* control = Control(row.id);
               // A failed ASSERT leaves only this lambda, not the test. The looked flag then stays
               // false and is checked after Open.
               ASSERT_NE(control, nullptr) << row.id;
               EXPECT_EQ(control->IsHidden(), row.id != kRecDlgBoard) << row.id;
               if (row.kind == kDialogCtrlStatic) {
                 // The static texts are blank although their table rows carry labels such as
                 // "Board:".
                 EXPECT_EQ(control->StringValue(), "") << row.id;
               }
             }
             // The board list is visible but has nothing to choose from.
             EXPECT_EQ(Control<ui::PopUpButton>(kRecDlgBoard)->NumberOfItems(), 0);
             looked = true;
           }),
           t::Advance(CDialogRecorder::kRefreshMs), t::Call([&] {
             // The refresh leaves them so.
             EXPECT_TRUE(Control(kRecDlgPrimary)->IsHidden());
             EXPECT_FALSE(Control(kRecDlgBoard)->IsHidden());
           }),
           // Ok is hidden too: only the close box ends the dialog, as Cancel.
           t::Click(kRecDlgOk), t::CloseBox()});
  EXPECT_FALSE(dialog.Open(&recorder, nullptr));
  EXPECT_TRUE(looked);
  // The one dropped event is the click on the hidden Ok; the close box that follows it is what
  // makes Open return false.
  EXPECT_EQ(t::DroppedEvents(), 1);
  EXPECT_EQ(dialog.QueryPyra(), nullptr);

  // Answers without an engine: nothing, and commands change nothing.
  char text[kDialogTextSize] = "x";
  const int ids[] = {kRecDlgPrimary, kRecDlgDisplay, kRecDlgQuality, kRecDlgSequenceType};
  for (int id : ids) {
    EXPECT_EQ(dialog.QueryListControlCount(id), 0) << id;
    EXPECT_EQ(dialog.QueryControlValue(id), 0) << id;
    EXPECT_EQ(dialog.DoCommand(id, 1), 0) << id;
    // The buffer starts as "x", so on the first pass the call has to write the empty string
    // itself.
    dialog.QueryListControlString(id, 0, text);
    EXPECT_STREQ(text, "") << id;
  }
  // The loop sent kRecDlgDisplay the value 1, yet the recorder's option is still 0.
  EXPECT_EQ(recorder.GetDisplayOption(), 0);
  dialog.QueryStaticString(kRecDlgStatus, text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(dialog.PushString(kRecDlgSequenceOffset, "12"), 0);
}

// A dialog whose current engine is one that was never opened: every list
// is empty, every control shown.
class ClosedEngineDialog : public CDialogRecorder {
 public:
  // Replaces the engine lookup, so the dialog finds an engine although the recorder given to Open
  // was never opened. The dialog keeps ownership, and the pointer is good only as long as the
  // dialog lives.
  PnPyraCapture* QueryPyra() override { return &engine_; }

 private:
  PnPyraCapture engine_{PnRecorderBuild::kMovie};
};

TEST_F(DialogRecorderTest, OkAndCancelEndTheDialog) {
  const struct {
    const char* name;
    std::vector<t::Event> script;
    bool result;
  } cases[] = {
      {"ok", {t::Click(kRecDlgOk)}, true},
      {"cancel", {t::Click(kRecDlgCancel)}, false},
      {"close box", {t::CloseBox()}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PnPProCapture recorder;
    // A plain CDialogRecorder would hide Ok here and drop the click, as the test above shows.
    ClosedEngineDialog dialog;
    t::Post(c.script);
    EXPECT_EQ(dialog.Open(&recorder, nullptr), c.result);
    // Nothing left in the queue means the dialog ran until the script's last event.
    EXPECT_EQ(t::PendingEvents(), 0u);
    EXPECT_EQ(t::LiveWindowCount(), 0);
  }
  CDialogRecorder dialog;
  // Commands also answer with no window open: 1 for Ok, 2 for Cancel and 0 for 4999, an id just
  // below the table's first.
  EXPECT_EQ(dialog.DoCommand(kRecDlgOk, 0), 1);
  EXPECT_EQ(dialog.DoCommand(kRecDlgCancel, 0), 2);
  EXPECT_EQ(dialog.DoCommand(4999, 0), 0);
  // No script is posted for this call, so without a recorder Open has to return false by itself,
  // leaving no window behind.
  EXPECT_FALSE(dialog.Open(nullptr, nullptr));
  EXPECT_EQ(t::LiveWindowCount(), 0);
}
