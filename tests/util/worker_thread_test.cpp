/*
 * Tests StartWorker, which runs a routine with one intptr_t argument on a new thread, and
 * CooperativeDelay, which waits an amount times a unit length and keeps processing events when
 * called on the window thread. Both read the window-thread hooks, which these tests also exercise.
 * FakeWindow installs hooks naming the test thread and counts each event pass, turning pending
 * clicks into handled ones so another thread can confirm that input was served during a delay. Its
 * destructor clears the hooks, so each test starts with none.
 */
#include "util/worker_thread.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "util/window_thread_hooks.h"
#include "support/wait_until.h"

using namespace sms::util;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A stand-in for the window layer: the test's own thread plays the window thread, and
// "clicks" posted from elsewhere are handled when the hooks process events.
class FakeWindow {
 public:
  explicit FakeWindow(bool testThreadIsWindow) {
    const auto window = std::this_thread::get_id();
    // The hooks capture this, so the FakeWindow must outlive any call to them, which its
    // destructor ensures by clearing them.
    SetWindowThreadHooks({
        .isWindowThread =
            [=] { return testThreadIsWindow && std::this_thread::get_id() == window; },
        .processEvents =
            [this] {
              ++processed;
              std::lock_guard lock(m);
              // Every click pending at this pass counts as handled, and the notify wakes Click
              // waiters.
              handledClicks += pendingClicks;
              pendingClicks = 0;
              cv.notify_all();
            },
        .inputPending = [this] { return inputWaiting.load(); },
    });
  }
  ~FakeWindow() { SetWindowThreadHooks({}); }

  // Posts a click and waits until the window thread has handled it.
  bool Click() {
    std::unique_lock lock(m);
    ++pendingClicks;
    // The target count includes this click, so the wait ends only after an event pass has covered
    // it.
    const int target = handledClicks + pendingClicks;
    return cv.wait_for(lock, 10s, [&] { return handledClicks >= target; });
  }

  std::atomic<int> processed{0};
  std::atomic<bool> inputWaiting{false};

 private:
  std::mutex m;
  std::condition_variable cv;
  int pendingClicks = 0;
  int handledClicks = 0;
};

TEST(WorkerThread, RunsTheRoutineWithItsArgument) {
  std::atomic<std::intptr_t> seen{0};
  std::atomic<bool> otherThread{false};
  const auto self = std::this_thread::get_id();
  ASSERT_TRUE(StartWorker(
      [&](std::intptr_t arg) {
        otherThread = std::this_thread::get_id() != self;
        seen = arg;
      },
      42));
  ASSERT_TRUE(WaitUntil([&] { return seen == 42; }));
  EXPECT_TRUE(otherThread);
}

#if defined(__linux__)
TEST(WorkerThread, RunsBelowTheStartingThreadsPriority) {
  auto nice_of_this_thread = [] {
    // On Linux, getpriority with a thread id reads the nice value of that one thread.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  };
  const int starter = nice_of_this_thread();
  std::atomic<int> worker{-100};
  ASSERT_TRUE(StartWorker([&](std::intptr_t) { worker = nice_of_this_thread(); }));
  ASSERT_TRUE(WaitUntil([&] { return worker.load() != -100; }));
  // The worker's nice value should be the starter's raised by kWorkerPriorityDrop, capped at 19,
  // the highest nice value on Linux.
  EXPECT_EQ(worker.load(), std::min(starter + kWorkerPriorityDrop, 19));
  EXPECT_EQ(nice_of_this_thread(), starter);  // the starting thread keeps its own
}
#endif

TEST(WorkerThread, EmptyRoutineIsRefused) {
  EXPECT_FALSE(StartWorker({}));
}

TEST(WorkerThread, ThrowingRoutineEndsOnlyItsThread) {
  // The throw ends only that worker, and a later StartWorker still runs.
  ASSERT_TRUE(StartWorker([](std::intptr_t) { throw std::runtime_error("worker failed"); }));
  std::atomic<bool> ran{false};
  ASSERT_TRUE(StartWorker([&](std::intptr_t) { ran = true; }));
  EXPECT_TRUE(WaitUntil([&] { return ran.load(); }));
}

TEST(WorkerThread, ManyAtOnce) {
  std::atomic<int> done{0};
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(StartWorker([&](std::intptr_t n) { done += static_cast<int>(n); }, 1));
  EXPECT_TRUE(WaitUntil([&] { return done == 50; }));
}

// Each unit must wait at least its length; short amounts keep the test quick.
TEST(CooperativeDelay, WaitsAtLeastAmountTimesUnit) {
  struct Case {
    double amount;
    int unit;
    std::chrono::milliseconds atLeast;
  };
  // The lower bounds imply unit 1 is a second, unit 2 a minute and unit 3 an hour (0.00002 × 3600
  // s = 72 ms), while units 7 and 20 wait that many milliseconds per amount.
  const Case cases[] = {
      {30, 0, 30ms},      {0.04, 1, 40ms}, {0.001, 2, 60ms},
      {0.00002, 3, 72ms}, {10, 7, 70ms},   {2.5, 20, 50ms},
  };
  for (const auto& c : cases) {
    const auto start = Clock::now();
    EXPECT_TRUE(CooperativeDelay(c.amount, c.unit));
    EXPECT_GE(Clock::now() - start, c.atLeast) << c.amount << " x unit " << c.unit;
  }
}

TEST(CooperativeDelay, AHugeDelayDoesNotWrapAround) {
  auto over = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(StartWorker([over](std::intptr_t) {
    // 1e300 hours must not overflow into a short or negative wait.
    CooperativeDelay(1e300, 3);
    *over = true;
  }));
  // The test passes when this wait times out after 200 ms.
  EXPECT_FALSE(WaitUntil([&] { return over->load(); }, 200ms));
}

TEST(CooperativeDelay, NothingToWaitReturnsTrue) {
  FakeWindow window(true);
  // Zero, negative and tiny amounts return true without waiting.
  for (double amount : {0.0, -5.0, 0.00001}) EXPECT_TRUE(CooperativeDelay(amount));
  EXPECT_TRUE(CooperativeDelay(5, -1));  // a negative unit length is due at once
}

TEST(CooperativeDelay, WindowThreadKeepsHandlingInput) {
  FakeWindow window(true);
  std::atomic<bool> delayOver{false};
  std::atomic<int> clicksDuringDelay{0};
  // Each Click returns only after an event pass, so three clicks handled before delayOver is set
  // show that the delay processed events.
  std::thread user([&] {
    for (int i = 0; i < 3; ++i) {
      if (window.Click() && !delayOver) ++clicksDuringDelay;
    }
  });
  // 1.5 of unit 1 leaves the user thread time for all three clicks.
  EXPECT_TRUE(CooperativeDelay(1.5, 1));
  delayOver = true;
  user.join();
  EXPECT_EQ(clicksDuringDelay, 3);
}

TEST(CooperativeDelay, WorkerOnlySleeps) {
  FakeWindow window(true);
  std::atomic<bool> done{false};
  ASSERT_TRUE(StartWorker([&](std::intptr_t) {
    CooperativeDelay(50);
    done = true;
  }));
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
  // A delay on a worker thread never calls processEvents, even with hooks installed.
  EXPECT_EQ(window.processed, 0);
}

TEST(CooperativeDelay, WithoutHooksEveryThreadIsAWorker) {
  // With no hooks every thread counts as a worker, so the delay only sleeps.
  SetWindowThreadHooks({});
  EXPECT_FALSE(OnWindowThread());
  EXPECT_TRUE(CooperativeDelay(5));
  // Hooks with only isWindowThread set must still work, with the delay and YieldIfInputPending
  // skipping the empty members.
  SetWindowThreadHooks({.isWindowThread = [] { return true; }});  // members left empty
  EXPECT_TRUE(OnWindowThread());
  EXPECT_TRUE(CooperativeDelay(20));
  YieldIfInputPending();
  SetWindowThreadHooks({});
}

TEST(YieldIfInputPending, ProcessesOnlyWindowInput) {
  struct Case {
    bool windowThread, input;
    int processed;
  };
  // Events are processed only when the caller is the window thread and input is pending.
  const Case cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
  for (const auto& c : cases) {
    FakeWindow window(c.windowThread);
    window.inputWaiting = c.input;
    YieldIfInputPending();
    EXPECT_EQ(window.processed, c.processed) << c.windowThread << c.input;
  }
}

TEST(WindowThreadHooks, ReplacedWhileRead) {
  auto install = [] {
    SetWindowThreadHooks({.isWindowThread = [] { return true; },
                          .processEvents = [] {},
                          .inputPending = [] { return true; }});
  };
  install();
  std::atomic<bool> stop{false};
  std::atomic<int> wrongReads{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    // Readers call the hooks while the main thread replaces them 2000 times, and any torn or empty
    // read shows up as a wrong answer.
    readers.emplace_back([&] {
      while (!stop) {
        // Every installed version says "window thread, input waiting".
        if (!OnWindowThread() || !WindowInputPending()) ++wrongReads;
        ProcessWindowEvents();
      }
    });
  }
  for (int i = 0; i < 2000; ++i) install();
  stop = true;
  for (auto& t : readers) t.join();
  // The hooks are cleared only after every reader has joined.
  SetWindowThreadHooks({});
  EXPECT_EQ(wrongReads, 0);
}

}  // namespace
