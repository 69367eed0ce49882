// CUtilDisplayList: the overlay that travels with a played frame: at most
// six primitives (text lines and rectangles), each with a colour and a
// point. The list holds copies of everything it is given.
//
// Text: the point is where the baseline starts, in pixels from the
// picture's left and top; text is drawn white on a black outline.
// Rectangles: left, top, right and bottom are percentages of the frame;
// the point's x (and on card frames its y) is the line thickness; the
// colour is the line colour. Type 2 is drawn on the preview, type 3 into
// card frames.
#pragma once

#include <cstdint>

#include "foundation/util_color.h"
#include "foundation/util_rect.h"
#include "foundation/util_string.h"

enum UtilPrimitive : int32_t {
  kUtilPrimitiveText = 1,
  kUtilPrimitivePreviewRect = 2,
  kUtilPrimitiveCardRect = 3,
};

class CUtilDisplayList {
 public:
  static constexpr int kCapacity = 6;

  CUtilDisplayList() = default;
  virtual ~CUtilDisplayList() = default;
  CUtilDisplayList(const CUtilDisplayList&) = delete;
  CUtilDisplayList& operator=(const CUtilDisplayList&) = delete;

  virtual long Open();
  virtual long Close();
  // Appends a primitive; `data` is a CUtilString for text and a CUtilRect
  // for rectangles (not read for other types). A full list drops it.
  virtual void AddPrimitive(UtilPrimitive type, void* data, CUtilColor& colour, CUtilPoint& point);
  // Reads primitive `index` through the non-null pointers. False for an
  // index outside the list, and for a type that is neither text nor a
  // rectangle (its type, colour and point are still written).
  virtual bool QueryPrimitive(int index, UtilPrimitive* type, CUtilColor* colour, CUtilPoint* point,
                              CUtilRect* rect, CUtilString* text);
  virtual int QueryPrimitiveCount();
  // Makes this list a copy of `other`'s text and rectangle primitives.
  virtual void Copy(CUtilDisplayList* other);

 private:
  struct Slot {
    UtilPrimitive type = UtilPrimitive(0);
    CUtilString text;
    CUtilRect rect;
    CUtilColor colour;
    CUtilPoint point;
  };

  Slot mSlots[kCapacity];
  int32_t mCount = 0;
};
