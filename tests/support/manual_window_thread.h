// A window thread for headless tests: the thread that constructs it is the window thread, and
// time moves only when the test says so.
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

#include "ui/window_thread.h"

using namespace sms::ui;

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
