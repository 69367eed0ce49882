/*
 * Runs a headless event loop and its modal sessions on state kept in detail::GetState(), so the
 * Application object itself holds no data. Run and RunModalSession take events from the same queue
 * and pass them to detail::Deliver. Handlers steer the loops through flags: Terminate clears
 * running, while StopModal and AbortModal mark the innermost session. A session goes through
 * BeginModalSession, repeated RunModalSession steps and EndModalSession, which frees it.
 */
#include "ui/application.h"

#include <algorithm>

#include "ui/toolkit_state.h"
#include "ui/window.h"

namespace ui {

ApplicationDelegate::~ApplicationDelegate() = default;
void ApplicationDelegate::ApplicationDidFinishLaunching() {}
bool ApplicationDelegate::ApplicationShouldTerminate() { return true; }
bool ApplicationDelegate::ApplicationShouldTerminateAfterLastWindowClosed() { return false; }
void ApplicationDelegate::ApplicationWillTerminate() {}

Application& Application::Shared() {
  static Application app;
  return app;
}

ApplicationDelegate* Application::Delegate() const { return detail::GetState().appDelegate; }

void Application::SetDelegate(ApplicationDelegate* delegate) {
  detail::GetState().appDelegate = delegate;
}

void Application::Run() {
  auto& state = detail::GetState();
  state.running = true;
  state.terminated = false;
  // Called after running is set, so a Terminate from inside it clears the flag and the loop below
  // handles no event.
  if (state.appDelegate) state.appDelegate->ApplicationDidFinishLaunching();
  while (state.running && !state.queue.empty()) {
    // The event leaves the queue before delivery, so a handler that runs a modal session starts
    // with the next event.
    test::Event event = std::move(state.queue.front());
    state.queue.pop_front();
    detail::Deliver(event);
  }
  state.running = false;
}

void Application::Terminate() {
  auto& state = detail::GetState();
  // A refusal returns before any state changes, so Run carries on.
  if (state.appDelegate && !state.appDelegate->ApplicationShouldTerminate()) return;
  if (state.appDelegate) state.appDelegate->ApplicationWillTerminate();
  state.running = false;
  state.terminated = true;
}

bool Application::IsRunning() const { return detail::GetState().running; }

bool Application::IsTerminated() const { return detail::GetState().terminated; }

std::vector<Window*> Application::Windows() const { return detail::GetState().windows; }

Window* Application::KeyWindow() const { return detail::GetState().key; }

ModalSession* Application::BeginModalSession(Window& window) {
  window.MakeKeyAndOrderFront();
  auto* session = new ModalSession{&window};
  detail::GetState().sessions.push_back(session);
  return session;
}

int Application::RunModalSession(ModalSession* session) {
  auto& state = detail::GetState();
  if (!session) return kModalResponseAbort;
  // Stop is tested before abort and wins if both are set. A flag set before the step ends it
  // without using up an event.
  if (session->stop) return kModalResponseStop;
  if (session->abort) return kModalResponseAbort;
  if (state.queue.empty()) {
    ++state.starved;
    return kModalResponseAbort;
  }
  test::Event event = std::move(state.queue.front());
  state.queue.pop_front();
  RunLoopMode previous = state.mode;
  state.mode = RunLoopMode::kModalPanel;
  detail::Deliver(event);
  // Restores the saved mode, not a fixed one, so a nested session returns to its outer mode. The
  // flags are read again below, so the session must still exist after delivery.
  state.mode = previous;
  if (session->stop) return kModalResponseStop;
  if (session->abort) return kModalResponseAbort;
  return kModalResponseContinue;
}

void Application::EndModalSession(ModalSession* session) {
  auto& sessions = detail::GetState().sessions;
  auto it = std::find(sessions.begin(), sessions.end(), session);
  // A null or unknown pointer matches nothing and is ignored.
  if (it == sessions.end()) return;
  sessions.erase(it);
  delete session;
}

void Application::StopModal() {
  auto& sessions = detail::GetState().sessions;
  if (!sessions.empty()) sessions.back()->stop = true;
}

void Application::AbortModal() {
  auto& sessions = detail::GetState().sessions;
  if (!sessions.empty()) sessions.back()->abort = true;
}

Window* Application::ModalWindow() const {
  auto& sessions = detail::GetState().sessions;
  return sessions.empty() ? nullptr : sessions.back()->window;
}

AutoreleasePool::AutoreleasePool() { ++detail::GetState().poolsCreated; }

AutoreleasePool::~AutoreleasePool() = default;

void AutoreleasePool::Drain() {
  // Repeated calls count as one drain.
  if (drained_) return;
  drained_ = true;
  ++detail::GetState().poolsDrained;
}

}  // namespace ui
