// The record pages and the recharge page against the simulator, headless: the demo user rents
// numbers, their codes arrive, and the number and funds records and both statistics show them;
// a demo transaction number recharges once and is refused the second time.
#include <gtest/gtest.h>

#include <filesystem>

#include "net/text.h"
#include "support/sim_client_test.h"
#include "support/wait_until.h"

using namespace sms::net;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

using sms::text::Split;

// Codes arrive only when the test moves the simulator's clock.
constexpr auto kCodeDelay = std::chrono::milliseconds(60000);

class RecordsEndToEnd : public SimClientTest {
 protected:
  void SetUp() override {
    simOptions.code_delay_min_ms = simOptions.code_delay_max_ms =
        static_cast<int>(kCodeDelay.count());
    SimClientTest::SetUp();
    LogInAsDemo();
    PassFirstHeartbeatAndNotice();
  }
  // Rents a number of a project as the receive page does; returns the PhoneGet fields.
  std::vector<std::string> Rent(const std::string& item) { return Split(RentRecord(item), "|"); }
  std::string Poll(const std::string& id) {
    return ApiCall(SessionEnvelope("PhoneGetSmsCode").Set("Phone_ID", id),
                   BodyMode::WholeTextEscape);
  }
  std::vector<std::string> Column(const char* grid, int col) {
    std::vector<std::string> texts;
    for (int r = 1; r < model->RowCount(kMain, grid); ++r)
      texts.push_back(model->CellText(kMain, grid, r, col));
    return texts;
  }
  std::vector<std::string> Row(const char* window, const char* grid, int row) {
    std::vector<std::string> texts;
    for (int c = 0; c < model->ColumnCount(window, grid); ++c)
      texts.push_back(model->CellText(window, grid, row, c));
    return texts;
  }

};

TEST_F(RecordsEndToEnd, RentedNumbersShowInRecordsAndStatistics) {
  std::vector<std::vector<std::string>> rented = {Rent("1001"), Rent("1001"), Rent("1002")};
  for (const auto& f : rented) ASSERT_EQ(f.size(), 6u) << f[0];
  sim.AdvanceClock(kCodeDelay);
  std::vector<std::string> codes;
  for (const auto& f : rented) {
    std::vector<std::string> code = Split(Poll(f[1]), "|");
    ASSERT_EQ(code[0], "1");
    codes.push_back(code[1]);
  }

  // Number records: the three numbers with their codes, on one page.
  model->UserClick(kMain, "超级按钮19");
  ASSERT_EQ(model->RowCount(kMain, "高级表格6"), 4);
  std::vector<std::string> phones = Column("高级表格6", 2);
  std::vector<std::string> shownCodes = Column("高级表格6", 8);
  for (size_t i = 0; i < rented.size(); ++i) {
    auto at = std::find(phones.begin(), phones.end(), rented[i][4]);
    ASSERT_NE(at, phones.end()) << rented[i][4];
    EXPECT_EQ(shownCodes[static_cast<size_t>(at - phones.begin())], codes[i]);
  }
  EXPECT_EQ(Column("高级表格6", 0), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_FALSE(model->Enabled(kMain, "超级按钮15"));
  EXPECT_FALSE(model->Enabled(kMain, "超级按钮16"));

  // Funds records (spending, the filter's start): one charge per code.
  model->UserClick(kMain, "超级按钮20");
  Settle();
  ASSERT_EQ(model->RowCount(kMain, "高级表格8"), 4);
  for (const std::string& type : Column("高级表格8", 5)) EXPECT_EQ(type, "支出");
  for (const auto& f : rented) {
    std::vector<std::string> funded = Column("高级表格8", 3);
    EXPECT_NE(std::find(funded.begin(), funded.end(), f[4]), funded.end()) << f[4];
  }

  // Number statistics: two projects, three numbers, all with a code.
  model->UserClick(kMain, "超级按钮18");
  ASSERT_EQ(model->RowCount(kMain, "高级表格7"), 4);
  EXPECT_EQ(Row(kMain, "高级表格7", 1),
            (std::vector<std::string>{"", "本页合计：", "3", "0", "3"}));

  // Funds statistics: what the three codes cost.
  model->UserClick(kMain, "超级按钮23");
  ASSERT_GE(model->RowCount(kMain, "高级表格9"), 4);
  std::vector<std::string> totals = Row(kMain, "高级表格9", 1);
  EXPECT_EQ(totals[1], "本页合计：");
  EXPECT_EQ(totals[2], "0.0000");
  EXPECT_NE(totals[3], "0.0000");
  EXPECT_EQ(totals[4], "-" + totals[3]);
  EXPECT_EQ(services.messages.Count(), 0u);
}

TEST_F(RecordsEndToEnd, ADemoTransactionNumberRechargesOnce) {
  EXPECT_EQ(model->Text(kMain, "编辑框_自动到账备注").size(), 10u)
      << model->Text(kMain, "编辑框_自动到账备注");
  const std::string before = model->Text(kMain, "透明标签_余额");
  model->SetText(kMain, "编辑框_交易号", "2026010122001400000000000004");
  model->UserClick(kMain, "超级按钮13");
  model->UserClick(kMain, "超级按钮13");
  EXPECT_EQ(services.messages.Texts(),
            (std::vector<std::string>{"充值成功，10秒内到账，请注意查看。如未到账，请联系客服",
                                      "充值失败:该交易号已使用"}));
  window.Advance(10000);
  Settle();
  EXPECT_EQ(std::stod(model->Text(kMain, "透明标签_余额")), std::stod(before) + 20.0);

  // The recharge shows in the records window.
  std::vector<std::string> first;
  window.QueueModalAction([&] {
    EXPECT_TRUE(WaitUntil(
        [&] { return model->RowCount("RechargeRecordWindow", "高级表格1") == 2 && Busy() == 0; }));
    first = Row("RechargeRecordWindow", "高级表格1", 1);
    model->UserClick("RechargeRecordWindow", "超级按钮3");
  });
  model->UserClick(kMain, "超级按钮14");
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first[0], "1");
  EXPECT_EQ(first[2], "2026010122001400000000000004");
  EXPECT_EQ(first[3], "20.00");
}

}  // namespace
