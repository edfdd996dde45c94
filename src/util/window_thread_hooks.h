// How the util layer learns about the window thread without knowing Qt: the window layer
// installs these hooks at start-up. Until it does, every thread counts as a worker.
#pragma once

#include <functional>

namespace sms::util {

struct WindowThreadHooks {
  std::function<bool()> isWindowThread;  // true on the GUI/window thread
  std::function<void()> processEvents;   // run pending window-thread events once
  std::function<bool()> inputPending;    // user input waiting?
};

// Replaces the installed hooks; safe to call while other threads read them. Missing members
// behave as "not the window thread", "nothing to do" and "no input".
void SetWindowThreadHooks(WindowThreadHooks hooks);

// Read side, used by the delay, the yield and the thread pool's waits.
bool OnWindowThread();
// Runs pending window events once, but only when called on the window thread.
void ProcessWindowEvents();
// True when the window thread has user input waiting (false on any other thread).
bool WindowInputPending();

}  // namespace sms::util
