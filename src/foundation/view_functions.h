// Plain functions the monitor-view code and the dialogs use on host views
// and windows: a drawing context and the frame of a view, and showing or
// hiding a window by its title. Main thread only.
#pragma once

#include <memory>

#include "ui/toolkit.h"

// A short-lived helper per call, with its own autorelease pool.
class CocoaHelperImpl {
 public:
  CocoaHelperImpl();
  ~CocoaHelperImpl();
  CocoaHelperImpl(const CocoaHelperImpl&) = delete;
  CocoaHelperImpl& operator=(const CocoaHelperImpl&) = delete;

  ui::GraphicsContext* ContextOfView(ui::View* view);
  ui::Rect FrameOfView(ui::View* view);
  // The first window whose title equals `title`, ignoring ASCII case.
  ui::Window* WindowWithName(const char* title);

 private:
  std::unique_ptr<ui::AutoreleasePool> mPool;
};

// The drawing context of the window that holds the view (a ui::View*);
// null for a null view or one in no window. It lives as long as the window.
ui::GraphicsContext* getCGContextRefFromNSView(void* view);
// The view's frame in its superview; all zero for a null view.
ui::Rect getNSViewFrame(void* view);
// Takes the first window with that title (any case) off the screen, or
// brings it to the front; nothing when none matches.
void hideWindowWithName(const char* title);
void showWindowWithName(const char* title);
