#include "util/window_thread_hooks.h"

#include <memory>
#include <mutex>

namespace sms::util {

namespace {

std::mutex& HooksMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const WindowThreadHooks>& HooksSlot() {
  static std::shared_ptr<const WindowThreadHooks> slot;
  return slot;
}

// Readers take a reference-counted snapshot, so a hook being replaced on one thread never
// destroys the function another thread is running.
std::shared_ptr<const WindowThreadHooks> Snapshot() {
  std::lock_guard lock(HooksMutex());
  return HooksSlot();
}

}  // namespace

void SetWindowThreadHooks(WindowThreadHooks hooks) {
  auto fresh = std::make_shared<const WindowThreadHooks>(std::move(hooks));
  std::lock_guard lock(HooksMutex());
  HooksSlot() = std::move(fresh);
}

bool OnWindowThread() {
  const auto hooks = Snapshot();
  return hooks && hooks->isWindowThread && hooks->isWindowThread();
}

void ProcessWindowEvents() {
  const auto hooks = Snapshot();
  if (hooks && hooks->isWindowThread && hooks->processEvents && hooks->isWindowThread()) {
    hooks->processEvents();
  }
}

bool WindowInputPending() {
  const auto hooks = Snapshot();
  return hooks && hooks->isWindowThread && hooks->inputPending && hooks->isWindowThread() &&
         hooks->inputPending();
}

}  // namespace sms::util
