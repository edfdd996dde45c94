// The real widgets against the simulator: the login page after start-up shows the captcha
// picture and the remembered account, and a login through the button shows the balance.
// Saves the login page as e2e-login-page.png in the build folder for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "net/connection_request.h"
#include "platform_sim.h"
#include "protocol/password_cipher.h"
#include "session/session_state.h"
#include "app/workflows.h"
#include "session/workflow_context.h"
#include "ui/qt/client_setup.h"
#include "ui/qt/widgets.h"

using namespace sms::net;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

constexpr const char* kMain = "MainWindow";

QApplication& App() {
  static int argc = 1;
  static char name[] = "e2e_gui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    ApplyClientFont(*a);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

TEST(LoginPageOnScreen, ShowsCaptchaAndRememberedAccountThenTheBalance) {
  App();
  Session().Reset();
  PlatformSim sim;
  PlatformSimOptions simOptions;
  simOptions.port = 0;
  simOptions.db_path = ":memory:";
  simOptions.lenient_captcha = true;
  std::string error;
  ASSERT_TRUE(sim.Start(simOptions, &error)) << error;
  const std::string host = "127.0.0.1:" + std::to_string(sim.Port());

  char pattern[] = "/tmp/e2e-gui-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  ConfigFile config(folder / "Config.ini");
  config.Write("用户名", PlatformSim::kDemoName);
  config.Write("密码", PasswordCipher(PlatformSim::kDemoPassword));
  config.Write("记住密码", "1");

  std::unique_ptr<GuiClient> client = MakeGuiClient();
  FormCatalogue& model = *client->model;
  InstallOptions options;
  options.platformHost = host;
  options.configFolder = folder;
  options.quit = [] {};
  std::unique_ptr<InstalledWorkflows> workflows = InstallWorkflows(model, options);
  WorkflowContext* shell = &workflows->Context();
  // However the test ends, no worker of the session may outlive the window model.
  struct WorkersDone {
    FormCatalogue& model;
    WorkflowContext& shell;
    ~WorkersDone() {
      model.SetTimerPeriod(kMain, "时钟_更新余额", 0);
      EXPECT_TRUE(QTest::qWaitFor([&] { return shell.BusyWorkers() == 0; }, 20000));
    }
  } workersDone{model, *shell};
  model.OpenMain(kMain);
  QtBinding& binding = *client->binding;
  binding.Flush();
  auto* captcha = qobject_cast<PictureBox*>(binding.Unit(kMain, "图片框2"));
  ASSERT_NE(captcha, nullptr);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        binding.Flush();
        return shell->BusyWorkers() == 0 && !captcha->Picture().isNull();
      },
      20000));

  QWidget* main = binding.Window(kMain);
  EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("[用户端]")))
      << main->windowTitle().toStdString();
  auto* account = qobject_cast<QLineEdit*>(binding.Unit(kMain, "编辑框_登陆账号"));
  auto* password = qobject_cast<QLineEdit*>(binding.Unit(kMain, "编辑框_登陆密码"));
  ASSERT_NE(account, nullptr);
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(account->text().toStdString(), PlatformSim::kDemoName);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  if (const char* out = std::getenv("SMS_BINARY_DIR")) {
    EXPECT_TRUE(main->grab().save(QString::fromUtf8(out) + "/e2e-login-page.png", "PNG"));
  }

  // Log in through the button with the remembered password and the captcha's text.
  ConnectionRequest read;
  read.url = "http://" + host + "/sim/captcha?id=" + Session().Get(&SessionTexts::loginCaptchaId);
  const std::string text = SendConnectionRequest(read).body;
  ASSERT_EQ(text.size(), 5u);
  auto* captchaBox = qobject_cast<QLineEdit*>(binding.Unit(kMain, "编辑框_登陆验证码"));
  ASSERT_NE(captchaBox, nullptr);
  captchaBox->setFocus();
  QTest::keyClicks(captchaBox, QString::fromStdString(text));
  // The notice opens modal after login; close it whenever it is up.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (model.IsOpen("NoticeWindow")) model.Close("NoticeWindow");
  });
  closer.start(50);
  auto* button = qobject_cast<QPushButton*>(binding.Unit(kMain, "超级按钮1"));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  auto* balance = qobject_cast<QLabel*>(binding.Unit(kMain, "透明标签_余额"));
  ASSERT_NE(balance, nullptr);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        binding.Flush();
        return balance->text() != QStringLiteral("-") && !balance->text().isEmpty();
      },
      20000))
      << balance->text().toStdString();
  EXPECT_EQ(Session().UserName(), PlatformSim::kDemoName);
  EXPECT_FALSE(model.PageSelectable(kMain, "高级选择夹1", 7));

  // The notice timer fires 100 ms after the login, which can be after the balance is shown:
  // keep closing the notice until it has come and gone.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return shell->BusyWorkers() == 0 && model.TimerPeriod(kMain, "时钟_公告") == 0 &&
               !model.IsOpen("NoticeWindow");
      },
      20000));
  closer.stop();
  std::filesystem::remove_all(folder);
}

}  // namespace
