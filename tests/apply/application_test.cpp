/*
 * Drives the project-application window through the WorkflowTest fixture's fake model, fake
 * platform and recorded message boxes. Each test logs in, opens the window from the main window's
 * open button, acts inside it, and checks the result. The tests cover layout by project type, the
 * order of the form checks, and the members and escaping of the request sent to the
 * "shenqingxiangmu" action. They also cover how the reply decides whether the window closes, and
 * that every opening starts empty.
 */
#include "apply/application.h"

#include <functional>

#include "apply/install.h"
#include "session/requests.h"
#include "support/workflow_test.h"

using namespace sms::session;

namespace {

using namespace sms::apply;

// Adds the apply module on top of the base workflow install.
class ApplicationTest : public WorkflowTest {
 protected:
  void Install(WorkflowContext& c) override {
    WorkflowTest::Install(c);
    InstallApply(c);
  }

  // Opens the window from the favourites page and runs `inside` while it is up; closes it
  // afterwards if it is still open.
  void InWindow(const std::function<void()>& inside) {
    // The action is queued before the click because the window is modal: it runs while the window
    // is up. Settle then lets the queued work finish, and the window must be closed afterwards.
    window.QueueModalAction([&] {
      inside();
      if (model->IsOpen(kWindow)) model->RequestClose(kWindow);
    });
    model->UserClick(kMainWindow, kOpenButton);
    Settle();
    EXPECT_FALSE(model->IsOpen(kWindow));
  }

  // Field order matches the aggregate initialisers in the tests. type is the type box index: index
  // 0 sends 收码 and 1 sends 发码.
  struct Form {
    int type = 0;
    const char* name = "";
    const char* smsTemplate = "";
    const char* receiver = "";
    const char* key = "";
    const char* contains = "";
  };
  void Fill(const Form& f) {
    model->UserSelect(kWindow, kTypeBox, f.type);
    model->SetText(kWindow, kNameBox, f.name);
    model->SetText(kWindow, kTemplateBox, f.smsTemplate);
    model->SetText(kWindow, kReceiverBox, f.receiver);
    model->SetText(kWindow, kKeyBox, f.key);
    model->SetText(kWindow, kContainsBox, f.contains);
  }
  void Apply() { model->UserClick(kWindow, kApplyButton); }
};

// Types 1 and 2 show the send group, with height 375 and the button at 312; type 0 hides it, at
// 264 and 200. The last row goes back to 2 to check the change from 0.
TEST_F(ApplicationTest, LayoutFollowsTheSelectedType) {
  StartAndLogIn();
  const struct {
    int type;
    int height, buttonTop;
    bool group;
  } cases[] = {
      {1, 375, 312, true},
      {2, 375, 312, true},
      {0, 264, 200, false},
      {2, 375, 312, true},
  };
  InWindow([&] {
    EXPECT_EQ(model->WindowHeight(kWindow), 264);
    EXPECT_EQ(model->Geometry(kWindow, kApplyButton).y, 200);
    EXPECT_FALSE(model->Visible(kWindow, kSendGroup));
    EXPECT_EQ(model->Text(kWindow, kTypeBox), "收码");
    for (const auto& c : cases) {
      model->UserSelect(kWindow, kTypeBox, c.type);
      EXPECT_EQ(model->WindowHeight(kWindow), c.height) << c.type;
      EXPECT_EQ(model->Geometry(kWindow, kApplyButton).y, c.buttonTop) << c.type;
      EXPECT_EQ(model->Visible(kWindow, kSendGroup), c.group) << c.type;
    }
  });
}

TEST_F(ApplicationTest, ChecksComeInOrderAndStopTheSubmission) {
  StartAndLogIn();
  // A reply is set up, but the final check below expects no request at all. That proves every case
  // was stopped on the client.
  platform.Reply("shenqingxiangmu", "0|不会用到");
  const struct {
    Form form;
    const char* message;
  } cases[] = {
      {{0, "", "模板", "138", "k", "c"}, "项目名称不允许为空！"},
      {{1, " 　 ", "", "", "", ""}, "项目名称不允许为空！"},  // full-width blank too
      // A receiving project needs its template even with every send setting filled.
      {{0, "微信", "  ", "138", "k", "c"}, "短信模板不允许为空！"},
      {{1, "微信", "", "", "k", "c"}, "请输入接收号码！"},
      {{2, "微信", "模板", " ", "", "c"}, "请输入接收号码！"},
      {{1, "微信", "", "138", " ", ""}, "请输入发码关键字！"},
      {{2, "微信", "", "138", "k", "  "}, "请输入包含内容！"},
  };
  for (const auto& c : cases) {
    // Counted before each case so that exactly one new message box is expected.
    const std::size_t shown = services.messages.Count();
    InWindow([&] {
      Fill(c.form);
      Apply();
      EXPECT_TRUE(model->IsOpen(kWindow));
      // A refused submission leaves the typed name untouched.
      EXPECT_EQ(model->Text(kWindow, kNameBox), c.form.name);
    });
    ASSERT_EQ(services.messages.Count(), shown + 1);
    const MessageBoxRequest box = services.messages.Shown().back();
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.caption, "提示");
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_EQ(box.owner, kWindow);
  }
  EXPECT_TRUE(platform.Requests("shenqingxiangmu").empty());
}

TEST_F(ApplicationTest, SixFieldsAreAlwaysSentTrimmedInTheirOrder) {
  StartAndLogIn();
  // A "1|" reply is a success and closes the window.
  platform.Reply("shenqingxiangmu", "1|");
  const struct {
    Form form;
    int switchBackTo;  // -1: keep the type
    const char* type;
    const char* receiver;
  } cases[] = {
      // Sending without a template is fine; the template goes out empty.
      {{1, " 淘宝 ", "", " 10690 ", " 验证码 ", " 淘宝 "}, -1, "发码", "10690"},
      // Switched back to receiving: the hidden send settings are still sent.
      {{2, "淘宝", "您的验证码是{code}", "10690", "验证码", "淘宝"}, 0, "收码", "10690"},
      {{0, "淘宝", " 您的验证码是{code} ", "", "", ""}, -1, "收码", ""},
  };
  for (const auto& c : cases) {
    platform.ClearRequests();
    InWindow([&] {
      Fill(c.form);
      // Switching back to type 0 hides the send group, but the cases below expect its values to be
      // sent anyway.
      if (c.switchBackTo >= 0) {
        model->UserSelect(kWindow, kTypeBox, c.switchBackTo);
        EXPECT_FALSE(model->Visible(kWindow, kSendGroup));
      }
      Apply();
    });
    auto sent = platform.WaitForRequest("shenqingxiangmu");
    ASSERT_TRUE(sent);
    std::vector<std::string> names;
    const nlohmann::ordered_json body = sent->Json();
    // ordered_json keeps the body's member order, so the comparison checks order as well as names.
    for (const auto& member : body.items()) names.push_back(member.key());
    EXPECT_EQ(names, (std::vector<std::string>{"Token", "Name", "act", "Item_Type", "Item_Name",
                                               "Item_Receiver", "Item_Key", "Item_Key1",
                                               "Item_SmsContent"}));
    EXPECT_EQ(sent->Field("Item_Type"), c.type);
    EXPECT_EQ(sent->Field("Item_Name"), "淘宝");
    EXPECT_EQ(sent->Field("Item_Receiver"), c.receiver);
    // Only the case entered as type 0 left its key empty; the case switched back to 0 still sends
    // 验证码.
    EXPECT_EQ(sent->Field("Item_Key"), c.form.type == 0 ? "" : "验证码");
    // The template is sent trimmed, or empty when none was typed.
    EXPECT_EQ(sent->Field("Item_SmsContent"),
              c.form.smsTemplate[0] == '\0' ? "" : "您的验证码是{code}");
  }
}

TEST_F(ApplicationTest, RequestBytesEscapeTheWholeText) {
  StartAndLogIn();
  platform.Reply("shenqingxiangmu", "1|");
  InWindow([&] {
    Fill({1, "QQ", "", "10086", "码", "Q"});
    Apply();
  });
  auto sent = platform.WaitForRequest("shenqingxiangmu");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->body,
            R"({"Token":"tok","Name":"abc","act":"shenqingxiangmu","Item_Type":"\u53D1\u7801",)"
            R"("Item_Name":"QQ","Item_Receiver":"10086","Item_Key":"\u7801","Item_Key1":"Q",)"
            R"("Item_SmsContent":""})");
}

// Only "1|" with no text closes the window, and it shows kAppliedText. "1|ok" shows its text and
// stays open. A dropped connection shows kNoAnswerText and stays open.
TEST_F(ApplicationTest, TheReplyDecidesWhetherTheWindowCloses) {
  StartAndLogIn();
  const struct {
    FakeReply reply;
    const char* message;
    bool closes;
  } cases[] = {
      {FakeReply::Text("1|"), kAppliedText, true},
      {FakeReply::Text("0|项目已存在"), "项目已存在", false},
      {FakeReply::Text("1|ok"), "ok", false},
      {FakeReply::Dropped(FakeReply::Fault::DropBeforeReply), kNoAnswerText, false},
  };
  for (const auto& c : cases) {
    platform.Handle("shenqingxiangmu", [&](const RecordedRequest&) { return c.reply; });
    bool open = true;
    InWindow([&] {
      Fill({0, "微信", "模板"});
      Apply();
      // Read inside the window, because InWindow closes it afterwards.
      open = model->IsOpen(kWindow);
      if (open) {
        // Refused: everything typed is still there for correction.
        EXPECT_EQ(model->Text(kWindow, kNameBox), "微信");
        EXPECT_EQ(model->Text(kWindow, kTemplateBox), "模板");
      }
    });
    EXPECT_EQ(open, !c.closes) << c.message;
    EXPECT_EQ(services.messages.Texts().back(), c.message);
  }
}

// The first opening fills the form and closes. The second must show the default type, the short
// layout, empty boxes and a digits-only receiver box.
TEST_F(ApplicationTest, EveryOpeningStartsAfresh) {
  StartAndLogIn();
  InWindow([&] { Fill({2, "微信", "模板", "138", "k", "c"}); });
  InWindow([&] {
    EXPECT_EQ(model->Text(kWindow, kTypeBox), "收码");
    EXPECT_EQ(model->WindowHeight(kWindow), 264);
    EXPECT_FALSE(model->Visible(kWindow, kSendGroup));
    for (const char* box : {kNameBox, kTemplateBox, kReceiverBox, kKeyBox, kContainsBox})
      EXPECT_EQ(model->Text(kWindow, box), "") << box;
    EXPECT_EQ(model->Mode(kWindow, kReceiverBox), InputMode::Digits);
  });
}

}  // namespace
