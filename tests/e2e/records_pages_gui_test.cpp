// The record, statistics and recharge pages drawn by the real widgets, filled from the
// simulator after the demo user rented numbers, got their codes and recharged. Saves one
// picture per page (records-*.png) in the build folder for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/workflows.h"
#include "net/connection_request.h"
#include "platform_sim.h"
#include "protocol/api_call.h"
#include "session/requests.h"
#include "session/session_state.h"
#include "session/workflow_context.h"
#include "ui/qt/client_setup.h"
#include "ui/qt/widgets.h"

using namespace sms::net;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

constexpr const char* kMain = "MainWindow";
constexpr auto kCodeDelay = std::chrono::milliseconds(60000);

QApplication& App() {
  static int argc = 1;
  static char name[] = "e2e_records_gui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    ApplyClientFont(*a);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

void Save(QWidget* widget, const char* name) {
  ASSERT_NE(widget, nullptr) << name;
  if (const char* out = std::getenv("SMS_BINARY_DIR")) {
    EXPECT_TRUE(widget->grab().save(QString::fromUtf8(out) + "/" + name + ".png", "PNG")) << name;
  }
}

TEST(RecordPagesOnScreen, FilledFromTheSimulator) {
  App();
  Session().Reset();
  PlatformSim sim;
  PlatformSimOptions simOptions;
  simOptions.port = 0;
  simOptions.db_path = ":memory:";
  simOptions.lenient_captcha = true;
  simOptions.code_delay_min_ms = simOptions.code_delay_max_ms =
      static_cast<int>(kCodeDelay.count());
  std::string error;
  ASSERT_TRUE(sim.Start(simOptions, &error)) << error;
  const std::string host = "127.0.0.1:" + std::to_string(sim.Port());
  char pattern[] = "/tmp/e2e-records-gui-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;

  std::unique_ptr<GuiClient> client = MakeGuiClient();
  FormCatalogue& model = *client->model;
  InstallOptions options;
  options.platformHost = host;
  options.configFolder = folder;
  options.quit = [] {};
  std::unique_ptr<InstalledWorkflows> workflows = InstallWorkflows(model, options);
  WorkflowContext& shell = workflows->Context();
  struct WorkersDone {
    FormCatalogue& model;
    WorkflowContext& shell;
    ~WorkersDone() {
      model.SetTimerPeriod(kMain, "时钟_更新余额", 0);
      EXPECT_TRUE(QTest::qWaitFor([&] { return shell.BusyWorkers() == 0; }, 20000));
    }
  } workersDone{model, shell};
  QtBinding& binding = *client->binding;
  auto settled = [&] {
    return QTest::qWaitFor(
        [&] {
          binding.Flush();
          return shell.BusyWorkers() == 0;
        },
        20000);
  };
  model.OpenMain(kMain);
  ASSERT_TRUE(settled());

  // Log in as the demo user; the notice that follows is closed whenever it is up.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (model.IsOpen("NoticeWindow")) model.Close("NoticeWindow");
  });
  closer.start(50);
  ConnectionRequest read;
  read.url = "http://" + host + "/sim/captcha?id=" + Session().Get(&SessionTexts::loginCaptchaId);
  model.SetText(kMain, "编辑框_登陆账号", PlatformSim::kDemoName);
  model.SetText(kMain, "编辑框_登陆密码", PlatformSim::kDemoPassword);
  model.SetText(kMain, "编辑框_登陆验证码", SendConnectionRequest(read).body);
  model.UserClick(kMain, "超级按钮1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Session().Token().empty(); }, 20000));
  ASSERT_TRUE(settled());

  // Numbers of three projects, with their codes, and one recharge.
  std::vector<std::string> ids;
  for (const char* item : {"1001", "1001", "1002", "1003", "1001"}) {
    ApiEnvelope e = SessionEnvelope("PhoneGet");
    e.Set("Item_ID", item).Set("Operator_Name", "不限").Set("Provi_Name", "不限");
    e.Set("City_Name", "不限").Set("Phone_Num_Quy", "");
    const std::string reply = ApiCall(e, BodyMode::WholeTextEscape);
    ASSERT_EQ(reply.substr(0, 2), "1|") << reply;
    ids.push_back(reply.substr(2, reply.find('|', 2) - 2));
  }
  sim.AdvanceClock(kCodeDelay);
  for (size_t i = 0; i + 1 < ids.size(); ++i)
    ApiCall(SessionEnvelope("PhoneGetSmsCode").Set("Phone_ID", ids[i]), BodyMode::WholeTextEscape);
  ApiCall(SessionEnvelope("PhoneBlack").Set("Phone_ID", ids.back()).Set("Black_Remark", "已注册"),
          BodyMode::WholeTextEscape);

  QWidget* main = binding.Window(kMain);
  ASSERT_NE(main, nullptr);
  // A recharge by a demo transaction number, for the records window.
  ApiEnvelope transfer = SessionEnvelope("AliTransfer");
  transfer.SetEscaped("Ali_TradeNo", "2026010122001400000000000009");
  ASSERT_EQ(ApiCall(transfer, BodyMode::FieldEscape).substr(0, 2), "1|");
  model.SetText(kMain, "编辑框_交易号", "2026010122001400000000000009");
  model.SetTextColor(kMain, "编辑框_交易号", 0x000000);  // as typed

  struct Page {
    int sub;
    const char* button;
    const char* grid;
    const char* file;
  } pages[] = {{0, "超级按钮19", "高级表格6", "records-numbers"},
               {1, "超级按钮18", "高级表格7", "records-number-statistics"},
               {2, "超级按钮20", "高级表格8", "records-funds"},
               {3, "超级按钮23", "高级表格9", "records-funds-statistics"},
               {4, "超级按钮24", "高级表格2", "records-blacklist"}};
  model.SetSelectedPage(kMain, "高级选择夹1", 4);
  model.SetSelected(kMain, "组合框1", 0);  // funds records: all types
  for (const Page& p : pages) {
    model.SetSelectedPage(kMain, "高级选择夹3", p.sub);
    model.UserClick(kMain, p.button);
    ASSERT_TRUE(settled()) << p.file;
    EXPECT_GT(model.RowCount(kMain, p.grid), 1) << p.file;
    Save(main, p.file);
  }

  // The recharge page, its records window and an enlarged step picture.
  model.SetSelectedPage(kMain, "高级选择夹1", 3);
  ASSERT_TRUE(settled());
  Save(main, "records-recharge-page");
  bool recordsShown = false;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          binding.Flush();
          return shell.BusyWorkers() == 0 &&
                 model.Enabled("RechargeRecordWindow", "超级按钮_刷新对接") &&
                 model.RowCount("RechargeRecordWindow", "高级表格1") == 2 &&
                 model.ColumnCount("RechargeRecordWindow", "高级表格1") == 6;
        },
        20000));
    Save(binding.Window("RechargeRecordWindow"), "records-recharge-window");
    recordsShown = true;
    model.UserClick("RechargeRecordWindow", "超级按钮3");
  });
  model.UserClick(kMain, "超级按钮14");
  EXPECT_TRUE(recordsShown);
  QTimer::singleShot(0, [&] {
    binding.Flush();
    QTest::qWait(50);
    binding.Flush();
    Save(binding.Window("PictureViewWindow"), "records-step-picture");
    model.Close("PictureViewWindow");
  });
  model.UserClick(kMain, "图片框7");

  closer.stop();
  std::filesystem::remove_all(folder);
}

}  // namespace
