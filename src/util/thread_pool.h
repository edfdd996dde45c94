// A small pool of threads fed from one task queue, with a manager thread that adds threads
// while work waits. The program starts it at start-up and stops it at exit.
//
// Each Start builds a fresh internal core shared by the pool's threads; a thread that is
// still running after Stop keeps that core alive and the last one to end frees it, so
// destroying the pool object never pulls memory from under a running thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace sms::util {

class ThreadPool {
 public:
  using Task = std::function<void(std::intptr_t, std::intptr_t)>;
  using TaskAddress = void (*)(std::intptr_t, std::intptr_t);

  enum State : int { kStopped = 0, kRunning = 1, kStarting = 2, kStopping = 3 };

  // Stop modes.
  enum StopMode : int {
    kFinishQueued = 0,  // queued tasks still run; waits for every thread to end
    kDropQueued = 1,    // queued tasks are discarded; waits for running tasks to end
    kAtExit = 2,        // quit packets behind the queue; waits ~400 ms for the manager only
    kAbandon = 3,       // queued tasks are discarded; waits for nothing
  };

  ThreadPool();
  ~ThreadPool();  // Stop(kAtExit)
  // A copy takes the settings (maximum threads, idle time-out, stack size), not the
  // threads: it starts stopped, so two objects never close the same queue.
  ThreadPool(const ThreadPool& other);
  ThreadPool& operator=(const ThreadPool& other);

  // Defaults: 5 initial threads (at least 1), maximum 20 (never below the initial count),
  // idle time-out 10000 ms (at least 100), platform default stack (1-8191 becomes 8192,
  // larger sizes round down to a multiple of 4096). False when the pool is not stopped or
  // no thread could be started.
  bool Start(std::optional<int> initialThreads = std::nullopt,
             std::optional<int> maxThreads = std::nullopt,
             std::optional<int> idleTimeoutMs = std::nullopt, bool processMessages = false,
             std::optional<std::size_t> stackSize = std::nullopt);
  // Mode outside 0-3 counts as 0. waitMs: how long modes 0 and 1 wait for the threads (no
  // value: without limit). processMessages: keep window events flowing while waiting.
  // False when the pool was not running.
  bool Stop(int mode = kFinishQueued, std::optional<int> waitMs = std::nullopt,
            bool processMessages = false);

  void Pause();   // running pools only
  void Resume();  // running pools only
  // Waits until the pool is not paused; no value waits without limit. False on timeout or
  // when the pool is stopped.
  bool WaitRunning(std::optional<int> waitMs = std::nullopt);

  bool Post(Task task, std::intptr_t arg1 = 0, std::intptr_t arg2 = 0);
  bool PostAddress(TaskAddress task, std::intptr_t arg1 = 0, std::intptr_t arg2 = 0);
  // Waits until a pool thread finishes a task (each finished task releases one waiter).
  // With processMessages it waits in 20 ms slices, processing window events between them.
  bool WaitTaskDone(std::optional<int> waitMs = std::nullopt, bool processMessages = false);

  int IdleThreads() const;
  int BusyThreads() const;
  int QueuedTasks() const;
  int ThreadCount() const;
  int MaxThreads() const;
  bool IsIdle() const;
  int PoolState() const;
  int IdleTimeout() const;
  std::size_t StackSize() const;  // 0: platform default

  void SetMaxThreads(int count);        // at least 1
  void SetIdleTimeout(int ms);          // at least 100
  void SetStackSize(std::size_t size);  // 1-8191 becomes 8192, else a multiple of 8192

  struct Core;

 private:
  std::shared_ptr<Core> core() const;

  mutable std::mutex coreMutex_;
  std::shared_ptr<Core> core_;
};

}  // namespace sms::util
