// The window thread: the one thread that runs event handlers, shows dialogs and message boxes.
// The Qt binding implements it over the GUI thread; tests run it headless on the test's own
// thread with a virtual clock for timers (ManualWindowThread in the test support library).
#pragma once

#include <functional>
#include <string>

namespace sms::ui {

class WindowThread {
 public:
  virtual ~WindowThread() = default;

  // True on the window thread itself.
  virtual bool IsCurrent() const = 0;
  // Runs `task` on the window thread, later, in posting order. Callable from any thread.
  virtual void Post(std::function<void()> task) = 0;
  // On the window thread: processes events (posted tasks, timers, input) until `done()` is true.
  // `done` is checked after every event, so a task posted after the condition changed wakes it.
  virtual void RunNestedLoop(const std::function<bool()>& done) = 0;
  // On the window thread: processes events until `done()` is true while a request runs on
  // another thread (the model's AwaitOffWindowThread). No dialog is open in this loop; by
  // default it is the same loop.
  virtual void RunBusyLoop(const std::function<bool()>& done) { RunNestedLoop(done); }
  // On the window thread: runs every pending event and returns.
  virtual void ProcessEvents() = 0;
  // On the window thread: true when keyboard or mouse input is waiting.
  virtual bool InputPending() = 0;
  // Starts, re-arms (period > 0) or stops (period <= 0) the timer named `key`; `tick` runs on the
  // window thread once per period. Callable from any thread.
  virtual void SetTimer(const std::string& key, int periodMs, std::function<void()> tick) = 0;
};

// Tells the util layer (CooperativeDelay, YieldIfInputPending, the pool's waits) which thread is
// the window thread and how to run its events. `thread` must outlive every later use.
void InstallWindowThreadHooks(WindowThread& thread);

}  // namespace sms::ui
