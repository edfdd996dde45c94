// The real widgets against the simulator: after a login the receive page lists the demo user's
// favourites, and three numbers taken through the count box and the take button appear as
// three rows, the newest on top. Saves the filled receive page as e2e-receive-page.png in the
// build folder for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/workflows.h"
#include "net/connection_request.h"
#include "platform_sim.h"
#include "protocol/password_cipher.h"
#include "session/session_state.h"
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
  static char name[] = "e2e_take_gui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    ApplyClientFont(*a);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

template <typename W>
W* Widget(QtBinding& binding, const char* unit) {
  auto* w = qobject_cast<W*>(binding.Unit(kMain, unit));
  EXPECT_NE(w, nullptr) << unit;
  return w;
}

TEST(ReceivePageOnScreen, TakesThreeNumbersThroughTheWidgets) {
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

  char pattern[] = "/tmp/e2e-take-gui-XXXXXX";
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
  // The notice opens modal after login; close it whenever it is up, until the very end.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (model.IsOpen("NoticeWindow")) model.Close("NoticeWindow");
  });
  closer.start(50);
  struct WorkersDone {
    FormCatalogue& model;
    WorkflowContext& shell;
    ~WorkersDone() {
      model.SetTimerPeriod(kMain, "时钟_更新余额", 0);
      // A worker lets go of the context just after it counts itself done.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return shell.BusyWorkers() == 0 && shell.weak_from_this().use_count() <= 1; },
          20000));
    }
  } workersDone{model, *shell};
  model.OpenMain(kMain);
  QtBinding& binding = *client->binding;
  auto settled = [&] {
    binding.Flush();
    return shell->BusyWorkers() == 0;
  };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return settled() && !Session().Get(&SessionTexts::loginCaptchaId).empty(); }, 20000));

  // Log in with the remembered password and the captcha's text.
  ConnectionRequest read;
  read.url = "http://" + host + "/sim/captcha?id=" + Session().Get(&SessionTexts::loginCaptchaId);
  auto* captcha = Widget<QLineEdit>(binding, "编辑框_登陆验证码");
  ASSERT_NE(captcha, nullptr);
  captcha->setFocus();
  QTest::keyClicks(captcha, QString::fromStdString(SendConnectionRequest(read).body));
  auto* login = Widget<QPushButton>(binding, "超级按钮1");
  ASSERT_NE(login, nullptr);
  QTest::mouseClick(login, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && !Session().Token().empty(); }, 20000));

  // The receive page: its project list and operators load when it is shown.
  auto* tabs = Widget<QTabWidget>(binding, "高级选择夹1");
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(1);
  auto* projects = Widget<QComboBox>(binding, "组合框2");
  auto* operators = Widget<QComboBox>(binding, "组合框3");
  ASSERT_NE(projects, nullptr);
  ASSERT_NE(operators, nullptr);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return settled() && projects->count() > 1 && operators->count() > 1; }, 20000));
  EXPECT_EQ(projects->currentText().toStdString(), "1001|腾讯QQ");
  EXPECT_EQ(operators->currentText().toStdString(), "不限");

  auto* count = Widget<QLineEdit>(binding, "编辑框2");
  ASSERT_NE(count, nullptr);
  count->setFocus();
  count->selectAll();
  QTest::keyClicks(count, "3");
  auto* take = Widget<QPushButton>(binding, "超级按钮_刷新对接4");
  ASSERT_NE(take, nullptr);
  QTest::mouseClick(take, Qt::LeftButton);
  auto* list = Widget<QTableView>(binding, "超级列表框1");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && list->model()->rowCount() == 3; }, 20000));
  EXPECT_TRUE(take->isEnabled());
  const auto id = [&](int row) { return model.CellText(kMain, "超级列表框1", row, 9); };
  EXPECT_GT(std::stol(id(0)), std::stol(id(1)));
  EXPECT_GT(std::stol(id(1)), std::stol(id(2)));
  EXPECT_EQ(list->model()->index(0, 1).data().toString().toStdString(), "[1001]腾讯QQ");
  EXPECT_EQ(list->model()->index(0, 7).data().toString().toStdString(), "等待验证码");

  if (const char* out = std::getenv("SMS_BINARY_DIR")) {
    QWidget* main = binding.Window(kMain);
    EXPECT_TRUE(main->grab().save(QString::fromUtf8(out) + "/e2e-receive-page.png", "PNG"));
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
