#pragma once
// A headless client for workflow tests: the window model on a manual window thread, a scripted
// desktop, a recording fake platform, a private Config.ini, and the workflows installed on a
// context as the client installs them. A folder's tests override Install to add their own
// folder after the session.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "protocol/api_call.h"
#include "session/config_file.h"
#include "session/session_state.h"
#include "session/install.h"
#include "session/workflow_context.h"
#include "support/fake_platform.h"
#include "support/manual_window_thread.h"
#include "support/scripted_services.h"
#include "support/unknown_names.h"
#include "ui/catalogue_decl.h"
#include "ui/hints.h"
#include "ui/model.h"

using namespace sms::ui;

using namespace sms::session;

inline constexpr const char* kMainWindow = "MainWindow";
inline constexpr const char* kPng = "\x89PNG\r\n\x1a\nfake";

class WorkflowTest : public ::testing::Test {
 protected:
  // First, so it outlives everything that could name a unit: a misspelt unit fails the test.
  FailOnUnknownNames failOnUnknownNames;

  void SetUp() override {
    Session().Reset();
    char pattern[] = "/tmp/session-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::vector<WindowDecl> windows = BuildCatalogue();
    ApplyHintDesign(windows);
    model = std::make_unique<FormCatalogue>(std::move(windows), window, services.Get());
    InstallHints(*model);
    platform.Reply("verifyCode", kPng);
  }

  void TearDown() override {
    if (context) {
      EXPECT_TRUE(window.RunUntil([&] { return context->BusyWorkers() == 0; }));
      context.reset();
    }
    model.reset();
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path ConfigPath() const { return folder_ / "Config.ini"; }
  ConfigFile Config() const { return ConfigFile(ConfigPath()); }

  // The handlers the test works with; the session's by default.
  virtual void Install(WorkflowContext& c) { InstallSession(c); }

  // Installs the handlers against `host` (the fake platform by default) and opens MainWindow,
  // which runs the start-up; returns once every start-up worker has finished.
  void Start(std::string host = {}) {
    WorkflowOptions options;
    options.platformHost = host.empty() ? "127.0.0.1:" + std::to_string(platform.port()) : host;
    options.config = Config();
    options.dataFolder = folder_ / "data";  // never the user's own
    if (injectQuit) options.quit = [this] { ++quits; };
    options.secrets = secrets;
    context = WorkflowContext::Create(*model, options);
    Install(*context);
    if (model->IsOpen(kMainWindow)) model->Close(kMainWindow);  // a second start in one test
    model->OpenMain(kMainWindow);
    Settle();
  }

  // Runs posted window work until every worker the session started has finished.
  void Settle() {
    ASSERT_TRUE(window.RunUntil([&] { return context->BusyWorkers() == 0; }));
  }

  // The one reply an act gets from now on.
  void Answer(const std::string& act, FakeReply reply) {
    platform.Handle(act, [reply](const RecordedRequest&) { return reply; });
  }
  void Answer(const std::string& act, const std::string& body) {
    Answer(act, FakeReply::Text(body));
  }

  // Replies for an accepted login of user abc with token tok.
  void ScriptAcceptedLogin(const std::string& name = "abc", const std::string& token = "tok") {
    platform.Reply("Login", "[{\"User_Name\":\"" + name + "\",\"User_Token\":\"" + token +
                                "\",\"User_Tel\":\"13800000000\",\"User_ChName\":\"张三\","
                                "\"User_Alipay\":\"pay@example.com\",\"User_QQ\":\"10001\","
                                "\"User_Email\":\"abc@qq.com\"}]");
  }

  void TypeLogin(const std::string& account, const std::string& password,
                 const std::string& captcha = "abcde") {
    model->SetText(kMainWindow, "编辑框_登陆账号", account);
    model->SetText(kMainWindow, "编辑框_登陆密码", password);
    model->SetText(kMainWindow, "编辑框_登陆验证码", captcha);
  }

  // Start-up, then an accepted login of abc; returns with the post-login set-up done.
  void StartAndLogIn() {
    Start();
    ScriptAcceptedLogin();
    TypeLogin("abc", "secret");
    model->UserClick(kMainWindow, "超级按钮1");
    Settle();
  }

  ScriptedServices services;
  ManualWindowThread window;
  std::unique_ptr<FormCatalogue> model;
  FakePlatform platform;
  std::shared_ptr<WorkflowContext> context;
  int quits = 0;
  bool injectQuit = true;  // false: the program's own way of ending
  // The secret service the session keeps the remembered password in; null: none.
  std::shared_ptr<SecretStore> secrets;

 private:
  std::filesystem::path folder_;
};
