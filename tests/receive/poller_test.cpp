// CodePoller against the recording fake platform, its five-second rounds moved by the virtual
// clock: outcomes on both lists, counting, the end of polling, and writes that must land on the
// poller's own Phone_ID however the list changes meanwhile.
#include <algorithm>
#include <mutex>

#include "number_test_support.h"
#include "receive/alert_chat.h"
#include "receive/alert_sound.h"

namespace {

using namespace receive_test;

class PollerTest : public NumberTest {};

TEST_F(PollerTest, OutcomesOnBothLists) {
  struct Case {
    const char* name;
    const NumberPage* page;
    std::vector<const char*> replies;  // all but the last are waiting replies
    const char* voiceBox;              // the box ticked before the result, or ""
    const char* result;                // column 6
    const char* status;                // column 7
    const char* sms;                   // column 10
    const char* hint;
    std::size_t sounds;
  } cases[] = {
      {"three waits, then code and text",
       &kReceivePage,
       {"0|等待验证码", "0|等待验证码", "", "1|C|T"},
       "选择框3",
       "C",
       "已收到验证码",
       "T",
       "提示:手机号[13800000001]获取短信成功！",
       1},
      {"two fields",
       &kReceivePage,
       {"1|X"},
       "",
       "X",
       "已收到验证码",
       "X",
       "提示:手机号[13800000001]获取短信成功！",
       0},
      {"four fields",
       &kReceivePage,
       {"1|a|b|c"},
       "选择框3",
       "",
       "已收到验证码",
       "",
       "提示:手机号[13800000001]获取短信成功！",
       1},
      {"the text says the SMS was sent",
       &kReceivePage,
       {"1|C|短信发送成功"},
       "",
       "C",
       "已收到验证码",
       "短信发送成功",
       "提示:before",
       0},
      {"final error: no sound",
       &kReceivePage,
       {"0|等待验证码", "0|号码已释放"},
       "选择框3",
       "号码已释放",
       "号码已释放",
       "",
       "提示:手机号[13800000001]号码已释放！",
       0},
      {"send receipt",
       &kSendPage,
       {"0|等待验证码", "1|已发送|短信发送成功,已送达"},
       "选择框4",
       "已发送",
       "发信息完成",
       "",
       "提示:手机号[13800000001]获取短信成功！",
       1},
      {"send receipt, receive page's box ticked",
       &kSendPage,
       {"1|已发送|短信发送成功"},
       "选择框3",
       "已发送",
       "发信息完成",
       "",
       "提示:手机号[13800000001]获取短信成功！",
       0},
      {"receive code, send page's box ticked",
       &kReceivePage,
       {"1|C|T"},
       "选择框4",
       "C",
       "已收到验证码",
       "T",
       "提示:手机号[13800000001]获取短信成功！",
       0},
  };
  // Each case rents a fresh number; its replies are queued in order, so the nth period gets the
  // nth reply.
  Start();
  int id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Phone_IDs 101, 102, and so on, so PollsFor counts only this case's requests, since the
    // request log is never cleared.
    const std::string phoneId = std::to_string(++id);
    const NumberPage& page = *c.page;
    platform.ClearReplies();
    for (const char* r : c.replies) platform.Reply("PhoneGetSmsCode", r);
    // A sound plays only on success and only with the box of the number's own list ticked (选择框3
    // for receive, 选择框4 for send): "four fields" plays one, "send receipt, receive page's box
    // ticked" plays none.
    model->SetChecked(kMainWindow, "选择框3", false);
    model->SetChecked(kMainWindow, "选择框4", false);
    if (*c.voiceBox) model->SetChecked(kMainWindow, c.voiceBox, true);
    // A receive-page success whose text is "短信发送成功" writes its cells but leaves this hint in
    // place.
    model->SetCaption(kMainWindow, page.hintLabel, "提示:before");
    const std::size_t soundsBefore = services.sound.Played().size();
    const int running = RunningCodePollers();

    Rent(page, phoneId, "13800000001");
    // Renting sends nothing; the first request waits a full period.
    EXPECT_EQ(PollsFor(phoneId), 0u);  // nothing asked before the first five seconds
    // Each waiting round raises the checks count by one and leaves the status as rented.
    for (std::size_t round = 1; round < c.replies.size(); ++round) {
      Period();
      EXPECT_EQ(Cell(page, phoneId, kColChecks), std::to_string(round));
      EXPECT_EQ(Cell(page, phoneId, kColStatus),
                page.list == NumberList::Send ? kSendingStatus : page.newStatus);
    }
    Period();
    EXPECT_EQ(Cell(page, phoneId, kColResult), c.result);
    EXPECT_EQ(Cell(page, phoneId, kColStatus), c.status);
    EXPECT_EQ(Cell(page, phoneId, kColSms), c.sms);
    // Only waiting rounds count: four replies give "3".
    EXPECT_EQ(Cell(page, phoneId, kColChecks), std::to_string(c.replies.size() - 1));
    EXPECT_EQ(Hint(page), c.hint);
    const std::vector<std::string> played = services.sound.Played();
    ASSERT_EQ(played.size() - soundsBefore, c.sounds);
    if (c.sounds) {
      EXPECT_EQ(played.back(), CodeAlertSound());
    }

    // The poller has ended: more time sends nothing more.
    EXPECT_EQ(RunningCodePollers(), running);
    Period();
    Period();
    EXPECT_EQ(PollsFor(phoneId), c.replies.size());
    auto request = platform.Requests("PhoneGetSmsCode").back();
    // With nothing logged in here, Token and Name go out empty.
    EXPECT_EQ(request.body,
              "{\"Token\":\"\",\"Name\":\"\",\"act\":\"PhoneGetSmsCode\",\"Phone_ID\":\"" +
                  phoneId + "\"}");
  }
}

// "1|7|t|p" has four fields, so no poller starts and no request follows.
TEST_F(PollerTest, ARecordWithoutFiveFieldsStartsNothing) {
  Start();
  const int running = RunningCodePollers();
  AddRow(kReceivePage, "7", "13800000007");
  StartCodePoller(*context, NumberList::Receive, "1|7|t|p");
  EXPECT_EQ(RunningCodePollers(), running);
  Period();
  EXPECT_EQ(Polls(), 0u);
}

TEST_F(PollerTest, ARowRemovedWhileThePollerWaitsIsNeverAskedForAgain) {
  platform.Reply("PhoneGetSmsCode", "0|等待验证码");
  platform.Reply("PhoneRel", "1|");
  Start();
  const int running = RunningCodePollers();
  Rent(kReceivePage, "5", "13800000005");
  Rent(kReceivePage, "6", "13800000006");
  Period();
  ASSERT_EQ(PollsFor("5"), 1u);

  // Released by the user halfway through the wait.
  window.Advance(2000);
  model->SetCurrentRow(kMainWindow, kReceivePage.numbers,
                       model->FindRow(kMainWindow, kReceivePage.numbers, kColPhoneId, "5"));
  model->UserClick(kMainWindow, "超级按钮_刷新对接11");
  Settle();
  ASSERT_EQ(PhoneIds(kReceivePage), std::vector<std::string>{"6"});

  // "6" keeps waiting: 1 + 4 = 5 polls and checks "5", while "5" stays at 1; only "6"'s poller
  // remains beyond those from before.
  for (int i = 0; i < 4; ++i) Period();
  EXPECT_EQ(PollsFor("5"), 1u);
  EXPECT_EQ(PollsFor("6"), 5u);
  EXPECT_EQ(Cell(kReceivePage, "6", kColChecks), "5");
  EXPECT_EQ(RunningCodePollers(), running + 1);
}

// The platform's handler runs while the poller's request is under way: between its lookup and
// its write.
TEST_F(PollerTest, WritesLandOnTheirOwnPhoneIdWhileRowsComeAndGo) {
  struct Case {
    const char* name;
    std::vector<const char*> insertAbove;  // new rows at the top while the request runs
    std::vector<const char*> remove;       // rows deleted while the request runs
    std::vector<std::string> after;        // Phone_IDs top to bottom afterwards
  } cases[] = {
      {"rows inserted above", {"n1", "n2"}, {}, {"n2", "n1", "a", "me", "b"}},
      {"the row above deleted", {}, {"a"}, {"me", "b"}},
      {"the row below deleted", {}, {"b"}, {"a", "me"}},
      {"inserted above and both neighbours deleted", {"n1"}, {"a", "b"}, {"n1", "me"}},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model->ClearRows(kMainWindow, kReceivePage.numbers);
    AddRow(kReceivePage, "b", "13800000002");
    AddRow(kReceivePage, "me", "13800000001");
    AddRow(kReceivePage, "a", "13800000000");
    // The handler captures c by reference and is set again for each case, so it always edits the
    // current case's rows.
    platform.Handle("PhoneGetSmsCode", [&](const RecordedRequest&) {
      for (const char* id : c.insertAbove) AddRow(kReceivePage, id, "139");
      for (const char* id : c.remove) {
        model->DeleteRow(kMainWindow, kReceivePage.numbers,
                         model->FindRow(kMainWindow, kReceivePage.numbers, kColPhoneId, id));
      }
      return FakeReply::Text("1|4321|验证码4321");
    });
    StartCodePoller(*context, NumberList::Receive, Record("me", "13800000001"));
    Period();
    // Only "me" gets the code, SMS and status; its neighbours keep their empty cells and "等待验证码",
    // even though every index moved during the request.
    EXPECT_EQ(PhoneIds(kReceivePage), c.after);
    for (const std::string& id : c.after) {
      const bool mine = id == "me";
      EXPECT_EQ(Cell(kReceivePage, id, kColResult), mine ? "4321" : "") << id;
      EXPECT_EQ(Cell(kReceivePage, id, kColSms), mine ? "验证码4321" : "") << id;
      EXPECT_EQ(Cell(kReceivePage, id, kColStatus), mine ? "已收到验证码" : "等待验证码") << id;
    }
  }
}

// With its own row gone, the result goes to the hint as phone plus code, and no other row takes
// it.
TEST_F(PollerTest, AResultForARowRemovedDuringItsRequestGoesToTheHint) {
  Start();
  AddRow(kReceivePage, "9", "13800000009");
  AddRow(kReceivePage, "me", "13800000001");
  AddRow(kReceivePage, "8", "13800000008");
  platform.Handle("PhoneGetSmsCode", [&](const RecordedRequest&) {
    model->DeleteRow(kMainWindow, kReceivePage.numbers,
                     model->FindRow(kMainWindow, kReceivePage.numbers, kColPhoneId, "me"));
    return FakeReply::Text("1|5678|验证码5678");
  });
  StartCodePoller(*context, NumberList::Receive, Record("me", "13800000001"));
  Period();
  EXPECT_EQ(Hint(kReceivePage), "提示:手机号[13800000001]已不在列表中,收到验证码:5678");
  EXPECT_EQ(PhoneIds(kReceivePage), (std::vector<std::string>{"8", "9"}));
  for (const char* id : {"8", "9"}) {
    EXPECT_EQ(Cell(kReceivePage, id, kColResult), "");
    EXPECT_EQ(Cell(kReceivePage, id, kColStatus), "等待验证码");
  }
}

// The panel fields and the receiver list are cleared only when 透明标签_号码ID shows the Phone_ID of the
// receipt's number.
TEST_F(PollerTest, AReceiptClearsTheSendPanelOnlyWhenItShowsThatNumber) {
  struct Case {
    const char* shownId;
    bool cleared;
  } cases[] = {{"me", true}, {"other", false}};
  Start();
  platform.Reply("PhoneGetSmsCode", "1|已发送|短信发送成功");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownId);
    model->ClearRows(kMainWindow, kSendPage.numbers);
    model->SetText(kMainWindow, "编辑框9", "13800000001");
    model->SetText(kMainWindow, "编辑框10", "COM1");
    model->SetText(kMainWindow, "编辑框11", "hello");
    model->SetText(kMainWindow, "透明标签_号码ID", c.shownId);
    model->ClearItems(kMainWindow, "组合框10");
    model->AddItem(kMainWindow, "组合框10", "10086");
    Rent(kSendPage, "me", "13800000001");
    Period();
    ASSERT_EQ(Cell(kSendPage, "me", kColStatus), "发信息完成");
    EXPECT_EQ(model->Text(kMainWindow, "透明标签_号码ID"), c.cleared ? "" : c.shownId);
    EXPECT_EQ(model->Text(kMainWindow, "编辑框9"), c.cleared ? "" : "13800000001");
    EXPECT_EQ(model->Text(kMainWindow, "编辑框10"), c.cleared ? "" : "COM1");
    EXPECT_EQ(model->Text(kMainWindow, "编辑框11"), c.cleared ? "" : "hello");
    EXPECT_EQ(model->ItemCount(kMainWindow, "组合框10"), c.cleared ? 0 : 1);
  }
}

TEST_F(PollerTest, ResultsGoToTheChatOnlyWhenForwardingIsOnAndOnlyOnSuccess) {
  struct Case {
    const NumberPage* page;
    bool forwarding;
    const char* reply;
    std::vector<std::string> forwarded;
  } cases[] = {
      {&kReceivePage, true, "1|C|验证码C", {"[13800000001]验证码C"}},
      {&kReceivePage, true, "1|X", {"[13800000001]X"}},
      {&kSendPage, true, "1|已发送|短信发送成功", {"[13800000001]短信发送成功"}},
      {&kReceivePage, false, "1|C|验证码C", {}},
      {&kReceivePage, true, "0|号码已释放", {}},
  };
  std::mutex mu;
  std::vector<std::string> forwarded;
  // Both the forwarder and the test lock mu around the shared vector.
  SetChatForwarder([&](const std::string& text) {
    std::lock_guard hold(mu);
    forwarded.push_back(text);
  });
  // Restores an empty forwarder however the test ends.
  struct Uninstall {
    ~Uninstall() { SetChatForwarder({}); }
  } uninstall;
  Start();
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    platform.ClearReplies();
    platform.Reply("PhoneGetSmsCode", c.reply);
    // Forwarding follows this switch; a forwarded text is "[" + phone + "]" + the SMS text: "1|X"
    // gives "[13800000001]X", a send receipt gives its third field, and a final error gives
    // nothing.
    model->SetChecked(kMainWindow, kForwardSwitch, c.forwarding);
    {
      std::lock_guard hold(mu);
      forwarded.clear();
    }
    Rent(*c.page, "f" + std::to_string(++id), "13800000001");
    Period();
    std::lock_guard hold(mu);
    EXPECT_EQ(forwarded, c.forwarded);
  }
}

// When the program ends, waiting pollers end with it: no request, nothing written.
TEST_F(PollerTest, PollersOfAClosedClientEndWithoutAsking) {
  platform.Reply("PhoneGetSmsCode", "1|C|T");
  Start();
  const int running = RunningCodePollers();
  Rent(kReceivePage, "1", "13800000001");
  Rent(kSendPage, "2", "13800000002");
  ASSERT_EQ(RunningCodePollers(), running + 2);
  // Settle first, so both pollers are waiting before the client is destroyed.
  Settle();
  context.reset();
  window.Advance(kPollPeriodMs);
  window.ProcessEvents();
  EXPECT_EQ(RunningCodePollers(), running);
  EXPECT_EQ(Polls(), 0u);
  // The row remains as rented: nothing was written after the reset.
  EXPECT_EQ(Cell(kReceivePage, "1", kColStatus), "等待验证码");
}

}  // namespace
