// CDialogMac: the facade through which a dialog reaches its window. Each
// call forwards to the window back end (DialogCocoaImpl) and answers true
// when the back end did.
#pragma once

#include <cstddef>

class CUtilRect;
class DialogCocoaImpl;

class CDialogMac {
 public:
  // The window's content rectangle is the rectangle's left, top, width and
  // height (a dialog's rectangle starts at (0, 0)); `callback` is the
  // dialog object (CDialogBase) that receives the window's calls.
  CDialogMac(void* callback, CUtilRect rect, bool modeless, bool freePoolOnExit);
  virtual ~CDialogMac();
  CDialogMac(const CDialogMac&) = delete;
  CDialogMac& operator=(const CDialogMac&) = delete;

  bool AddControl(int type, int id, CUtilRect rect, const char* name);
  bool ShowWindow(int statusMs, int pollMs);
  bool SetWindowTitle(const char* title);
  // Copies at most outSize bytes, terminator included.
  bool GetControlString(int type, int id, char* out, size_t outSize);
  bool GetControlValue(int type, int id, int* out);
  bool UpdateControl(int type, int id, const void* data1, const void* data2);
  bool CloseWindow(bool ok);
  bool SetEnabled(int id, bool enabled);
  bool SetVisible(int id, bool visible);

  DialogCocoaImpl* Impl() const { return mImpl; }

 private:
  DialogCocoaImpl* mImpl;
};
