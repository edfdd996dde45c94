/*
 * Drives the take action of both number pages through the fixture's fake platform and window
 * model. A click on a page's take button checks the count box and project list, greys the button
 * and starts a worker that sends one PhoneGet request per number asked for, placing each accepted
 * record as a new top row of the numbers grid. Failed attempts are gathered into one error box
 * shown after the rows, and the button stays grey while that box is open. Only the receive page
 * passes records to the fixture's poller callback and puts its specified box back to the grey
 * hint. Tests covering both pages loop over kPages with TearDown and SetUp between them.
 */
#include "receive/take_numbers.h"

#include <atomic>
#include <condition_variable>

#include "net/text.h"
#include "session/requests.h"
#include "take_fixture.h"

using namespace sms::text;

using namespace sms::session;

namespace {

using namespace take_test;

// Colour and text of the specified box when it holds no user number; a box showing exactly this
// text sends an empty Phone_Num_Quy.
constexpr Color kHintGrey = 0x808080;
constexpr const char* kSpecifiedHint = "指定取号：输入手机号可指定取号";

// Per-page expectations. Item is the project box index, so index 0 is project 12 and index 1 is
// project 34 of kProjects.
struct PageCase {
  const NumberPage& page;
  int item;               // project item selected
  const char* project;    // column 1 of the rows
  const char* receivers;  // column 11
};
const PageCase kPages[] = {{kReceivePage, 0, "[12]微信", ""},
                           {kSendPage, 1, "[34]淘宝", "10086,10010"}};

TEST_F(TakeTest, ThreeNumbersAreThreeRowsWithTheNewestOnTop) {
  for (const PageCase& c : kPages) {
    platform.ClearRequests();
    OpenPage(c.page, c.item);
    // AnswerInTurn gives each attempt the next record; the second one lacks the "|移动" tail.
    AnswerInTurn("PhoneGet", {FakeReply::Text(Record(101, "13800000001")),
                              FakeReply::Text(Record(102, "13800000002", "")),
                              FakeReply::Text(Record(103, "13800000003"))});
    model->SetText(kMainWindow, c.page.specifiedBox, "13800000009");
    polled.clear();
    Take(c.page, "3");

    auto sent = platform.Requests("PhoneGet");
    ASSERT_EQ(sent.size(), 3u);
    const std::string id = c.item == 0 ? "12" : "34";
    // All three attempts send the same body: the selected project's Item_ID, the three filter
    // boxes' untouched entries as JSON unicode escapes, and the specified number.
    const std::string body =
        kHead + std::string(R"("act":"PhoneGet","Item_ID":")") + id +
        R"(","Operator_Name":"\u4E0D\u9650","Provi_Name":"\u4E0D\u9650","City_Name":"\u4E0D\u9650","Phone_Num_Quy":"13800000009"})";
    for (const auto& r : sent) EXPECT_EQ(r.body, body);

    // Newest on top: record 103, answered last, is row 0. Its time 12:34:53 comes from Record
    // appending 103 % 10 = 3 to "12:34:5". After the operator come two empty cells, the page's
    // newStatus, "0", the phone id, an empty cell and the receivers.
    ASSERT_EQ(Rows(c.page), 3);
    EXPECT_EQ(Row(c.page, 0), (std::vector<std::string>{
                                  "05-06 12:34:53", c.project, "COM103", "13800000003", "移动", "",
                                  "", c.page.newStatus, "0", "103", "", c.receivers}));
    EXPECT_EQ(Row(c.page, 1)[kColPhoneId], "102");
    EXPECT_EQ(Row(c.page, 1)[kColOperator], "");  // a record of five fields
    EXPECT_EQ(Row(c.page, 2)[kColPhoneId], "101");
    EXPECT_EQ(model->Text(kMainWindow, c.page.hintLabel), "提示:获取号码中..");
    EXPECT_TRUE(model->Enabled(kMainWindow, c.page.takeButton));
    EXPECT_EQ(services.messages.Count(), 0u);

    // Only the receive page hands each record to the poller, in arrival order, and resets the
    // specified box to the grey hint. The send page keeps the typed number and makes row 0
    // current.
    if (c.page.list == NumberList::Receive) {
      EXPECT_EQ(Polled(), (std::vector<std::string>{Record(101, "13800000001"),
                                                    Record(102, "13800000002", ""),
                                                    Record(103, "13800000003")}));
      EXPECT_EQ(model->Text(kMainWindow, c.page.specifiedBox), kSpecifiedHint);
      EXPECT_EQ(model->TextColor(kMainWindow, c.page.specifiedBox), kHintGrey);
    } else {
      EXPECT_TRUE(Polled().empty());
      EXPECT_EQ(model->Text(kMainWindow, c.page.specifiedBox), "13800000009");
      EXPECT_EQ(model->CurrentRow(kMainWindow, c.page.numbers), 0);
    }
    // TearDown and SetUp give the second page a fresh fixture within the same test.
    TearDown();
    SetUp();
  }
}

TEST_F(TakeTest, FailedAttemptsAreToldTogetherAfterTheRowsOfTheOthers) {
  OpenPage(kReceivePage);
  const FakeReply ok = FakeReply::Text(Record(201, "13900000001"));
  const FakeReply dropped = FakeReply::Dropped(FakeReply::Fault::DropBeforeReply);
  // The bracket number is the 1-based attempt index and the text is the refusal's last field
  // ("0|b|c" tells "c"). Because the last reply repeats, a count of 3 after {ok, "0|忙"} fails
  // attempts 2 and 3. No answer and an empty answer both tell kNoAnswerText; "1|7|x", too short
  // for a record, is neither a row nor a failure.
  const struct {
    const char* what;
    std::vector<FakeReply> replies;
    const char* count;
    int rows;
    std::string told;  // empty: no box
  } cases[] = {
      {"refused, then a number", {FakeReply::Text("0|余额不足"), ok}, "2", 1, "[1]余额不足\r\n"},
      {"no answer, then a number",
       {dropped, ok},
       "2",
       1,
       std::string("[1]") + kNoAnswerText + "\r\n"},
      {"empty answer, then a number",
       {FakeReply::Text(""), ok},
       "2",
       1,
       std::string("[1]") + kNoAnswerText + "\r\n"},
      {"a short status reply is dropped", {FakeReply::Text("1|7|x"), ok}, "2", 1, ""},
      {"every attempt refused",
       {FakeReply::Text("0|a"), FakeReply::Text("0|b|c")},
       "2",
       0,
       "[1]a\r\n[2]c\r\n"},
      {"a number, then refusals", {ok, FakeReply::Text("0|忙")}, "3", 1, "[2]忙\r\n[3]忙\r\n"},
  };
  for (const auto& c : cases) {
    model->ClearRows(kMainWindow, kReceivePage.numbers);
    AnswerInTurn("PhoneGet", c.replies);
    const std::size_t before = services.messages.Count();
    // The button stays disabled while the box is open.
    std::atomic<int> enabledWhileShown{-1};
    // Runs while the box is shown and records whether the take button was enabled at that moment;
    // the value stays -1 when no box appears.
    services.messages.onShow = [&](const MessageBoxRequest&) {
      enabledWhileShown = model->Enabled(kMainWindow, kReceivePage.takeButton);
    };
    Take(kReceivePage, c.count);
    services.messages.onShow = nullptr;
    EXPECT_EQ(Rows(kReceivePage), c.rows) << c.what;
    if (c.told.empty()) {
      EXPECT_EQ(services.messages.Count(), before) << c.what;
    } else {
      ASSERT_EQ(services.messages.Count(), before + 1) << c.what;
      const MessageBoxRequest shown = services.messages.Shown().back();
      EXPECT_EQ(shown.text, c.told) << c.what;
      EXPECT_EQ(shown.icon, MessageIcon::Error);
      EXPECT_EQ(shown.caption, "提示");
      EXPECT_EQ(enabledWhileShown, 0) << c.what;
    }
    EXPECT_TRUE(model->Enabled(kMainWindow, kReceivePage.takeButton)) << c.what;
  }
}

TEST_F(TakeTest, TheTakingTimeAndOperatorComeFromTheRecord) {
  OpenPage(kReceivePage);
  // A date holding "T" becomes month-day and time, so "2024-05-06T12:34:56" shows "05-06
  // 12:34:56"; without "T" the cell is a single space. The operator is the sixth field and is
  // empty when missing, and any status other than "0" still makes a row.
  const struct {
    std::string record;
    const char* taken;
    const char* operatorName;
  } cases[] = {
      {"1|7|2024-05-06T12:34:56|P|138|联通", "05-06 12:34:56", "联通"},
      {"1|7|2024-05-06 12:34:56|P|138|联通", " ", "联通"},  // no "T"
      {"1|7|20240506|P|138", " ", ""},
      {"2|7|2024-12-31T23:59:59|P|138|", "12-31 23:59:59", ""},  // any status but "0"
      {"1|7|T-1T2T3|P|138|x|y", "1 3", "x"},
  };
  for (const auto& c : cases) {
    model->ClearRows(kMainWindow, kReceivePage.numbers);
    Answer("PhoneGet", c.record);
    Take(kReceivePage, "1");
    ASSERT_EQ(Rows(kReceivePage), 1) << c.record;
    EXPECT_EQ(Row(kReceivePage, 0)[kColTaken], c.taken) << c.record;
    EXPECT_EQ(Row(kReceivePage, 0)[kColOperator], c.operatorName) << c.record;
    EXPECT_EQ(Row(kReceivePage, 0)[kColRegion], "") << c.record;
    EXPECT_EQ(Row(kReceivePage, 0)[kColPhone], "138") << c.record;
  }
}

// With only the empty PagMyItem list, or with a count that is 0, empty or non-numeric, the take
// stops with an error box. The button stays on, the hint reads "提示：", and no PhoneGet is ever
// sent.
TEST_F(TakeTest, ChecksStopATakeBeforeAnythingIsSent) {
  const struct {
    const char* count;
    bool placeholder;
    const char* told;
  } cases[] = {
      {"1", true, "<没有符合条件的项目,进入项目列表收藏>"},
      {"0", false, "<请输入提取号码数量>"},
      {"", false, "<请输入提取号码数量>"},
      {"abc", false, "<请输入提取号码数量>"},
  };
  Answer("PagMyItem", "[]");
  StartAndLogIn();
  ShowPage(2);
  for (const auto& c : cases) {
    // Showing page 0 and then page 2 reloads the project list with this case's answer before the
    // take.
    Answer("PagMyItem", c.placeholder ? "[]" : kProjects);
    ShowPage(0);
    ShowPage(2);
    Take(kSendPage, c.count);
    ASSERT_FALSE(services.messages.Shown().empty());
    EXPECT_EQ(services.messages.Shown().back().text, c.told) << c.count;
    EXPECT_EQ(services.messages.Shown().back().icon, MessageIcon::Error);
    EXPECT_TRUE(model->Enabled(kMainWindow, kSendPage.takeButton));
    EXPECT_EQ(model->Text(kMainWindow, kSendPage.hintLabel), "提示：");
  }
  EXPECT_TRUE(platform.Requests("PhoneGet").empty());
}

TEST_F(TakeTest, TheButtonIsDisabledWhileItsWorkerRuns) {
  OpenPage(kReceivePage);
  std::mutex mu;
  std::condition_variable cv;
  bool asked = false, release = false;
  // The handler holds the single PhoneGet until release, so the worker is mid-request while the
  // button and hint are checked.
  platform.Handle("PhoneGet", [&](const RecordedRequest&) {
    std::unique_lock<std::mutex> hold(mu);
    asked = true;
    cv.notify_all();
    cv.wait_for(hold, std::chrono::seconds(10), [&] { return release; });
    return FakeReply::Text(Record(301, "13700000001"));
  });
  model->UserClick(kMainWindow, kReceivePage.takeButton);
  {
    std::unique_lock<std::mutex> hold(mu);
    ASSERT_TRUE(cv.wait_for(hold, std::chrono::seconds(10), [&] { return asked; }));
  }
  EXPECT_FALSE(model->Enabled(kMainWindow, kReceivePage.takeButton));
  EXPECT_EQ(model->Text(kMainWindow, kReceivePage.hintLabel), "提示:获取号码中..");
  model->UserClick(kMainWindow, kReceivePage.takeButton);  // a disabled button takes no click
  // The other page can take at the same time.
  EXPECT_TRUE(model->Enabled(kMainWindow, kSendPage.takeButton));
  {
    std::lock_guard<std::mutex> hold(mu);
    release = true;
  }
  cv.notify_all();
  Settle();
  EXPECT_TRUE(model->Enabled(kMainWindow, kReceivePage.takeButton));
  // Only one request: the click made while the button was disabled started no second take.
  EXPECT_EQ(platform.Requests("PhoneGet").size(), 1u);
  EXPECT_EQ(Rows(kReceivePage), 1);
}

TEST_F(TakeTest, ACountSetToZeroBeforeTheWorkerReadsItTakesNothing) {
  OpenPage(kReceivePage);
  Answer("PhoneGet", Record(401, "13600000001"));
  // The moment the checks have passed (the button goes grey), the count becomes 0.
  const int id = model->Subscribe([&](const Change& change) {
    if (change.unit == kReceivePage.takeButton && (change.aspects & aspect::kEnabled) &&
        !model->Enabled(kMainWindow, kReceivePage.takeButton)) {
      model->SetText(kMainWindow, kReceivePage.countBox, "0");
    }
  });
  Take(kReceivePage, "2");
  model->Unsubscribe(id);
  EXPECT_TRUE(platform.Requests("PhoneGet").empty());
  EXPECT_EQ(Rows(kReceivePage), 0);
  EXPECT_EQ(services.messages.Count(), 0u);
  EXPECT_TRUE(model->Enabled(kMainWindow, kReceivePage.takeButton));
}

TEST_F(TakeTest, TakingTheSelectedNumberAgainUsesItsPhoneOnce) {
  for (const PageCase& c : kPages) {
    platform.ClearRequests();
    OpenPage(c.page, c.item);
    // TakeAgainItem gives the menu index of the take-again entry, and its text is checked after
    // trimming.
    const int item = TakeAgainItem(c.page);
    EXPECT_EQ(Trim(model->MenuItems(kMainWindow, c.page.menu)[item]), "提取选中手机号");
    AnswerInTurn("PhoneGet", {FakeReply::Text(Record(501, "13500000001")),
                              FakeReply::Text(Record(502, "13500000002"))});
    Take(c.page, "2");
    ASSERT_EQ(Rows(c.page), 2);

    // No current row: nothing happens.
    model->SetCurrentRow(kMainWindow, c.page.numbers, -1);
    platform.ClearRequests();
    model->UserChooseMenuItem(kMainWindow, c.page.menu, item);
    Settle();
    EXPECT_TRUE(platform.Requests("PhoneGet").empty());
    // Another item of the menu does not take.
    model->SetCurrentRow(kMainWindow, c.page.numbers, 1);
    model->UserChooseMenuItem(kMainWindow, c.page.menu, 0);
    Settle();
    EXPECT_TRUE(platform.Requests("PhoneGet").empty());

    // Take-again sends the current row's phone as the specified number and sets the count box to
    // 1, overriding the typed 5, so one row is added on top.
    Answer("PhoneGet", Record(503, "13500000001"));
    model->SetText(kMainWindow, c.page.countBox, "5");
    model->UserChooseMenuItem(kMainWindow, c.page.menu, item);
    Settle();
    auto sent = platform.Requests("PhoneGet");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field("Phone_Num_Quy"), "13500000001");
    EXPECT_EQ(model->Text(kMainWindow, c.page.countBox), "1");
    EXPECT_EQ(Rows(c.page), 3);
    EXPECT_EQ(Row(c.page, 0)[kColPhoneId], "503");
    // Only the send page keeps that phone in its specified box, in black; the receive page shows
    // the hint again.
    if (c.page.list == NumberList::Send) {
      EXPECT_EQ(model->Text(kMainWindow, c.page.specifiedBox), "13500000001");
      EXPECT_EQ(model->TextColor(kMainWindow, c.page.specifiedBox), 0x000000u);
    } else {
      EXPECT_EQ(model->Text(kMainWindow, c.page.specifiedBox), kSpecifiedHint);
    }
    EXPECT_EQ(services.messages.Count(), 0u);
    TearDown();
    SetUp();
  }
}

// Reset needs no take: it writes the hint text and its grey back over a typed number in black.
TEST_F(TakeTest, TheResetButtonPutsTheGreyHintBack) {
  StartAndLogIn();
  for (const NumberPage* page : {&kReceivePage, &kSendPage}) {
    model->SetText(kMainWindow, page->specifiedBox, "138");
    model->SetTextColor(kMainWindow, page->specifiedBox, 0);
    model->UserClick(kMainWindow, page->specifiedReset);
    EXPECT_EQ(model->Text(kMainWindow, page->specifiedBox), kSpecifiedHint);
    EXPECT_EQ(model->TextColor(kMainWindow, page->specifiedBox), kHintGrey);
  }
}

// A box whose text equals the hint counts as empty, so Phone_Num_Quy is sent as an empty string.
TEST_F(TakeTest, ASpecifiedBoxShowingItsHintSendsNoNumber) {
  OpenPage(kReceivePage);
  Answer("PhoneGet", Record(601, "13400000001"));
  model->SetText(kMainWindow, kReceivePage.specifiedBox, kSpecifiedHint);
  Take(kReceivePage, "1");
  auto sent = platform.WaitForRequest("PhoneGet");
  ASSERT_TRUE(sent);
  EXPECT_NE(sent->body.find(R"("Phone_Num_Quy":""})"), std::string::npos) << sent->body;
}

}  // namespace
