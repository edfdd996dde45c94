// Requests off the window thread: the window thread waits for them in a loop of its own, so the
// window keeps drawing and ticking while the user's input is turned away.
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "ui/model.h"
#include "ui/model_impl.h"

namespace sms::ui {

FormCatalogue::Impl::LoopScope::LoopScope(Impl& impl, bool busy) : impl_(impl) {
  impl_.PushLoop(busy);
}

FormCatalogue::Impl::LoopScope::~LoopScope() {
  impl_.PopLoop();
}

bool FormCatalogue::Impl::Busy() const {
  std::lock_guard lock(loopMu);
  return !loops.empty() && loops.back();
}

void FormCatalogue::Impl::PushLoop(bool busy) {
  bool before = false;
  {
    std::lock_guard lock(loopMu);
    before = !loops.empty() && loops.back();
    loops.push_back(busy);
  }
  if (before != busy) Notify(Change{ChangeKind::BusyChanged});
}

void FormCatalogue::Impl::PopLoop() {
  bool before = false;
  bool after = false;
  {
    std::lock_guard lock(loopMu);
    if (loops.empty()) return;
    before = loops.back();
    loops.pop_back();
    after = !loops.empty() && loops.back();
  }
  if (before != after) Notify(Change{ChangeKind::BusyChanged});
}

bool FormCatalogue::Busy() const {
  return impl_->Busy();
}

void FormCatalogue::AwaitOffWindowThread(const std::function<void()>& work) {
  if (!work) return;
  if (!thread_.IsCurrent()) {
    work();
    return;
  }
  struct State {
    std::atomic<bool> done{false};
    std::exception_ptr error;  // written before `done`, read after it
  };
  auto state = std::make_shared<State>();
  Impl::LoopScope busy(*impl_, true);
  std::thread worker;
  try {
    worker = std::thread([&work, state, &thread = thread_] {
      try {
        work();
      } catch (...) {
        state->error = std::current_exception();
      }
      state->done.store(true, std::memory_order_release);
      // Wakes the loop at once instead of at its next look.
      thread.Post([] {});
    });
  } catch (const std::system_error&) {
    // No thread to be had: doing the work here freezes the window for its length, which is
    // still better than not doing it.
    try {
      work();
    } catch (...) {
      state->error = std::current_exception();
    }
    state->done = true;
  }
  thread_.RunBusyLoop([&state] { return state->done.load(std::memory_order_acquire); });
  // The worker has finished `work`; joining waits at most for its last post.
  if (worker.joinable()) worker.join();
  if (state->error) std::rethrow_exception(state->error);
}

}  // namespace sms::ui
