/*
 * Stores overlay primitives by value in a fixed array, filled from the front. AddPrimitive writes
 * the slots and QueryPrimitive reads them back; Copy chains the two, reading from the other list
 * and appending here.
 */
#include "frame/util_display_list.h"

namespace {

bool IsRect(UtilPrimitive type) {
  return type == kUtilPrimitivePreviewRect || type == kUtilPrimitiveCardRect;
}

}  // namespace

long CUtilDisplayList::Open() { return 0; }
long CUtilDisplayList::Close() { return 0; }

void CUtilDisplayList::AddPrimitive(UtilPrimitive type, void* data, CUtilColor& colour,
                                    CUtilPoint& point) {
  if (mCount >= kCapacity) return;
  Slot& slot = mSlots[mCount];
  slot.type = type;
  slot.colour.Copy(colour);
  slot.point.Copy(point);
  // A slot given up by Copy may still hold an earlier primitive's text or
  // rectangle: without data of its own the new one starts empty.
  static const CUtilString kNoText;
  static const CUtilRect kNoRect;
  const bool haveText = type == kUtilPrimitiveText && data != nullptr;
  const bool haveRect = IsRect(type) && data != nullptr;
  // The type alone decides how data is cast, so a caller must pass the object that matches it.
  slot.text = haveText ? *static_cast<const CUtilString*>(data) : kNoText;
  slot.rect.Copy(haveRect ? static_cast<const CUtilRect*>(data) : &kNoRect);
  ++mCount;
}

bool CUtilDisplayList::QueryPrimitive(int index, UtilPrimitive* type, CUtilColor* colour,
                                      CUtilPoint* point, CUtilRect* rect, CUtilString* text) {
  if (index < 0 || index >= mCount) return false;
  const Slot& slot = mSlots[index];
  if (type) *type = slot.type;
  if (colour) colour->Copy(slot.colour);
  if (point) point->Copy(slot.point);
  if (slot.type == kUtilPrimitiveText) {
    if (text) *text = slot.text;
    return true;
  }
  if (IsRect(slot.type)) {
    if (rect) rect->Copy(slot.rect);
    return true;
  }
  // Copy relies on this false to skip primitives of other types.
  return false;
}

int CUtilDisplayList::QueryPrimitiveCount() { return mCount; }

void CUtilDisplayList::Copy(CUtilDisplayList* other) {
  // Copying onto itself would clear the count before anything was read.
  if (other == nullptr || other == this) return;
  // Only the count is reset; old slot contents stay until AddPrimitive overwrites them.
  mCount = 0;
  const int count = other->QueryPrimitiveCount();
  for (int i = 0; i < count; ++i) {
    UtilPrimitive type;
    CUtilColor colour;
    CUtilPoint point;
    CUtilRect rect;
    CUtilString text;
    if (!other->QueryPrimitive(i, &type, &colour, &point, &rect, &text)) continue;
    // Only text and rectangles get this far, so whatever is not text is a rectangle. Passing
    // addresses of locals works because AddPrimitive copies the data before returning.
    AddPrimitive(type, type == kUtilPrimitiveText ? static_cast<void*>(&text) : &rect, colour,
                 point);
  }
}
