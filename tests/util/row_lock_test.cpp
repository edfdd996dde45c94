/*
 * Tests RowLock, a lock that its owning thread may re-enter and that ignores Leave from a thread
 * not holding it, plus the shared Instance and the RowLockGuard scope helper. Holder keeps the
 * lock on a second thread so the test thread can probe it as an outsider.
 */
#include "util/row_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include "support/wait_until.h"

using namespace sms::util;

namespace {

using namespace std::chrono_literals;

// Holds a lock on its own thread until told to let go.
class Holder {
 public:
  explicit Holder(RowLock& lock)
      : thread_([this, &lock] {
          lock.Enter();
          held_ = true;
          while (!release_) std::this_thread::sleep_for(1ms);
          lock.Leave();
          held_ = false;
        }) {
    // The constructor returns only once the thread holds the lock, so callers can probe it
    // straight away.
    WaitUntil([this] { return held_.load(); });
  }
  ~Holder() {
    // Setting release_ before join lets the thread leave the lock and end even if Release was
    // never called.
    release_ = true;
    thread_.join();
  }
  void Release() {
    release_ = true;
    WaitUntil([this] { return !held_.load(); });
  }

 private:
  std::atomic<bool> held_{false}, release_{false};
  std::thread thread_;
};

TEST(RowLock, TryEnterFailsWhileHeldElsewhere) {
  RowLock lock;
  Holder holder(lock);
  EXPECT_FALSE(lock.TryEnter());
  holder.Release();
  EXPECT_TRUE(lock.TryEnter());
  lock.Leave();
}

TEST(RowLock, OwnerMayEnterAgain) {
  RowLock lock;
  lock.Enter();
  // Every entry by the owner needs its own Leave; after three entries and two leaves the lock is
  // still held once.
  EXPECT_TRUE(lock.TryEnter());
  lock.Enter();
  lock.Leave();
  lock.Leave();
  std::atomic<int> otherGot{-1};
  std::thread([&] { otherGot = lock.TryEnter(); }).join();
  EXPECT_EQ(otherGot, 0);  // still held once
  lock.Leave();
  std::thread([&] {
    otherGot = lock.TryEnter();
    if (otherGot) lock.Leave();
  }).join();
  EXPECT_EQ(otherGot, 1);
}

TEST(RowLock, LeaveByAStrangerIsIgnored) {
  RowLock lock;
  Holder holder(lock);
  lock.Leave();  // not ours
  lock.Leave();
  EXPECT_FALSE(lock.TryEnter());
  holder.Release();
  lock.Leave();  // never entered: must not break the next holder
  EXPECT_TRUE(lock.TryEnter());
  lock.Leave();
}

TEST(RowLock, SerialisesWriters) {
  RowLock& lock = RowLock::Instance();
  EXPECT_EQ(&lock, &RowLock::Instance());
  long counter = 0;  // deliberately not atomic
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        RowLockGuard guard;
        // The read, yield and write sequence loses updates unless the guard keeps other threads
        // out, so an exact final count shows mutual exclusion.
        const long seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 4 * 5000);
}

}  // namespace
