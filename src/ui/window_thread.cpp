/*
 * Connects the util layer's window-thread hooks to a WindowThread; each hook captures the thread
 * by reference and forwards to its thread check, event processing or input poll.
 */
#include "ui/window_thread.h"

#include <utility>

#include "util/window_thread_hooks.h"

using namespace sms::util;

namespace sms::ui {

void InstallWindowThreadHooks(WindowThread& thread) {
  WindowThreadHooks hooks;
  hooks.isWindowThread = [&thread] { return thread.IsCurrent(); };
  hooks.processEvents = [&thread] { thread.ProcessEvents(); };
  hooks.inputPending = [&thread] { return thread.InputPending(); };
  SetWindowThreadHooks(std::move(hooks));
}

}  // namespace sms::ui
