// The client core, headless, against the simulator: start-up, captcha, login as the demo
// user, and the balance after the first heartbeat; then the simulator goes away.
#include <regex>

#include "support/sim_client_test.h"

using namespace sms::net;

using namespace sms::ui;

using namespace sms::session;

namespace {

class LoginEndToEnd : public SimClientTest {
 protected:
  void HeartbeatStep(int ms) {
    window.Advance(ms);
    Settle();
  }
};

TEST_F(LoginEndToEnd, DemoUserLogsInAndSeesTheBalance) {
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
