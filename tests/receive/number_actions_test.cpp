// The actions on rented numbers: copies and their hints, release and one-click blacklist with
// their questions, the two clear rules, both context menus, and the receive row's SMS display.
#include "number_test_support.h"
#include "session/requests.h"
#include "ui/keyboard.h"

using namespace sms::session;

namespace {

using namespace receive_test;

// Fixture that starts the client and refills both lists before every test, so each test begins
// with the same three rows: "2" above "1" on the receive page, and "3" alone on the send page.
class NumberActionsTest : public NumberTest {
 protected:
  void SetUp() override {
    NumberTest::SetUp();
    Start();
    AddRows();
  }
  // Both lists are cleared first, so calling this again, as the release cases do for each case,
  // restores the same three rows instead of stacking duplicates.
  void AddRows() {
    model->ClearRows(kMainWindow, kReceivePage.numbers);
    model->ClearRows(kMainWindow, kSendPage.numbers);
    // Bottom to top: 1 (done, with receivers), 2 (still waiting).
    AddRow(kReceivePage, "1", "13800000001", "已收到验证码", "10086,10010");
    // AddRow inserts at index 0, so the row just added is row 0 here; only row "1" gets a code and
    // an SMS text, while row "2" keeps both empty.
    model->SetCellText(kMainWindow, kReceivePage.numbers, 0, kColResult, "5566");
    model->SetCellText(kMainWindow, kReceivePage.numbers, 0, kColSms, "您的验证码是5566");
    // Inserted after "1", so it sits above it: the receive list reads 2, 1 from top to bottom.
    AddRow(kReceivePage, "2", "13800000002");
    AddRow(kSendPage, "3", "13900000003", "发信息完成");
  }
  // An unknown Phone_ID such as "" or "none" makes FindRow give a negative index, which leaves the
  // list with no current row; Settle lets the row-change handlers run before the caller acts.
  void Select(const NumberPage& page, const std::string& phoneId) {
    model->SetCurrentRow(kMainWindow, page.numbers,
                         model->FindRow(kMainWindow, page.numbers, kColPhoneId, phoneId));
    Settle();
  }
};

// The first three buttons copy the phone, the code and the SMS of the current row; the menu items
// copy the same values by index, skipping index 1, which copies the whole list and is checked
// separately.
TEST_F(NumberActionsTest, CopiesAndTheirHints) {
  struct Case {
    const char* unit;  // a button, or a menu with its item
    int menuItem;
    const NumberPage* page;
    const char* phoneId;  // "" for no current row
    const char* copied;   // nullptr: the clipboard is not written
    const char* hint;
  } cases[] = {
      {"超级按钮_刷新对接8", -1, &kReceivePage, "1", "13800000001",
       "提示:手机号[13800000001]已复制！"},
      {"超级按钮_刷新对接9", -1, &kReceivePage, "1", "5566",
       "提示:手机号[13800000001]验证码已复制！"},
      {"超级按钮_刷新对接10", -1, &kReceivePage, "1", "您的验证码是5566",
       "提示:手机号[13800000001]短信已复制！"},
      // A waiting row has no code yet: the empty code is copied and reported anyway.
      {"超级按钮_刷新对接9", -1, &kReceivePage, "2", "", "提示:手机号[13800000002]验证码已复制！"},
      {"超级按钮_刷新对接26", -1, &kSendPage, "3", "13900000003",
       "提示:手机号[13900000003]已复制！"},
      {"收码菜单", 0, &kReceivePage, "2", "13800000002", "提示:手机号[13800000002]已复制！"},
      {"收码菜单", 2, &kReceivePage, "1", "5566", "提示:手机号[13800000001]验证码已复制！"},
      {"收码菜单", 3, &kReceivePage, "1", "您的验证码是5566",
       "提示:手机号[13800000001]短信已复制！"},
      {"发码菜单", 0, &kSendPage, "3", "13900000003", "提示:手机号[13900000003]已复制！"},
      {"超级按钮_刷新对接8", -1, &kReceivePage, "", nullptr, "提示:未选中行！"},
      {"超级按钮_刷新对接10", -1, &kReceivePage, "", nullptr, "提示:未选中行！"},
      {"发码菜单", 0, &kSendPage, "", nullptr, "提示:未选中行！"},
  };
  for (const Case& c : cases) {
    // Several cases share a unit, so the trace adds the Phone_ID to tell them apart.
    SCOPED_TRACE(std::string(c.unit) + " row " + c.phoneId);
    Select(*c.page, c.phoneId);
    // The reset caption uses a full-width colon, so it differs from every expected hint; a hint
    // the action fails to write is caught rather than left over from the previous case.
    model->SetCaption(kMainWindow, c.page->hintLabel, "提示：");
    // Counting writes, not reading the text, separates writing an empty code (row "2") from not
    // writing at all (no current row).
    const std::size_t writes = services.clipboard.Writes().size();
    if (c.menuItem < 0) {
      model->UserClick(kMainWindow, c.unit);
    } else {
      model->UserChooseMenuItem(kMainWindow, c.unit, c.menuItem);
    }
    Settle();
    const std::vector<std::string> after = services.clipboard.Writes();
    if (c.copied) {
      // ASSERT, so back() is never read when nothing was written.
      ASSERT_EQ(after.size(), writes + 1);
      EXPECT_EQ(after.back(), c.copied);
    } else {
      EXPECT_EQ(after.size(), writes);
    }
    EXPECT_EQ(Hint(*c.page), c.hint);
  }
}

// The receive list reads "2" above "1", so the phones join top to bottom with "\r\n" after each
// one, including the last; the message box shows the same text plus two more line breaks and its
// closing words.
TEST_F(NumberActionsTest, CopyAllPhonesJoinsTopToBottomAndSaysSo) {
  model->UserChooseMenuItem(kMainWindow, "收码菜单", 1);
  Settle();
  EXPECT_EQ(services.clipboard.Text(), "13800000002\r\n13800000001\r\n");
  EXPECT_EQ(services.messages.Texts(),
            std::vector<std::string>{"13800000002\r\n13800000001\r\n\r\n\r\n手机号已复制!"});

  // With the list empty, the item neither writes the clipboard nor shows a box, so both counts
  // stay at 1 from the first choice.
  model->ClearRows(kMainWindow, kReceivePage.numbers);
  model->UserChooseMenuItem(kMainWindow, "收码菜单", 1);
  Settle();
  EXPECT_EQ(services.messages.Count(), 1u);  // an empty list shows nothing
  EXPECT_EQ(services.clipboard.Writes().size(), 1u);
}

// A reply of "" differs from nullptr: "" queues an empty reply, so the request is sent and the
// empty answer brings up the kNoAnswerText box; nullptr is used only where the question is
// cancelled and no request may go out.
TEST_F(NumberActionsTest, ReleaseAndBlacklistAskThenRemoveOnlyOnSuccess) {
  struct Case {
    const char* name;
    const char* unit;
    int menuItem;
    const NumberPage* page;
    const char* phoneId;
    bool ok;            // answer to the question
    const char* reply;  // nullptr: nothing may be sent
    const char* act;
    const char* question;
    bool removed;
    const char* hint;
    const char* box;  // a message box after the question, or ""
  } cases[] = {
      {"release", "超级按钮_刷新对接11", -1, &kReceivePage, "1", true, "1|", "PhoneRel",
       "确定释放选择手机号?", true, "提示:释放成功", ""},
      {"release refused", "超级按钮_刷新对接11", -1, &kReceivePage, "1", true, "0|号码已释放",
       "PhoneRel", "确定释放选择手机号?", false, "提示：", "号码已释放"},
      {"release without reply", "超级按钮_刷新对接23", -1, &kSendPage, "3", true, "", "PhoneRel",
       "确定释放选择手机号?", false, "提示：", kNoAnswerText},
      {"release cancelled", "超级按钮_刷新对接11", -1, &kReceivePage, "1", false, nullptr,
       "PhoneRel", "确定释放选择手机号?", false, "提示：", ""},
      {"blacklist", "超级按钮_刷新对接13", -1, &kReceivePage, "2", true, "1|", "PhoneBlack",
       "确定加黑选择手机号?", true, "提示:加黑成功", ""},
      {"blacklist, send list", "超级按钮_刷新对接21", -1, &kSendPage, "3", true, "1|", "PhoneBlack",
       "确定加黑选择手机号?", true, "提示:加黑成功", ""},
      {"release from the send menu", "发码菜单", 4, &kSendPage, "3", true, "1|", "PhoneRel",
       "确定释放选择手机号?", true, "提示:释放成功", ""},
      {"blacklist from the receive menu", "收码菜单", 8, &kReceivePage, "1", true, "1|",
       "PhoneBlack", "确定加黑选择手机号?", true, "提示:加黑成功", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Successful cases remove a row, so the rows are restored before each case.
    AddRows();
    // Replies and requests are cleared so that Requests(c.act) holds only this case's request.
    platform.ClearReplies();
    platform.ClearRequests();
    model->SetCaption(kMainWindow, c.page->hintLabel, "提示：");
    // The message log accumulates across cases; this marks where this case's boxes begin.
    const std::size_t boxesBefore = services.messages.Count();
    // The reply is queued before the click so it is waiting when the request goes out.
    if (c.reply) platform.Reply(c.act, c.reply);
    Select(*c.page, c.phoneId);
    // Taken after Select, so the final check can require exactly one row fewer on success and none
    // fewer otherwise.
    const int rows = model->RowCount(kMainWindow, c.page->numbers);
    // This answers the confirmation question; false is the cancelled case.
    services.messages.QueueAnswer(c.ok);
    if (c.menuItem < 0) {
      model->UserClick(kMainWindow, c.unit);
    } else {
      model->UserChooseMenuItem(kMainWindow, c.unit, c.menuItem);
    }
    Settle();
    // The question always comes first; on a refusal the second box is the text after the bar (for
    // example "0|号码已释放" gives "号码已释放").
    std::vector<std::string> boxes = {c.question};
    if (*c.box) boxes.push_back(c.box);
    const std::vector<std::string> texts = services.messages.Texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + boxesBefore, texts.end()), boxes);
    // The question box, the first one this case shows, must offer both OK and Cancel.
    EXPECT_EQ(services.messages.Shown().at(boxesBefore).buttons, MessageButtons::OkCancel);
    const std::vector<RecordedRequest> sent = platform.Requests(c.act);
    // ASSERT, so sent[0] is only read when a request exists.
    ASSERT_EQ(sent.size(), c.reply ? 1u : 0u);
    if (c.reply) {
      EXPECT_EQ(sent[0].Field("Phone_ID"), c.phoneId);
      if (std::string(c.act) == "PhoneBlack") {
        // The remark leaves pre-escaped and reads as 一键加黑 on the platform.
        EXPECT_NE(sent[0].body.find("\"Black_Remark\":\"\\u4E00\\u952E\\u52A0\\u9ED1\""),
                  std::string::npos)
            << sent[0].body;
        EXPECT_EQ(sent[0].Field("Black_Remark"), "一键加黑");
      }
    }
    EXPECT_EQ(model->RowCount(kMainWindow, c.page->numbers), rows - (c.removed ? 1 : 0));
    // Beyond the count, the removed row must be the selected Phone_ID's, not some other row.
    EXPECT_EQ(model->FindRow(kMainWindow, c.page->numbers, kColPhoneId, c.phoneId) < 0, c.removed);
    // On a refusal or a cancel, the hint stays at the "提示：" set before the click.
    EXPECT_EQ(Hint(*c.page), c.hint);
  }
}

// No Select is made, so there is no current row; each of the three buttons may only write the
// hint.
TEST_F(NumberActionsTest, ReleaseAndBlacklistWithoutARowOnlyHint) {
  for (const char* button : {"超级按钮_刷新对接11", "超级按钮_刷新对接13", "超级按钮_刷新对接15"}) {
    SCOPED_TRACE(button);
    model->SetCaption(kMainWindow, kReceivePage.hintLabel, "提示：");
    model->UserClick(kMainWindow, button);
    Settle();
    EXPECT_EQ(Hint(kReceivePage), "提示:未选中行！");
  }
  // No question was asked, and the platform saw no request apart from PagPara and verifyCode ones,
  // which are left out of what the buttons may send.
  EXPECT_EQ(services.messages.Count(), 0u);
  EXPECT_EQ(platform.RequestCount(),
            platform.Requests("PagPara").size() + platform.Requests("verifyCode").size());
}

// The row removed by a release is the released number's, even when a take worker inserts rows
// above it while the question is open.
TEST_F(NumberActionsTest, ReleaseRemovesTheReleasedNumberWhenRowsArriveDuringTheQuestion) {
  // A release reply is queued, but no answer is queued for the question.
  platform.Reply("PhoneRel", "1|");
  Select(kReceivePage, "1");
  // The callback runs while the question is shown and puts a row at the top, moving row "1" from
  // index 1 to index 2; a release by the old index would remove "2" and leave new, 1.
  services.messages.onShow = [&](const MessageBoxRequest&) {
    AddRow(kReceivePage, "new", "13700000000");
  };
  model->UserClick(kMainWindow, "超级按钮_刷新对接11");
  Settle();
  EXPECT_EQ(platform.Requests("PhoneRel").at(0).Field("Phone_ID"), "1");
  EXPECT_EQ(PhoneIds(kReceivePage), (std::vector<std::string>{"new", "2"}));
}

// A refused release must keep both the row and its poller: two periods later "p" has been polled
// twice and its checks column reads "2".
TEST_F(NumberActionsTest, ARefusedReleaseLeavesRowAndPollerRunning) {
  platform.Reply("PhoneRel", "0|不能释放");
  // A waiting reply keeps the poller going round after round.
  platform.Reply("PhoneGetSmsCode", "0|等待验证码");
  Rent(kReceivePage, "p", "13600000000");
  Select(kReceivePage, "p");
  model->UserClick(kMainWindow, "超级按钮_刷新对接11");
  Settle();
  Period();
  Period();
  EXPECT_EQ(PollsFor("p"), 2u);
  EXPECT_EQ(Cell(kReceivePage, "p", kColChecks), "2");
}

// The receive clear keeps only "等待验证码" rows, while the send clear removes only "发信息完成" rows and
// keeps every other status, even receive-side ones.
TEST_F(NumberActionsTest, ClearRulesOfBothLists) {
  const std::vector<std::string> statuses = {"等待验证码", "已收到验证码", "号码已释放",
                                             "等待发信息", "正在发送..",   "发信息完成"};
  struct Case {
    const NumberPage* page;
    const char* unit;
    int menuItem;
    std::vector<std::string> kept;  // statuses left, top to bottom
  } cases[] = {
      {&kReceivePage, "超级按钮_刷新对接12", -1, {"等待验证码"}},
      {&kReceivePage, "收码菜单", 9, {"等待验证码"}},
      {&kSendPage,
       "超级按钮_刷新对接22",
       -1,
       {"等待验证码", "已收到验证码", "号码已释放", "等待发信息", "正在发送.."}},
      {&kSendPage,
       "发码菜单",
       6,
       {"等待验证码", "已收到验证码", "号码已释放", "等待发信息", "正在发送.."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    model->ClearRows(kMainWindow, c.page->numbers);
    // Twice each, so neighbours of removed rows are seen too.
    for (int copy = 0; copy < 2; ++copy) {
      // Walking the statuses backwards while AddRow inserts at the top leaves each copy in the
      // listed order, top to bottom: 12 rows in all.
      for (auto it = statuses.rbegin(); it != statuses.rend(); ++it) {
        // The copy number is appended so the Phone_IDs stay unique across both copies.
        AddRow(*c.page, *it + std::to_string(copy), "138", *it);
      }
    }
    if (c.menuItem < 0) {
      model->UserClick(kMainWindow, c.unit);
    } else {
      model->UserChooseMenuItem(kMainWindow, c.unit, c.menuItem);
    }
    Settle();
    std::vector<std::string> left;
    for (int r = 0; r < model->RowCount(kMainWindow, c.page->numbers); ++r) {
      left.push_back(model->CellText(kMainWindow, c.page->numbers, r, kColStatus));
    }
    std::vector<std::string> want;
    // Removal keeps the order of the survivors, so the expected list is the kept statuses repeated
    // once for each copy.
    for (int copy = 0; copy < 2; ++copy) want.insert(want.end(), c.kept.begin(), c.kept.end());
    EXPECT_EQ(left, want);
  }
}

// Empty captions are separators, and they count as indices: on "收码菜单" item 8 is "一键加黑" and item 9
// is "清除已回码"; on "发码菜单" item 4 is "释放手机号 " and item 6 is "清除已回码". The trailing spaces are expected
// exactly.
TEST_F(NumberActionsTest, ContextMenusHaveTheirCaptionsAndOpenOnRightClick) {
  EXPECT_EQ(
      model->MenuItems(kMainWindow, "收码菜单"),
      (std::vector<std::string>{"复制手机号", "复制手机号(全部)", "复制验证码", "复制短信", "",
                                "提取选中手机号", "", "释放手机号", "一键加黑", "清除已回码"}));
  EXPECT_EQ(model->MenuItems(kMainWindow, "发码菜单"),
            (std::vector<std::string>{"复制手机号", "", "提取选中手机号 ", "", "释放手机号 ",
                                      "一键加黑", "清除已回码"}));
  std::vector<std::string> shown;
  // Records the unit of each popup change; it is unsubscribed before the captured vector goes out
  // of scope.
  const int id = model->Subscribe([&](const Change& c) {
    if (c.kind == ChangeKind::MenuPopup) shown.emplace_back(c.unit);
  });
  // Each list's right-click must pop up its own menu, in the order raised.
  model->Raise(Event{EventKind::RightClick, kMainWindow, kReceivePage.numbers});
  model->Raise(Event{EventKind::RightClick, kMainWindow, kSendPage.numbers});
  Settle();
  model->Unsubscribe(id);
  EXPECT_EQ(shown, (std::vector<std::string>{"收码菜单", "发码菜单"}));
}

// The edit box shows "[" + port + "]" + phone + "短信:" + SMS; row "2" has no SMS, so its text ends
// at the colon. Temporary send is enabled only for a row with receivers ("1" has "10086,10010"),
// and the third case shows it being enabled again after "2" disabled it.
TEST_F(NumberActionsTest, ReceiveRowChangeShowsTheSmsAndAllowsTemporarySendOnlyWithReceivers) {
  struct Case {
    const char* phoneId;
    const char* shown;
    bool tempSend;
  } cases[] = {
      {"1", "[COM1]13800000001短信:您的验证码是5566", true},
      {"2", "[COM2]13800000002短信:", false},
      {"1", "[COM1]13800000001短信:您的验证码是5566", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phoneId);
    Select(kReceivePage, c.phoneId);
    EXPECT_EQ(model->Text(kMainWindow, "编辑框4"), c.shown);
    EXPECT_EQ(model->Enabled(kMainWindow, "超级按钮_刷新对接14"), c.tempSend);
  }
  // No current row: both stay as they are.
  Select(kReceivePage, "none");
  // "none" matches no row, so neither the text nor the button state changes from the last case.
  EXPECT_EQ(model->Text(kMainWindow, "编辑框4"), cases[2].shown);
  EXPECT_TRUE(model->Enabled(kMainWindow, "超级按钮_刷新对接14"));
}

}  // namespace

namespace {

// The keys do what their buttons do: Ctrl+C copies the code, or the phone while there is none;
// Delete asks before it releases.
TEST_F(NumberActionsTest, CopyAndDeleteKeysOnTheListsActLikeTheirButtons) {
  struct Case {
    const NumberPage* page;
    const char* phoneId;
    Key key;
    const char* copied;  // nullptr: the clipboard is not written
    const char* hint;
  } cases[] = {
      {&kReceivePage, "1", Key::Copy, "5566", "提示:手机号[13800000001]验证码已复制！"},
      {&kReceivePage, "2", Key::Copy, "13800000002", "提示:手机号[13800000002]已复制！"},
      {&kSendPage, "3", Key::Copy, "13900000003", "提示:手机号[13900000003]已复制！"},
      {&kReceivePage, "", Key::Copy, nullptr, "提示:未选中行！"},
      {&kReceivePage, "", Key::Delete, nullptr, "提示:未选中行！"},
  };
  for (const Case& c : cases) {
    // Keyed on the list name, because every case uses the same key function.
    SCOPED_TRACE(std::string(c.page->numbers) + " row " + c.phoneId);
    Select(*c.page, c.phoneId);
    model->SetCaption(kMainWindow, c.page->hintLabel, "提示：");
    const std::size_t writes = services.clipboard.Writes().size();
    // Each key must be reported as taken by the list, on both pages.
    EXPECT_TRUE(UserKey(*model, kMainWindow, c.page->numbers, c.key));
    Settle();
    const std::vector<std::string> after = services.clipboard.Writes();
    ASSERT_EQ(after.size(), writes + (c.copied ? 1 : 0));
    if (c.copied) {
      EXPECT_EQ(after.back(), c.copied);
    }
    EXPECT_EQ(Hint(*c.page), c.hint);
  }
  // None of the cases above may show a box: Delete with no current row only writes the hint.
  EXPECT_EQ(services.messages.Count(), 0u);

  // Delete on a row: the release question; cancelled, nothing is sent and the row stays.
  Select(kSendPage, "3");
  // The release question is answered with Cancel.
  services.messages.QueueAnswer(false);
  EXPECT_TRUE(UserKey(*model, kMainWindow, kSendPage.numbers, Key::Delete));
  Settle();
  EXPECT_EQ(services.messages.Texts(), std::vector<std::string>{"确定释放选择手机号?"});
  EXPECT_TRUE(platform.Requests("PhoneRel").empty());
  // The send list still holds only "3".
  EXPECT_EQ(PhoneIds(kSendPage), std::vector<std::string>{"3"});
}

}  // namespace
