// The record, statistics and recharge pages drawn by the real widgets, filled from the
// simulator after the demo user rented numbers, got their codes and recharged. Saves one
// picture per page (records-*.png) in the build folder for review.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "protocol/api_call.h"
#include "session/requests.h"
#include "support/rent_record.h"
#include "support/sim_gui_client.h"
#include "ui/qt/widgets.h"

using namespace sms::net;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

constexpr const char* kMain = "MainWindow";
constexpr auto kCodeDelay = std::chrono::milliseconds(60000);

void Save(QWidget* widget, const char* name) {
  ASSERT_NE(widget, nullptr) << name;
  SimGuiClient::Save(widget, std::string(name) + ".png");
}

TEST(RecordPagesOnScreen, FilledFromTheSimulator) {
  SimGuiClient client;
  client.simOptions.code_delay_min_ms = client.simOptions.code_delay_max_ms =
      static_cast<int>(kCodeDelay.count());
  ASSERT_NO_FATAL_FAILURE(client.Start());
  ASSERT_NO_FATAL_FAILURE(client.LogIn());
  FormCatalogue& model = client.model();
  QtBinding& binding = client.binding();
  PlatformSim& sim = client.sim;
  WorkflowContext& shell = client.workflows->Context();
  auto settled = [&] { return client.WaitSettled(); };

  // Numbers of three projects, with their codes, and one recharge.
  std::vector<std::string> ids;
  for (const char* item : {"1001", "1001", "1002", "1003", "1001"}) {
    const std::string reply = RentRecord(item);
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
}

}  // namespace
