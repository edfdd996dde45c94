// The receive page drawn by the real widgets against the simulator: three rented numbers whose
// codes arrive through the pollers' five-second rounds, and the selected row's SMS in 编辑框4.
// Saves the page as e2e-codes-page.png in the build folder for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/workflows.h"
#include "platform_sim.h"
#include "protocol/api_call.h"
#include "receive/code_poller.h"
#include "receive/phone_entry.h"
#include "session/requests.h"
#include "session/session_state.h"
#include "session/workflow_context.h"
#include "ui/qt/client_setup.h"

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

using namespace sms::receive;
constexpr const char* kMainWin = "MainWindow";
constexpr const char* kList = "超级列表框1";

QApplication& App() {
  static int argc = 1;
  static char name[] = "e2e_codes_gui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    ApplyClientFont(*a);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

TEST(CodesPageOnScreen, CodesInTheirRowsAndTheSmsOfTheSelectedRow) {
  App();
  Session().Reset();
  PlatformSim sim;
  PlatformSimOptions simOptions;
  simOptions.port = 0;
  simOptions.lenient_captcha = true;
  simOptions.code_delay_min_ms = 60000;
  simOptions.code_delay_max_ms = 90000;
  std::string error;
  ASSERT_TRUE(sim.Start(simOptions, &error)) << error;

  char pattern[] = "/tmp/e2e-codes-gui-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  std::unique_ptr<GuiClient> client = MakeGuiClient();
  FormCatalogue& model = *client->model;
  InstallOptions options;
  options.platformHost = "127.0.0.1:" + std::to_string(sim.Port());
  options.configFolder = folder;
  options.quit = [] {};
  std::unique_ptr<InstalledWorkflows> workflows = InstallWorkflows(model, options);
  WorkflowContext& context = workflows->Context();
  struct WorkersDone {
    FormCatalogue& model;
    WorkflowContext& context;
    ~WorkersDone() {
      model.SetTimerPeriod(kMainWin, "时钟_更新余额", 0);
      EXPECT_TRUE(QTest::qWaitFor([&] { return context.BusyWorkers() == 0; }, 20000));
    }
  } workersDone{model, context};
  model.OpenMain(kMainWin);
  QtBinding& binding = *client->binding;
  ASSERT_TRUE(QTest::qWaitFor([&] { return context.BusyWorkers() == 0; }, 20000));

  // Log in (the simulator takes any captcha text); the notice is closed whenever it is up.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (model.IsOpen("NoticeWindow")) model.Close("NoticeWindow");
  });
  closer.start(50);
  model.SetText(kMainWin, "编辑框_登陆账号", PlatformSim::kDemoName);
  model.SetText(kMainWin, "编辑框_登陆密码", PlatformSim::kDemoPassword);
  model.SetText(kMainWin, "编辑框_登陆验证码", "abcde");
  model.UserClick(kMainWin, "超级按钮1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Session().Token().empty(); }, 20000));
  model.UserSelectPage(kMainWin, "高级选择夹1", 1);

  // Three numbers rented as the take action rents them.
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    ApiEnvelope e = SessionEnvelope("PhoneGet");
    e.Set("Item_ID", "1001").Set("Operator_Name", "不限").Set("Provi_Name", "不限");
    e.Set("City_Name", "不限").Set("Phone_Num_Quy", "");
    const std::string record = ApiCall(e, BodyMode::WholeTextEscape);
    std::vector<std::string> f;
    for (std::size_t start = 0;;) {
      const std::size_t bar = record.find('|', start);
      f.push_back(record.substr(start, bar == std::string::npos ? bar : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    ASSERT_EQ(f.size(), 6u) << record;
    const std::string taken = f[2].substr(5, 5) + " " + f[2].substr(f[2].rfind('T') + 1);
    model.InsertRow(
        kMainWin, kList, 0,
        {taken, "[1001]腾讯QQ", f[3], f[4], f[5], "", "", "等待验证码", "0", f[1], "", ""});
    StartCodePoller(context, NumberList::Receive, record);
    ids.push_back(f[1]);
  }
  sim.AdvanceClock(std::chrono::seconds(120));
  auto received = [&] {
    for (const std::string& id : ids) {
      const int row = model.FindRow(kMainWin, kList, kColPhoneId, id);
      if (row < 0 || model.CellText(kMainWin, kList, row, kColStatus) != "已收到验证码") {
        return false;
      }
    }
    return true;
  };
  // One real five-second round.
  ASSERT_TRUE(QTest::qWaitFor(received, 20000));
  model.SetCurrentRow(kMainWin, kList, 1);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return model.Text(kMainWin, "编辑框4").find("短信:【腾讯QQ】") != std::string::npos; },
      5000));
  binding.Flush();
  auto* smsBox = qobject_cast<QLineEdit*>(binding.Unit(kMainWin, "编辑框4"));
  ASSERT_NE(smsBox, nullptr);
  EXPECT_EQ(smsBox->text().toStdString(), model.Text(kMainWin, "编辑框4"));
  if (const char* out = std::getenv("SMS_BINARY_DIR")) {
    EXPECT_TRUE(binding.Window(kMainWin)->grab().save(
        QString::fromUtf8(out) + "/e2e-codes-page.png", "PNG"));
  }
  closer.stop();
  std::filesystem::remove_all(folder);
}

}  // namespace
