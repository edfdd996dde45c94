/*
 * Tests the docking page workflow against a fake platform: listing docking codes with their card
 * counts, stepping through pages, joining a code in a modal dialog, pausing or resuming, deleting
 * after a question, and copying a code. The fixture installs the docking workflow on top of the
 * base test's workflows and answers each platform act with a canned reply. It drives the model by
 * simulated clicks, settling after each one, and then checks grid cells, ticks, button states,
 * message boxes and the recorded request bodies. In the grid, row 0 is the header, so data rows
 * start at 1.
 */
#include "docking/docking_page.h"

#include <functional>

#include "docking/install.h"
#include "session/requests.h"
#include "support/workflow_test.h"

using namespace sms::session;

namespace {

using namespace sms::docking;

// Every expected request body starts with this prefix; each case supplies only its act's fields
// and the closing brace.
constexpr const char* kHead = R"({"Token":"tok","Name":"abc",)";

// Builds one record of a PagDockingUser reply. isDel drives the disabled tick, uIs drives the
// paused tick (the exact text "False" means paused), and count becomes the "接入N人" cell.
std::string Row(const std::string& code, const std::string& isDel, const std::string& uIs,
                const std::string& count = "2") {
  return R"({"Docking_UPrice":"0.80","Docking_Code":")" + code +
         R"(","Item_Name":"[1001]微信","Docking_CreateType":"卡商创建","Docking_IsDel":")" + isDel +
         R"(","Docking_Ccount":")" + count + R"(","U_Is":")" + uIs + R"("})";
}

class DockingPageTest : public WorkflowTest {
 protected:
  // The base install runs first so the docking workflow is added to an already prepared context.
  void Install(WorkflowContext& c) override {
    WorkflowTest::Install(c);
    InstallDocking(c);
  }
  // Settle lets queued replies and their follow-up requests finish before the test looks at the
  // model.
  void Click(const char* unit) {
    model->UserClick(kMainWindow, unit);
    Settle();
  }
  std::string Cell(int row, int col) const { return model->CellText(kMainWindow, kGrid, row, col); }
  bool Tick(int row, int col) const { return model->CellTick(kMainWindow, kGrid, row, col); }
  void SelectRow(int row) {
    // Clicking the code column makes that row current; delete, pause and copy act on the current
    // row.
    model->UserClickCell(kMainWindow, kGrid, row, 2);
    Settle();
  }
  std::string Caption() const { return model->Text(kMainWindow, kPauseButton); }
  // States 0 to 2 are checked together, so every button state must carry the same picture.
  std::string PictureBytes(int state) const {
    return model->Picture(kMainWindow, kPauseButton, state).bytes;
  }
  // Two codes on page 1 of 3: DK1 running, DK2 paused. Card counts answer for DK1 only.
  void ShowTwoCodes() {
    // DK1 is enabled and running; DK2 is disabled (Docking_IsDel "True") and paused (U_Is
    // "False"). The counts reply names only DK1, so DK2 shows zeros.
    Answer("PagDockingUser",
           "40,3[" + Row("DK1", "False", "True") + "," + Row("DK2", "True", "False", "0") + "]");
    Answer("PagCardCount",
           R"([{"Item_ID":"1001","Item_Name":"微信","Docking_Code":"DK1","Count1":"7",)"
           R"("Count2":"4","Count3":"1","Count4":"9"}])");
    Click(kRefreshButton);
  }
  // Queues `inside` for the join dialog and opens it; closes it afterwards if still open.
  void InJoinWindow(const std::function<void()>& inside) {
    // The action runs while the modal dialog is open. Cancelling a dialog left open ends its loop,
    // so Click returns and the captured references stay valid.
    window.QueueModalAction([&] {
      inside();
      if (model->IsOpen(kJoinWindow)) model->UserClick(kJoinWindow, kJoinCancelButton);
    });
    Click(kOpenJoinButton);
    EXPECT_FALSE(model->IsOpen(kJoinWindow));
  }
  // Needs at least one message box to have been shown already.
  MessageBoxRequest LastBox() const { return services.messages.Shown().back(); }
};

TEST_F(DockingPageTest, RequestsCarryTheirFieldsInTheirBodyModes) {
  StartAndLogIn();
  ShowTwoCodes();
  // Selecting DK2, which is paused, makes the later pause click send U_Is "1", a resume.
  SelectRow(2);
  Answer("DockingJoin", "1|");
  Answer("DockingDel", "1|");
  Answer("UpdateUserDuizhuangtai", "1|");
  InJoinWindow([&] {
    // The leading and trailing spaces are trimmed before sending, as the expected DockingJoin body
    // shows.
    model->SetText(kJoinWindow, kJoinCodeBox, "  码DK9 ");
    model->UserClick(kJoinWindow, kJoinOkButton);
  });
  Click(kPauseButton);
  Click(kDeleteButton);
  Click(kNextButton);
  Click(kPreviousButton);
  const struct {
    const char* act;
    std::size_t n;
    std::string body;
  } cases[] = {
      {"PagDockingUser", 0, R"("act":"PagDockingUser","curPage":"1","sizes":"20"})"},
      // GBK bytes of 码 as they are: the plain body escapes nothing.
      {"DockingJoin", 0,
       "\"act\":\"DockingJoin\",\"Docking_Code\":\"\xC2\xEB"
       "DK9\"}"},
      {"UpdateUserDuizhuangtai", 0,
       R"("act":"UpdateUserDuizhuangtai","Docking_Code":"DK2","U_Is":"1"})"},
      {"DockingDel", 0, R"("act":"DockingDel","Docking_Code":"DK2"})"},
  };
  for (const auto& c : cases) {
    // n picks the n-th recorded request of that act; 0 is the first.
    auto sent = platform.WaitForRequest(c.act, c.n);
    ASSERT_TRUE(sent) << c.act;
    EXPECT_EQ(sent->body, kHead + c.body) << c.act;
  }
  // Page 1 again after the join and after the delete; then next and previous step from it.
  std::vector<std::string> pages;
  for (const auto& r : platform.Requests("PagDockingUser")) pages.push_back(r.Field("curPage"));
  // Pages 1, 1, 1 come from the first listing, the reload after the join and the reload after the
  // delete; the pause click does not reload. Next then moves to 2 and Previous back to 1.
  EXPECT_EQ(pages, (std::vector<std::string>{"1", "1", "1", "2", "1"}));
}

TEST_F(DockingPageTest, ListingFillsRowsTicksCountsAndPageButtons) {
  StartAndLogIn();
  EXPECT_FALSE(model->Enabled(kMainWindow, kPreviousButton));
  EXPECT_FALSE(model->Enabled(kMainWindow, kNextButton));
  // Before any listing the grid holds only its header row.
  EXPECT_EQ(model->RowCount(kMainWindow, kGrid), 1);
  ShowTwoCodes();
  ASSERT_EQ(model->RowCount(kMainWindow, kGrid), 3);
  // Columns 1 and 8 are tick cells, checked separately below, so their texts here are
  // placeholders. The supply text takes Count1 (7) as 在线 and Count2 (4) as 可用.
  const std::vector<std::string> rows[] = {
      {"1", "", "DK1", "[1001]微信", "在线：7/可用：4", "0.80", "接入2人", "卡商创建", ""},
      {"2", "", "DK2", "[1001]微信", "在线：0/可用：0", "0.80", "接入0人", "卡商创建", ""},
  };
  for (int r = 1; r <= 2; ++r) {
    for (int col = 0; col < 9; ++col) {
      if (col == kDisabledColumn || col == kPausedColumn) {
        EXPECT_TRUE(model->CellIsTick(kMainWindow, kGrid, r, col)) << r << "," << col;
        continue;
      }
      EXPECT_EQ(Cell(r, col), rows[r - 1][static_cast<std::size_t>(col)]) << r << "," << col;
    }
    for (int col = 0; col < 9; ++col)
      EXPECT_EQ(model->CellBackColor(kMainWindow, kGrid, r, col), 0xECECECu);
  }
  EXPECT_FALSE(model->Enabled(kMainWindow, kPreviousButton));
  // On page 1 of 3, Previous is off and Next is on.
  EXPECT_TRUE(model->Enabled(kMainWindow, kNextButton));
  // Card counts are asked per row, field-escaped, with the row's project.
  auto counted = platform.WaitForRequest("PagCardCount");
  ASSERT_TRUE(counted);
  EXPECT_EQ(counted->Field("Item_ID"), "1001");
  // One count request is sent per row, even though the reply only names DK1.
  EXPECT_EQ(platform.Requests("PagCardCount").size(), 2u);
  EXPECT_EQ(services.messages.Count(), 0u);
}

TEST_F(DockingPageTest, PageButtonsStepThroughThePagesTheReplyCountsAndRefreshStays) {
  StartAndLogIn();
  // Three pages of one code each.
  platform.Handle("PagDockingUser", [](const RecordedRequest& r) {
    const std::string page = r.Field("curPage");
    return FakeReply::Text("3,3[" + Row("P" + page, "False", "True") + "]");
  });
  Answer("PagCardCount", "[]");
  const struct {
    const char* button;
    const char* page;     // requested
    bool previous, next;  // enabled afterwards
  } cases[] = {
      {kRefreshButton, "1", false, true},  {kNextButton, "2", true, true},
      {kRefreshButton, "2", true, true},   {kNextButton, "3", true, false},
      {kPreviousButton, "2", true, true},  {kPreviousButton, "1", false, true},
  };
  for (const auto& c : cases) {
    platform.ClearRequests();
    Click(c.button);
    auto sent = platform.WaitForRequest("PagDockingUser");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Field("curPage"), c.page) << c.button;
    EXPECT_EQ(Cell(1, kCodeColumn), std::string("P") + c.page);
    EXPECT_EQ(Cell(1, kSupplyColumn), "在线：0/可用：0");
    EXPECT_EQ(model->Enabled(kMainWindow, kPreviousButton), c.previous) << c.page;
    EXPECT_EQ(model->Enabled(kMainWindow, kNextButton), c.next) << c.page;
  }
  // A reply reporting no pages disables both.
  Answer("PagDockingUser", "0,0[]");
  Click(kRefreshButton);
  EXPECT_EQ(model->RowCount(kMainWindow, kGrid), 1);
  EXPECT_FALSE(model->Enabled(kMainWindow, kPreviousButton));
  EXPECT_FALSE(model->Enabled(kMainWindow, kNextButton));
  EXPECT_EQ(services.messages.Count(), 0u);
}

TEST_F(DockingPageTest, OnlyTheExactTextFalseCountsAsOff) {
  StartAndLogIn();
  const struct {
    const char* value;
    bool disabled;  // "已禁用" for Docking_IsDel = value
    bool paused;    // "已暂停" for U_Is = value
  } cases[] = {
      {"False", false, true}, {"True", true, false}, {"true", true, false}, {"false", true, false},
      {"FALSE", true, false}, {"", true, false},     {"0", true, false},    {" False", true, false},
  };
  std::string rows;
  for (const auto& c : cases) {
    if (!rows.empty()) rows += ",";
    rows += Row("DK", c.value, c.value);
  }
  Answer("PagDockingUser", "1,1[" + rows + "]");
  Click(kRefreshButton);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int row = static_cast<int>(i) + 1;
    EXPECT_EQ(Tick(row, kDisabledColumn), cases[i].disabled) << "'" << cases[i].value << "'";
    EXPECT_EQ(Tick(row, kPausedColumn), cases[i].paused) << "'" << cases[i].value << "'";
    // The grid ticks must agree with the DisabledTick and PausedTick helpers for every value.
    EXPECT_EQ(DisabledTick(cases[i].value), cases[i].disabled);
    EXPECT_EQ(PausedTick(cases[i].value), cases[i].paused);
  }
}

TEST_F(DockingPageTest, JoinClosesTheDialogOnlyOnSuccess) {
  StartAndLogIn();
  Answer("PagDockingUser", "1,1[" + Row("DK1", "False", "True") + "]");
  const struct {
    FakeReply reply;
    std::string message;
    bool closes;
  } cases[] = {
      {FakeReply::Text("1|"), "对接成功!", true},
      {FakeReply::Text("0|对接码不存在"), "对接失败对接码不存在", false},
      {FakeReply::Text("1|已加入"), "对接失败已加入", false},
      {FakeReply::Dropped(FakeReply::Fault::DropBeforeReply),
       std::string("对接失败，") + kNoAnswerText, false},
      // A server's error page is no answer of the platform, whatever "|" it holds.
      {FakeReply::Text("<html>a|b</html>", 500), std::string("对接失败，") + kNoAnswerText, false},
  };
  for (const auto& c : cases) {
    Answer("DockingJoin", c.reply);
    platform.ClearRequests();
    // The dialog's state is read inside the modal action, before the helper cancels it.
    bool open = false;
    InJoinWindow([&] {
      EXPECT_EQ(model->Text(kJoinWindow, kJoinCodeBox), "");
      model->SetText(kJoinWindow, kJoinCodeBox, "DK1");
      model->UserClick(kJoinWindow, kJoinOkButton);
      open = model->IsOpen(kJoinWindow);
      if (open) {
        // A failed join keeps the typed code, while each new opening starts with an empty box.
        EXPECT_EQ(model->Text(kJoinWindow, kJoinCodeBox), "DK1");
      }
    });
    EXPECT_EQ(open, !c.closes) << c.message;
    EXPECT_EQ(LastBox().text, c.message);
    EXPECT_EQ(LastBox().owner, kJoinWindow);
    // Only a success reloads the list.
    EXPECT_EQ(platform.Requests("PagDockingUser").size(), c.closes ? 1u : 0u) << c.message;
  }
  EXPECT_EQ(Cell(1, kCodeColumn), "DK1");
}

TEST_F(DockingPageTest, DeleteAsksFirstAndSendsOnlyWhenConfirmed) {
  StartAndLogIn();
  Click(kDeleteButton);
  EXPECT_EQ(LastBox().text, kNoRowText);
  ShowTwoCodes();
  const struct {
    bool confirm;
    FakeReply reply;
    std::string message;  // after the question; empty: none
    bool sent, reloads;
  } cases[] = {
      {false, FakeReply::Text("1|"), "", false, false},
      {true, FakeReply::Text("1|"), "删除成功!", true, true},
      {true, FakeReply::Text("0|未加入该对接码"), "0|未加入该对接码", true, false},
      {true, FakeReply::Dropped(FakeReply::Fault::DropBeforeReply), kNoAnswerText, true, false},
  };
  for (const auto& c : cases) {
    SelectRow(2);
    Answer("DockingDel", c.reply);
    platform.ClearRequests();
    // The queued answer decides the OK/Cancel question; Cancel shows nothing more and sends
    // nothing.
    services.messages.QueueAnswer(c.confirm);
    const std::size_t before = services.messages.Count();
    Click(kDeleteButton);
    const auto shown = services.messages.Shown();
    // Each round adds the question plus, when the case expects one, a result box.
    ASSERT_EQ(shown.size(), before + (c.message.empty() ? 1 : 2));
    const MessageBoxRequest& question = shown[before];
    EXPECT_EQ(question.text, "确定删除对接码[DK2]");
    EXPECT_EQ(question.caption, "提示");
    EXPECT_EQ(question.buttons, MessageButtons::OkCancel);
    if (!c.message.empty()) {
      EXPECT_EQ(shown.back().text, c.message);
    }
    EXPECT_EQ(platform.Requests("DockingDel").size(), c.sent ? 1u : 0u);
    EXPECT_EQ(platform.Requests("PagDockingUser").size(), c.reloads ? 1u : 0u);
  }
  EXPECT_EQ(services.messages.Shown()[0].text, kNoRowText);
}

TEST_F(DockingPageTest, CopyNeedsACurrentRow) {
  StartAndLogIn();
  ShowTwoCodes();
  // Right after a listing there is no current row, so copy leaves the clipboard untouched.
  services.clipboard.SetText("before");
  Click(kCopyButton);
  EXPECT_EQ(LastBox().text, kNoRowText);
  EXPECT_EQ(services.clipboard.Text(), "before");
  SelectRow(1);
  Click(kCopyButton);
  EXPECT_EQ(LastBox().text, "对接码[DK1]已复制!");
  EXPECT_EQ(services.clipboard.Text(), "DK1");
}

TEST_F(DockingPageTest, PauseButtonFollowsTheRowAndTheReplies) {
  StartAndLogIn();
  const std::string running = model->BuiltInPicture(kRunningPicture);
  const std::string paused = model->BuiltInPicture(kPausedPicture);
  ASSERT_FALSE(running.empty());
  ASSERT_NE(running, paused);
  EXPECT_EQ(Caption(), kRunningCaption);
  // No current row: nothing sent, nothing shown.
  Click(kPauseButton);
  ShowTwoCodes();
  EXPECT_EQ(services.messages.Count(), 0u);
  EXPECT_TRUE(platform.Requests("UpdateUserDuizhuangtai").empty());

  const struct {
    int row;  // clicked before pressing
    const char* reply;
    const char* uIs;  // sent
    const char* message;
    const char* caption;  // afterwards
    bool pausedTick;      // afterwards
  } cases[] = {
      {2, "1|", "1", "开启成功", kRunningCaption, false},      // DK2 was paused
      {2, "1|", "0", "暂停成功", kPausedCaption, true},        // and back
      {1, "0|失败", "0", "暂停失败", kRunningCaption, false},  // DK1 runs; refused
      {2, "", "1", "开启失败", kPausedCaption, true},
  };
  for (const auto& c : cases) {
    SelectRow(c.row);
    // Selecting a row sets the caption from that row's paused tick, before any click.
    EXPECT_EQ(Caption(), Tick(c.row, kPausedColumn) ? kPausedCaption : kRunningCaption);
    Answer("UpdateUserDuizhuangtai", c.reply);
    platform.ClearRequests();
    Click(kPauseButton);
    auto sent = platform.WaitForRequest("UpdateUserDuizhuangtai");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Field("U_Is"), c.uIs) << c.message;
    EXPECT_EQ(LastBox().text, c.message);
    EXPECT_EQ(Caption(), c.caption) << c.message;
    const std::string& picture = std::string(c.caption) == kPausedCaption ? paused : running;
    for (int state = 0; state < 3; ++state) EXPECT_EQ(PictureBytes(state), picture);
    EXPECT_EQ(Tick(c.row, kPausedColumn), c.pausedTick) << c.message;
  }
  // A click on the header-only grid changes nothing.
  Answer("PagDockingUser", "0,0[]");
  Click(kRefreshButton);
  ASSERT_EQ(model->RowCount(kMainWindow, kGrid), 1);
  const std::string before = Caption();
  // Row 0 is the header, so clicking it leaves the caption as it was.
  SelectRow(0);
  EXPECT_EQ(Caption(), before);
}

}  // namespace
