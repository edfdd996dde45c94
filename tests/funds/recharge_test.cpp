/*
 * Drives the recharge part of the main window through the UI model against a recorded platform:
 * confirming a typed trade number, refreshing the payment remark, enlarging step pictures and
 * loading the payment picture and help link. Replies are queued on the platform before
 * StartAndLogIn, so the ones consumed during login come first in each queue and later clicks take
 * the rest in order. Each test then clicks widgets by name and checks what the model shows, which
 * message boxes appeared and what the platform recorded. Settle is called after a click whose
 * result arrives through a reply, before that result is read.
 */
#include "funds/recharge.h"

#include "session/requests.h"
#include "support/records_fixture.h"
#include "support/wait_until.h"
#include "ui/model.h"

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

class RechargeTest : public RecordsTest {
 protected:
  // withFunds is a RecordsTest field, set once the base setup has run, so every test below starts
  // with it true.
  void SetUp() override {
    RecordsTest::SetUp();
    withFunds = true;
  }
};

// Reply "1|..." counts as success whatever follows the bar, "0|..." shows its last field after
// 充值失败:, and an empty reply gives the no-response text; for example "0|a|已使用" shows 充值失败:已使用. An
// untouched hint, like an empty box, sends nothing, while two spaces are sent unchanged.
TEST_F(RechargeTest, ConfirmationChecksTheNumberAndSaysHowItWent) {
  struct {
    const char* typed;  // nullptr: the box still shows its hint
    const char* reply;
    const char* sent;  // nullptr: nothing sent
    const char* message;
    MessageIcon icon;
  } cases[] = {
      {nullptr, "1|ok", nullptr, "请输入支付宝交易号", MessageIcon::Error},
      {"", "1|ok", nullptr, "请输入支付宝交易号", MessageIcon::Error},
      {"  ", "1|到账", "  ", "充值成功，10秒内到账，请注意查看。如未到账，请联系客服",
       MessageIcon::Information},
      {"2024\"卡密\\x", "1|", "2024\"卡密\\x",
       "充值成功，10秒内到账，请注意查看。如未到账，请联系客服", MessageIcon::Information},
      {"2024001", "0|交易号不存在", "2024001", "充值失败:交易号不存在", MessageIcon::Error},
      {"2024001", "0|a|已使用", "2024001", "充值失败:已使用", MessageIcon::Error},
      {"2024001", "", "2024001", "充值失败:平台没有响应，请检查网络后重试", MessageIcon::Error},
  };
  std::string reply;
  // Answer is given the address of reply, and each case assigns reply before its click, so one
  // registration serves every case.
  Answer("AliTransfer", &reply);
  StartAndLogIn();
  // The hint is read after login because the nullptr case types this exact text back, and it must
  // be treated like an empty box.
  const std::string hint = model->Text(kMainWindow, "编辑框_交易号");
  ASSERT_EQ(hint, "此处可输入交易号或卡商兑换码进行手动充值");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "(hint)");
    platform.ClearRequests();
    reply = c.reply;
    // Counting before the click lets each case require exactly one new box.
    const size_t shown = services.messages.Count();
    const std::string content = c.typed ? c.typed : hint;
    model->SetText(kMainWindow, "编辑框_交易号", content);
    model->UserClick(kMainWindow, "超级按钮13");
    ASSERT_EQ(services.messages.Count(), shown + 1);
    MessageBoxRequest box = services.messages.Shown().back();
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.icon, c.icon);
    EXPECT_EQ(box.caption, "提示");
    std::vector<RecordedRequest> sent = platform.Requests("AliTransfer");
    if (!c.sent) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u);
      // Token and Name are the logged-in session's values, and the ordered JSON fixes the field
      // order as well as the values.
      EXPECT_EQ(
          sent[0].Json().dump(),
          nlohmann::ordered_json(
              {{"Token", "tok"}, {"Name", "abc"}, {"act", "AliTransfer"}, {"Ali_TradeNo", c.sent}})
              .dump());
      // The number goes escaped field by field, the rest of the body as it is.
      ApiEnvelope expected = SessionEnvelope("AliTransfer");
      // The quote and backslash case is the one that proves only Ali_TradeNo is escaped and the
      // envelope fields go as they are.
      expected.SetEscaped("Ali_TradeNo", c.sent);
      EXPECT_EQ(sent[0].body, ApiRequestBody(expected, BodyMode::FieldEscape));
    }
    // The box keeps what it held.
    EXPECT_EQ(model->Text(kMainWindow, "编辑框_交易号"), content);
  }
}

TEST_F(RechargeTest, RemarksArriveAfterLoginAndOnBothButtons) {
  // Three replies are taken in turn: the first by the login request, then one by each of the two
  // refresh buttons.
  platform.Reply("NewRechargeRandomID", "R001");
  platform.Reply("NewRechargeRandomID", "R002");
  platform.Reply("NewRechargeRandomID", "0|今日刷新次数已用完");
  StartAndLogIn();
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_自动到账备注"), "R001");
  std::vector<RecordedRequest> sent = platform.Requests("NewRechargeRandomID");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Json().dump(), R"({"Token":"tok","Name":"abc","act":"NewRechargeRandomID"})");
  // Unlike AliTransfer's FieldEscape, this body is built in WholeTextEscape mode.
  EXPECT_EQ(sent[0].body, BodyInMode(sent[0], BodyMode::WholeTextEscape));

  model->UserClick(kMainWindow, "超级按钮_刷新对接2");
  Settle();
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_自动到账备注"), "R002");
  // An error reply is shown as it came, without a message box.
  model->UserClick(kMainWindow, "超级按钮_刷新对接3");
  Settle();
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_自动到账备注"), "0|今日刷新次数已用完");
  EXPECT_EQ(services.messages.Count(), 0u);
}

// Two quick presses: the first request is answered last, but the box keeps the remark of the
// second, the one the user will pay with.
TEST_F(RechargeTest, TheLatestRemarkRequestDecides) {
  platform.Reply("NewRechargeRandomID", "R001");
  StartAndLogIn();
  // Index 0 is the first refresh after login; its OLD answer is held back until OpenGate, while
  // the second request is answered NEW at once.
  AnswerFirstLate("NewRechargeRandomID", [](int index) { return index == 0 ? "OLD" : "NEW"; });
  model->UserClick(kMainWindow, "超级按钮_刷新对接2");
  // Waiting for the first request to arrive fixes the order in which the two presses reach the
  // platform.
  ASSERT_TRUE(WaitUntil([&] { return Arrived() == 1; }));
  model->UserClick(kMainWindow, "超级按钮_刷新对接2");
  ASSERT_TRUE(WaitUntil([&] { return model->Text(kMainWindow, "编辑框_自动到账备注") == "NEW"; }));
  // Releasing the stale OLD reply only now makes it land after NEW, and the box must ignore it.
  OpenGate();
  Settle();
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_自动到账备注"), "NEW");
}

TEST_F(RechargeTest, StepPicturesEnlargeTheOneClicked) {
  StartAndLogIn();
  std::vector<std::string> shown;
  auto click = [&](const char* box) {
    // The viewer is modal, so the action inside it is queued before the click; it records the
    // bytes shown and closes the viewer so the next click can open it again.
    window.QueueModalAction([&, box] {
      shown.push_back(model->Picture("PictureViewWindow", "图片框1").bytes);
      // The viewer shows the step box's own bytes, not a copy of them.
      EXPECT_TRUE(model->Picture("PictureViewWindow", "图片框1")
                      .bytes.SameAs(model->Picture(kMainWindow, box).bytes))
          << box;
      model->Close("PictureViewWindow");
    });
    model->UserClick(kMainWindow, box);
  };
  click("图片框7");
  click("图片框5");
  ASSERT_EQ(shown.size(), 2u);
  // Clicks go 图片框7 then 图片框5, so the first picture recorded is step3 and the second step1.
  EXPECT_EQ(shown[0], model->BuiltInPicture("step3"));
  EXPECT_EQ(shown[1], model->BuiltInPicture("step1"));
  EXPECT_NE(shown[0], shown[1]);
  EXPECT_FALSE(shown[1].empty());
}

TEST_F(RechargeTest, LinksAndThePaymentPicture) {
  // The picture address comes from the PagPara reply and points back at the platform; login
  // fetches it once (PIC1) and 超级按钮_刷新对接1 fetches it again (PIC2).
  platform.Reply("PagPara", "[{\"Para_Key\":\"U_AliPic\",\"Para_Value\":\"" + platform.base() +
                                "/pay.png\"}]");
  platform.Reply("/pay.png", "PIC1");
  platform.Reply("/pay.png", "PIC2");
  StartAndLogIn();
  EXPECT_EQ(model->Picture(kMainWindow, "图片框4").bytes, "PIC1");
  model->UserClick(kMainWindow, "超级按钮_刷新对接1");
  Settle();
  EXPECT_EQ(model->Picture(kMainWindow, "图片框4").bytes, "PIC2");

  // 透明标签21 only opens the browser service; no platform reply is needed for it.
  model->UserClick(kMainWindow, "透明标签21");
  ASSERT_EQ(services.browser.Opened().size(), 1u);
  EXPECT_EQ(services.browser.Opened()[0], sms::funds::kTradeNoHelpUrl);
}

}  // namespace
