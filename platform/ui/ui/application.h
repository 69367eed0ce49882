// The application: its windows, the key window and modal sessions, plus
// autorelease pools. One per process, used from the main thread only.
#pragma once

#include <vector>

#include "ui/ui_api.h"

namespace ui {

class Window;

// Answers of a modal session step.
inline constexpr int kModalResponseStop = -1000;
inline constexpr int kModalResponseAbort = -1001;
inline constexpr int kModalResponseContinue = -1002;

struct ModalSession;

class UI_API Application {
 public:
  static Application& Shared();

  // Live, not closed windows, in the order they were created.
  std::vector<Window*> Windows() const;
  Window* KeyWindow() const;

  // Makes the window key and visible and starts a session for it.
  ModalSession* BeginModalSession(Window& window);
  // Handles the next pending event of the session and answers continue,
  // or stop/abort once StopModal/AbortModal was called. Headless, an
  // empty event queue can never fill again, so the step answers abort.
  int RunModalSession(ModalSession* session);
  void EndModalSession(ModalSession* session);
  void StopModal();
  void AbortModal();
  // The window of the innermost running session, or null.
  Window* ModalWindow() const;

 private:
  Application() = default;
};

// A pool of deferred releases. The toolkit has nothing to defer; the pool
// only records that it was drained, which tests may check.
class UI_API AutoreleasePool {
 public:
  AutoreleasePool();
  ~AutoreleasePool();
  AutoreleasePool(const AutoreleasePool&) = delete;
  AutoreleasePool& operator=(const AutoreleasePool&) = delete;
  void Drain();
  bool IsDrained() const { return drained_; }

 private:
  bool drained_ = false;
};

}  // namespace ui
