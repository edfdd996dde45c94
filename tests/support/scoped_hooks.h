#pragma once
// Process-wide hooks set for one scope: they are taken away when the scope ends, also when a
// failed assertion returns early, so no later test finds them pointing at a dead local.
#include <utility>

#include "util/window_thread_hooks.h"

class ScopedWindowThreadHooks {
 public:
  explicit ScopedWindowThreadHooks(sms::util::WindowThreadHooks hooks) {
    sms::util::SetWindowThreadHooks(std::move(hooks));
  }
  ~ScopedWindowThreadHooks() { sms::util::SetWindowThreadHooks({}); }
  ScopedWindowThreadHooks(const ScopedWindowThreadHooks&) = delete;
  ScopedWindowThreadHooks& operator=(const ScopedWindowThreadHooks&) = delete;
};
