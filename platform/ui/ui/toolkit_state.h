// The toolkit's process-wide state, shared by its source files. Not part of
// the toolkit's interface.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "ui/application.h"
#include "ui/run_loop.h"
#include "ui/test_hooks.h"

namespace ui {

struct ModalSession {
  Window* window = nullptr;
  bool stop = false;
  bool abort = false;
};

namespace detail {

struct ScheduledTimer {
  std::shared_ptr<Timer> timer;
  RunLoopMode mode;
  int64_t fireAtUs;
  int64_t intervalUs;
  uint64_t order;
};

struct State {
  std::vector<Window*> windows;  // live and not closed, in creation order
  Window* key = nullptr;
  std::vector<ModalSession*> sessions;  // innermost last
  std::deque<test::Event> queue;
  int dropped = 0;
  int starved = 0;
  int64_t nowUs = 0;
  RunLoopMode mode = RunLoopMode::kDefault;
  std::vector<ScheduledTimer> timers;
  uint64_t nextOrder = 0;
  int poolsCreated = 0;
  int poolsDrained = 0;
  ApplicationDelegate* appDelegate = nullptr;
  bool running = false;     // inside Application::Run
  bool terminated = false;  // Application::Terminate ended the application
};

State& GetState();
// Fires, in time order, every due tick of the timers serviced in `mode`
// up to the target time, then sets the clock to it.
void Service(int64_t targetUs, RunLoopMode mode);
// Delivers one scripted event in the current mode; false when dropped.
bool Deliver(const test::Event& event);
void ForgetWindow(Window* window);
// A window closed: ends a running application whose delegate asks for it
// when that was the last window.
void WindowClosed();

}  // namespace detail
}  // namespace ui
