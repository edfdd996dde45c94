/*
 * Checks the paged record views. Each query must send the filters as the user left them, minus
 * hint text, and must fill its grid from a reply made of a two-number prefix followed by a JSON
 * array. Queries on the main window are read after Settle. The recharge records query opens a
 * modal window instead, so its checks run in an action queued before the click, and the row is
 * captured before that window is closed. Further tests cover the export button, which only shows a
 * message, and the recharge window's paging when it reopens.
 */
#include "records/views.h"

#include "support/records_fixture.h"
#include "support/wait_until.h"
#include "util/date_time.h"

using namespace sms::util;

using namespace sms::protocol;

namespace {

// One view query: its act, the body mode its request must be written in, and the expected request
// members. It also holds the queued reply and one grid row, given by window, grid and row index,
// with the texts that row must show.
struct ViewCase {
  const char* act;
  BodyMode mode;
  // The request as the platform reads it, members in order.
  const char* request;
  const char* reply;
  const char* window;
  const char* grid;
  int row;
  std::vector<std::string> rowTexts;
};

class PagedRequestTest : public RecordsTest, public ::testing::WithParamInterface<ViewCase> {
 protected:
  // Filters as a user leaves them: some typed, some still showing their hints, one holding its
  // hint followed by what the user typed.
  void FillFilters() {
    // 日期框1 and 日期框2 carry a time, which the phone view sends in full. 编辑框_项目ID统计4 holds a hint
    // before its digits, so only "138" may be sent.
    model->SetDateValue(kMainWindow, "日期框1", MakeDateTime(2024, 1, 2, 3, 4, 5));
    model->SetDateValue(kMainWindow, "日期框2", MakeDateTime(2024, 1, 3, 10, 20, 30));
    model->SetText(kMainWindow, "编辑框_项目ID统计4", "按手机号过滤138");
    model->SetText(kMainWindow, "编辑框_项目ID统计5", "DK01");
    model->SetDateValue(kMainWindow, "日期框5", MakeDateTime(2024, 2, 1, 1, 2, 3));
    model->SetDateValue(kMainWindow, "日期框6", MakeDateTime(2024, 2, 9, 11, 22, 33));
    model->SetText(kMainWindow, "编辑框_项目ID统计10", "微信");
    // Hint text sits on both sides of the ID; the funds view must send only "1001".
    model->SetText(kMainWindow, "编辑框_项目ID统计11", "按项目ID过滤1001按项目ID过滤");
    // The PagMyBlack query sends this box unchanged as its Phone_Num.
    model->SetText(kMainWindow, "编辑框_项目ID统计2", "13800001111");
  }

  // Presses the view's query (opens the recharge records window) and returns once its reply
  // is in the grid.
  void Query(const ViewCase& c) {
    // Of the acts tested here, only PagRecharge opens its own window; the rest fill a grid on the
    // main window.
    const std::string act = c.act;
    if (act == "PagRecharge") {
      // The action is queued before the click because the click does not return while the modal
      // window is open. The action waits for the row to arrive and for every worker to finish,
      // copies the row, then clicks 超级按钮3 so the click below can return.
      window.QueueModalAction([&] {
        EXPECT_TRUE(WaitUntil([&] { return model->RowCount(c.window, c.grid) > c.row; }));
        EXPECT_TRUE(WaitUntil([&] { return context->BusyWorkers() == 0; }));
        shown = GridRow(c.window, c.grid, c.row);
        model->UserClick(c.window, "超级按钮3");
      });
      model->UserClick(kMainWindow, "超级按钮14");
      // The action's close must have taken the window down by the time the click returns.
      EXPECT_FALSE(model->IsOpen(c.window));
    } else {
      // Maps each act to its main-window button; any act other than the two named ones goes to
      // 超级按钮24.
      const char* button = act == "PagMyPhone"   ? "超级按钮19"
                           : act == "PagMyFunds" ? "超级按钮20"
                                                 : "超级按钮24";
      model->UserClick(kMainWindow, button);
      Settle();
      shown = GridRow(c.window, c.grid, c.row);
    }
  }
  // Texts of the checked row, copied while its window was still open.
  std::vector<std::string> shown;
};

TEST_P(PagedRequestTest, SendsTheFiltersAndFillsTheColumns) {
  const ViewCase& c = GetParam();
  withFunds = true;
  platform.Reply(c.act, c.reply);
  StartAndLogIn();
  FillFilters();
  Query(c);

  // Filling the filters must not send the act; only the query does, exactly once.
  std::vector<RecordedRequest> sent = platform.Requests(c.act);
  ASSERT_EQ(sent.size(), 1u);
  // ordered_json keeps the members in sent order, so the dump comparison checks their order as
  // well as their values.
  nlohmann::ordered_json fields = sent[0].Json();
  EXPECT_EQ(fields.dump(), c.request);
  // The body mode: the same members written the way the operation's mode writes them.
  EXPECT_EQ(sent[0].body, BodyInMode(sent[0], c.mode));
  EXPECT_EQ(shown, c.rowTexts);
}

// The first grid column is the row's position, and Item_ID with Item_Name show as "[id]name". The
// two PagMyFunds cases share one request and differ only in the row read, showing that UFunds_Type
// "1" and "0" each get their own label. Their Item_ID "1001" is what remains of 编辑框_项目ID统计11 once
// both hints are removed. Only the recharge request uses PlainBody, and it carries just the paging
// members.
INSTANTIATE_TEST_SUITE_P(
    Views, PagedRequestTest,
    ::testing::Values(
        ViewCase{
            "PagMyPhone",
            BodyMode::WholeTextEscape,
            R"({"Token":"tok","Name":"abc","act":"PagMyPhone","curPage":"1","sizes":"20",)"
            R"("Start_Phone_GetTime":"2024-01-02 03:04:05",)"
            R"("End_Phone_GetTime":"2024-01-03 10:20:30","Phone_Num":"138",)"
            R"("Item_Name":"","Item_ID":"","Docking_Code":"DK01"})",
            R"(1,1[{"Item_ID":"1001","Item_Name":"微信","Phone_Num":"138","Provi_Name":"移动",)"
            R"("City_Name":"广东","Docking_Code":"DK","Phone_GetTime":"2024-01-02 03:04:05",)"
            R"("Phone_RetTime":"03:05:00","Phone_SmsCode":"1234",)"
            R"("Phone_SmsContent":"验证码1234","Phone_Remark":"r"}])",
            "MainWindow",
            "高级表格6",
            1,
            {"1", "[1001]微信", "138", "移动", "广东", "DK", "2024-01-02 03:04:05", "03:05:00",
             "1234", "验证码1234", "r"}},
        ViewCase{"PagMyFunds",
                 BodyMode::WholeTextEscape,
                 R"({"Token":"tok","Name":"abc","act":"PagMyFunds","curPage":"1","sizes":"20",)"
                 R"("Start_UFunds_Time":"2024-02-01 01:02:03",)"
                 R"("End_UFunds_Time":"2024-02-09 11:22:33","Phone_Num":"",)"
                 R"("Item_Name":"微信","Item_ID":"1001","UFunds_Type":"1"})",
                 R"(1,1[{"UFunds_Time":"t0","Item_ID":"1001","Item_Name":"微信","Phone_Num":"138",)"
                 R"("UFunds_Price":"-0.50","UFunds_Type":"0","UFunds_Remark":"取号"},)"
                 R"({"UFunds_Time":"t1","Item_ID":"1001","Item_Name":"微信","Phone_Num":"138",)"
                 R"("UFunds_Price":"0.50","UFunds_Type":"1","UFunds_Remark":"退款"}])",
                 "MainWindow",
                 "高级表格8",
                 2,
                 {"2", "t1", "[1001]微信", "138", "0.50", "收入", "退款"}},
        ViewCase{"PagMyFunds",
                 BodyMode::WholeTextEscape,
                 R"({"Token":"tok","Name":"abc","act":"PagMyFunds","curPage":"1","sizes":"20",)"
                 R"("Start_UFunds_Time":"2024-02-01 01:02:03",)"
                 R"("End_UFunds_Time":"2024-02-09 11:22:33","Phone_Num":"",)"
                 R"("Item_Name":"微信","Item_ID":"1001","UFunds_Type":"1"})",
                 R"(1,1[{"UFunds_Time":"t0","Item_ID":"1001","Item_Name":"微信","Phone_Num":"138",)"
                 R"("UFunds_Price":"-0.50","UFunds_Type":"0","UFunds_Remark":"取号"}])",
                 "MainWindow",
                 "高级表格8",
                 1,
                 {"1", "t0", "[1001]微信", "138", "-0.50", "支出", "取号"}},
        ViewCase{
            "PagMyBlack",
            BodyMode::WholeTextEscape,
            R"({"Token":"tok","Name":"abc","act":"PagMyBlack","curPage":"1","sizes":"20",)"
            R"("Phone_Num":"13800001111","Item_ID":""})",
            R"(1,1[{"Black_Time":"t","Item_ID":"1001","Phone_Num":"138","Black_Remark":"已注册"}])",
            "MainWindow",
            "高级表格2",
            1,
            {"1", "t", "1001", "138", "已注册"}},
        ViewCase{"PagRecharge",
                 BodyMode::PlainBody,
                 R"({"Token":"tok","Name":"abc","act":"PagRecharge","curPage":"1","sizes":"20"})",
                 R"(1,1[{"Rech_Time":"t","Ali_TradeNo":"2024001","Rech_Money":"10.00",)"
                 R"("Rech_Type":"支付宝","Rech_Remark":"自动"}])",
                 "RechargeRecordWindow",
                 "高级表格1",
                 1,
                 {"1", "t", "2024001", "10.00", "支付宝", "自动"}}),
    [](const ::testing::TestParamInfo<ViewCase>& info) {
      // The act alone repeats for PagMyFunds, so the index keeps each test name unique.
      return std::string(info.param.act) + std::to_string(info.index);
    });

TEST_F(RecordsTest, ExportSendsTheUserToTheWebSite) {
  StartAndLogIn();
  // Export must send nothing, so the request count after the click must match this one, and
  // exactly one information message must be shown.
  const size_t before = platform.RequestCount();
  model->UserClick(kMainWindow, "超级按钮17");
  ASSERT_EQ(services.messages.Count(), 1u);
  MessageBoxRequest shown = services.messages.Shown()[0];
  EXPECT_EQ(shown.text, "请移至到网页版导出数据");
  EXPECT_EQ(shown.caption, "提示");
  EXPECT_EQ(shown.icon, MessageIcon::Information);
  EXPECT_EQ(platform.RequestCount(), before);
}

// The recharge records window always opens on page 1, whichever page an earlier visit ended
// on, and its grid gets its six columns.
TEST_F(RecordsTest, RechargeRecordsOpenOnPageOne) {
  withFunds = true;
  platform.Reply("PagRecharge", "1,3[{\"Rech_Time\":\"t\"}]");
  StartAndLogIn();
  // visit opens the window through 超级按钮14. While the window is modal, it waits for 超级按钮11 to be
  // enabled and the workers to go idle, and checks for six columns. It clicks 超级按钮11 for the next
  // page if asked, then closes the window with 超级按钮3.
  auto visit = [&](bool pressNext) {
    window.QueueModalAction([&, pressNext] {
      EXPECT_TRUE(WaitUntil([&] {
        return model->Enabled("RechargeRecordWindow", "超级按钮11") && context->BusyWorkers() == 0;
      }));
      EXPECT_EQ(model->ColumnCount("RechargeRecordWindow", "高级表格1"), 6);
      if (pressNext) {
        model->UserClick("RechargeRecordWindow", "超级按钮11");
        EXPECT_TRUE(WaitUntil([&] { return context->BusyWorkers() == 0; }));
      }
      model->UserClick("RechargeRecordWindow", "超级按钮3");
    });
    model->UserClick(kMainWindow, "超级按钮14");
  };
  // The first visit requests page 1 and then page 2. The second visit must start again at page 1,
  // so the requests carry curPage 1, 2, 1.
  visit(true);
  visit(false);
  std::vector<RecordedRequest> sent = platform.Requests("PagRecharge");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].Field("curPage"), "1");
  EXPECT_EQ(sent[1].Field("curPage"), "2");
  EXPECT_EQ(sent[2].Field("curPage"), "1");
}

}  // namespace
