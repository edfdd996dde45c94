// Sending from a rented number against the simulator, headless: rent a number of a send
// project, send a message from the send panel, and see the receipt arrive in its row.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/sim_client_test.h"
#include "net/text.h"
#include "receive/phone_entry.h"

using namespace sms::net;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

constexpr const char* kSendList = "超级列表框2";
// A send project of the simulator's catalogue, with two receiving numbers.
constexpr const char* kProject = "2002";
constexpr const char* kReceivers = "10086,10658";

class SendEndToEnd : public SimClientTest {
 protected:
  void SetUp() override {
    simOptions.code_delay_min_ms = 0;  // a receipt is due as soon as it is asked for
    simOptions.code_delay_max_ms = 0;
    SimClientTest::SetUp();
    LogInAsDemo();
  }


  // Rents a number of the send project and writes its row at the top of the send list, as
  // the send page's take action does, then makes it the current row. Returns its Phone_ID.
  std::string RentOnTheSendPage() {
    const std::string record = RentRecord(kProject);
    const std::vector<std::string> f = sms::text::Split(record, "|");
    EXPECT_GE(f.size(), 5u) << record;
    if (f.size() < 5) return {};
    std::vector<std::string> cells(sms::receive::kPhoneEntryColumns);
    cells[1] = std::string("[") + kProject + "]移动积分商城";
    cells[2] = f[3];
    cells[3] = f[4];
    cells[7] = "等待发信息";
    cells[8] = "0";
    cells[9] = f[1];
    cells[11] = kReceivers;
    model->InsertRow(kMain, kSendList, 0, cells);
    model->SetCurrentRow(kMain, kSendList, 0);
    window.ProcessEvents();
    phone = f[4];
    return f[1];
  }

  std::string Cell(const std::string& phoneId, int col) {
    return model->CellText(kMain, kSendList, model->FindRow(kMain, kSendList, 9, phoneId), col);
  }

  void SendFromThePanel(const std::string& text) {
    model->SetText(kMain, "编辑框11", text);
    model->UserClick(kMain, "超级按钮_刷新对接20");
    Settle();
  }

  std::string phone;
};

TEST_F(SendEndToEnd, TheSimulatorAcceptsAMessageFromTheSendPanel) {
  const std::string id = RentOnTheSendPage();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(model->Text(kMain, "编辑框9"), phone);
  EXPECT_EQ(model->ItemCount(kMain, "组合框10"), 2);

  model->UserSelect(kMain, "组合框10", 1);
  SendFromThePanel("  JF　");
  EXPECT_EQ(services.messages.Texts(), std::vector<std::string>{"提交成功"});
  EXPECT_EQ(Cell(id, 7), sms::receive::kSendingStatus);
  EXPECT_EQ(model->Text(kMain, "编辑框11"), "");
}

TEST_F(SendEndToEnd, TheSimulatorRefusesAReceiverOutsideTheProject) {
  const std::string id = RentOnTheSendPage();
  ASSERT_FALSE(id.empty());
  // A row whose receivers column names a number the project does not receive on.
  model->WithRow(kMain, kSendList, 9, id, [](ListRow& row) { row.SetCell(11, "10000"); });
  model->SetCurrentRow(kMain, kSendList, -1);
  model->SetCurrentRow(kMain, kSendList, 0);
  window.ProcessEvents();
  SendFromThePanel("JF");
  ASSERT_EQ(services.messages.Count(), 1u);
  EXPECT_EQ(services.messages.Texts()[0], "接收号码不正确");
  EXPECT_EQ(Cell(id, 7), "等待发信息");
}

TEST_F(SendEndToEnd, TheReceiptArrivesInItsRowAndClearsThePanel) {
  const std::string id = RentOnTheSendPage();
  ASSERT_FALSE(id.empty());
  SendFromThePanel("JF");
  ASSERT_EQ(Cell(id, 7), sms::receive::kSendingStatus);
  // Pollers and the heartbeat run on the window thread's clock; the heartbeat's first round
  // may bring the platform's notice.
  window.QueueModalAction([&] { model->UserClick("NoticeWindow", "超级按钮3"); });
  for (int round = 0; round < 6 && Cell(id, 7) != "发信息完成"; ++round) {
    window.Advance(5000);
    Settle();
  }
  EXPECT_EQ(Cell(id, 7), "发信息完成");
  EXPECT_EQ(Cell(id, 6), "已发送");
  EXPECT_EQ(model->Text(kMain, "编辑框9"), "");
  EXPECT_EQ(model->Text(kMain, "透明标签_号码ID"), "");
  EXPECT_EQ(model->ItemCount(kMain, "组合框10"), 0);
}

}  // namespace
