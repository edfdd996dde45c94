// BlacklistWindow: the remembered number, the six reasons and the free-text box, the question,
// and what a success or a refusal does to the window and the list.
#include "receive/blacklist_window.h"

#include <functional>

#include "number_test_support.h"

namespace {

using namespace receive_test;

// Window name passed to the model for every unit inside the blacklist window.
constexpr const char* kWin = "BlacklistWindow";

class BlacklistWindowTest : public NumberTest {
 protected:
  void SetUp() override {
    NumberTest::SetUp();
    Start();
  }

 public:
  // Click and Type are public so the lambdas in the case table can call them through the fixture
  // reference.
  void Click(const char* unit) { model->UserClick(kWin, unit); }
  // Focus is taken before the text is set and released after, as a user would do, so the box's
  // focus handling runs in that order.
  void Type(const char* text) {
    model->UserFocus(kWin, "编辑框3", true);
    model->SetText(kWin, "编辑框3", text);
    model->UserFocus(kWin, "编辑框3", false);
  }
};

TEST_F(BlacklistWindowTest, ReasonsQuestionAndOutcome) {
  struct Case {
    const char* name;
    // Runs inside the modal window after its initial state has been recorded and before 超级按钮1 is
    // clicked.
    std::function<void(BlacklistWindowTest&)> act;  // inside the window, before 确 定
    bool confirm;
    const char* reply;
    const char* remark;  // nullptr: nothing sent
    std::vector<std::string> boxes;
    bool staysOpen;
  } cases[] = {
      {"untouched: 已注册",
       [](BlacklistWindowTest&) {},
       true,
       "1|",
       "已注册",
       {"确定加黑选择手机号?"},
       false},
      {"a listed reason",
       [](BlacklistWindowTest& t) { t.Click("单选框3"); },
       true,
       "1|",
       "验证码错误",
       {"确定加黑选择手机号?"},
       false},
      {"其他 left at its hint",
       [](BlacklistWindowTest& t) { t.Click("单选框6"); },
       true,
       "1|",
       nullptr,
       {"请选择加黑原因"},
       true},
      {"其他 with a typed reason",
       [](BlacklistWindowTest& t) {
         t.Click("单选框6");
         t.Type("号码不能用");
       },
       true,
       "1|",
       "号码不能用",
       {"确定加黑选择手机号?"},
       false},
      {"a typed reason, then a listed one",
       [](BlacklistWindowTest& t) {
         t.Click("单选框6");
         t.Type("号码不能用");
         t.Click("单选框5");
       },
       true,
       "1|",
       "辅助失败",
       {"确定加黑选择手机号?"},
       false},
      {"question cancelled",
       [](BlacklistWindowTest&) {},
       false,
       "1|",
       nullptr,
       {"确定加黑选择手机号?"},
       true},
      {"refused",
       [](BlacklistWindowTest&) {},
       true,
       "0|该号码已在黑名单中",
       "已注册",
       {"确定加黑选择手机号?", "该号码已在黑名单中"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rebuilds the list. AddRow puts each new row on top, giving a, me, b, so current
    // row 1 is "me".
    model->ClearRows(kMainWindow, kReceivePage.numbers);
    AddRow(kReceivePage, "b", "13800000002");
    AddRow(kReceivePage, "me", "13800000001");
    AddRow(kReceivePage, "a", "13800000000");
    model->SetCurrentRow(kMainWindow, kReceivePage.numbers, 1);
    Settle();
    platform.ClearReplies();
    platform.ClearRequests();
    platform.Reply("PhoneBlack", c.reply);
    // Only message boxes shown after this count belong to this case.
    const std::size_t boxesBefore = services.messages.Count();
    // Answers the yes/no question the window asks before sending.
    services.messages.QueueAnswer(c.confirm);

    std::string phoneShown, projectShown;
    bool reasonBoxEnabled = true, firstChecked = false, open = false;
    // The queued action runs once the window is open modally. It reads what the window shows, adds
    // a row on top, acts, then confirms.
    window.QueueModalAction([&] {
      phoneShown = model->Text(kWin, "编辑框1");
      projectShown = model->Text(kWin, "编辑框2");
      reasonBoxEnabled = model->Enabled(kWin, "编辑框3");
      firstChecked = model->Checked(kWin, "单选框1");
      // A take worker puts new numbers on top while the window is open.
      AddRow(kReceivePage, "new", "13700000000");
      c.act(*this);
      Click("超级按钮1");
      open = model->IsOpen(kWin);
      // A window still open after confirming is closed with 超级按钮2 so the modal call can return.
      if (open) Click("超级按钮2");
    });
    model->UserClick(kMainWindow, "超级按钮_刷新对接15");
    Settle();

    EXPECT_EQ(phoneShown, "13800000001");
    EXPECT_EQ(projectShown, "[1001]测试项目");
    EXPECT_FALSE(reasonBoxEnabled);
    EXPECT_TRUE(firstChecked);
    EXPECT_EQ(open, c.staysOpen);
    EXPECT_FALSE(model->IsOpen(kWin));
    const std::vector<MessageBoxRequest> shown = services.messages.Shown();
    std::vector<std::string> boxes;
    for (std::size_t i = boxesBefore; i < shown.size(); ++i) {
      boxes.push_back(shown[i].text);
      EXPECT_EQ(shown[i].owner, kWin);
    }
    EXPECT_EQ(boxes, c.boxes);
    const std::vector<RecordedRequest> sent = platform.Requests("PhoneBlack");
    ASSERT_EQ(sent.size(), c.remark ? 1u : 0u);
    // The row leaves the list only when a request went out and the platform answered "1|". A
    // refusal or no request keeps "me".
    const bool removed = c.remark && std::string(c.reply) == "1|";
    if (c.remark) {
      EXPECT_EQ(sent[0].Field("Phone_ID"), "me");
      EXPECT_EQ(sent[0].Field("Black_Remark"), c.remark);
    }
    const std::vector<std::string> left = removed ? std::vector<std::string>{"new", "a", "b"}
                                                  : std::vector<std::string>{"new", "a", "me", "b"};
    EXPECT_EQ(PhoneIds(kReceivePage), left);
    if (removed) {
      EXPECT_EQ(Hint(kReceivePage), "提示:加黑成功");
    }
  }
}

// With no current row the button shows the hint instead of opening the window, and no modal action
// is left waiting.
TEST_F(BlacklistWindowTest, OpensOnlyWithACurrentRow) {
  AddRow(kReceivePage, "me", "13800000001");
  model->UserClick(kMainWindow, "超级按钮_刷新对接15");
  Settle();
  EXPECT_FALSE(model->IsOpen(kWin));
  EXPECT_EQ(Hint(kReceivePage), "提示:未选中行！");
  EXPECT_EQ(window.PendingModalActions(), 0u);
}

}  // namespace
