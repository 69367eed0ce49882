/*
 * Draws preview frames into a host view and fills the view black on start, on reset and when no
 * frame is given. The displaying flag in the window record, set by start and cleared by stop,
 * decides whether a frame is accepted. The drawing context is fetched from the view on each call
 * and not kept in the record. A frame passes the layout check, is placed, is flipped if needed,
 * then drawn and flushed.
 */
#include "recorder/pn_video_window.h"

#include "foundation/view_functions.h"

namespace {

void FillBlack(ui::GraphicsContext* context, void* view) {
  if (!context) return;
  context->FillRect(getNSViewFrame(view), ui::Color{0, 0, 0, 255});
  context->Flush();
}

// The pixel layout of the frame's rows: 8 bits a component, with or without
// a spare fourth byte. Others would be read outside the rows: not drawn.
bool PixelOrderOf(const PNVideoFrame& frame, ui::PixelOrder& order) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return false;
  // Whole-number division: a width of 640 with 1920 bytes a row gives 3, with 2560 gives 4. The
  // checks above keep the divisor from being zero.
  switch (frame.rowBytes / frame.width) {
    case 3: order = ui::PixelOrder::kRGB; return true;
    case 4: order = ui::PixelOrder::kRGBX; return true;
    default: return false;
  }
}

}  // namespace

PNVideoWindowNode* PNCreateVideoWindow(void* view, const char*, const PNVideoRect* rect) {
  if (!view) return nullptr;
  auto* window = new PNVideoWindowNode;
  window->view = view;
  if (rect) window->rect = *rect;
  return window;
}

int PNResetVideoWindow(PNVideoWindowNode* window, const PNVideoRect* rect) {
  if (!window) return kPnErrFailure;
  // The view and the displaying flag are carried over the reset, so a running preview goes on. A
  // null rect leaves the rectangle all zero.
  const void* view = window->view;
  const uint8_t displaying = window->displaying;
  *window = PNVideoWindowNode{};
  window->view = const_cast<void*>(view);
  window->displaying = displaying;
  if (rect) window->rect = *rect;
  FillBlack(getCGContextRefFromNSView(window->view), window->view);
  return kPnErrSuccess;
}

int PNStartDisplayVideoFrame(PNVideoWindowNode* window, int, int) {
  // A second start succeeds without blackening the picture already shown.
  if (!window || window->displaying) return kPnErrSuccess;
  window->displaying = 1;
  FillBlack(getCGContextRefFromNSView(window->view), window->view);
  return kPnErrSuccess;
}

int PNStopDisplayVideoFrame(PNVideoWindowNode* window) {
  if (!window || !window->displaying) return kPnErrFailure;
  window->displaying = 0;
  return kPnErrSuccess;
}

int PNDestroyVideoWindow(PNVideoWindowNode* window) {
  delete window;
  return kPnErrSuccess;
}

int PNDisplayVideoFrame(PNVideoWindowNode* window, const PNVideoFrame* frame, int, int centre) {
  if (!window || !window->displaying) return kPnErrFailure;
  ui::GraphicsContext* context = getCGContextRefFromNSView(window->view);
  if (!context) return kPnErrFailure;
  if (!frame) {
    FillBlack(context, window->view);
    return kPnErrSuccess;
  }
  ui::PixelOrder order;
  if (!PixelOrderOf(*frame, order)) return kPnErrFailure;
  // Placement follows the view's current frame, not the stored rect.
  const ui::Rect bounds = getNSViewFrame(window->view);
  ui::Rect target = bounds;
  if (centre) {
    context->FillRect(bounds, ui::Color{0, 0, 0, 255});
    // An 800 by 600 view at origin 0 puts a 640 by 480 frame at 80, 60. A frame larger than the
    // view gets a negative offset.
    const int x = static_cast<int>(bounds.origin.x) +
                  (static_cast<int>(bounds.size.width) - frame->width) / 2;
    const int y = static_cast<int>(bounds.origin.y) +
                  (static_cast<int>(bounds.size.height) - frame->height) / 2;
    target = ui::MakeRect(x, y, frame->width, frame->height);
  }
  const bool flip = frame->orientation == 0;
  if (flip) {
    // Rows stored bottom first: turn the picture over about its rectangle.
    context->SaveGState();
    // Maps y to 2 * origin.y + height - y: with origin 60 and height 480, 60 and 540 change
    // places, so the target covers the same area.
    context->TranslateCTM(target.origin.x, target.origin.y + target.size.height);
    context->ScaleCTM(1, -1);
    context->TranslateCTM(-target.origin.x, -target.origin.y);
  }
  context->DrawImage(target, frame->pixels, frame->width, frame->height, frame->rowBytes, order);
  if (flip) context->RestoreGState();
  context->Flush();
  return kPnErrSuccess;
}
