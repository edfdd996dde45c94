/*
 * Tests ThreadPool's lifecycle and scheduling: Start clamps its settings and spawns the initial
 * threads, and Post queues tasks that take two intptr_t arguments. A manager grows the pool toward
 * the maximum while work waits, and idle threads beyond the initial count time out. Pause and
 * Resume hold and release the queue, and Stop either finishes, drops or abandons the work. Gate
 * blocks tasks so the counters can be read while threads are busy, and waits on the window thread
 * are expected to keep processing events through the installed hooks.
 */
#include "util/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/scoped_hooks.h"
#include "support/wait_until.h"

using namespace sms::util;

namespace {

using namespace std::chrono_literals;

// Tasks that block until the test opens the gate.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void Pass() {
    std::unique_lock lock(m);
    // The ten-second bound keeps a test from hanging if Open is never reached.
    cv.wait_for(lock, 10s, [this] { return open; });
  }
  void Open() {
    {
      std::lock_guard lock(m);
      // open is set under the mutex so a waiter cannot check it and then miss the notify.
      open = true;
    }
    cv.notify_all();
  }
};

TEST(ThreadPool, StartDefaults) {
  ThreadPool pool;
  EXPECT_EQ(pool.PoolState(), ThreadPool::kStopped);
  ASSERT_TRUE(pool.Start());
  EXPECT_EQ(pool.PoolState(), ThreadPool::kRunning);
  // Without arguments Start uses five threads, a maximum of twenty, an idle timeout of 10000 and a
  // stack size of 0.
  EXPECT_EQ(pool.ThreadCount(), 5);
  EXPECT_EQ(pool.MaxThreads(), 20);
  EXPECT_EQ(pool.IdleTimeout(), 10000);
  EXPECT_EQ(pool.StackSize(), 0u);
  EXPECT_EQ(pool.IdleThreads(), 5);
  EXPECT_TRUE(pool.IsIdle());
  EXPECT_TRUE(pool.Stop());
  EXPECT_EQ(pool.PoolState(), ThreadPool::kStopped);
  EXPECT_EQ(pool.ThreadCount(), 0);
  EXPECT_FALSE(pool.Stop());  // already stopped
}

TEST(ThreadPool, StartClampsItsArguments) {
  struct Case {
    std::optional<int> initial, max, idle;
    std::optional<std::size_t> stack;
    int threads, maxThreads, idleTimeout;
    std::size_t stackSize;
  };
  // Expected clamping: at least one initial thread, a maximum raised to the initial count, an idle
  // timeout of at least 100, and a nonzero stack size rounded down to a multiple of 4096 but no
  // less than 8192, so 5000 becomes 8192 and 20000 becomes 16384.
  const Case cases[] = {
      {0, std::nullopt, std::nullopt, std::nullopt, 1, 20, 10000, 0},
      {-3, 2, std::nullopt, std::nullopt, 1, 2, 10000, 0},
      {3, 1, std::nullopt, std::nullopt, 3, 3, 10000, 0},  // maximum raised to the initial
      {2, 200, 50, std::nullopt, 2, 200, 100, 0},
      {1, std::nullopt, 250, 5000, 1, 20, 250, 8192},
      {1, std::nullopt, std::nullopt, 20000, 1, 20, 10000, 16384},  // multiple of 4096
      {1, std::nullopt, std::nullopt, 1, 1, 20, 10000, 8192},
      {1, std::nullopt, std::nullopt, 300000, 1, 20, 10000, 299008},
  };
  for (const auto& c : cases) {
    ThreadPool pool;
    ASSERT_TRUE(pool.Start(c.initial, c.max, c.idle, false, c.stack));
    EXPECT_EQ(pool.ThreadCount(), c.threads);
    EXPECT_EQ(pool.MaxThreads(), c.maxThreads);
    EXPECT_EQ(pool.IdleTimeout(), c.idleTimeout);
    EXPECT_EQ(pool.StackSize(), c.stackSize);
    pool.Stop();
  }
}

TEST(ThreadPool, StartOnARunningPoolChangesNothing) {
  ThreadPool pool;
  ASSERT_TRUE(pool.Start(2, 7));
  // A second Start returns false and keeps the count and maximum from the first.
  EXPECT_FALSE(pool.Start(4, 9));
  EXPECT_EQ(pool.ThreadCount(), 2);
  EXPECT_EQ(pool.MaxThreads(), 7);
  EXPECT_EQ(pool.PoolState(), ThreadPool::kRunning);
}

TEST(ThreadPool, Setters) {
  ThreadPool pool;
  // The setters clamp as Start does and work on a stopped pool. An idle timeout below 100,
  // including -1, becomes 100.
  const std::pair<int, int> idle[] = {{50, 100}, {100, 100}, {5000, 5000}, {-1, 100}};
  for (auto [in, out] : idle) {
    pool.SetIdleTimeout(in);
    EXPECT_EQ(pool.IdleTimeout(), out);
  }
  const std::pair<std::size_t, std::size_t> stack[] = {
      {5000, 8192}, {1, 8192}, {0, 0}, {8192, 8192}, {20000, 16384}, {300000, 294912}};
  for (auto [in, out] : stack) {
    pool.SetStackSize(in);
    EXPECT_EQ(pool.StackSize(), out);
  }
  // A maximum below one becomes one.
  const std::pair<int, int> max[] = {{0, 1}, {-5, 1}, {7, 7}};
  for (auto [in, out] : max) {
    pool.SetMaxThreads(in);
    EXPECT_EQ(pool.MaxThreads(), out);
  }
}

TEST(ThreadPool, PostedTasksRunWithTheirArguments) {
  ThreadPool pool;
  ASSERT_TRUE(pool.Start(2));
  std::atomic<std::intptr_t> sum{0};
  std::atomic<int> runs{0};
  // Each task gets i and 2, so the sum is 2 times the numbers 1 through 10, which is 110.
  for (int i = 1; i <= 10; ++i) {
    ASSERT_TRUE(pool.Post(
        [&](std::intptr_t a, std::intptr_t b) {
          sum += a * b;
          ++runs;
        },
        i, 2));
  }
  ASSERT_TRUE(WaitUntil([&] { return runs == 10; }));
  EXPECT_EQ(sum, 110);
  EXPECT_TRUE(WaitUntil([&] { return pool.IsIdle(); }));
}

std::atomic<std::intptr_t> g_addressResult{0};
void AddressTask(std::intptr_t a, std::intptr_t b) {
  g_addressResult = a - b;
}

TEST(ThreadPool, PostAddress) {
  ThreadPool pool;
  ASSERT_TRUE(pool.Start(1));
  // A null function pointer is refused. Otherwise both arguments reach the function, here giving 9
  // - 4 = 5.
  EXPECT_FALSE(pool.PostAddress(nullptr));
  ASSERT_TRUE(pool.PostAddress(&AddressTask, 9, 4));
  EXPECT_TRUE(WaitUntil([] { return g_addressResult == 5; }));
}

TEST(ThreadPool, PostIsRefusedWhenItCannotRun) {
  ThreadPool pool;
  EXPECT_FALSE(pool.Post([](std::intptr_t, std::intptr_t) {}));  // never started
  ASSERT_TRUE(pool.Start(1));
  // An empty function is refused even on a running pool.
  EXPECT_FALSE(pool.Post({}));
  pool.Stop();
  EXPECT_FALSE(pool.Post([](std::intptr_t, std::intptr_t) {}));
  // Refused posts leave nothing in the queue.
  EXPECT_EQ(pool.QueuedTasks(), 0);
}

TEST(ThreadPool, CountersFollowTheWork) {
  ThreadPool pool;
  ASSERT_TRUE(pool.Start(2, 2));
  Gate gate;
  // With two threads and a maximum of two, two tasks block at the gate and the other three stay
  // queued while the pool stays at two threads.
  for (int i = 0; i < 5; ++i) pool.Post([&](std::intptr_t, std::intptr_t) { gate.Pass(); });
  ASSERT_TRUE(WaitUntil([&] { return pool.BusyThreads() == 2; }));
  EXPECT_EQ(pool.QueuedTasks(), 3);
  EXPECT_EQ(pool.IdleThreads(), 0);
  EXPECT_EQ(pool.ThreadCount(), 2);  // the maximum holds
  EXPECT_FALSE(pool.IsIdle());
  gate.Open();
  EXPECT_TRUE(WaitUntil([&] { return pool.IsIdle(); }));
  EXPECT_EQ(pool.IdleThreads(), 2);
}

TEST(ThreadPool, ManagerAddsThreadsThatLaterIdleOut) {
  ThreadPool pool;
  // One initial thread, up to three, and an idle timeout of 100 so the extra threads end soon
  // after the gate opens.
  ASSERT_TRUE(pool.Start(1, 3, 100));
  Gate gate;
  std::atomic<int> running{0};
  for (int i = 0; i < 3; ++i) {
    pool.Post([&](std::intptr_t, std::intptr_t) {
      ++running;
      gate.Pass();
    });
  }
  // All three run at once only if the manager added two threads.
  ASSERT_TRUE(WaitUntil([&] { return running == 3; }));
  EXPECT_EQ(pool.ThreadCount(), 3);
  gate.Open();
  EXPECT_TRUE(WaitUntil([&] { return pool.ThreadCount() == 1; }));  // the initial one stays
}

TEST(ThreadPool, RaisingTheMaximumAddsThreads) {
  ThreadPool pool;
  ASSERT_TRUE(pool.Start(1, 1, 100));
  Gate gate;
  std::atomic<int> running{0};
  for (int i = 0; i < 2; ++i) {
    pool.Post([&](std::intptr_t, std::intptr_t) {
      ++running;
      gate.Pass();
    });
  }
  // With a maximum of one the second task must wait in the queue, and raising the maximum to two
  // lets the manager start a thread for it.
  ASSERT_TRUE(WaitUntil([&] { return running == 1; }));
  EXPECT_EQ(pool.QueuedTasks(), 1);
  pool.SetMaxThreads(2);
  EXPECT_TRUE(WaitUntil([&] { return running == 2; }));
  gate.Open();
  // The tasks use the gate on this stack frame: let them leave it before the frame goes.
  EXPECT_TRUE(WaitUntil([&] { return pool.IsIdle(); }));
}

TEST(ThreadPool, PauseHoldsTasksUntilResume) {
  ThreadPool pool;
  ASSERT_TRUE(pool.Start(1));
  // A timeout of 0 reports at once whether the pool is running rather than paused.
  EXPECT_TRUE(pool.WaitRunning(0));
  pool.Pause();
  EXPECT_FALSE(pool.WaitRunning(0));
  std::atomic<bool> ran{false};
  ASSERT_TRUE(pool.Post([&](std::intptr_t, std::intptr_t) { ran = true; }));
  // While the pool is paused the queued task does not start, so waiting 50 for it to finish fails.
  EXPECT_FALSE(pool.WaitTaskDone(50));
  EXPECT_FALSE(ran);
  pool.Resume();
  EXPECT_TRUE(pool.WaitRunning());
  EXPECT_TRUE(pool.WaitTaskDone(10000));
  EXPECT_TRUE(ran);
}

TEST(ThreadPool, PauseAndResumeNeedARunningPool) {
  ThreadPool pool;
  // Pause on a stopped pool does nothing, so the later Start leaves the pool running rather than
  // paused.
  pool.Pause();
  EXPECT_FALSE(pool.WaitRunning(0));  // stopped
  ASSERT_TRUE(pool.Start(1));
  EXPECT_TRUE(pool.WaitRunning(0));  // the Pause before Start left no trace
}

TEST(ThreadPool, WaitTaskDoneKeepsWindowEventsFlowing) {
  std::atomic<int> processed{0};
  const auto window = std::this_thread::get_id();
  // The hooks name the test thread as the window thread and count each event pass, so the test can
  // see that waiting kept events moving.
  ScopedWindowThreadHooks hooks(
      {.isWindowThread = [=] { return std::this_thread::get_id() == window; },
       .processEvents = [&] { ++processed; },
       .inputPending = [] { return false; }});
  ThreadPool pool;
  ASSERT_TRUE(pool.Start(1));
  pool.Pause();
  pool.Post([](std::intptr_t, std::intptr_t) {});
  // The wait times out because the pool is paused. The true argument asks for event processing
  // while waiting on the window thread, so processEvents was called.
  EXPECT_FALSE(pool.WaitTaskDone(100, true));
  EXPECT_GT(processed, 0);
  pool.Resume();
  EXPECT_TRUE(pool.WaitTaskDone(10000, true));
}

TEST(ThreadPool, StopFinishingTheQueue) {
  for (int mode :
       {static_cast<int>(ThreadPool::kFinishQueued), 9}) {  // unknown modes finish the queue too
    ThreadPool pool;
    ASSERT_TRUE(pool.Start(1));
    Gate gate;
    std::atomic<int> ran{0};
    pool.Post([&](std::intptr_t, std::intptr_t) { gate.Pass(); });
    for (int i = 0; i < 3; ++i) pool.Post([&](std::intptr_t, std::intptr_t) { ++ran; });
    // Stop blocks this thread until the tasks finish, so a second thread opens the gate once the
    // state shows kStopping.
    std::thread opener([&] {
      WaitUntil([&] { return pool.PoolState() == ThreadPool::kStopping; });
      gate.Open();
    });
    EXPECT_TRUE(pool.Stop(mode));
    opener.join();
    EXPECT_EQ(ran, 3) << mode;
    EXPECT_EQ(pool.ThreadCount(), 0);
  }
}

TEST(ThreadPool, StopDroppingTheQueue) {
  ThreadPool pool;
  ASSERT_TRUE(pool.Start(1, 1));  // one thread, so the rest stays queued
  Gate gate;
  std::atomic<bool> blockerDone{false};
  std::atomic<int> ran{0};
  pool.Post([&](std::intptr_t, std::intptr_t) {
    gate.Pass();
    blockerDone = true;
  });
  // Waiting until the blocker is running ensures it is not still queued and dropped with the
  // others.
  ASSERT_TRUE(WaitUntil([&] { return pool.BusyThreads() == 1; }));
  for (int i = 0; i < 3; ++i) pool.Post([&](std::intptr_t, std::intptr_t) { ++ran; });
  std::thread opener([&] {
    WaitUntil([&] { return pool.PoolState() == ThreadPool::kStopping; });
    gate.Open();
  });
  EXPECT_TRUE(pool.Stop(ThreadPool::kDropQueued));
  opener.join();
  EXPECT_TRUE(blockerDone);  // the running task was waited for
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(pool.QueuedTasks(), 0);
  EXPECT_EQ(pool.ThreadCount(), 0);
}

TEST(ThreadPool, StopWithoutWaitingForBusyThreads) {
  // kAtExit and kAbandon return without waiting for busy threads. The pool is stopped at once and
  // refuses new posts.
  for (int mode : {ThreadPool::kAtExit, ThreadPool::kAbandon}) {
    ThreadPool pool;
    ASSERT_TRUE(pool.Start(2));
    Gate gate;
    std::atomic<bool> finished{false};
    std::atomic<int> ran{0};
    pool.Post([&](std::intptr_t, std::intptr_t) {
      gate.Pass();
      finished = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return pool.BusyThreads() == 1; }));
    EXPECT_TRUE(pool.Stop(mode));  // returns while the task still waits at the gate
    EXPECT_FALSE(finished);
    EXPECT_EQ(pool.PoolState(), ThreadPool::kStopped);
    EXPECT_FALSE(pool.Post([&](std::intptr_t, std::intptr_t) { ++ran; }));

    // The pool can start again while the old thread is still busy.
    ASSERT_TRUE(pool.Start(1));
    ASSERT_TRUE(pool.Post([&](std::intptr_t, std::intptr_t) { ++ran; }));
    EXPECT_TRUE(WaitUntil([&] { return ran == 1; }));
    gate.Open();
    // The old thread still finishes its task once the gate opens, and the test waits for that
    // before the gate goes out of scope.
    EXPECT_TRUE(WaitUntil([&] { return finished.load(); }));
  }
}

TEST(ThreadPool, StopGivesUpAfterTheWaitTimeKeepingEventsFlowing) {
  std::atomic<int> processed{0};
  const auto window = std::this_thread::get_id();
  ScopedWindowThreadHooks hooks(
      {.isWindowThread = [=] { return std::this_thread::get_id() == window; },
       .processEvents = [&] { ++processed; },
       .inputPending = [] { return false; }});
  ThreadPool pool;
  ASSERT_TRUE(pool.Start(1));
  Gate gate;
  std::atomic<bool> finished{false};
  pool.Post([&](std::intptr_t, std::intptr_t) {
    gate.Pass();
    finished = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return pool.BusyThreads() == 1; }));
  // The wait is bounded at 100, and the true argument keeps window events processed meanwhile.
  // Stop still returns true and reports the pool stopped although the task keeps running.
  EXPECT_TRUE(pool.Stop(ThreadPool::kDropQueued, 100, true));
  EXPECT_FALSE(finished);  // the wait ran out while the task was still at the gate
  EXPECT_GT(processed, 0);
  EXPECT_EQ(pool.PoolState(), ThreadPool::kStopped);
  gate.Open();
  EXPECT_TRUE(WaitUntil([&] { return finished.load(); }));
  // Once the task ends, the old thread exits and the count reaches zero.
  EXPECT_TRUE(WaitUntil([&] { return pool.ThreadCount() == 0; }));
}

TEST(ThreadPool, DestroyedWhileATaskRuns) {
  Gate gate;
  std::atomic<bool> finished{false};
  {
    ThreadPool pool;
    ASSERT_TRUE(pool.Start(1));
    pool.Post([&](std::intptr_t, std::intptr_t) {
      gate.Pass();
      finished = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return pool.BusyThreads() == 1; }));
  }  // stops at exit without waiting for the task
  // The pool's destructor does not wait, so the task is still blocked here. The gate and flag live
  // outside the block so the task can still use them afterwards.
  EXPECT_FALSE(finished);
  gate.Open();
  EXPECT_TRUE(WaitUntil([&] { return finished.load(); }));
}

TEST(ThreadPool, AThrowingTaskKeepsItsThread) {
  ThreadPool pool;
  ASSERT_TRUE(pool.Start(1, 1));
  std::atomic<bool> ran{false};
  // An exception escaping a task is caught by its thread, which goes on to run the next task, so
  // the count stays at one.
  pool.Post([](std::intptr_t, std::intptr_t) { throw std::runtime_error("task failed"); });
  pool.Post([&](std::intptr_t, std::intptr_t) { ran = true; });
  EXPECT_TRUE(WaitUntil([&] { return ran.load(); }));
  EXPECT_EQ(pool.ThreadCount(), 1);
}

TEST(ThreadPool, CopyTakesSettingsNotThreads) {
  ThreadPool pool;
  ASSERT_TRUE(pool.Start(2, 9, 300));
  // Copying takes the maximum and idle timeout but not the threads or running state, and leaves
  // the source running.
  ThreadPool copy(pool);
  EXPECT_EQ(copy.PoolState(), ThreadPool::kStopped);
  EXPECT_EQ(copy.MaxThreads(), 9);
  EXPECT_EQ(copy.IdleTimeout(), 300);
  EXPECT_EQ(copy.ThreadCount(), 0);
  EXPECT_FALSE(copy.Stop());
  EXPECT_EQ(pool.PoolState(), ThreadPool::kRunning);
}

}  // namespace
