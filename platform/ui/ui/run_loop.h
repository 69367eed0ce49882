// Timers and the main run loop, on a clock that only the tests move (see
// ui/test_hooks.h). A timer fires when the run loop is serviced in one of
// the modes it was added for and the clock has reached its fire time;
// every due tick fires, in time order. Ticks missed while the run loop was
// not serviced in a timer's modes (or while the thread slept) come as one.
#pragma once

#include <functional>
#include <memory>

#include "ui/ui_api.h"

namespace ui {

enum class RunLoopMode {
  kDefault,     // outside modal sessions
  kModalPanel,  // inside modal sessions
  kCommon,      // both
};

class UI_API Timer {
 public:
  using Handler = std::function<void(Timer&)>;

  // Intervals below 0.1 ms are taken as 0.1 ms.
  static std::shared_ptr<Timer> Make(double intervalSeconds, bool repeats, Handler handler);
  Timer(double intervalSeconds, bool repeats, Handler handler);

  double TimeInterval() const { return interval_; }
  bool Repeats() const { return repeats_; }
  bool IsValid() const { return valid_; }
  // Stops the timer for good; the run loop lets go of it.
  void Invalidate() { valid_ = false; }
  void Fire();

 private:
  double interval_;
  bool repeats_;
  bool valid_ = true;
  Handler handler_;
};

class UI_API RunLoop {
 public:
  // The main thread's run loop.
  static RunLoop& Current();
  // Schedules the timer one interval from now.
  void AddTimer(std::shared_ptr<Timer> timer, RunLoopMode mode);
  // kModalPanel while a modal session handles an event, else kDefault.
  RunLoopMode CurrentMode() const;

 private:
  RunLoop() = default;
};

// Seconds on the toolkit's clock.
UI_API double ClockNow();
// The calling thread sleeps: the clock moves on; the run loop is not
// serviced, so timers wait until it next is.
UI_API void SleepForTimeInterval(double seconds);

}  // namespace ui
