// DialogCocoaImpl: the window side of a table-driven dialog. It owns one
// window, creates the controls and finds them again by tag (the control
// id), runs the modal session, drives the status and poll timers, maps key
// presses, and calls back into the dialog object. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit.h"

class CDialogBase;

// One row of the key table: a key's name and the code the dialog receives.
struct KeyMapping {
  char name[8];
  int32_t code;
};
inline constexpr int kKeyMappingCount = 70;
extern const KeyMapping KeyMappingArray[kKeyMappingCount];

// The dialog's code for a key press: the navigation keys by their hardware
// code, any other key by the (at most 8 bytes of) text it typed; -1 when
// the key table does not know it.
int MapKeyEvent(const ui::KeyEvent& event);

// The entries of a pop-up as the dialog hands them over (data2 of
// UpdateControl for type 3).
using DialogStringList = std::vector<std::string>;

class DialogCocoaImpl : public ui::Responder,
                        public ui::WindowDelegate,
                        public ui::TextFieldDelegate {
 public:
  // Creates the window with the given content rectangle (titled, closable,
  // textured background; floating level) and makes this object its
  // delegate and first responder.
  DialogCocoaImpl(ui::Rect contentRect, bool modeless, bool freePoolOnExit);
  ~DialogCocoaImpl() override;
  DialogCocoaImpl(const DialogCocoaImpl&) = delete;
  DialogCocoaImpl& operator=(const DialogCocoaImpl&) = delete;

  void SetCallback(CDialogBase* callback) { mCallbackObj = callback; }

  // Creates the control of a table type at a rectangle given as left, top
  // (from the top of the content), width and height in points. False for
  // an unknown type.
  bool AddControl(int id, int type, ui::Rect rect, const char* name);
  // Types 2, 4, 8: data1 is the text. Type 3: data2 is a DialogStringList,
  // *data1 the entry to select. Type 5: *data1 is the state. Types 1, 6, 7:
  // nothing. False for an unknown type; a missing control is ignored.
  bool UpdateControl(int id, int type, const void* data1, const void* data2);
  // Type 5: the check box's state; type 3: the selected entry (false with 0
  // when none). Types 1, 2, 4, 6, 7, 8 answer true without a value.
  bool GetControlValue(int id, int type, int* value);
  // Types 2, 4, 8: the control's text, cut to the buffer (always
  // terminated, never in the middle of a character). Others: empty, false.
  bool GetControlString(int id, int type, char* out, size_t outSize);
  bool SetControlVisible(int id, bool visible);
  bool SetControlEnabled(int id, bool enabled);
  void SetWindowTitle(const char* title);

  // Stores the periods; a modal window runs its session and answers
  // whether it ended as OK; a modeless one comes to the front with its
  // timer running, and the answer is true.
  bool ShowWindow(int statusMs, int pollMs);
  bool CloseWindow(bool ok);
  bool ShowModal();
  void HideModal(bool ok);
  bool DoneWithModal() const { return mDone; }
  void StartTimer();
  void StopTimer();
  void Cleanup();

  // What the window's controls, fields, close box and keys send.
  void OnAction(ui::Control& sender);
  void ControlTextDidBeginEditing(ui::TextField& field) override;
  void ControlTextDidEndEditing(ui::TextField& field) override;
  bool WindowShouldClose(ui::Window& window) override;
  bool AcceptsFirstResponder() override;
  void KeyDown(const ui::KeyEvent& event) override;
  void OnTimerAction();

  ui::Window* GetWindow() const { return mWindow.get(); }
  // Ticks of the timer per tick of the slower period, and which period is
  // the slower: 0 one period only, 1 status, 2 poll.
  int SubIntervalNum() const { return mSubIntevalNum; }
  int SubIntervalIs() const { return mSubIntervalIs; }

 private:
  ui::Control* ControlWithTag(int id) const;
  void StatusTick();
  void PollTick();

  std::unique_ptr<ui::Window> mWindow;
  std::unique_ptr<ui::AutoreleasePool> mPool;
  std::shared_ptr<ui::Timer> mTimer;
  bool mDone = false;
  bool mSuccess = false;
  bool mModeless = false;
  bool mFreeAutoReleaseOnExit = false;
  CDialogBase* mCallbackObj = nullptr;
  int mSubIntevalNum = 0;
  int mSubIntervalIs = 0;
  int mStatusMs = 0;
  int mPollMs = 0;
  // Timer ticks since the last slow tick; each dialog counts its own, from
  // the moment its timer starts.
  int mTickCount = 0;
};
