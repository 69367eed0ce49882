#include "ui/run_loop.h"

#include <algorithm>
#include <cmath>

#include "ui/toolkit_state.h"

namespace ui {

namespace {

constexpr double kShortestInterval = 0.0001;

bool Serviced(RunLoopMode added, RunLoopMode now) {
  return added == RunLoopMode::kCommon || added == now;
}

}  // namespace

std::shared_ptr<Timer> Timer::Make(double intervalSeconds, bool repeats, Handler handler) {
  return std::make_shared<Timer>(intervalSeconds, repeats, std::move(handler));
}

Timer::Timer(double intervalSeconds, bool repeats, Handler handler)
    : interval_(std::max(intervalSeconds, kShortestInterval)),
      repeats_(repeats),
      handler_(std::move(handler)) {}

void Timer::Fire() {
  if (!valid_) return;
  if (handler_) handler_(*this);
  if (!repeats_) valid_ = false;
}

RunLoop& RunLoop::Current() {
  static RunLoop loop;
  return loop;
}

void RunLoop::AddTimer(std::shared_ptr<Timer> timer, RunLoopMode mode) {
  if (!timer || !timer->IsValid()) return;
  auto& state = detail::GetState();
  int64_t interval = std::llround(timer->TimeInterval() * 1e6);
  state.timers.push_back(
      {std::move(timer), mode, state.nowUs + interval, interval, state.nextOrder++});
}

RunLoopMode RunLoop::CurrentMode() const { return detail::GetState().mode; }

double ClockNow() { return detail::GetState().nowUs / 1e6; }

void SleepForTimeInterval(double seconds) {
  if (seconds > 0) detail::GetState().nowUs += std::llround(seconds * 1e6);
}

namespace detail {

void Service(int64_t targetUs, RunLoopMode mode) {
  State& state = GetState();
  for (;;) {
    // The earliest due tick among the serviced timers; ties go to the timer
    // added first. Re-scanned after every tick, since handlers may add or
    // invalidate timers.
    int best = -1;
    for (size_t i = 0; i < state.timers.size(); ++i) {
      const ScheduledTimer& t = state.timers[i];
      if (!t.timer->IsValid() || !Serviced(t.mode, mode) || t.fireAtUs > targetUs) continue;
      if (best < 0 || t.fireAtUs < state.timers[best].fireAtUs ||
          (t.fireAtUs == state.timers[best].fireAtUs && t.order < state.timers[best].order)) {
        best = static_cast<int>(i);
      }
    }
    if (best < 0) break;
    ScheduledTimer& due = state.timers[best];
    if (due.fireAtUs < state.nowUs) {
      // Ticks missed while the loop was not serviced in this timer's modes
      // come as one, and the timer keeps its rhythm from there.
      int64_t missed = (state.nowUs - due.fireAtUs) / due.intervalUs + 1;
      due.fireAtUs += missed * due.intervalUs;
    } else {
      state.nowUs = due.fireAtUs;
      due.fireAtUs += due.intervalUs;
    }
    std::shared_ptr<Timer> timer = due.timer;
    timer->Fire();
  }
  state.nowUs = std::max(state.nowUs, targetUs);
  std::erase_if(state.timers, [](const ScheduledTimer& t) { return !t.timer->IsValid(); });
}

}  // namespace detail
}  // namespace ui
