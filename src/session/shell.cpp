/*
 * Builds the shell that owns the model, config, quit action and worker pool, and wires each window
 * event to a handler through a weak pointer. Spawn counts busy workers under a lock, so
 * WaitForWorkers can wait until the count reaches zero or the time runs out. Only the returned
 * shared pointer keeps the shell alive; a handler that fires after the shell is gone does nothing.
 * Spawn calls shared_from_this, so the shell must be owned by a shared_ptr, as InstallSession
 * makes it.
 */
#include "session/shell.h"

#include <chrono>

#include "session/account.h"
#include "session/captcha.h"
#include "session/heartbeat.h"
#include "session/session_state.h"
#include "session/units.h"
#include "ui/model.h"
#include "util/worker_thread.h"

using namespace units;

namespace {

// Closes the dialogs first (innermost first), so every modal loop waiting on them returns,
// then the main window, whose closing ends the program.
void EndProgram(FormCatalogue& m) {
  for (const char* dialog : {kChangePassword, kProfile, kIdentity, kNotice}) m.Close(dialog);
  m.Close(kMain);
}

}  // namespace

Shell::Shell(FormCatalogue& m, ShellOptions options)
    : model(m),
      platformHost(std::move(options.platformHost)),
      config(options.config ? std::move(*options.config) : ConfigFile::Default()),
      quit(options.quit ? std::move(options.quit) : [&m] { EndProgram(m); }) {}

Shell::~Shell() {
  pool.Stop(ThreadPool::kAtExit);
}

bool Shell::Spawn(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> hold(busyLock_);
    // The count rises before the worker starts, so a WaitForWorkers in between still sees it as
    // busy.
    ++busy_;
  }
  // The task holds a shared pointer, so the shell outlives each running task even after its owner
  // lets go.
  std::shared_ptr<Shell> self = shared_from_this();
  bool started = StartWorker([self, work = std::move(work)](std::intptr_t) {
    // Done's destructor lowers the count when the task's scope ends and wakes waiters when the
    // count reaches zero.
    struct Done {
      Shell& s;
      ~Done() {
        std::lock_guard<std::mutex> hold(s.busyLock_);
        if (--s.busy_ == 0) s.idle_.notify_all();
      }
    } done{*self};
    work();
  });
  // When no worker started, the earlier increment is undone here instead.
  if (!started) {
    std::lock_guard<std::mutex> hold(busyLock_);
    if (--busy_ == 0) idle_.notify_all();
  }
  return started;
}

int Shell::BusyWorkers() const {
  std::lock_guard<std::mutex> hold(busyLock_);
  return busy_;
}

bool Shell::WaitForWorkers(int timeoutMs) const {
  std::unique_lock<std::mutex> hold(busyLock_);
  // Returns false when timeoutMs passes with workers still busy; with none busy it returns true at
  // once.
  return idle_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return busy_ == 0; });
}

std::shared_ptr<Shell> InstallSession(FormCatalogue& model, ShellOptions options) {
  auto shell = std::make_shared<Shell>(model, std::move(options));
  // Handlers hold the shell weakly: the owner of the returned pointer decides its life.
  std::weak_ptr<Shell> weak = shell;
  // Each registration adapts a plain handler to an event callback that first locks the weak
  // pointer.
  auto on = [&model, weak](const char* window, const char* unit, EventKind kind,
                           void (*handler)(Shell&)) {
    model.On(window, unit, kind, [weak, handler](const Event&) {
      if (std::shared_ptr<Shell> s = weak.lock()) handler(*s);
    });
  };

  on(kMain, "", EventKind::Created, RunStartup);
  // The main window closes only when MayCloseMainWindow agrees.
  model.SetCloseQuery(kMain, [&model] { return MayCloseMainWindow(model); });

  // Login page.
  on(kMain, kLoginButton, EventKind::Click, Login);
  on(kMain, kRemember, EventKind::Click, RememberSwitch);
  on(kMain, kLoginCaptchaPicture, EventKind::Click,
     [](Shell& s) { s.Spawn([&s] { FetchCaptcha(s.model, CaptchaKind::Login); }); });
  on(kMain, kRegistrationCaptchaPicture, EventKind::Click,
     [](Shell& s) { s.Spawn([&s] { FetchCaptcha(s.model, CaptchaKind::Registration); }); });
  on(kMain, kRegisterButton, EventKind::Click, Register);

  // Timers.
  on(kMain, kHeartbeatTimer, EventKind::TimerTick, OnHeartbeatTimer);
  on(kMain, kNoticeTimer, EventKind::TimerTick, OnNoticeTimer);
  on(kMain, kRunClockTimer, EventKind::TimerTick, OnRunClockTimer);
  // The notice dialog shows the session's notice text when it is created.
  on(kNotice, "", EventKind::Created, [](Shell& s) {
    s.model.SetText(kNotice, "编辑框1", Session().Get(&SessionTexts::noticeText));
  });
  on(kNotice, "超级按钮3", EventKind::Click, [](Shell& s) { s.model.Close(kNotice); });

  // Account.
  on(kMain, kStripProfile, EventKind::Click, [](Shell& s) {
    // Only a logged-in user has a profile; before login the login page is still selectable.
    if (!s.model.PageSelectable(kMain, kTabs, kLoginPage)) OpenIdentityCheck(s, kPurposeProfile);
  });
  on(kMain, kShowApiName, EventKind::Click,
     [](Shell& s) { OpenIdentityCheck(s, kPurposeApiName); });
  on(kMain, kApiHelp, EventKind::Click, [](Shell& s) {
    std::string address = Session().Get(&SessionTexts::apiHelpAddress);
    // An empty address opens nothing.
    if (!address.empty()) s.model.OpenUrl(address);
  });
  on(kIdentity, "超级按钮1", EventKind::Click, CheckIdentity);
  on(kIdentity, "超级按钮2", EventKind::Click, [](Shell& s) { s.model.Close(kIdentity); });
  on(kProfile, "", EventKind::Created, FillProfile);
  // The password change opens modally over the profile dialog.
  on(kProfile, "超级按钮1", EventKind::Click,
     [](Shell& s) { s.model.OpenModal(kChangePassword, kProfile); });
  on(kProfile, "超级按钮2", EventKind::Click, SaveProfile);
  on(kProfile, "超级按钮3", EventKind::Click, [](Shell& s) { s.model.Close(kProfile); });
  on(kChangePassword, "", EventKind::Created, FillChangePassword);
  on(kChangePassword, "超级按钮2", EventKind::Click, ChangePassword);
  on(kChangePassword, "超级按钮3", EventKind::Click,
     [](Shell& s) { s.model.Close(kChangePassword); });
  return shell;
}
