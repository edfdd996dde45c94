#pragma once
// End-to-end tests: the client's real workflows, installed through InstallWorkflows as the
// client installs them, on a headless window model (manual window thread, scripted desktop),
// against platform-sim running in the same process on a port the system picks. Tests that link
// this need sms_app_workflows and sms_sim.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/workflows.h"
#include "net/connection_request.h"
#include "platform_sim.h"
#include "session/config_file.h"
#include "session/session_state.h"
#include "session/workflow_context.h"
#include "support/manual_window_thread.h"
#include "support/rent_record.h"
#include "support/scripted_services.h"
#include "support/unknown_names.h"
#include "ui/catalogue_decl.h"
#include "ui/hints.h"
#include "ui/model.h"

using namespace sms::net;
using namespace sms::protocol;
using namespace sms::session;
using namespace sms::ui;

class SimClientTest : public ::testing::Test {
 protected:
  // The simulator's settings; a test changes them before SimClientTest::SetUp runs.
  static PlatformSimOptions DefaultSimOptions() {
    PlatformSimOptions options;
    options.port = 0;
    options.db_path = ":memory:";
    options.lenient_captcha = true;
    return options;
  }

  // Starts the simulator, builds the model, installs the workflows and opens the main window,
  // whose start-up has finished when this returns.
  void SetUp() override {
    Session().Reset();
    char pattern[] = "/tmp/e2e-client-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    std::string error;
    ASSERT_TRUE(sim.Start(simOptions, &error)) << error;
    host = "127.0.0.1:" + std::to_string(sim.Port());
    StartClient();
  }

  // The client as one run of the program: a fresh session, model and workflows on the test's
  // Config.ini and data folder, the main window open and its start-up finished.
  void StartClient() {
    Session().Reset();
    ConfigFile config(folder / "Config.ini");
    for (const auto& [key, value] : configBefore) config.Write(key, value);
    std::vector<WindowDecl> windows = BuildCatalogue();
    ApplyHintDesign(windows);
    model = std::make_unique<FormCatalogue>(std::move(windows), window, services.Get());
    InstallHints(*model);
    InstallOptions install;
    install.platformHost = host;
    install.configFolder = folder;
    install.dataFolder = folder / "data";
    install.quit = [] {};
    install.secrets = secrets;
    workflows = InstallWorkflows(*model, install);
    model->OpenMain(kMain);
    Settle();
  }

  // The program ends: its workers finish, then the workflows and the model go.
  void StopClient() {
    if (workflows) {
      EXPECT_TRUE(window.RunUntil([&] { return Busy() == 0; }));
    }
    workflows.reset();
    model.reset();
  }

  void TearDown() override {
    StopClient();
    sim.Stop();
    std::filesystem::remove_all(folder);
  }

  int Busy() { return workflows->Context().BusyWorkers(); }

  // Runs posted window work until no worker the workflows started is left.
  void Settle() {
    window.ProcessEvents();
    ASSERT_TRUE(window.RunUntil([&] { return Busy() == 0; }, std::chrono::seconds(30)));
  }

  // The simulator tells the text of a captcha it issued, as a person would read the picture.
  std::string ReadCaptcha(const std::string& id) {
    ConnectionRequest request;
    request.url = "http://" + host + "/sim/captcha?id=" + id;
    return SendConnectionRequest(request).body;
  }

  // Types the demo account and the captcha shown, and presses the login button.
  void LogInAsDemo() {
    const std::string id = Session().Get(&SessionTexts::loginCaptchaId);
    ASSERT_EQ(id.size(), 32u);
    const std::string captcha = ReadCaptcha(id);
    ASSERT_EQ(captcha.size(), 5u);
    model->SetText(kMain, "编辑框_登陆账号", PlatformSim::kDemoName);
    model->SetText(kMain, "编辑框_登陆密码", PlatformSim::kDemoPassword);
    model->SetText(kMain, "编辑框_登陆验证码", captcha);
    model->UserClick(kMain, "超级按钮1");
    Settle();
    ASSERT_FALSE(Session().Token().empty());
  }

  // After a login: the first heartbeat, then the notice, which the user closes.
  void PassFirstHeartbeatAndNotice() {
    window.QueueModalAction([&] { model->UserClick("NoticeWindow", "超级按钮3"); });
    window.Advance(1);
    Settle();
    window.Advance(99);
    Settle();
  }

  static constexpr const char* kMain = "MainWindow";

  // First, so it outlives everything that could name a unit.
  FailOnUnknownNames failOnUnknownNames;
  PlatformSimOptions simOptions = DefaultSimOptions();
  // Config.ini keys (section 信息) written before each start of the client.
  std::vector<std::pair<std::string, std::string>> configBefore;
  PlatformSim sim;
  std::string host;
  ScriptedServices services;
  ManualWindowThread window;
  std::unique_ptr<FormCatalogue> model;
  std::unique_ptr<InstalledWorkflows> workflows;
  std::filesystem::path folder;
  // The secret service of the remembered password; null: none. Set before SetUp.
  std::shared_ptr<sms::session::SecretStore> secrets;
};
