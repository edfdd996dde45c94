// The real widgets against the simulator: the login page after start-up shows the captcha
// picture and the remembered account, and a login through the button shows the balance.
// Saves the login page as e2e-login-page.png in the build folder for review.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "support/sim_gui_client.h"
#include "ui/qt/widgets.h"

using namespace sms::net;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

constexpr const char* kMain = "MainWindow";

TEST(LoginPageOnScreen, ShowsCaptchaAndRememberedAccountThenTheBalance) {
  SimGuiClient client;
  ASSERT_NO_FATAL_FAILURE(client.Start());
  FormCatalogue& model = client.model();
  auto* captcha = client.Widget<PictureBox>("图片框2");
  ASSERT_NE(captcha, nullptr);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return client.Settled() && !captcha->Picture().isNull(); }, 20000));

  QWidget* main = client.binding().Window(kMain);
  EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("[用户端]")))
      << main->windowTitle().toStdString();
  auto* account = client.Widget<QLineEdit>("编辑框_登陆账号");
  auto* password = client.Widget<QLineEdit>("编辑框_登陆密码");
  ASSERT_NE(account, nullptr);
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(account->text().toStdString(), PlatformSim::kDemoName);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  SimGuiClient::Save(main, "e2e-login-page.png");

  // Log in through the button with the remembered password and the captcha's text.
  ASSERT_NO_FATAL_FAILURE(client.LogIn());
  auto* balance = client.Widget<QLabel>("透明标签_余额");
  ASSERT_NE(balance, nullptr);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        client.binding().Flush();
        return balance->text() != QStringLiteral("-") && !balance->text().isEmpty();
      },
      20000))
      << balance->text().toStdString();
  EXPECT_EQ(Session().UserName(), PlatformSim::kDemoName);
  EXPECT_FALSE(model.PageSelectable(kMain, "高级选择夹1", 7));

  // The notice timer fires 100 ms after the login, which can be after the balance is shown:
  // the client keeps closing the notice until it has come and gone.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return client.Busy() == 0 && model.TimerPeriod(kMain, "时钟_公告") == 0 &&
               !model.IsOpen("NoticeWindow");
      },
      20000));
}

}  // namespace
