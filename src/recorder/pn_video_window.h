// The video window: draws preview frames into a view of the host through
// the view's drawing context (view_functions.h gives the context and the
// view's frame). Main thread, or whichever thread owns the view's drawing.
#pragma once

#include <cstdint>

#include "foundation/pn_err.h"

struct PNVideoRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct PNVideoWindowNode {
  void* view = nullptr;  // the host view (a ui::View*)
  PNVideoRect rect;
  // Reset whenever the rectangle is set; kept for the record's shape.
  int32_t reserved0 = 0;
  int32_t reserved1 = 0;
  float scaleX = -1.0f;
  float scaleY = -1.0f;
  int32_t reserved2 = 0;
  int32_t reserved3 = 0;
  int32_t reserved4 = 0;
  int32_t one = 1;
  uint8_t displaying = 0;
};

// The pixel-format code of previews.
inline constexpr uint32_t kPNPixelFormatRGBA = 0x72676261;  // 'rgba'

struct PNVideoFrame {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;
  int32_t one0 = 1;
  int32_t one1 = 1;
  uint32_t pixelFormat = kPNPixelFormatRGBA;
  // 1: rows run top to bottom and are drawn as stored; 0: bottom to top,
  // drawn flipped vertically.
  int32_t orientation = 1;
  float xScale = 1.0f;  // view size / frame size; not used for drawing
  float yScale = 1.0f;
};

// Null for a null view; else a window on the view with the rectangle, not
// displaying. The name is not used.
PNVideoWindowNode* PNCreateVideoWindow(void* view, const char* name, const PNVideoRect* rect);
// Stores the rectangle, resets the other values, fills the view black: 0
// (-2 for a null window).
int PNResetVideoWindow(PNVideoWindowNode* window, const PNVideoRect* rect);
// Nothing for a null or displaying window; else marks it displaying and
// fills the view black. 0; the size is not used.
int PNStartDisplayVideoFrame(PNVideoWindowNode* window, int width, int height);
// -2 when not displaying; else clears the flag: 0.
int PNStopDisplayVideoFrame(PNVideoWindowNode* window);
int PNDestroyVideoWindow(PNVideoWindowNode* window);  // frees: 0
// -2 for a null or not displaying window. Without a frame the view is
// filled black. With one, the frame is drawn scaled to the whole view, or,
// when centring, at its own size in the middle of a black view; frames of
// orientation 0 are drawn flipped. The third argument is not used. 0.
int PNDisplayVideoFrame(PNVideoWindowNode* window, const PNVideoFrame* frame, int value,
                        int centre);
