// Detached worker threads, the cooperative delay and the input yield.
#pragma once

#include <cstdint>
#include <functional>

namespace sms::util {

class WorkerThread {
 public:
  // The routine's one integer argument means whatever the caller decides (a flag, an index,
  // a pointer to start parameters).
  using Routine = std::function<void(std::intptr_t)>;

  // Runs the routine on a new detached thread with the default stack; nothing waits for it.
  // False when the routine is empty or the thread cannot be created. An exception escaping
  // the routine ends that thread only.
  static bool Start(Routine routine, std::intptr_t argument = 0);
};

// Lowers the calling thread's scheduling priority below the window thread's. Every worker runs
// this first: a crowd of busy workers must never starve the window thread, or the window
// freezes while numbers are polled. A no-op where threads have no priority of their own.
void UseWorkerPriority();

// How much lower a worker runs than the thread that started it (a nice increment on Linux).
inline constexpr int kWorkerPriorityDrop = 10;

// Exceptions stopped at a thread's edge (a worker's routine, a window event's handler) so that
// they cannot end the program. Each one is a fault of the code it left; the count lets tests
// see that none did.
void NoteCaughtFailure();
long CaughtWorkerFailures();

inline bool StartWorker(WorkerThread::Routine routine, std::intptr_t argument = 0) {
  return WorkerThread::Start(std::move(routine), argument);
}

// Waits amount x unit: unit 0 milliseconds, 1 seconds, 2 minutes, 3 hours, any other value
// that many milliseconds per amount. The length is truncated to whole 100 ns steps; zero or
// negative lengths return at once. On the window thread pending events keep being processed
// throughout; on a worker the thread just sleeps. Always returns true.
bool CooperativeDelay(double amount, int unit = 0);

// On the window thread with user input waiting, processes pending window events; otherwise
// returns at once.
void YieldIfInputPending();

}  // namespace sms::util
