/*
 * Runs the window of one dialog: creates its controls, moves texts and values in and out by tag,
 * and turns clicks, edits, keys and timer ticks into DialogProc and DoHotKey calls. SetCallback
 * must come before the first event, and Cleanup clears the callback, after which events are
 * dropped. A modal dialog loops in ShowModal until mDone is set or the session stops; a modeless
 * one returns at once from ShowWindow and ends with CloseWindow. A single timer serves both the
 * status and the poll period.
 */
#include "foundation/dialog_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "foundation/dialog_base.h"

// Rows in this order: letters, capitals, digits, blank, then the named keys.
const KeyMapping KeyMappingArray[kKeyMappingCount] = {
    // clang-format off
    {"a", 97},  {"b", 98},  {"c", 99},  {"d", 100}, {"e", 101}, {"f", 102}, {"g", 103},
    {"h", 104}, {"i", 105}, {"j", 106}, {"k", 107}, {"l", 108}, {"m", 109}, {"n", 110},
    {"o", 111}, {"p", 112}, {"q", 113}, {"r", 114}, {"s", 115}, {"t", 116}, {"u", 117},
    {"v", 118}, {"w", 119}, {"x", 120}, {"y", 121}, {"z", 122},
    {"A", 65},  {"B", 66},  {"C", 67},  {"D", 68},  {"E", 69},  {"F", 70},  {"G", 71},
    {"H", 72},  {"I", 73},  {"J", 74},  {"K", 75},  {"L", 76},  {"M", 77},  {"N", 78},
    {"O", 79},  {"P", 80},  {"Q", 81},  {"R", 82},  {"S", 83},  {"T", 84},  {"U", 85},
    {"V", 86},  {"W", 87},  {"X", 88},  {"Y", 89},  {"Z", 90},
    {"0", 48},  {"1", 49},  {"2", 50},  {"3", 51},  {"4", 52},  {"5", 53},  {"6", 54},
    {"7", 55},  {"8", 56},  {"9", 57},
    {" ", 32},
    {"left", 37}, {"right", 39}, {"up", 38}, {"down", 40}, {"enter", 10}, {"bksp", 8},
    {"esc", 27},
    // clang-format on
};

namespace {

// Control types of the dialog tables.
enum : int {
  // The same numbers as DialogCtrlType in dialog_base.h; rows carry these values, so both lists
  // must change together.
  kTypeButton = 1,
  kTypeEdit = 2,
  kTypePopup = 3,
  kTypeStatic = 4,
  kTypeCheck = 5,
  kTypePlaceholder = 6,
  kTypeSeparator = 7,
  kTypeStatus = 8,
};

// The range test relies on the types being numbered without gaps; a type added at the end must
// also move the upper bound.
bool KnownType(int type) { return type >= kTypeButton && type <= kTypeStatus; }
bool TextType(int type) { return type == kTypeEdit || type == kTypeStatic || type == kTypeStatus; }

// Copies UTF-8 text into a buffer of outSize bytes, cut at a character
// boundary so the copy stays valid text.
void CopyText(const std::string& text, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  // One byte is kept for the terminator, then the cut backs off while it would fall on a UTF-8
  // continuation byte. With a 4-byte buffer and the bytes 61 62 C3 A9, n starts at 3, steps back
  // from A9 to 2, and "ab" is copied.
  size_t n = std::min(text.size(), outSize - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

int MapKeyEvent(const ui::KeyEvent& event) {
  std::string_view name;
  // These keys are recognised by key code because the table lists them by name, not by the
  // character they type.
  switch (event.keyCode) {
    case ui::kKeyCodeReturn: name = "enter"; break;
    case ui::kKeyCodeDelete: name = "bksp"; break;
    case ui::kKeyCodeEscape: name = "esc"; break;
    case ui::kKeyCodeLeftArrow: name = "left"; break;
    case ui::kKeyCodeRightArrow: name = "right"; break;
    case ui::kKeyCodeDownArrow: name = "down"; break;
    case ui::kKeyCodeUpArrow: name = "up"; break;
    // Case matters: "a" gives 97 and "A" gives 65. Text of several characters matches only if it
    // equals a whole row name.
    default: name = std::string_view(event.characters).substr(0, sizeof(KeyMapping::name)); break;
  }
  // The names are compared with a length limit since an 8-byte name would fill its field without a
  // terminator. All kKeyMappingCount rows must be filled: a missing one would be zeroed, and empty
  // text would then match it and return 0 instead of -1.
  for (const KeyMapping& row : KeyMappingArray) {
    if (name == std::string_view(row.name, strnlen(row.name, sizeof row.name))) return row.code;
  }
  return -1;
}

DialogCocoaImpl::DialogCocoaImpl(ui::Rect contentRect, bool modeless, bool freePoolOnExit)
    : mPool(std::make_unique<ui::AutoreleasePool>()),
      mModeless(modeless),
      mFreeAutoReleaseOnExit(freePoolOnExit) {
  // Created in the body rather than the initializer list, so the pool is already in place while
  // the window is built.
  mWindow = std::make_unique<ui::Window>(
      contentRect,
      ui::kWindowStyleTitled | ui::kWindowStyleClosable | ui::kWindowStyleTexturedBackground,
      ui::BackingStore::kBuffered, false);
  mWindow->SetLevel(ui::kFloatingWindowLevel);
  mWindow->SetPreservesContentDuringLiveResize(false);
  mWindow->SetDelegate(this);
  mWindow->MakeFirstResponder(this);
}

// The timer goes first because its callback uses this object. The window goes next, while this
// object, its delegate and the target of its controls' actions, still exists. ShowModal and
// CloseWindow may have closed it already, hence the test.
DialogCocoaImpl::~DialogCocoaImpl() {
  StopTimer();
  if (mWindow && !mWindow->IsClosed()) mWindow->Close();
  mWindow.reset();
}

// Returns the first control with the tag, so a duplicate id hides later ones. The content view
// owns the result; callers must not delete it.
ui::Control* DialogCocoaImpl::ControlWithTag(int id) const {
  if (!mWindow) return nullptr;
  for (const auto& view : mWindow->ContentView()->Subviews()) {
    auto* control = dynamic_cast<ui::Control*>(view.get());
    if (control && control->Tag() == id) return control;
  }
  return nullptr;
}

bool DialogCocoaImpl::AddControl(int id, int type, ui::Rect rect, const char* name) {
  if (!KnownType(type) || !mWindow) return false;
  // Counts as success though nothing is created.
  if (type == kTypePlaceholder) return true;
  const double x = rect.origin.x, top = rect.origin.y;
  const double w = rect.size.width, h = rect.size.height;
  // Table tops count down from the top of the content; the window's y grows
  // upwards, so the base line of a control is measured from the top edge.
  const double contentHeight = mWindow->ContentView()->Frame().size.height;
  // With a content height of 200.5 and a top of 40, y is 170 - 40 = 130.
  const double y = std::trunc(contentHeight - 30) - top;
  const std::string title = name ? name : "";
  ui::View* content = mWindow->ContentView();

  std::unique_ptr<ui::Control> control;
  switch (type) {
    case kTypeButton: {
      auto button = std::make_unique<ui::Button>(ui::MakeRect(x, y, w, h));
      button->SetButtonType(ui::ButtonType::kMomentaryPushIn);
      button->SetBezelStyle(ui::BezelStyle::kTexturedSquare);
      button->SetTitle(title);
      control = std::move(button);
      break;
    }
    case kTypeEdit: {
      auto field = std::make_unique<ui::TextField>(ui::MakeRect(x, y + 15, w, h));
      field->SetEditable(true);
      // As the field's delegate, this object hears when editing begins and ends; text fields
      // report to the dialog that way.
      field->SetDelegate(this);
      ui::Rect frame = field->Frame();
      // The row's height is only a starting value; the field's own fitting height replaces it,
      // measured after the field is made editable.
      frame.size.height = field->FittingSize().height;
      field->SetFrame(frame);
      control = std::move(field);
      break;
    }
    case kTypePopup: {
      auto popup = std::make_unique<ui::PopUpButton>(ui::MakeRect(x, y + 5, w, h), false);
      // Shown only until the first UpdateControl, which removes all items before adding the real
      // ones.
      popup->AddItem("empty");
      popup->SetAutoenablesItems(true);
      control = std::move(popup);
      break;
    }
    case kTypeStatic:
    case kTypeStatus: {
      // The row's name is not used for labels; their text arrives through UpdateControl.
      auto label = std::make_unique<ui::TextField>(ui::MakeRect(x, y, w, h));
      label->SetEditable(false);
      label->SetBezeled(false);
      label->SetDrawsBackground(false);
      control = std::move(label);
      break;
    }
    case kTypeCheck: {
      auto check = std::make_unique<ui::Button>(ui::MakeRect(x, y, w, h));
      check->SetButtonType(ui::ButtonType::kSwitch);
      check->SetBezelStyle(ui::BezelStyle::kRounded);
      check->SetTitle(title);
      control = std::move(check);
      break;
    }
    case kTypeSeparator: {
      // A vertical line (narrower than 5) hangs down from its top.
      const double y2 = w < 5 ? y - h : y;
      auto box =
          std::make_unique<ui::Box>(ui::MakeRect(x, y2 + 25, std::max(w, 5.0), std::max(h, 5.0)));
      box->SetBoxType(ui::BoxType::kSeparator);
      box->SetTitlePosition(ui::TitlePosition::kNoTitle);
      box->SetBorderType(ui::BorderType::kGroove);
      content->AddSubview(std::move(box));
      // Leaves before the shared setup below, so a separator is given neither tag nor action.
      return true;
    }
  }
  // KnownType lets through only types that have a case above, so control is set here. A new type
  // without a case would arrive with a null pointer.
  control->SetEnabled(true);
  control->SetHidden(false);
  control->SetAction([this](ui::Control& sender) { OnAction(sender); });
  control->SetTag(id);
  // Has to be last: the content view takes ownership and control is empty afterwards.
  content->AddSubview(std::move(control));
  return true;
}

bool DialogCocoaImpl::UpdateControl(int id, int type, const void* data1, const void* data2) {
  if (!KnownType(type)) return false;
  ui::Control* control = ControlWithTag(id);
  // Still true, because a placeholder row has no control yet is updated like the others.
  if (!control) return true;
  if (TextType(type)) {
    control->SetStringValue(data1 ? static_cast<const char*>(data1) : "");
  } else if (type == kTypePopup) {
    auto* popup = dynamic_cast<ui::PopUpButton*>(control);
    if (!popup) return true;
    // The list is rebuilt on each update. It must be empty first, since the loop below takes entry
    // n to be at position n.
    popup->RemoveAllItems();
    if (data2) {
      const auto& entries = *static_cast<const DialogStringList*>(data2);
      for (size_t n = 0; n < entries.size(); ++n) {
        popup->AddItem(entries[n]);
        popup->ItemAt(static_cast<int>(n))->tag = static_cast<int>(n);
      }
    }
    if (data1) {
      int index = *static_cast<const int*>(data1);
      // An index outside the list is ignored, and the selection stays as the rebuilt list left it.
      if (index >= 0 && index < popup->NumberOfItems()) popup->SelectItemAt(index);
    }
  } else if (type == kTypeCheck) {
    auto* check = dynamic_cast<ui::Button*>(control);
    if (check && data1) check->SetState(*static_cast<const int*>(data1));
  }
  return true;
}

bool DialogCocoaImpl::GetControlValue(int id, int type, int* value) {
  if (type == kTypeCheck) {
    auto* check = dynamic_cast<ui::Button*>(ControlWithTag(id));
    if (value) *value = check ? check->State() : 0;
    return check != nullptr;
  }
  if (type == kTypePopup) {
    auto* popup = dynamic_cast<ui::PopUpButton*>(ControlWithTag(id));
    // A missing pop-up and one without a selection both give -1, reported as value 0 with false.
    int index = popup ? popup->IndexOfSelectedItem() : -1;
    if (value) *value = index < 0 ? 0 : index;
    return index >= 0;
  }
  // value is not written here, so the caller must have initialised it.
  return KnownType(type);
}

bool DialogCocoaImpl::GetControlString(int id, int type, char* out, size_t outSize) {
  ui::Control* control = TextType(type) ? ControlWithTag(id) : nullptr;
  // A missing control or a type without text still writes an empty, terminated string, so the
  // caller may read out whatever the answer, provided outSize is not 0.
  CopyText(control ? control->StringValue() : std::string(), out, outSize);
  return control != nullptr;
}

bool DialogCocoaImpl::SetControlVisible(int id, bool visible) {
  ui::Control* control = ControlWithTag(id);
  if (control) control->SetHidden(!visible);
  return control != nullptr;
}

bool DialogCocoaImpl::SetControlEnabled(int id, bool enabled) {
  ui::Control* control = ControlWithTag(id);
  if (control) control->SetEnabled(enabled);
  return control != nullptr;
}

void DialogCocoaImpl::SetWindowTitle(const char* title) {
  if (mWindow) mWindow->SetTitle(title ? title : "");
}

bool DialogCocoaImpl::ShowWindow(int statusMs, int pollMs) {
  // Stored before either branch, because StartTimer reads them.
  mStatusMs = statusMs;
  mPollMs = pollMs;
  if (!mModeless) return ShowModal();
  if (mWindow) mWindow->MakeKeyAndOrderFront();
  StartTimer();
  return true;
}

bool DialogCocoaImpl::CloseWindow(bool ok) {
  bool answer = true;
  if (mModeless) {
    StopTimer();
    // Lets a tick that is being handled finish before the window goes.
    ui::SleepForTimeInterval(0.25);
    answer = mWindow && !mWindow->IsClosed();
    if (answer) {
      mWindow->OrderOut();
      mWindow->Close();
    }
  } else {
    // Only sets the outcome. ShowModal is still looping further up the stack, and it closes the
    // window itself when it sees mDone.
    HideModal(ok);
  }
  Cleanup();
  return answer;
}

bool DialogCocoaImpl::ShowModal() {
  // Cleared on each run, so the outcome of an earlier one cannot end this loop or become its
  // answer.
  mDone = false;
  mSuccess = false;
  if (!mWindow) return false;
  ui::Application& app = ui::Application::Shared();
  ui::ModalSession* session = app.BeginModalSession(*mWindow);
  StartTimer();
  // Each pass lets the session handle events, then checks mDone, which HideModal or the close box
  // sets from within those events. If the session stops for another reason, mSuccess is still
  // false and the dialog counts as cancelled.
  while (app.RunModalSession(session) == ui::kModalResponseContinue && !DoneWithModal()) {
  }
  app.EndModalSession(session);
  // However the loop ended, no tick may reach the dialog after it.
  StopTimer();
  mWindow->OrderOut();
  mWindow->Close();
  // After CloseWindow this is the second call; it then finds the callback cleared already and no
  // pool left to drain.
  Cleanup();
  return mSuccess;
}

void DialogCocoaImpl::HideModal(bool ok) {
  mSuccess = ok;
  mDone = true;
  StopTimer();
}

void DialogCocoaImpl::StartTimer() {
  mSubIntevalNum = 0;
  mSubIntervalIs = 0;
  mTickCount = 0;
  // A negative period counts as 0, meaning off.
  const int s = std::max(mStatusMs, 0), p = std::max(mPollMs, 0);
  int period = 0;
  if (s > 0 && p > 0) {
    // The timer runs at the shorter period and the longer one is counted in whole ticks. Status
    // 1000 and poll 300 give a 300 ms timer and 1000 / 300 = 3, so status comes every 900 ms.
    if (p < s) {
      period = p;
      mSubIntervalIs = 1;
      mSubIntevalNum = s / p;
    } else {
      // Equal periods land here too, with a ratio of 1: each timer tick then sends status first
      // and poll after it.
      period = s;
      mSubIntervalIs = 2;
      mSubIntevalNum = p / s;
    }
  } else {
    period = s > 0 ? s : p;
  }
  // Removes an earlier timer, so a second call cannot leave two running.
  StopTimer();
  if (period <= 0) return;
  mTimer = ui::Timer::Make(period / 1000.0, true, [this](ui::Timer&) { OnTimerAction(); });
  // A modal session runs the loop in the modal panel mode, where a timer added for another mode
  // would not fire.
  ui::RunLoop::Current().AddTimer(
      mTimer, mModeless ? ui::RunLoopMode::kCommon : ui::RunLoopMode::kModalPanel);
}

void DialogCocoaImpl::StopTimer() {
  // Resetting the pointer alone would not stop the ticks, since the run loop was given the timer
  // as well.
  if (mTimer) mTimer->Invalidate();
  mTimer.reset();
}

// Can run more than once: the pool is drained only while it exists. Without the flag it lives
// until this object is destroyed.
void DialogCocoaImpl::Cleanup() {
  if (mFreeAutoReleaseOnExit && mPool) {
    mPool->Drain();
    mPool.reset();
  }
  mCallbackObj = nullptr;
}

void DialogCocoaImpl::StatusTick() {
  if (mCallbackObj) mCallbackObj->DialogProc(-1, -1);
}

void DialogCocoaImpl::PollTick() {
  if (mCallbackObj) mCallbackObj->DialogProc(-2, -1);
}

void DialogCocoaImpl::OnTimerAction() {
  const bool statusSet = mStatusMs > 0, pollSet = mPollMs > 0;
  if (pollSet) {
    // With both periods set, mSubIntervalIs is 1 or 2, so anything but 1 means status is the
    // faster one.
    if (statusSet && mSubIntervalIs != 1) {
      StatusTick();
    } else {
      PollTick();
    }
  } else if (statusSet) {
    StatusTick();
  }
  ++mTickCount;
  // The slower period is sent after the faster one in the same tick. At a ratio of 3, ticks 1 and
  // 2 send only the fast one, tick 3 sends both and the count restarts. If the fast handler called
  // CloseWindow, the callback is null by now and the slow tick is dropped.
  if (mSubIntervalIs != 0 && mTickCount >= mSubIntevalNum) {
    if (mSubIntervalIs == 1) {
      StatusTick();
    } else {
      PollTick();
    }
    mTickCount = 0;
  }
}

// The tag is the control id set in AddControl. No value is sent along, so the dialog fetches a
// pop-up's selection itself.
void DialogCocoaImpl::OnAction(ui::Control& sender) {
  if (mCallbackObj) mCallbackObj->DialogProc(sender.Tag(), -1);
}

// Sends the same call as the end of editing, so the dialog cannot tell the two apart.
void DialogCocoaImpl::ControlTextDidBeginEditing(ui::TextField& field) {
  if (mCallbackObj) mCallbackObj->DialogProc(field.Tag(), 0);
}

void DialogCocoaImpl::ControlTextDidEndEditing(ui::TextField& field) {
  if (mCallbackObj) mCallbackObj->DialogProc(field.Tag(), 0);
}

bool DialogCocoaImpl::WindowShouldClose(ui::Window&) {
  // The close box ends the dialog as cancel; the window itself is closed
  // by the dialog, never by the system.
  mSuccess = false;
  // The modal loop sees this and closes the window. DialogProc is not called, so texts still being
  // edited are not handed over.
  mDone = true;
  return false;
}

// A view or window object that refuses first responder status gets no key presses, so KeyDown
// depends on this answer.
bool DialogCocoaImpl::AcceptsFirstResponder() { return true; }

void DialogCocoaImpl::KeyDown(const ui::KeyEvent& event) {
  // Unmapped keys are passed on as -1, which a DoHotKey override must expect.
  if (mCallbackObj) mCallbackObj->DoHotKey(MapKeyEvent(event));
}
