/*
 * Looks up drawing contexts, frames and windows in the UI toolkit for callers that hold only an
 * untyped view pointer or a title. Each free function makes a CocoaHelperImpl, whose autorelease
 * pool spans the call and is drained when the helper goes.
 */
#include "foundation/view_functions.h"

#include <strings.h>

CocoaHelperImpl::CocoaHelperImpl() : mPool(std::make_unique<ui::AutoreleasePool>()) {}

CocoaHelperImpl::~CocoaHelperImpl() { mPool->Drain(); }

ui::GraphicsContext* CocoaHelperImpl::ContextOfView(ui::View* view) {
  ui::Window* window = view ? view->GetWindow() : nullptr;
  return window ? ui::GraphicsContext::WithWindow(*window) : nullptr;
}

ui::Rect CocoaHelperImpl::FrameOfView(ui::View* view) { return view ? view->Frame() : ui::Rect{}; }

ui::Window* CocoaHelperImpl::WindowWithName(const char* title) {
  if (!title) return nullptr;
  // Takes the first match in the order the application lists its windows.
  for (ui::Window* window : ui::Application::Shared().Windows()) {
    if (strcasecmp(window->Title().c_str(), title) == 0) return window;
  }
  return nullptr;
}

ui::GraphicsContext* getCGContextRefFromNSView(void* view) {
  return CocoaHelperImpl().ContextOfView(static_cast<ui::View*>(view));
}

ui::Rect getNSViewFrame(void* view) {
  return CocoaHelperImpl().FrameOfView(static_cast<ui::View*>(view));
}

void hideWindowWithName(const char* title) {
  // A named helper keeps its pool open until the window has been ordered out.
  CocoaHelperImpl helper;
  if (ui::Window* window = helper.WindowWithName(title)) window->OrderOut();
}

void showWindowWithName(const char* title) {
  CocoaHelperImpl helper;
  if (ui::Window* window = helper.WindowWithName(title)) window->MakeKeyAndOrderFront();
}
