// The client core, headless, against the simulator: start-up, captcha, login as the demo
// user, and the balance after the first heartbeat; then the simulator goes away.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "net/connection_request.h"
#include "platform_sim.h"
#include "session/session_state.h"
#include "app/workflows.h"
#include "session/workflow_context.h"
#include "support/manual_window_thread.h"
#include "support/scripted_services.h"
#include "support/unknown_names.h"
#include "ui/catalogue_decl.h"
#include "ui/hints.h"
#include "ui/model.h"

using namespace sms::net;

using namespace sms::ui;

using namespace sms::session;

namespace {

constexpr const char* kMain = "MainWindow";

class LoginEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    Session().Reset();
    char pattern[] = "/tmp/e2e-login-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    PlatformSimOptions options;
    options.port = 0;
    options.db_path = ":memory:";
    options.lenient_captcha = true;
    std::string error;
    ASSERT_TRUE(sim.Start(options, &error)) << error;
    host = "127.0.0.1:" + std::to_string(sim.Port());

    std::vector<WindowDecl> windows = BuildCatalogue();
    ApplyHintDesign(windows);
    model = std::make_unique<FormCatalogue>(std::move(windows), window, services.Get());
    InstallHints(*model);
  }
  void TearDown() override {
    if (workflows) {
      EXPECT_TRUE(window.RunUntil([&] { return Busy() == 0; }));
    }
    workflows.reset();
    model.reset();
    sim.Stop();
    std::filesystem::remove_all(folder_);
  }
  void StartClient() {
    // Installed as the client installs them, every folder included.
    InstallOptions options;
    options.platformHost = host;
    options.configFolder = folder_;
    options.quit = [] {};
    workflows = InstallWorkflows(*model, options);
    model->OpenMain(kMain);
    Settle();
  }
  void Settle() {
    ASSERT_TRUE(
        window.RunUntil([&] { return Busy() == 0; }, std::chrono::seconds(30)));
  }
  int Busy() { return workflows->Context().BusyWorkers();
  }
  // The simulator tells the text of a captcha it issued, as a person would read the picture.
  std::string ReadCaptcha(const std::string& id) {
    ConnectionRequest request;
    request.url = "http://" + host + "/sim/captcha?id=" + id;
    return SendConnectionRequest(request).body;
  }
  void LogInAsDemo() {
    const std::string id = Session().Get(&SessionTexts::loginCaptchaId);
    ASSERT_EQ(id.size(), 32u);
    const std::string captcha = ReadCaptcha(id);
    ASSERT_FALSE(captcha.empty());
    model->SetText(kMain, "编辑框_登陆账号", PlatformSim::kDemoName);
    model->SetText(kMain, "编辑框_登陆密码", PlatformSim::kDemoPassword);
    model->SetText(kMain, "编辑框_登陆验证码", captcha);
    model->UserClick(kMain, "超级按钮1");
    Settle();
  }
  void HeartbeatStep(int ms) {
    window.Advance(ms);
    Settle();
  }

  FailOnUnknownNames failOnUnknownNames;
  PlatformSim sim;
  std::string host;
  ScriptedServices services;
  ManualWindowThread window;
  std::unique_ptr<FormCatalogue> model;
  std::unique_ptr<InstalledWorkflows> workflows;
  std::filesystem::path folder_;
};

TEST_F(LoginEndToEnd, DemoUserLogsInAndSeesTheBalance) {
  StartClient();
  EXPECT_TRUE(model->Title(kMain).starts_with("[用户端]")) << model->Title(kMain);
  EXPECT_GT(model->Title(kMain).size(), std::string("[用户端]").size());
  EXPECT_FALSE(model->Picture(kMain, "图片框2").bytes.empty());

  LogInAsDemo();
  ASSERT_EQ(services.messages.Texts(), std::vector<std::string>{});
  EXPECT_EQ(Session().UserName(), PlatformSim::kDemoName);
  EXPECT_FALSE(Session().Token().empty());
  EXPECT_FALSE(model->PageSelectable(kMain, "高级选择夹1", 7));
  EXPECT_EQ(model->Text(kMain, "透明标签_用户名"), PlatformSim::kDemoName);

  window.QueueModalAction([&] { model->UserClick("NoticeWindow", "超级按钮3"); });
  HeartbeatStep(1);
  const std::string balance = model->Text(kMain, "透明标签_余额");
  EXPECT_TRUE(std::regex_match(balance, std::regex("-?[0-9]+(\\.[0-9]+)?"))) << balance;
  EXPECT_NE(model->Text(kMain, "透明标签_等级"), "-");
  EXPECT_NE(model->Text(kMain, "透明标签_积分"), "-");
  EXPECT_EQ(model->TimerPeriod(kMain, "时钟_更新余额"), 10000);
  HeartbeatStep(99);  // the notice
  EXPECT_FALSE(model->IsOpen("NoticeWindow"));

  // The simulator goes away: the heartbeat keeps trying every ten seconds, silently.
  sim.Stop();
  for (int i = 0; i < 3; ++i) {
    HeartbeatStep(10000);
    EXPECT_EQ(model->TimerPeriod(kMain, "时钟_更新余额"), 10000);
  }
  EXPECT_EQ(model->Text(kMain, "透明标签_余额"), balance);
  EXPECT_EQ(services.messages.Count(), 0u);
}

TEST_F(LoginEndToEnd, AWrongPasswordIsRefusedWithTheSimulatorsMessage) {
  StartClient();
  const std::string firstId = Session().Get(&SessionTexts::loginCaptchaId);
  model->SetText(kMain, "编辑框_登陆账号", PlatformSim::kDemoName);
  model->SetText(kMain, "编辑框_登陆密码", "wrong-password");
  model->SetText(kMain, "编辑框_登陆验证码", ReadCaptcha(firstId));
  model->UserClick(kMain, "超级按钮1");
  Settle();
  ASSERT_EQ(services.messages.Count(), 1u);
  EXPECT_FALSE(services.messages.Texts()[0].empty());
  EXPECT_NE(Session().Get(&SessionTexts::loginCaptchaId), firstId);
  EXPECT_TRUE(model->PageSelectable(kMain, "高级选择夹1", 7));
  // The renewed captcha lets the right password in.
  LogInAsDemo();
  EXPECT_FALSE(Session().Token().empty());
}

}  // namespace
