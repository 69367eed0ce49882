/*
 * Implements a window's life cycle and its place in the toolkit's shared state. The constructor
 * enters the window in the process-wide list, showing it may make it the key window, and Close
 * takes it out of both. Closing is final, though the object lives on until its owner destroys it.
 */
#include "ui/window.h"

#include <algorithm>
#include <cmath>

#include "ui/graphics_context.h"
#include "ui/toolkit_state.h"
#include "ui/view.h"

namespace ui {

Responder::~Responder() = default;
bool Responder::AcceptsFirstResponder() { return false; }
void Responder::KeyDown(const KeyEvent&) {}

WindowDelegate::~WindowDelegate() = default;
bool WindowDelegate::WindowShouldClose(Window&) { return true; }

Window::Window(Rect contentRect, unsigned styleMask, BackingStore backing, bool defer)
    : contentRect_(contentRect), styleMask_(styleMask), backing_(backing), defer_(defer) {
  content_ =
      std::make_unique<View>(MakeRect(0, 0, contentRect.size.width, contentRect.size.height));
  // Marks the root of the view tree; View::GetWindow climbs to it from any descendant.
  content_->window_ = this;
  // Negative sizes count as 0 and fractions round up, so a width of 100.2 gets 101 pixels.
  canvas_.Resize(static_cast<int>(std::ceil(std::max(contentRect.size.width, 0.0))),
                 static_cast<int>(std::ceil(std::max(contentRect.size.height, 0.0))),
                 kWindowBackground);
  detail::GetState().windows.push_back(this);
}

Window::~Window() { detail::ForgetWindow(this); }

bool Window::MakeFirstResponder(Responder* responder) {
  // Null skips the check and clears the first responder; a refusal leaves the current one in
  // place.
  if (responder && !responder->AcceptsFirstResponder()) return false;
  firstResponder_ = responder;
  return true;
}

void Window::MakeKeyAndOrderFront() {
  if (closed_) return;
  visible_ = true;
  detail::GetState().key = this;
}

void Window::OrderFront() {
  if (!closed_) visible_ = true;
}

void Window::OrderOut() {
  visible_ = false;
  auto& state = detail::GetState();
  // No other window is promoted, so there may be no key window afterwards.
  if (state.key == this) state.key = nullptr;
}

bool Window::IsKeyWindow() const { return detail::GetState().key == this; }

void Window::Close() {
  // Hiding first gives up the key role. The window must also be off the list before WindowClosed
  // runs, because that call acts on whether this was the last one.
  OrderOut();
  closed_ = true;
  auto& windows = detail::GetState().windows;
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  detail::WindowClosed();
}

void Window::PerformClose() {
  // Without the closable style the delegate is not even asked. Close itself skips both checks.
  if (closed_ || !(styleMask_ & kWindowStyleClosable)) return;
  if (delegate_ && !delegate_->WindowShouldClose(*this)) return;
  Close();
}

GraphicsContext* Window::Context() {
  if (!context_) context_ = std::make_unique<GraphicsContext>(*this);
  return context_.get();
}

}  // namespace ui
