// The window thread: the one thread that runs event handlers, shows dialogs and message boxes.
// The Qt binding implements it over the GUI thread; ManualWindowThread runs it headless in tests
// on the test's own thread, with a virtual clock for timers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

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

// Headless window thread for tests. The thread that constructs it is the window thread. Posted
// tasks run inside ProcessEvents, RunUntil and nested loops; timers fire only when the test moves
// the virtual clock with Advance, so time-driven behaviour is tested without sleeping.
class ManualWindowThread final : public WindowThread {
 public:
  ManualWindowThread();

  bool IsCurrent() const override;
  void Post(std::function<void()> task) override;
  void RunNestedLoop(const std::function<bool()>& done) override;
  void RunBusyLoop(const std::function<bool()>& done) override;
  void ProcessEvents() override;
  bool InputPending() override;
  void SetTimer(const std::string& key, int periodMs, std::function<void()> tick) override;

  // Pumps posted tasks until `done()` holds or `deadline` passes (waiting for posts from other
  // threads meanwhile). Returns done().
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds deadline = std::chrono::seconds(10));

  // Moves the virtual clock forward by `ms`, firing every timer tick that falls due, in time
  // order, and running posted tasks after each tick.
  void Advance(std::int64_t ms);
  std::int64_t Now() const;
  // Period of a running timer, 0 when it is stopped or unknown.
  int TimerPeriod(const std::string& key) const;

  // Actions for modal windows: each nested loop (a modal dialog opening) takes the next queued
  // action and runs it inside the loop, on this thread, so a test can type and click into the
  // dialog while the code that opened it waits. A nested loop with nothing left to run and no
  // posts arriving within the deadline reports the stuck dialog and aborts.
  void QueueModalAction(std::function<void()> action);
  std::size_t PendingModalActions() const;

  // Actions for waits on requests off the window thread: each busy loop takes the next queued
  // action and runs it inside the loop, on this thread, while the handler that started the
  // request waits. There a test can move the clock, try the user's input and finally let the
  // request finish. Modal actions are left for the dialogs. A busy loop whose request is still
  // running after busy_loop_deadline reports it and aborts.
  void QueueWaitAction(std::function<void()> action);
  std::size_t PendingWaitActions() const;

  // Simulated user input waiting in the queue, as seen by InputPending.
  void SetInputPending(bool pending);
  int ProcessEventsCalls() const;

  std::chrono::milliseconds nested_loop_deadline{10000};
  // Longer than any request's own time-out, so a request that times out still comes back.
  std::chrono::milliseconds busy_loop_deadline{60000};

 private:
  struct Timer {
    int period = 0;
    std::int64_t due = 0;
    std::uint64_t generation = 0;
    std::function<void()> tick;
  };
  bool RunOnePosted();

  std::thread::id owner_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> posted_;
  std::deque<std::function<void()>> modalActions_;
  std::deque<std::function<void()>> waitActions_;
  std::map<std::string, Timer> timers_;
  std::uint64_t timerGeneration_ = 0;
  std::int64_t now_ = 0;
  bool inputPending_ = false;
  int processEventsCalls_ = 0;
};

// Tells the util layer (CooperativeDelay, YieldIfInputPending, the pool's waits) which thread is
// the window thread and how to run its events. `thread` must outlive every later use.
void InstallWindowThreadHooks(WindowThread& thread);
