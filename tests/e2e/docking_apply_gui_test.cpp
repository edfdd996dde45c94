// The real widgets against the simulator: the docking page filled with demo's codes and their
// card counts, the pause button following a paused row, and both layouts of the application
// window, whose receiving number box takes digits only. Saves e2e-docking-page.png,
// e2e-apply-receive.png and e2e-apply-send.png in the build folder for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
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
constexpr const char* kGrid = "高级表格4";
constexpr const char* kApply = "ApplyProjectWindow";

QApplication& App() {
  static int argc = 1;
  static char name[] = "e2e_docking_gui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    ApplyClientFont(*a);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

void Save(QWidget* window, const char* file) {
  if (const char* out = std::getenv("SMS_BINARY_DIR")) {
    EXPECT_TRUE(window->grab().save(QString::fromUtf8(out) + "/" + file, "PNG")) << file;
  }
}

TEST(DockingAndApplyOnScreen, DockingPageFromTheSimulatorAndBothApplicationLayouts) {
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

  char pattern[] = "/tmp/e2e-dock-gui-XXXXXX";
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
  auto settled = [&] {
    binding.Flush();
    return shell->BusyWorkers() == 0;
  };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return settled() && !Session().Get(&SessionTexts::loginCaptchaId).empty(); }, 20000));

  ConnectionRequest read;
  read.url = "http://" + host + "/sim/captcha?id=" + Session().Get(&SessionTexts::loginCaptchaId);
  auto* captcha = qobject_cast<QLineEdit*>(binding.Unit(kMain, "编辑框_登陆验证码"));
  ASSERT_NE(captcha, nullptr);
  captcha->setFocus();
  QTest::keyClicks(captcha, QString::fromStdString(SendConnectionRequest(read).body));
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (model.IsOpen("NoticeWindow")) model.Close("NoticeWindow");
  });
  closer.start(50);
  auto* login = qobject_cast<QPushButton*>(binding.Unit(kMain, "超级按钮1"));
  ASSERT_NE(login, nullptr);
  QTest::mouseClick(login, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && !Session().Token().empty(); }, 20000));

  // The docking page loads nothing until "刷新" is pressed.
  auto* tabs = qobject_cast<QTabWidget*>(binding.Unit(kMain, "高级选择夹1"));
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(5);
  ASSERT_TRUE(QTest::qWaitFor(settled, 20000));
  EXPECT_EQ(model.RowCount(kMain, kGrid), 1);
  auto* refresh = qobject_cast<QPushButton*>(binding.Unit(kMain, "超级按钮_刷新对接"));
  ASSERT_NE(refresh, nullptr);
  QTest::mouseClick(refresh, Qt::LeftButton);
  auto countsShown = [&] {
    if (model.RowCount(kMain, kGrid) != 3) return false;
    for (int r = 1; r < 3; ++r)
      if (model.CellText(kMain, kGrid, r, 4).empty()) return false;
    return true;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && countsShown(); }, 20000));

  // Clicking the paused code turns the button into "开启对接".
  int paused = -1;
  for (int r = 1; r < 3; ++r)
    if (model.CellTick(kMain, kGrid, r, 8)) paused = r;
  ASSERT_GT(paused, 0);
  model.UserClickCell(kMain, kGrid, paused, 2);
  ASSERT_TRUE(QTest::qWaitFor(settled, 20000));
  auto* pause = qobject_cast<QPushButton*>(binding.Unit(kMain, "超级按钮_暂停开始对接"));
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->text().toStdString(), "开启对接");
  Save(binding.Window(kMain), "e2e-docking-page.png");

  // The application window, modal: look at it from inside its own event loop.
  bool looked = false;
  QTimer::singleShot(0, [&] {
    binding.Flush();
    QWidget* dialog = binding.Window(kApply);
    ASSERT_NE(dialog, nullptr);
    // The design heights count the title bar; the widget is the client area below it.
    EXPECT_EQ(model.WindowHeight(kApply), 264);
    const int compact = dialog->height();
    model.SetText(kApply, "编辑框1", "新项目");
    binding.Flush();
    Save(dialog, "e2e-apply-receive.png");

    model.UserSelect(kApply, "组合框1", 1);
    binding.Flush();
    EXPECT_EQ(model.WindowHeight(kApply), 375);
    EXPECT_EQ(dialog->height() - compact, 375 - 264);
    QWidget* group = binding.Unit(kApply, "分组框1");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isVisible());
    auto* receiver = qobject_cast<QLineEdit*>(binding.Unit(kApply, "编辑框2"));
    ASSERT_NE(receiver, nullptr);
    receiver->setFocus();
    QTest::keyClicks(receiver, QStringLiteral("10a6 9-0"));
    binding.Flush();
    EXPECT_EQ(receiver->text().toStdString(), "10690");
    EXPECT_EQ(model.Text(kApply, "编辑框2"), "10690");
    Save(dialog, "e2e-apply-send.png");
    looked = true;
    model.RequestClose(kApply);
  });
  model.UserClick(kMain, "超级按钮27");
  EXPECT_TRUE(looked);
  EXPECT_FALSE(model.IsOpen(kApply));
  closer.stop();
  std::filesystem::remove_all(folder);
}

}  // namespace
