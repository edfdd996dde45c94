// Receiving codes end to end: numbers rented from the simulator in process, their pollers moved
// by the virtual clock, codes arriving when the simulator's clock passes their time; a number
// released before its code is not asked for again, and one is blacklisted.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "app/workflows.h"
#include "platform_sim.h"
#include "protocol/api_call.h"
#include "receive/code_poller.h"
#include "receive/phone_entry.h"
#include "session/requests.h"
#include "session/session_state.h"
#include "session/workflow_context.h"
#include "ui/catalogue_decl.h"
#include "ui/hints.h"
#include "support/manual_window_thread.h"
#include "support/scripted_services.h"
#include "support/unknown_names.h"
#include "ui/model.h"

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

using namespace sms::receive;
constexpr const char* kMainWin = "MainWindow";
constexpr const char* kList = "超级列表框1";

class CodesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    Session().Reset();
    char pattern[] = "/tmp/e2e-codes-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    PlatformSimOptions options;
    options.port = 0;
    options.lenient_captcha = true;
    // Codes come only when the test moves the simulator's clock.
    options.code_delay_min_ms = 60000;
    options.code_delay_max_ms = 90000;
    std::string error;
    ASSERT_TRUE(sim.Start(options, &error)) << error;
    std::vector<WindowDecl> windows = BuildCatalogue();
    ApplyHintDesign(windows);
    model = std::make_unique<FormCatalogue>(std::move(windows), window, services.Get());
    InstallHints(*model);
    InstallOptions install;
    install.platformHost = "127.0.0.1:" + std::to_string(sim.Port());
    install.configFolder = folder_;
    install.quit = [] {};
    workflows = InstallWorkflows(*model, install);
    model->OpenMain(kMainWin);
    Settle();
    // Any captcha text passes the lenient simulator.
    model->SetText(kMainWin, "编辑框_登陆账号", PlatformSim::kDemoName);
    model->SetText(kMainWin, "编辑框_登陆密码", PlatformSim::kDemoPassword);
    model->SetText(kMainWin, "编辑框_登陆验证码", "abcde");
    model->UserClick(kMainWin, "超级按钮1");
    Settle();
    ASSERT_FALSE(Session().Token().empty());
    window.QueueModalAction([&] { model->UserClick("NoticeWindow", "超级按钮3"); });
    window.Advance(100);  // the first heartbeat and the notice
    Settle();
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
  int Busy() { return workflows->Context().BusyWorkers(); }
  void Settle() {
    ASSERT_TRUE(window.RunUntil([&] { return Busy() == 0; }, std::chrono::seconds(30)));
  }
  void Period() {
    window.Advance(kPollPeriodMs);
    Settle();
  }

  // Rents one number of the demo's project 1001 and puts it on the receive list with its
  // poller, as the take action does; returns its Phone_ID.
  std::string Rent() {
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
    EXPECT_EQ(f.size(), 6u) << record;
    if (f.size() < 6) return "";
    std::vector<std::string> cells(kPhoneEntryColumns);
    cells[kColProject] = "[1001]腾讯QQ";
    cells[kColPort] = f[3];
    cells[kColPhone] = f[4];
    cells[kColOperator] = f[5];
    cells[kColStatus] = "等待验证码";
    cells[kColChecks] = "0";
    cells[kColPhoneId] = f[1];
    model->InsertRow(kMainWin, kList, 0, cells);
    StartCodePoller(workflows->Context(), NumberList::Receive, record);
    return f[1];
  }
  std::string Cell(const std::string& id, int col) {
    const int row = model->FindRow(kMainWin, kList, kColPhoneId, id);
    return row < 0 ? "(gone)" : model->CellText(kMainWin, kList, row, col);
  }
  void Select(const std::string& id) {
    model->SetCurrentRow(kMainWin, kList, model->FindRow(kMainWin, kList, kColPhoneId, id));
    Settle();
  }

  FailOnUnknownNames failOnUnknownNames;
  PlatformSim sim;
  ScriptedServices services;
  ManualWindowThread window;
  std::unique_ptr<FormCatalogue> model;
  std::unique_ptr<InstalledWorkflows> workflows;
  std::filesystem::path folder_;
};

TEST_F(CodesEndToEnd, CodesArriveReleasedNumberIsNotPolledAndOneIsBlacklisted) {
  const int before = RunningCodePollers();
  std::vector<std::string> ids = {Rent(), Rent(), Rent(), Rent()};
  ASSERT_EQ(RunningCodePollers(), before + 4);
  Period();
  for (const std::string& id : ids) {
    EXPECT_EQ(Cell(id, kColChecks), "1") << id;
  }

  // Released before its code arrives: its poller ends at its next round without asking.
  Select(ids[0]);
  services.messages.QueueAnswer(true);
  model->UserClick(kMainWin, "超级按钮_刷新对接11");
  Settle();
  EXPECT_EQ(model->Text(kMainWin, "透明标签_提示"), "提示:释放成功");
  EXPECT_EQ(Cell(ids[0], kColStatus), "(gone)");
  Period();
  EXPECT_EQ(RunningCodePollers(), before + 3);

  // The simulator's codes become due; the next round brings all three.
  sim.AdvanceClock(std::chrono::seconds(120));
  Period();
  const std::regex code("[0-9]{4,8}");
  for (std::size_t i = 1; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_TRUE(std::regex_match(Cell(ids[i], kColResult), code)) << Cell(ids[i], kColResult);
    EXPECT_EQ(Cell(ids[i], kColStatus), "已收到验证码");
    EXPECT_NE(Cell(ids[i], kColSms).find(Cell(ids[i], kColResult)), std::string::npos);
    EXPECT_EQ(Cell(ids[i], kColChecks), "2");  // two waiting rounds before the code
  }
  EXPECT_EQ(RunningCodePollers(), before);
  EXPECT_EQ(services.messages.Count(), 1u);  // only the release question

  // The SMS of a received row in the display box.
  Select(ids[2]);
  EXPECT_EQ(model->Text(kMainWin, "编辑框4"), "[" + Cell(ids[2], kColPort) + "]" +
                                                  Cell(ids[2], kColPhone) +
                                                  "短信:" + Cell(ids[2], kColSms));

  // One-click blacklist of a received number.
  Select(ids[1]);
  services.messages.QueueAnswer(true);
  model->UserClick(kMainWin, "超级按钮_刷新对接13");
  Settle();
  EXPECT_EQ(model->Text(kMainWin, "透明标签_提示"), "提示:加黑成功");
  EXPECT_EQ(Cell(ids[1], kColStatus), "(gone)");
  EXPECT_EQ(services.messages.Count(), 2u);

  // Clearing leaves nothing waiting behind: the last received row goes too.
  model->UserClick(kMainWin, "超级按钮_刷新对接12");
  Settle();
  EXPECT_EQ(model->RowCount(kMainWin, kList), 0);
}

}  // namespace
