/*
 * Turns a table of control rows into a live window and keeps the two in step. Open creates the
 * window from the rows, fills it through UpdateControls and runs it; events come back through
 * DialogProc, which asks the subclass and then refreshes or closes. Table queries take a row index
 * while the text, value and command hooks take a control id, and QueryControlNum converts from id
 * to index. The table has to be set before Open, because controls are created only there.
 */
#include "foundation/dialog_base.h"

#include <algorithm>
#include <cstring>

#include "foundation/dialog_impl.h"
#include "foundation/dialog_mac.h"
#include "foundation/util_rect.h"

// Starts modal, with no rows and both ticks off; a subclass that wants otherwise sets the fields
// before Open, which hands them to the window.
CDialogBase::CDialogBase()
    : mWindow(nullptr),
      mCount(0),
      mControls{},
      mUserData(nullptr),
      mStatusMs(0),
      mPollMs(0),
      mModeless(false),
      mReformatOnEdit(false),
      mFreePool(false) {}

// By now the subclass part is gone, so a virtual call made during this close reaches the base
// version.
CDialogBase::~CDialogBase() { CloseWindowObject(); }

// A count of 150 becomes 100 and -3 becomes 0. Null rows still set the count but leave the earlier
// contents of mControls in place.
void CDialogBase::SetControlTable(const DialogCtrl* rows, int count) {
  mCount = std::clamp(count, 0, kDialogMaxControls);
  if (rows && mCount > 0) std::memcpy(mControls, rows, sizeof(DialogCtrl) * mCount);
}

// Subclasses can write mCount directly, so it is clamped again on each read to keep the loops
// inside mControls.
int CDialogBase::RowCount() const { return std::clamp(mCount, 0, kDialogMaxControls); }

bool CDialogBase::Open() {
  // A modeless dialog opened again starts from a fresh window.
  CloseWindowObject();
  CUtilRect size;
  QueryDialogSize(size);
  mWindow = new CDialogMac(this, size, mModeless, mFreePool);
  mWindow->SetWindowTitle(mTitle.c_str());

  for (int i = 0; i < RowCount(); ++i) {
    const DialogCtrl& row = mControls[i];
    char name[sizeof row.name + 1] = {};
    std::memcpy(name, row.name, sizeof row.name);  // a full name may lack its terminator
    CUtilRect location;
    QueryControlLocation(i, location);
    mWindow->AddControl(row.type, row.id, location, name);
    // This is the table's own state; UpdateControls below applies QueryControlState, which a
    // subclass may override.
    if (row.state == kDialogCtrlHidden) {
      mWindow->SetVisible(row.id, false);
    } else if (row.state == kDialogCtrlDisabled) {
      mWindow->SetEnabled(row.id, false);
    } else if (row.state == kDialogCtrlShown) {
      mWindow->SetVisible(row.id, true);
    }
  }
  // Full, so that the edit fields start with the subclass's texts instead of pushing their initial
  // contents into it.
  UpdateControls(true, false);

  bool answer = mWindow->ShowWindow(mStatusMs, mPollMs);
  // A modeless window outlives this call; it stays until Close, the next Open or the destructor.
  if (!mModeless) {
    delete mWindow;
    mWindow = nullptr;
  }
  return answer;
}

void CDialogBase::CloseWindowObject() {
  if (!mWindow) return;
  mWindow->CloseWindow(true);
  delete mWindow;
  mWindow = nullptr;
}

// A modal window is left alone because Open is still using it and deletes it once ShowWindow
// returns.
int CDialogBase::Close() {
  if (mModeless) CloseWindowObject();
  return 0;
}

void CDialogBase::PushEditText(int id) {
  if (!mWindow) return;
  char text[kDialogTextSize] = {};
  mWindow->GetControlString(kDialogCtrlEdit, id, text, sizeof text);
  PushString(id, text);
}

// Pushes in table order, so a PushString override sees earlier rows first.
void CDialogBase::PushEditTexts() {
  for (int i = 0; i < RowCount(); ++i) {
    if (mControls[i].type == kDialogCtrlEdit) PushEditText(mControls[i].id);
  }
}

void CDialogBase::UpdateControls(bool full, bool) {
  if (!mWindow) return;
  char text[kDialogTextSize];
  // The subclass's hooks fill text; it is cleared before and terminated
  // after each, so a careless hook cannot leave it unterminated.
  auto askText = [&](auto&& hook) {
    text[0] = '\0';
    hook();
    text[kDialogTextSize - 1] = '\0';
  };
  for (int i = 0; i < RowCount(); ++i) {
    const int id = mControls[i].id;
    const int type = mControls[i].type;
    // Asked for every row, labels and buttons included, so an override must cope with ids that
    // have no value.
    int value = QueryControlValue(id);
    switch (type) {
      case kDialogCtrlEdit:
        // Without full the text flows the other way, from field to subclass, so a refresh does not
        // overwrite what the user is typing.
        if (full) {
          askText([&] { QueryStaticString(id, text); });
          mWindow->UpdateControl(type, id, text, nullptr);
        } else {
          PushEditText(id);
        }
        break;
      case kDialogCtrlPopup: {
        DialogStringList entries;
        const int count = QueryListControlCount(id);
        for (int n = 0; n < count; ++n) {
          // The buffer is reused for each entry; emplace_back makes a string of its own from it.
          askText([&] { QueryListControlString(id, n, text); });
          entries.emplace_back(text);
        }
        mWindow->UpdateControl(type, id, &value, &entries);
        break;
      }
      case kDialogCtrlStatic:
        askText([&] { QueryStaticString(id, text); });
        mWindow->UpdateControl(type, id, text, nullptr);
        break;
      case kDialogCtrlCheck: mWindow->UpdateControl(type, id, &value, nullptr); break;
      case kDialogCtrlStatus: {
        askText([&] { QueryStaticString(id, text); });
        char shown[kDialogTextSize] = {};
        mWindow->GetControlString(type, id, shown, sizeof shown);
        // The status tick comes through here repeatedly; an unchanged text causes no update.
        if (std::strcmp(shown, text) != 0) mWindow->UpdateControl(type, id, text, nullptr);
        break;
      }
      default: break;
    }
    // Applied after the contents, and by row index rather than id. An unknown state leaves the
    // control as it is.
    switch (QueryControlState(i)) {
      case kDialogCtrlHidden: mWindow->SetVisible(id, false); break;
      case kDialogCtrlDisabled:
        // Disabled rows are still shown, also after having been hidden.
        mWindow->SetEnabled(id, false);
        mWindow->SetVisible(id, true);
        break;
      case kDialogCtrlShown:
        mWindow->SetEnabled(id, true);
        mWindow->SetVisible(id, true);
        break;
      default: break;
    }
  }
}

void CDialogBase::ReformatControls() {
  for (int i = 0; i < RowCount(); ++i) Reformat(mControls[i].id);
}

// Ids -1 and -2 are taken by the ticks, so a row using either would never get its own events.
void CDialogBase::DialogProc(int id, int) {
  if (id == -1) {
    // Not full, so each status tick also pushes the edit texts to the subclass.
    if (mStatusMs > 0) UpdateControls(false, true);
    return;
  }
  if (id == -2) {
    if (mPollMs > 0) Poll();
    return;
  }
  const int index = QueryControlNum(id);
  if (index < 0) return;

  int result;
  switch (QueryControlType(index)) {
    case kDialogCtrlEdit:
      // Editing started or ended: the subclass gets the field's text before
      // anything may rewrite the field.
      PushEditText(id);
      if (mReformatOnEdit) {
        // The order matters: with "5" typed, PushString receives it, Reformat may make it "5.00",
        // and the full update writes that back to the field.
        ReformatControls();
        UpdateControls(true, false);
      }
      return;
    case kDialogCtrlPopup: {
      int selected = 0;
      if (mWindow) mWindow->GetControlValue(kDialogCtrlPopup, id, &selected);
      result = DoCommand(id, selected);
      break;
    }
    case kDialogCtrlButton:
    case kDialogCtrlCheck:
    // The value is 0 for a check box too, not its new state. After result 0 the refresh sets the
    // box from QueryControlValue, so the subclass must have recorded the change by then.
    case kDialogCtrlSeparator: result = DoCommand(id, 0); break;
    default: return;
  }

  if (result == 1) {
    // Text typed and not yet handed over would be lost with the window.
    PushEditTexts();
    // Checked again because DoCommand may have called Close, which leaves mWindow null in a
    // modeless dialog.
    if (mWindow) mWindow->CloseWindow(true);
  } else if (result == 2) {
    if (mWindow) mWindow->CloseWindow(false);
  } else if (result == 0) {
    UpdateControls(false, false);
  }
}

void CDialogBase::DoHotKey(int) {}

// Components come back as char: the usual 0x80 reads as -128 where char is signed. Null outputs
// are skipped.
void CDialogBase::QueryControlColor(int index, char* red, char* green, char* blue) {
  const bool in = index >= 0 && index < RowCount();
  if (red) *red = in ? static_cast<char>(mControls[index].color[0]) : 0;
  if (green) *green = in ? static_cast<char>(mControls[index].color[1]) : 0;
  if (blue) *blue = in ? static_cast<char>(mControls[index].color[2]) : 0;
}

void CDialogBase::QueryControlLocation(int index, CUtilRect& rect) {
  if (index < 0 || index >= RowCount()) {
    rect.SetAbs(0, 0, 0, 0);
    return;
  }
  const DialogCtrl& row = mControls[index];
  // Units become points here: left 10, top 20, width 50, height 8 give 20, 40, 100, 16.
  rect.SetRel(row.left * 2, row.top * 2, row.width * 2, row.height * 2);
}

void CDialogBase::QueryControlSize(int index, CUtilRect& rect) {
  CUtilRect location;
  QueryControlLocation(index, location);
  rect.SetAbs(0, 0, location.QueryWidth(), location.QueryHeight());
}

int CDialogBase::QueryControlType(int index) {
  return index >= 0 && index < RowCount() ? mControls[index].type : 0;
}

// Returns the count unclamped, unlike RowCount.
int CDialogBase::QueryControlCount() { return mCount; }

int CDialogBase::QueryControlState(int index) {
  return index >= 0 && index < RowCount() ? mControls[index].state : 0;
}

// Points into the table itself, so the text changes with the row.
const char* CDialogBase::QueryControlName(int index) {
  return index >= 0 && index < RowCount() ? mControls[index].name : nullptr;
}

int CDialogBase::QueryControlValue(int) { return 0; }

void CDialogBase::QueryDialogSize(CUtilRect& rect) {
  // Every control fits, measured from the origin, with a margin of 10
  // points to the right and at the bottom.
  int right = 0, bottom = 0;
  for (int i = 0; i < RowCount(); ++i) {
    CUtilRect location;
    QueryControlLocation(i, location);
    right = std::max(right, location.QueryRight());
    bottom = std::max(bottom, location.QueryBottom());
  }
  // A rightmost control at left 10 and width 50 units ends at 120 points, giving a width of 130.
  // An empty table gives 10 by 10.
  rect.SetAbs(0, 0, right + 10, bottom + 10);
}

int CDialogBase::QueryControlId(int index) {
  return index >= 0 && index < RowCount() ? mControls[index].id : 0;
}

// With duplicate ids the first row wins, so the later ones cannot be reached by id.
int CDialogBase::QueryControlNum(int id) {
  for (int i = 0; i < RowCount(); ++i) {
    if (mControls[i].id == id) return i;
  }
  return -1;
}

int CDialogBase::QueryListControlCount(int) { return 0; }

int CDialogBase::QueryListControlString(int, int, char* out) {
  if (out) out[0] = '\0';
  return 0;
}

int CDialogBase::QueryStaticString(int, char* out) {
  if (out) out[0] = '\0';
  return 0;
}

int CDialogBase::QueryHotKeyCount() { return 0; }

int CDialogBase::QueryHotKey(int) { return 0; }

void CDialogBase::RegisterHotKeys(void*, bool) {}

int CDialogBase::PushString(int, const char*) { return 0; }

int CDialogBase::Reformat(int) { return 0; }

// Changes only the window. The next update that asks QueryStaticString replaces this text, so the
// subclass must also change its own copy if it is to last.
int CDialogBase::SetString(int id, const char* text) {
  const int index = QueryControlNum(id);
  if (!mWindow || index < 0) return 0;
  const int type = QueryControlType(index);
  if (type == kDialogCtrlEdit || type == kDialogCtrlStatic || type == kDialogCtrlStatus) {
    mWindow->UpdateControl(type, id, text, nullptr);
  }
  return 0;
}

// Without an override, any button, check box or pop-up action cancels the dialog.
int CDialogBase::DoCommand(unsigned int, unsigned int) { return 2; }

// The table keeps the state, so a later Open starts with it.
void CDialogBase::SetControlState(int index, DialogCtrlState state) {
  if (index >= 0 && index < RowCount()) mControls[index].state = state;
}

void CDialogBase::Poll() {}
