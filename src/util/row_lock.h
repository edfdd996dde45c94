// The process-wide lock around the number list's row lookups and writes.
//
// Behaves like a critical section: re-entrant for the owning thread (each Enter needs its
// Leave), and a Leave by a thread that does not hold it is ignored instead of corrupting
// the lock. Never hold it across a platform exchange or a wait on the window thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace sms::util {

class RowLock {
 public:
  RowLock() = default;
  RowLock(const RowLock&) = delete;
  RowLock& operator=(const RowLock&) = delete;

  void Enter();
  void Leave();
  // True when the lock was taken (or already held by this thread) without waiting.
  bool TryEnter();

  // The program's single instance.
  static RowLock& Instance();

  // Standard lockable names, so std::lock_guard/std::unique_lock work too.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::thread::id owner_;
  unsigned depth_ = 0;
};

// Holds RowLock::Instance() (or a given lock) for a scope.
class RowLockGuard {
 public:
  explicit RowLockGuard(RowLock& lock = RowLock::Instance()) : lock_(lock) { lock_.Enter(); }
  ~RowLockGuard() { lock_.Leave(); }
  RowLockGuard(const RowLockGuard&) = delete;
  RowLockGuard& operator=(const RowLockGuard&) = delete;

 private:
  RowLock& lock_;
};

}  // namespace sms::util
