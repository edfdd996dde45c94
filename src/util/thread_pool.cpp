#include "util/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>

#include "util/window_thread_hooks.h"

namespace sms::util {

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Stacks smaller than this overflow in ordinary library calls (and under the sanitizers), so
// a smaller stored size is raised to it when a thread is actually created.
constexpr std::size_t kMinUsableStack = 128 * 1024;
constexpr std::size_t kManagerStack = 8192;

// A waitable flag, set and reset like an OS event. An auto-reset event releases one waiter
// per Set and clears itself as that waiter leaves.
class Event {
 public:
  Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

  void Set() {
    {
      std::lock_guard lock(m_);
      set_ = true;
    }
    if (manual_) {
      cv_.notify_all();
    } else {
      cv_.notify_one();
    }
  }
  void Reset() {
    std::lock_guard lock(m_);
    set_ = false;
  }
  // No value: wait without limit. True when the event was set.
  bool Wait(std::optional<int> ms) {
    std::unique_lock lock(m_);
    if (!ms) {
      cv_.wait(lock, [this] { return set_; });
    } else if (!cv_.wait_for(lock, Ms(std::max(*ms, 0)), [this] { return set_; })) {
      return false;
    }
    if (!manual_) set_ = false;
    return true;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  const bool manual_;
  bool set_;
};

void* RunThread(void* arg) {
  std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(arg));
  (*fn)();
  return nullptr;
}

// A detached thread with the given stack (0: the platform default).
bool SpawnThread(std::function<void()> fn, std::size_t stackSize) {
  auto heap = std::make_unique<std::function<void()>>(std::move(fn));
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize != 0) pthread_attr_setstacksize(&attr, std::max(stackSize, kMinUsableStack));
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, RunThread, heap.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return false;
  heap.release();  // now owned by the thread
  return true;
}

// Waits until `done` holds or the time is up, in 20 ms slices when window events must keep
// flowing meanwhile. No value waits without limit.
template <typename Pred>
bool WaitSliced(Pred done, std::optional<int> ms, bool processMessages, std::mutex& m,
                std::condition_variable& cv) {
  const auto deadline = ms ? Clock::now() + Ms(std::max(*ms, 0)) : Clock::time_point::max();
  std::unique_lock lock(m);
  for (;;) {
    if (done()) return true;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    const auto slice = processMessages ? std::min(deadline, now + Ms(20)) : deadline;
    if (slice == Clock::time_point::max()) {
      cv.wait(lock);
    } else {
      cv.wait_until(lock, slice);
    }
    if (processMessages) {
      lock.unlock();
      ProcessWindowEvents();
      lock.lock();
    }
  }
}

}  // namespace

struct ThreadPool::Core {
  struct Packet {
    bool quit = false;
    Task task;
    std::intptr_t arg1 = 0, arg2 = 0;
  };

  std::atomic<int> state{kStopped};
  std::atomic<bool> running{false};
  // Set by Stop(kFinishQueued): threads end once the queue is empty.
  std::atomic<bool> draining{false};

  // The task queue; `threadsEnded` is signalled under the same mutex when a thread ends.
  std::mutex queueMutex;
  std::condition_variable queueReady;
  std::condition_variable threadsEnded;
  std::deque<Packet> queue;

  Event managerWake{false, false};
  Event started{false, false};
  Event taskDone{false, false};
  Event pause{true, true};
  std::atomic<bool> managerQuit{false};
  std::atomic<bool> managerRunning{false};

  std::atomic<int> threadCount{0};
  std::atomic<int> busyCount{0};
  std::atomic<int> queuedCount{0};
  std::atomic<int> startedCount{0};
  std::atomic<int> maxThreads{20};
  std::atomic<int> idleTimeout{10000};
  std::atomic<std::size_t> stackSize{0};

  bool NeedsMoreThreads() const {
    const int threads = threadCount.load();
    return threads < maxThreads.load() && threads < busyCount.load() + queuedCount.load();
  }

  static bool AddWorker(const std::shared_ptr<Core>& core, bool initial) {
    ++core->threadCount;
    if (SpawnThread([core, initial] { WorkerLoop(core, initial); }, core->stackSize.load())) {
      return true;
    }
    --core->threadCount;
    return false;
  }

  static void WorkerLoop(const std::shared_ptr<Core>& core, bool initial) {
    ++core->startedCount;
    core->started.Set();
    for (;;) {
      Packet packet;
      {
        std::unique_lock lock(core->queueMutex);
        auto ready = [&] { return !core->queue.empty() || !core->running || core->draining; };
        if (initial) {
          core->queueReady.wait(lock, ready);
        } else if (!core->queueReady.wait_for(lock, Ms(core->idleTimeout.load()), ready)) {
          break;  // an added thread that found no work within the idle time-out
        }
        if (core->queue.empty()) break;  // stopped, or drained
        packet = std::move(core->queue.front());
        core->queue.pop_front();
        if (!packet.quit) {
          ++core->busyCount;
          --core->queuedCount;
        }
      }
      if (packet.quit) break;
      core->pause.Wait(std::nullopt);
      if (!core->running) {  // stopped while paused: the task is dropped
        --core->busyCount;
        break;
      }
      try {
        packet.task(packet.arg1, packet.arg2);
      } catch (...) {
        // A failing task must not take the pool thread with it.
      }
      --core->busyCount;
      core->taskDone.Set();
    }
    {
      std::lock_guard lock(core->queueMutex);
      --core->threadCount;
    }
    core->threadsEnded.notify_all();
  }

  static void ManagerLoop(const std::shared_ptr<Core>& core) {
    for (;;) {
      core->managerWake.Wait(std::nullopt);
      if (core->managerQuit) break;
      while (core->state == kRunning && core->NeedsMoreThreads()) {
        if (!AddWorker(core, false)) break;
      }
    }
    {
      std::lock_guard lock(core->queueMutex);
      core->managerRunning = false;
    }
    core->threadsEnded.notify_all();
  }

  // Ends the running state: queued tasks are dropped unless `keepQueue`, every thread is
  // woken, and one quit packet per thread is queued behind whatever stays.
  void Shutdown(bool keepQueue) {
    {
      std::lock_guard lock(queueMutex);
      if (!keepQueue) {
        std::erase_if(queue, [this](const Packet& p) {
          if (!p.quit) --queuedCount;
          return !p.quit;
        });
        running = false;
      } else {
        draining = true;
      }
      for (int i = threadCount.load(); i > 0; --i) queue.push_back(Packet{true, {}, 0, 0});
    }
    queueReady.notify_all();
    managerQuit = true;
    managerWake.Set();
    pause.Set();  // a paused thread must be able to see the end
  }
};

ThreadPool::ThreadPool() : core_(std::make_shared<Core>()) {}

ThreadPool::~ThreadPool() {
  Stop(kAtExit);
}

ThreadPool::ThreadPool(const ThreadPool& other) : core_(std::make_shared<Core>()) {
  const auto source = other.core();
  core_->maxThreads = source->maxThreads.load();
  core_->idleTimeout = source->idleTimeout.load();
  core_->stackSize = source->stackSize.load();
}

ThreadPool& ThreadPool::operator=(const ThreadPool& other) {
  if (this != &other) {
    const auto source = other.core();
    const auto mine = core();
    mine->maxThreads = source->maxThreads.load();
    mine->idleTimeout = source->idleTimeout.load();
    mine->stackSize = source->stackSize.load();
  }
  return *this;
}

std::shared_ptr<ThreadPool::Core> ThreadPool::core() const {
  std::lock_guard lock(coreMutex_);
  return core_;
}

bool ThreadPool::Start(std::optional<int> initialThreads, std::optional<int> maxThreads,
                       std::optional<int> idleTimeoutMs, bool processMessages,
                       std::optional<std::size_t> stackSize) {
  const auto previous = core();
  int expected = kStopped;
  if (!previous->state.compare_exchange_strong(expected, kStarting)) return false;

  // Threads of an earlier run may still be ending; they keep their own core.
  auto fresh = std::make_shared<Core>();
  fresh->state = kStarting;
  const int initial = initialThreads ? std::max(*initialThreads, 1) : 5;
  fresh->maxThreads = std::max(maxThreads ? *maxThreads : 20, initial);
  fresh->idleTimeout = idleTimeoutMs ? std::max(*idleTimeoutMs, 100) : 10000;
  std::size_t stack = 0;
  if (stackSize && *stackSize > 0) stack = *stackSize < 8192 ? 8192 : *stackSize / 4096 * 4096;
  fresh->stackSize = stack;
  fresh->running = true;
  {
    std::lock_guard lock(coreMutex_);
    core_ = fresh;
  }
  // The retired core stays out of the stopped state, so a Start racing with this one
  // cannot claim it again.

  fresh->managerRunning = true;
  if (!SpawnThread([fresh] { Core::ManagerLoop(fresh); }, kManagerStack)) {
    fresh->managerRunning = false;
    fresh->running = false;
    fresh->state = kStopped;
    return false;
  }

  int created = 0;
  int failuresInRow = 0;
  for (int i = 0; i < initial; ++i) {
    if (Core::AddWorker(fresh, true)) {
      ++created;
      failuresInRow = 0;
    } else if (++failuresInRow >= 5) {
      break;
    }
    if (processMessages) ProcessWindowEvents();
  }

  const auto deadline = Clock::now() + Ms(1000 + 10 * created);
  while (fresh->startedCount < created && Clock::now() < deadline) {
    fresh->started.Wait(20);
    if (processMessages) ProcessWindowEvents();
  }

  if (fresh->startedCount == 0) {
    fresh->Shutdown(false);
    fresh->state = kStopped;
    return false;
  }
  fresh->state = kRunning;
  return true;
}

bool ThreadPool::Stop(int mode, std::optional<int> waitMs, bool processMessages) {
  if (mode < 0 || mode > 3) mode = kFinishQueued;
  const auto c = core();
  {
    // Under the queue lock so that no Post slips a task in after the queue was handled.
    std::lock_guard lock(c->queueMutex);
    int expected = kRunning;
    if (!c->state.compare_exchange_strong(expected, kStopping)) return false;
  }
  switch (mode) {
    case kFinishQueued:
    case kDropQueued:
      c->Shutdown(mode == kFinishQueued);
      WaitSliced([&] { return c->threadCount == 0; }, waitMs, processMessages, c->queueMutex,
                 c->threadsEnded);
      break;
    case kAtExit:
      c->Shutdown(false);
      // About 20 rounds of 20 ms for the manager; the pool threads end on their own.
      WaitSliced([&] { return !c->managerRunning; }, 400, processMessages, c->queueMutex,
                 c->threadsEnded);
      break;
    default:
      c->Shutdown(false);
      break;
  }
  c->running = false;
  c->state = kStopped;
  return true;
}

void ThreadPool::Pause() {
  const auto c = core();
  if (c->state == kRunning) c->pause.Reset();
}

void ThreadPool::Resume() {
  const auto c = core();
  if (c->state == kRunning) c->pause.Set();
}

bool ThreadPool::WaitRunning(std::optional<int> waitMs) {
  const auto c = core();
  if (c->state == kStopped) return false;
  return c->pause.Wait(waitMs);
}

bool ThreadPool::Post(Task task, std::intptr_t arg1, std::intptr_t arg2) {
  if (!task) return false;
  const auto c = core();
  {
    std::lock_guard lock(c->queueMutex);
    if (c->state != kRunning) return false;
    c->queue.push_back(Core::Packet{false, std::move(task), arg1, arg2});
    ++c->queuedCount;
  }
  c->queueReady.notify_one();
  if (c->NeedsMoreThreads()) c->managerWake.Set();
  return true;
}

bool ThreadPool::PostAddress(TaskAddress task, std::intptr_t arg1, std::intptr_t arg2) {
  if (task == nullptr) return false;
  return Post(Task(task), arg1, arg2);
}

bool ThreadPool::WaitTaskDone(std::optional<int> waitMs, bool processMessages) {
  const auto c = core();
  if (!processMessages) return c->taskDone.Wait(waitMs);
  const auto deadline = waitMs ? Clock::now() + Ms(std::max(*waitMs, 0)) : Clock::time_point::max();
  for (;;) {
    if (c->taskDone.Wait(20)) return true;
    ProcessWindowEvents();
    if (Clock::now() >= deadline) return false;
  }
}

int ThreadPool::IdleThreads() const {
  const auto c = core();
  return c->threadCount - c->busyCount;
}
int ThreadPool::BusyThreads() const {
  return core()->busyCount;
}
int ThreadPool::QueuedTasks() const {
  return core()->queuedCount;
}
int ThreadPool::ThreadCount() const {
  return core()->threadCount;
}
int ThreadPool::MaxThreads() const {
  return core()->maxThreads;
}
bool ThreadPool::IsIdle() const {
  const auto c = core();
  return c->queuedCount == 0 && c->busyCount == 0;
}
int ThreadPool::PoolState() const {
  return core()->state;
}
int ThreadPool::IdleTimeout() const {
  return core()->idleTimeout;
}
std::size_t ThreadPool::StackSize() const {
  return core()->stackSize;
}

void ThreadPool::SetMaxThreads(int count) {
  const auto c = core();
  c->maxThreads = std::max(count, 1);
  if (c->state == kRunning && c->NeedsMoreThreads()) c->managerWake.Set();
}

void ThreadPool::SetIdleTimeout(int ms) {
  core()->idleTimeout = std::max(ms, 100);
}

void ThreadPool::SetStackSize(std::size_t size) {
  core()->stackSize = (size >= 1 && size < 8192) ? 8192 : size / 8192 * 8192;
}

}  // namespace sms::util
