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

// Told about the application's life; every answer defaults to what a
// plain application does.
class UI_API ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate();
  // Run has started.
  virtual void ApplicationDidFinishLaunching();
  // Asked by Terminate; false keeps the application running.
  virtual bool ApplicationShouldTerminate();
  // Asked when the last window closes while the application runs; true
  // terminates it (default false).
  virtual bool ApplicationShouldTerminateAfterLastWindowClosed();
  // The application is about to end.
  virtual void ApplicationWillTerminate();
};

class UI_API Application {
 public:
  static Application& Shared();

  ApplicationDelegate* Delegate() const;
  void SetDelegate(ApplicationDelegate* delegate);

  // The main event loop: hands user events to the key window until
  // Terminate ends the application. Headless, an empty event queue can
  // never fill again, so the loop also returns when no event is left.
  void Run();
  // Ends the application once the delegate agrees: Run returns after the
  // event being handled.
  void Terminate();
  bool IsRunning() const;
  // Terminate ended the application (until the test hooks' Reset).
  bool IsTerminated() const;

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
