// Receiving codes end to end: numbers rented from the simulator in process, their pollers moved
// by the virtual clock, codes arriving when the simulator's clock passes their time; a number
// released before its code is not asked for again, and one is blacklisted.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "net/text.h"
#include "support/sim_client_test.h"
#include "receive/code_poller.h"
#include "receive/phone_entry.h"

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

using namespace sms::receive;
constexpr const char* kList = "超级列表框1";

class CodesEndToEnd : public SimClientTest {
 protected:
  void SetUp() override {
    // Codes come only when the test moves the simulator's clock.
    simOptions.code_delay_min_ms = 60000;
    simOptions.code_delay_max_ms = 90000;
    SimClientTest::SetUp();
    LogInAsDemo();
    PassFirstHeartbeatAndNotice();
  }
  void Period() {
    window.Advance(kPollPeriodMs);
    Settle();
  }

  // Rents one number of the demo's project 1001 and puts it on the receive list with its
  // poller, as the take action does; returns its Phone_ID.
  std::string Rent() {
    const std::string record = RentRecord("1001");
    const std::vector<std::string> f = sms::text::Split(record, "|");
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
    model->InsertRow(kMain, kList, 0, cells);
    StartCodePoller(workflows->Context(), NumberList::Receive, record);
    return f[1];
  }
  std::string Cell(const std::string& id, int col) {
    const int row = model->FindRow(kMain, kList, kColPhoneId, id);
    return row < 0 ? "(gone)" : model->CellText(kMain, kList, row, col);
  }
  void Select(const std::string& id) {
    model->SetCurrentRow(kMain, kList, model->FindRow(kMain, kList, kColPhoneId, id));
    Settle();
  }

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
  model->UserClick(kMain, "超级按钮_刷新对接11");
  Settle();
  EXPECT_EQ(model->Text(kMain, "透明标签_提示"), "提示:释放成功");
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
  EXPECT_EQ(model->Text(kMain, "编辑框4"), "[" + Cell(ids[2], kColPort) + "]" +
                                                  Cell(ids[2], kColPhone) +
                                                  "短信:" + Cell(ids[2], kColSms));

  // One-click blacklist of a received number.
  Select(ids[1]);
  services.messages.QueueAnswer(true);
  model->UserClick(kMain, "超级按钮_刷新对接13");
  Settle();
  EXPECT_EQ(model->Text(kMain, "透明标签_提示"), "提示:加黑成功");
  EXPECT_EQ(Cell(ids[1], kColStatus), "(gone)");
  EXPECT_EQ(services.messages.Count(), 2u);

  // Clearing leaves nothing waiting behind: the last received row goes too.
  model->UserClick(kMain, "超级按钮_刷新对接12");
  Settle();
  EXPECT_EQ(model->RowCount(kMain, kList), 0);
}

}  // namespace
