#pragma once
// The real client on Qt's offscreen platform for end-to-end widget tests: the binding's widgets,
// the workflows as InstallWorkflows installs them, platform-sim in process, and a Config.ini
// that remembers the demo account. Tests that link this need sms_app_workflows, sms_sim,
// sms_ui_qt and Qt6::Test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/workflows.h"
#include "net/connection_request.h"
#include "platform_sim.h"
#include "protocol/password_cipher.h"
#include "session/config_file.h"
#include "session/session_state.h"
#include "session/workflow_context.h"
#include "support/gui_app.h"
#include "ui/qt/client_setup.h"

using namespace sms::net;
using namespace sms::protocol;
using namespace sms::session;
using namespace sms::ui;


class SimGuiClient {
 public:
  static constexpr const char* kMain = "MainWindow";

  SimGuiClient() {
    GuiTestApp();
    simOptions.port = 0;
    simOptions.db_path = ":memory:";
    simOptions.lenient_captcha = true;
  }

  // However the test ends, no worker may outlive the window model.
  ~SimGuiClient() {
    closer_.stop();
    if (workflows) {
      model().SetTimerPeriod(kMain, "时钟_更新余额", 0);
      EXPECT_TRUE(QTest::qWaitFor([&] { return Busy() == 0; }, 20000));
    }
    workflows.reset();
    gui.reset();
    sim.Stop();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  // Starts the simulator (with `simOptions`), builds the client, installs the workflows and
  // opens the main window; returns once start-up has finished. Call under ASSERT_NO_FATAL_FAILURE.
  void Start() {
    Session().Reset();
    std::string error;
    ASSERT_TRUE(sim.Start(simOptions, &error)) << error;
    host = "127.0.0.1:" + std::to_string(sim.Port());
    char pattern[] = "/tmp/e2e-gui-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    ConfigFile config(folder / "Config.ini");
    config.Write("用户名", PlatformSim::kDemoName);
    config.Write("密码", PasswordCipher(PlatformSim::kDemoPassword));
    config.Write("记住密码", "1");

    gui = MakeGuiClient();
    InstallOptions options;
    options.platformHost = host;
    options.configFolder = folder;
    options.quit = [] {};
    workflows = InstallWorkflows(model(), options);
    // The notice opens modal after login: close it whenever it is up.
    QObject::connect(&closer_, &QTimer::timeout, [this] {
      if (model().IsOpen("NoticeWindow")) model().Close("NoticeWindow");
    });
    closer_.start(50);
    model().OpenMain(kMain);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Settled() && !Session().Get(&SessionTexts::loginCaptchaId).empty(); },
        20000));
  }

  // Logs in through the widgets: the remembered account, the captcha's text typed into its box
  // and the login button clicked.
  void LogIn() {
    ConnectionRequest read;
    read.url = "http://" + host + "/sim/captcha?id=" + Session().Get(&SessionTexts::loginCaptchaId);
    const std::string text = SendConnectionRequest(read).body;
    ASSERT_EQ(text.size(), 5u);
    QWidget* captcha = Widget("编辑框_登陆验证码");
    ASSERT_NE(captcha, nullptr);
    captcha->setFocus();
    QTest::keyClicks(captcha, QString::fromStdString(text));
    QWidget* login = Widget("超级按钮1");
    ASSERT_NE(login, nullptr);
    QTest::mouseClick(login, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled() && !Session().Token().empty(); }, 20000));
  }

  FormCatalogue& model() { return *gui->model; }
  QtBinding& binding() { return *gui->binding; }
  int Busy() { return workflows->Context().BusyWorkers(); }
  // Everything drawn and no worker left.
  bool Settled() {
    binding().Flush();
    return Busy() == 0;
  }
  bool WaitSettled(int ms = 20000) {
    return QTest::qWaitFor([&] { return Settled(); }, ms);
  }
  QWidget* Widget(const char* unit, const char* window = kMain) {
    QWidget* w = binding().Unit(window, unit);
    EXPECT_NE(w, nullptr) << unit;
    return w;
  }
  template <typename W>
  W* Widget(const char* unit, const char* window = kMain) {
    auto* w = qobject_cast<W*>(binding().Unit(window, unit));
    EXPECT_NE(w, nullptr) << unit;
    return w;
  }
  // Saves a picture of `widget` as <name> in the build folder, for people to look at.
  static void Save(QWidget* widget, const std::string& name) {
    if (const char* out = std::getenv("SMS_BINARY_DIR")) {
      EXPECT_TRUE(widget->grab().save(QString::fromUtf8(out) + "/" + QString::fromStdString(name),
                                      "PNG"))
          << name;
    }
  }

  PlatformSimOptions simOptions;
  PlatformSim sim;
  std::string host;
  std::filesystem::path folder;
  std::unique_ptr<GuiClient> gui;
  std::unique_ptr<InstalledWorkflows> workflows;

 private:
  QTimer closer_;
};
