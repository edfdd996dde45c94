/*
 * Runs a test window thread entirely on the caller's own thread. Posted tasks, modal actions, wait
 * actions, timers and the virtual clock all sit behind one mutex, and each queued function runs
 * only with that lock released, so it may post, queue or re-arm without deadlocking. ProcessEvents
 * and RunUntil pump posted tasks. RunNestedLoop and RunBusyLoop each take at most one queued
 * action, then pump until their condition holds or abort at their deadline. Advance walks the
 * virtual clock from one due timer to the next, running each tick and then ProcessEvents.
 */
#include "support/manual_window_thread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

ManualWindowThread::ManualWindowThread() : owner_(std::this_thread::get_id()) {}

bool ManualWindowThread::IsCurrent() const {
  return std::this_thread::get_id() == owner_;
}

void ManualWindowThread::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    posted_.push_back(std::move(task));
  }
  cv_.notify_all();
}

// The task leaves the queue under the lock but runs without it, so it may Post or call any other
// locking member. A popped empty function still counts as run and returns true.
bool ManualWindowThread::RunOnePosted() {
  std::function<void()> task;
  {
    std::lock_guard lock(mu_);
    if (posted_.empty()) return false;
    task = std::move(posted_.front());
    posted_.pop_front();
  }
  if (task) task();
  return true;
}

void ManualWindowThread::ProcessEvents() {
  {
    std::lock_guard lock(mu_);
    ++processEventsCalls_;
    inputPending_ = false;
  }
  // Only what is queued now: a task that posts again must not keep us here forever.
  std::size_t n;
  {
    std::lock_guard lock(mu_);
    n = posted_.size();
  }
  // Runs at most the n tasks counted above and stops early if the queue empties. For example, with
  // 3 queued where the first posts one more, 3 run and the new one stays queued.
  for (std::size_t i = 0; i < n && RunOnePosted(); ++i) {
  }
}

bool ManualWindowThread::InputPending() {
  std::lock_guard lock(mu_);
  return inputPending_;
}

void ManualWindowThread::SetInputPending(bool pending) {
  std::lock_guard lock(mu_);
  inputPending_ = pending;
}

int ManualWindowThread::ProcessEventsCalls() const {
  std::lock_guard lock(mu_);
  return processEventsCalls_;
}

// done() is checked after every task, so this returns as soon as the condition holds, leaving the
// remaining posts queued.
bool ManualWindowThread::RunUntil(const std::function<bool()>& done,
                                  std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    while (RunOnePosted()) {
      if (done()) return true;
    }
    if (done()) return true;
    // At the deadline the result is done() itself, so a condition met by another thread just in
    // time still counts.
    if (std::chrono::steady_clock::now() >= end) return done();
    // The condition may be changed by another thread without posting anything, so wake up
    // now and then to look at it again.
    std::unique_lock lock(mu_);
    // Sleeps at most 2 ms, capped at the deadline. Post's notify_all ends the wait early once
    // something is queued.
    cv_.wait_until(lock,
                   std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(2)),
                   [this] { return !posted_.empty(); });
  }
}

// One modal action per nested loop, run before pumping and outside the lock. A dialog that never
// closes ends the process rather than hanging the test run.
void ManualWindowThread::RunNestedLoop(const std::function<bool()>& done) {
  std::function<void()> action;
  {
    std::lock_guard lock(mu_);
    if (!modalActions_.empty()) {
      action = std::move(modalActions_.front());
      modalActions_.pop_front();
    }
  }
  if (action) action();
  if (!RunUntil(done, nested_loop_deadline)) {
    std::fprintf(stderr,
                 "ManualWindowThread: a modal loop is still waiting after %lld ms with nothing "
                 "left to run; queue a modal action that closes the window\n",
                 static_cast<long long>(nested_loop_deadline.count()));
    std::abort();
  }
}

void ManualWindowThread::RunBusyLoop(const std::function<bool()>& done) {
  std::function<void()> action;
  {
    std::lock_guard lock(mu_);
    if (!waitActions_.empty()) {
      action = std::move(waitActions_.front());
      waitActions_.pop_front();
    }
  }
  if (action) action();
  // A busy loop gets only wait actions, never modal ones, and has its own, longer deadline.
  if (!RunUntil(done, busy_loop_deadline)) {
    std::fprintf(stderr,
                 "ManualWindowThread: a request off the window thread is still running after "
                 "%lld ms; queue a wait action that lets it finish\n",
                 static_cast<long long>(busy_loop_deadline.count()));
    std::abort();
  }
}

void ManualWindowThread::QueueWaitAction(std::function<void()> action) {
  std::lock_guard lock(mu_);
  waitActions_.push_back(std::move(action));
}

std::size_t ManualWindowThread::PendingWaitActions() const {
  std::lock_guard lock(mu_);
  return waitActions_.size();
}

void ManualWindowThread::QueueModalAction(std::function<void()> action) {
  std::lock_guard lock(mu_);
  modalActions_.push_back(std::move(action));
}

std::size_t ManualWindowThread::PendingModalActions() const {
  std::lock_guard lock(mu_);
  return modalActions_.size();
}

void ManualWindowThread::SetTimer(const std::string& key, int periodMs,
                                  std::function<void()> tick) {
  std::lock_guard lock(mu_);
  // A period of zero or less stops the timer. Re-arming a key restarts it from the current virtual
  // time with a new generation, so it fires after timers armed earlier that fall due at the same
  // moment. For example, with now_=100, SetTimer("a", 50) puts the next tick at 150.
  if (periodMs <= 0) {
    timers_.erase(key);
    return;
  }
  Timer& t = timers_[key];
  t.period = periodMs;
  t.due = now_ + periodMs;
  t.generation = ++timerGeneration_;
  t.tick = std::move(tick);
}

int ManualWindowThread::TimerPeriod(const std::string& key) const {
  std::lock_guard lock(mu_);
  auto it = timers_.find(key);
  return it == timers_.end() ? 0 : it->second.period;
}

std::int64_t ManualWindowThread::Now() const {
  std::lock_guard lock(mu_);
  return now_;
}

void ManualWindowThread::Advance(std::int64_t ms) {
  std::int64_t target;
  {
    std::lock_guard lock(mu_);
    // The target is fixed once, so ticks re-armed past it wait for a later Advance. For example,
    // from 0 a 30 ms timer and Advance(100) fire at 30, 60 and 90, leaving now_=100 and the next
    // tick due at 120.
    target = now_ + ms;
  }
  for (;;) {
    std::function<void()> tick;
    {
      std::lock_guard lock(mu_);
      // The earliest due timer; ties go to the one armed first.
      auto best = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.due > target) continue;
        if (best == timers_.end() || it->second.due < best->second.due ||
            (it->second.due == best->second.due &&
             it->second.generation < best->second.generation)) {
          best = it;
        }
      }
      if (best == timers_.end()) {
        now_ = target;
        break;
      }
      now_ = best->second.due;
      // The next due time moves on before the tick runs, so a SetTimer call inside the tick
      // overrides it.
      best->second.due += best->second.period;
      tick = best->second.tick;  // a copy: the tick may re-arm or stop its own timer
    }
    if (tick) tick();
    ProcessEvents();
  }
  // Posted tasks still run when no timer fell due.
  ProcessEvents();
}
