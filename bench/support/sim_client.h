// The set-up the client benchmarks share: a simulator whose demo account can pay for thousands
// of numbers, the main window opened with the platform's notice closed as it pops up, and the
// demo login through the login page.
#pragma once

#include <sqlite3.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <string>

#include "app/workflows.h"
#include "platform_sim.h"
#include "session/session_state.h"
#include "session/units.h"
#include "session/workflow_context.h"
#include "support/window_wait.h"
#include "ui/model.h"

namespace sms::bench {

// Seeds the store in options.db_path, sets the demo account's balance and starts `sim` on it.
inline bool StartSimWithBalance(PlatformSim& sim,
                                const PlatformSimOptions& options,
                                const char* balance, std::string* error) {
  {
    PlatformSim seed;
    if (!seed.Start(options, error)) return false;
    seed.Stop();
  }
  sqlite3* handle = nullptr;
  sqlite3_open(options.db_path.c_str(), &handle);
  const std::string update =
      std::string("UPDATE users SET balance = ") + balance + " WHERE name = 'demo'";
  sqlite3_exec(handle, update.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(handle);
  return sim.Start(options, error);
}

// Opens the main window and waits for its start-up requests; `closer` then closes the
// platform's notice whenever it shows.
inline void OpenMainClosingNotice(sms::ui::FormCatalogue& model,
                                  sms::session::WorkflowContext& context, QTimer& closer) {
  namespace u = sms::session::units;
  model.OpenMain(u::kMain);
  Pump([&] { return context.BusyWorkers() == 0; }, std::chrono::seconds(20));
  QObject::connect(&closer, &QTimer::timeout, [&model] {
    if (model.IsOpen(u::kNotice)) model.Close(u::kNotice);
  });
  closer.start(50);
}

// Logs the demo account in through the login page and shows the receive page, so its list is
// drawn. False when no session came.
inline bool LogInDemo(sms::ui::FormCatalogue& model, sms::session::WorkflowContext& context) {
  namespace u = sms::session::units;
  model.SetText(u::kMain, u::kAccount, PlatformSim::kDemoName);
  model.SetText(u::kMain, u::kPassword, PlatformSim::kDemoPassword);
  model.SetText(u::kMain, u::kLoginCaptcha, "abcde");  // the simulator is lenient
  model.UserClick(u::kMain, u::kLoginButton);
  Pump([] { return !sms::session::Session().Token().empty(); }, std::chrono::seconds(20));
  if (sms::session::Session().Token().empty()) return false;
  model.UserSelectPage(u::kMain, u::kTabs, 1);
  Pump([&] { return context.BusyWorkers() == 0; }, std::chrono::seconds(20));
  return true;
}

}  // namespace sms::bench
