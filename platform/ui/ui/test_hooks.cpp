/*
 * Plays scripted user events into the toolkit and reports or draws what came of them. All
 * functions work on the single State from GetState, which holds the windows, modal sessions,
 * timers, clock and event queue. Deliver handles clock and call events itself and routes the
 * others to one window, where a control must be reachable before it is acted on; whatever finds no
 * taker is counted as dropped. Post only queues events, while Send delivers at once.
 */
#include "ui/test_hooks.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/application.h"
#include "ui/toolkit_state.h"

namespace ui {
namespace detail {

// Built on the first call and shared by every caller from then on.
State& GetState() {
  static State state;
  return state;
}

void ForgetWindow(Window* window) {
  State& state = GetState();
  std::erase(state.windows, window);
  if (state.key == window) state.key = nullptr;
  // The session stays on the stack with a null window, which Deliver tests for before it uses the
  // target.
  for (ModalSession* s : state.sessions) {
    if (s->window == window) s->window = nullptr;
  }
}

void WindowClosed() {
  State& state = GetState();
  // The delegate is asked last, so it hears the question only while the application runs and no
  // window is left.
  if (state.running && state.windows.empty() && state.appDelegate &&
      state.appDelegate->ApplicationShouldTerminateAfterLastWindowClosed()) {
    Application::Shared().Terminate();
  }
}

namespace {

// A control the user can reach: present, shown and enabled.
template <typename T>
T* Reachable(Window& window, int tag) {
  T* control = test::ControlWithTag<T>(window, tag);
  // Null also stands for a tag that belongs to another kind of control, as ControlWithTag casts
  // dynamically. Looking at the ancestors matters for tab pages, where the page is hidden and not
  // the control itself.
  if (!control || control->IsHiddenOrHasHiddenAncestor() || !control->IsEnabled()) return nullptr;
  return control;
}

// False means that nothing was done to the window, and Deliver then counts the event as dropped.
bool DeliverToWindow(Window& window, const test::Event& e) {
  using Kind = test::Event::Kind;
  switch (e.kind) {
    case Kind::kClick: {
      Button* button = Reachable<Button>(window, e.tag);
      if (!button) return false;
      button->PerformClick();
      return true;
    }
    case Kind::kTypeText: {
      TextField* field = Reachable<TextField>(window, e.tag);
      if (!field || !field->IsEditable()) return false;
      if (field->Delegate()) field->Delegate()->ControlTextDidBeginEditing(*field);
      field->SetStringValue(e.text);
      // The delegate is fetched anew for each call, so one replaced by the first notification or
      // by the change of text is respected here.
      if (field->Delegate()) field->Delegate()->ControlTextDidEndEditing(*field);
      return true;
    }
    case Kind::kChoosePopUpItem: {
      PopUpButton* popup = Reachable<PopUpButton>(window, e.tag);
      if (!popup) return false;
      MenuItem* item = popup->ItemAt(e.index);
      // An entry's own enabled flag counts only when the pop-up does not enable its entries
      // automatically.
      if (!item || (!popup->AutoenablesItems() && !item->enabled)) return false;
      // Selected before the action is sent, so that the handler finds the new choice in place.
      popup->SelectItemAt(e.index);
      popup->SendAction();
      return true;
    }
    case Kind::kCloseBox:
      if (!(window.StyleMask() & kWindowStyleClosable)) return false;
      window.PerformClose();
      return true;
    case Kind::kKey: {
      Responder* responder = window.FirstResponder();
      if (!responder) return false;
      // The event counts as delivered whether or not the responder does anything with the key.
      responder->KeyDown(KeyEvent{e.keyCode, e.text});
      return true;
    }
    default: return false;
  }
}

}  // namespace

bool Deliver(const test::Event& e) {
  State& state = GetState();
  bool delivered = false;
  switch (e.kind) {
    case test::Event::Kind::kAdvance:
      // Milliseconds become whole microseconds, so 16.6667 ms moves the clock by 16667. A negative
      // time is taken as 0, which still fires timers already due. The timers serviced are those of
      // the current mode, so inside a modal session default-only timers wait.
      Service(state.nowUs + std::llround(std::max(e.ms, 0.0) * 1000), state.mode);
      delivered = true;
      break;
    case test::Event::Kind::kCall:
      if (e.call) e.call();
      delivered = true;
      break;
    default: {
      // An open session shuts out the key window entirely: if the innermost session has lost its
      // window, the event is dropped and does not fall back to state.key.
      Window* target = state.sessions.empty() ? state.key : state.sessions.back()->window;
      delivered = target && !target->IsClosed() && DeliverToWindow(*target, e);
      break;
    }
  }
  if (!delivered) ++state.dropped;
  return delivered;
}

}  // namespace detail

namespace test {

// This and the following makers set only the fields their kind uses; the others keep the defaults
// of Event.
Event Click(int tag) {
  Event e;
  e.kind = Event::Kind::kClick;
  e.tag = tag;
  return e;
}

Event TypeText(int tag, std::string text) {
  Event e;
  e.kind = Event::Kind::kTypeText;
  e.tag = tag;
  e.text = std::move(text);
  return e;
}

Event ChoosePopUpItem(int tag, int index) {
  Event e;
  e.kind = Event::Kind::kChoosePopUpItem;
  e.tag = tag;
  e.index = index;
  return e;
}

Event CloseBox() {
  Event e;
  e.kind = Event::Kind::kCloseBox;
  return e;
}

Event Key(uint16_t keyCode, std::string characters) {
  Event e;
  e.kind = Event::Kind::kKey;
  e.keyCode = keyCode;
  e.text = std::move(characters);
  return e;
}

Event Advance(double ms) {
  Event e;
  e.kind = Event::Kind::kAdvance;
  e.ms = ms;
  return e;
}

Event Call(std::function<void()> call) {
  Event e;
  e.kind = Event::Kind::kCall;
  e.call = std::move(call);
  return e;
}

void Post(Event event) { detail::GetState().queue.push_back(std::move(event)); }

void Post(std::vector<Event> events) {
  for (auto& e : events) Post(std::move(e));
}

bool Send(const Event& event) {
  auto& state = detail::GetState();
  RunLoopMode previous = state.mode;
  // The default mode holds for this one delivery and is then put back. The session stack is left
  // alone, so the choice of target in Deliver is not affected.
  state.mode = RunLoopMode::kDefault;
  bool delivered = detail::Deliver(event);
  state.mode = previous;
  return delivered;
}

size_t PendingEvents() { return detail::GetState().queue.size(); }
int DroppedEvents() { return detail::GetState().dropped; }
int StarvedModalSteps() { return detail::GetState().starved; }

void AdvanceClock(double ms) {
  auto& state = detail::GetState();
  // Goes to Service directly and leaves state.mode as it is, so a timer handler that asks for
  // CurrentMode sees the mode from before the call.
  detail::Service(state.nowUs + std::llround(std::max(ms, 0.0) * 1000), RunLoopMode::kDefault);
}

double ClockMs() { return detail::GetState().nowUs / 1000.0; }

// The window list, the key window and the session stack are not touched.
void Reset() {
  auto& state = detail::GetState();
  state.queue.clear();
  state.dropped = 0;
  state.starved = 0;
  state.nowUs = 0;
  state.mode = RunLoopMode::kDefault;
  state.timers.clear();
  // The numbering can restart because the timer list was just emptied, so no older timer is left
  // to tie with.
  state.nextOrder = 0;
  state.poolsCreated = 0;
  state.poolsDrained = 0;
  state.appDelegate = nullptr;
  state.running = false;
  state.terminated = false;
}

std::vector<Window*> Windows() { return detail::GetState().windows; }

Window* FindWindow(std::string_view title) {
  for (Window* w : detail::GetState().windows) {
    if (w->Title() == title) return w;
  }
  return nullptr;
}

int LiveWindowCount() { return static_cast<int>(detail::GetState().windows.size()); }

int ScheduledTimerCount() {
  int n = 0;
  // Invalidated timers stay in the list until the next Service sweeps them out, so the size of the
  // list could be too high.
  for (const auto& t : detail::GetState().timers) n += t.timer->IsValid();
  return n;
}

int PoolsCreated() { return detail::GetState().poolsCreated; }
int PoolsDrained() { return detail::GetState().poolsDrained; }

namespace {

void DrawTree(const View& view, Canvas& canvas) {
  // Leaves out the whole subtree, so subviews need no check of their ancestors.
  if (view.IsHidden()) return;
  if (view.Superview()) {
    Rect r = view.FrameInWindow();
    int x = static_cast<int>(std::lround(r.MinX()));
    // Views measure upwards from the bottom and the canvas downwards from the top. On a canvas 300
    // high, a view at y 20 with height 50 has MaxY 70 and starts at row 230.
    int y = static_cast<int>(std::lround(canvas.Height() - r.MaxY()));
    int w = static_cast<int>(std::lround(r.size.width));
    int h = static_cast<int>(std::lround(r.size.height));
    view.DrawPlaceholder(canvas, x, y, w, h);
  }
  // Subviews come after their parent and so are painted over it.
  for (const auto& sub : view.Subviews()) DrawTree(*sub, canvas);
}

}  // namespace

Canvas Render(Window& window) {
  Canvas canvas = window.BackingCanvas();
  if (window.ContentView()) DrawTree(*window.ContentView(), canvas);
  return canvas;
}

bool SavePng(const Canvas& canvas, const std::string& path, std::string* error) {
  if (canvas.Width() <= 0 || canvas.Height() <= 0) {
    if (error) *error = "empty canvas";
    return false;
  }
  // libpng wants the structure zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(canvas.Width());
  image.height = static_cast<png_uint_32>(canvas.Height());
  image.format = PNG_FORMAT_RGBA;
  // The 0 asks for no conversion to 8 bits, as the samples already have that size. libpng counts
  // the row stride in samples, which at one byte each equals RowBytes.
  if (!png_image_write_to_file(&image, path.c_str(), 0, canvas.Data(), canvas.RowBytes(),
                               nullptr)) {
    // Copied out first, as the message lives inside the image structure.
    if (error) *error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace test
}  // namespace ui
