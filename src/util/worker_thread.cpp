#include "util/worker_thread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "util/window_thread_hooks.h"

namespace sms::util {

void UseWorkerPriority() {
#if defined(__linux__)
  // On Linux each thread has its own nice value; raising it needs no privilege.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return;
  setpriority(PRIO_PROCESS, tid, std::min(current + kWorkerPriorityDrop, 19));
#endif
}

namespace {
std::atomic<long> caughtFailures{0};
}  // namespace

void NoteCaughtFailure() {
  caughtFailures.fetch_add(1);
}

long CaughtWorkerFailures() {
  return caughtFailures.load();
}

bool WorkerThread::Start(Routine routine, std::intptr_t argument) {
  if (!routine) return false;
  try {
    std::thread([routine = std::move(routine), argument] {
      UseWorkerPriority();
      // A worker's failure must not take the whole program down with it.
      try {
        routine(argument);
      } catch (...) {
        NoteCaughtFailure();
      }
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

namespace {

double UnitMilliseconds(int unit) {
  switch (unit) {
    case 0:
      return 1;
    case 1:
      return 1000;
    case 2:
      return 60000;
    case 3:
      return 3600000;
    default:
      return unit;
  }
}

// How long the window thread sleeps between two rounds of event processing: short enough
// that clicks and repaints feel immediate.
constexpr auto kWindowSlice = std::chrono::milliseconds(10);

}  // namespace

bool CooperativeDelay(double amount, int unit) {
  // Whole 100 ns steps, as a waitable timer would take them; a NaN or negative length
  // is simply due at once.
  const double steps = std::trunc(amount * UnitMilliseconds(unit) * 10000.0);
  if (!(steps > 0)) return true;
  // Capped at about 30 years: the clock counts nanoseconds in 64 bits, so a longer
  // deadline would wrap around into the past and end the delay at once.
  constexpr double kMaxSteps = 1.0e16;
  const auto length = std::chrono::duration<long long, std::ratio<1, 10000000>>(
      static_cast<long long>(steps < kMaxSteps ? steps : kMaxSteps));
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(length);

  if (!OnWindowThread()) {
    std::this_thread::sleep_until(deadline);
    return true;
  }
  for (;;) {
    ProcessWindowEvents();
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_until(std::min(deadline, now + kWindowSlice));
  }
  return true;
}

void YieldIfInputPending() {
  if (WindowInputPending()) ProcessWindowEvents();
}

}  // namespace sms::util
