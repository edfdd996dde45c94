#pragma once
// The session's share of the client: start-up and exit of the main window, login and captcha,
// heartbeat and timers, registration and the account windows. InstallSession attaches every
// handler to the window model; the model's MainWindow creation then runs the start-up.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "session/config_file.h"
#include "session/heartbeat.h"
#include "util/thread_pool.h"

class FormCatalogue;

struct ShellOptions {
  // Host of the platform endpoint, optionally with ":port".
  std::string platformHost = SMS_PLATFORM_HOST;
  // Config.ini; by default beside the program (or in the user's configuration folder).
  std::optional<ConfigFile> config;
  // Ends the program (after a password change). By default closes MainWindow without asking.
  std::function<void()> quit;
};

struct Shell : std::enable_shared_from_this<Shell> {
  Shell(FormCatalogue& model, ShellOptions options);
  ~Shell();

  FormCatalogue& model;
  const std::string platformHost;
  const ConfigFile config;
  const std::function<void()> quit;

  // What a passed identity check unlocks (profile or API name).
  std::atomic<int> identityPurpose{0};
  // Window thread only.
  RunClock runClock;
  // Started at start-up, stopped at exit; it gets no work.
  ThreadPool pool;

  // Runs work on a detached worker and counts it, so tests and shutdown can wait for the
  // workers this shell started.
  bool Spawn(std::function<void()> work);
  int BusyWorkers() const;
  // Waits until no spawned worker runs; false at the deadline.
  bool WaitForWorkers(int timeoutMs) const;

 private:
  mutable std::mutex busyLock_;
  mutable std::condition_variable idle_;
  int busy_ = 0;
};

// Attaches the session's handlers to the model. The returned shell must outlive the model's
// event handling; keep it for the life of the program.
std::shared_ptr<Shell> InstallSession(FormCatalogue& model, ShellOptions options = {});

// Steps of the start-up and the exit rule, exposed for the pages that reuse them.
void RunStartup(Shell& shell);
// Applies a PagPara reply; a reply that is not a JSON array applies nothing.
void ApplyPlatformParameters(FormCatalogue& model, const std::string& reply);
// Downloads the payment picture into the recharge page (also the recharge page's refresh).
void FetchPaymentPicture(FormCatalogue& model);
// The main window's close request: true lets it close.
bool MayCloseMainWindow(FormCatalogue& model);

// Login page.
void Login(Shell& shell);
void RememberSwitch(Shell& shell);
void PostLoginSetup(Shell& shell);
