/*
 * Passes a dialog's calls to the one DialogCocoaImpl that the constructor creates and the
 * destructor deletes, converting rectangles and reordering control arguments on the way.
 */
#include "foundation/dialog_mac.h"

#include "foundation/dialog_base.h"
#include "foundation/dialog_impl.h"
#include "foundation/util_rect.h"

namespace {

ui::Rect ToPoints(const CUtilRect& rect) {
  return ui::MakeRect(rect.QueryLeft(), rect.QueryTop(), rect.QueryWidth(), rect.QueryHeight());
}

}  // namespace

CDialogMac::CDialogMac(void* callback, CUtilRect rect, bool modeless, bool freePoolOnExit)
    : mImpl(new DialogCocoaImpl(ToPoints(rect), modeless, freePoolOnExit)) {
  // The cast only undoes a conversion to void*, so the caller must pass a CDialogBase pointer; a
  // pointer to another type would not be adjusted.
  mImpl->SetCallback(static_cast<CDialogBase*>(callback));
}

CDialogMac::~CDialogMac() { delete mImpl; }

bool CDialogMac::AddControl(int type, int id, CUtilRect rect, const char* name) {
  // The back end takes id before type; both are int, so the compiler would not notice them
  // swapped.
  return mImpl->AddControl(id, type, ToPoints(rect), name);
}

bool CDialogMac::ShowWindow(int statusMs, int pollMs) {
  return mImpl->ShowWindow(statusMs, pollMs);
}

bool CDialogMac::SetWindowTitle(const char* title) {
  mImpl->SetWindowTitle(title);
  return true;
}

bool CDialogMac::GetControlString(int type, int id, char* out, size_t outSize) {
  return mImpl->GetControlString(id, type, out, outSize);
}

bool CDialogMac::GetControlValue(int type, int id, int* out) {
  return mImpl->GetControlValue(id, type, out);
}

bool CDialogMac::UpdateControl(int type, int id, const void* data1, const void* data2) {
  return mImpl->UpdateControl(id, type, data1, data2);
}

bool CDialogMac::CloseWindow(bool ok) { return mImpl->CloseWindow(ok); }

bool CDialogMac::SetEnabled(int id, bool enabled) { return mImpl->SetControlEnabled(id, enabled); }

bool CDialogMac::SetVisible(int id, bool visible) { return mImpl->SetControlVisible(id, visible); }
