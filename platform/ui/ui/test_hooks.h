// Test hooks of the headless toolkit: scripted user events, the stepped
// clock, a look at the toolkit's state, and pictures of windows as PNG.
// Only tests (and the stand-in host) include this; the code under test
// talks to the toolkit through its ordinary headers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/canvas.h"
#include "ui/ui_api.h"
#include "ui/view.h"
#include "ui/window.h"

namespace ui::test {

// One scripted user action. Events act on the key window (inside a modal
// session, the session's window); they are dropped when their target is
// missing, hidden, disabled or of the wrong kind.
struct Event {
  enum class Kind {
    kClick,            // push button or check box with the tag
    kTypeText,         // editable text field: begin editing, replace text, end editing
    kChoosePopUpItem,  // pop-up: select the entry, send the action
    kCloseBox,         // the window's close box
    kKey,              // key press to the first responder
    kAdvance,          // move the clock, servicing the timers of the current mode
    kCall,             // run a test's function (to look at the state mid-session)
  };
  Kind kind = Kind::kCall;
  int tag = 0;
  int index = 0;
  std::string text;
  uint16_t keyCode = 0;
  double ms = 0;
  std::function<void()> call;
};

UI_API Event Click(int tag);
UI_API Event TypeText(int tag, std::string text);
UI_API Event ChoosePopUpItem(int tag, int index);
UI_API Event CloseBox();
UI_API Event Key(uint16_t keyCode, std::string characters);
UI_API Event Advance(double ms);
UI_API Event Call(std::function<void()> call);

// Queues events for the modal session steps to come, one event a step.
UI_API void Post(Event event);
UI_API void Post(std::vector<Event> events);
// Delivers an event now (outside modal sessions, in the default mode);
// false when it was dropped.
UI_API bool Send(const Event& event);
UI_API size_t PendingEvents();
UI_API int DroppedEvents();
// Modal session steps that found no event left and aborted the session.
UI_API int StarvedModalSteps();

// Moves the clock by ms, servicing the timers of the default mode.
UI_API void AdvanceClock(double ms);
UI_API double ClockMs();

// Back to a fresh toolkit: no queued events, clock at 0, no timers,
// counters cleared, no application delegate, not running or terminated.
// Windows still alive stay alive.
UI_API void Reset();

UI_API std::vector<Window*> Windows();
// The first live window with exactly this title, or null.
UI_API Window* FindWindow(std::string_view title);
UI_API int LiveWindowCount();
UI_API int ScheduledTimerCount();
UI_API int PoolsCreated();
UI_API int PoolsDrained();

// The control with the tag in the window's content, of the given kind.
template <typename T>
T* ControlWithTag(Window& window, int tag) {
  View* v = window.ContentView() ? window.ContentView()->ViewWithTag(tag) : nullptr;
  return dynamic_cast<T*>(v);
}

// A picture of the window's content: its backing canvas with every shown
// view drawn on top as a plain placeholder shape.
UI_API Canvas Render(Window& window);
// Writes the canvas as an 8-bit RGBA PNG; false (and a reason) on failure.
UI_API bool SavePng(const Canvas& canvas, const std::string& path, std::string* error = nullptr);

}  // namespace ui::test
