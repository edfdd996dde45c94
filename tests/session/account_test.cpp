/*
 * Drives the account workflows end to end through WorkflowTest: registration from the main
 * window's form, the identity check that reveals the API name, and the profile edit and password
 * change reached through that check. Each test queues platform replies by action name, acts on the
 * UI model, then calls Settle so posted work finishes before it inspects recorded requests,
 * message boxes, widget text and session or config state. Modal windows run the callbacks queued
 * with window.QueueModalAction in order, one per window that opens, so the queue must follow the
 * order in which the dialogs appear.
 */
#include "session/account.h"

#include <functional>

#include "protocol/password_cipher.h"
#include "support/workflow_test.h"

using namespace sms::protocol;

using namespace sms::session;

namespace {

// Escaped forms in which the selected security question, and the answer and name, appear in
// request bodies.
const char* const kQuestion = "\\u60A8\\u7684\\u7236\\u4EB2\\u59D3\\u540D\\u662F\\uFF1F";
const char* const kZhangSan = "\\u5F20\\u4E09";

class AccountTest : public WorkflowTest {
 protected:
  void SetUp() override {
    WorkflowTest::SetUp();
    // Queued in SetUp so it is in place before any test calls Start.
    platform.Reply("PagPara", "[{\"Para_Key\":\"U_Regist\",\"Para_Value\":\"1\"}]");
  }
  // Most values carry stray blanks so tests can check that they are stripped; the confirmation "
  // pw1" only matches the password "pw 1" once the blanks are gone.
  void FillRegistration() {
    const std::pair<const char*, const char*> boxes[] = {
        {"编辑框_zc用户名", "ab c1"},  {"编辑框_zc密码", "pw 1"},
        {"编辑框_zc确认密码", " pw1"}, {"编辑框_zc手机号", "138 0000 0000"},
        {"编辑框_zc姓名", "张 三"},    {"编辑框_zc支付宝", "pay@example.com "},
        {"编辑框_zcQQ", "10001"},      {"编辑框_zc邮箱", "a@qq.com"},
        {"编辑框_zc问题答案", "张三"}, {"编辑框_zc验证码", "abcde"}};
    for (const auto& [unit, text] : boxes) model->SetText(kMainWindow, unit, text);
    // Index 1 is a real question; index 0 is the placeholder that the registration check rejects.
    model->SetSelected(kMainWindow, "组合框_问题", 1);
  }
  void Register() {
    model->UserClick(kMainWindow, "超级按钮2");
    Settle();
  }
};

TEST_F(AccountTest, RegistrationSendsTheFormWithoutBlanksAndFillsTheLoginForm) {
  Start();
  // Status 1 with an empty message after the bar is a success.
  platform.Reply("Reg", "1|");
  FillRegistration();
  Register();

  auto reg = platform.WaitForRequest("Reg");
  ASSERT_TRUE(reg);
  // Blanks are removed from every field before sending: "ab c1" becomes abc1, "138 0000 0000"
  // becomes 13800000000, and the payment account loses its trailing space. The captcha ID is the
  // one the session holds for registration.
  EXPECT_EQ(reg->body,
            std::string("{\"act\":\"Reg\",\"VerifyCodeID\":\"") +
                Session().Get(&SessionTexts::registrationCaptchaId) +
                "\",\"VerifyCode\":\"abcde\",\"Name\":\"abc1\",\"Password\":\"pw1\","
                "\"Password1\":\"pw1\",\"Tel\":\"13800000000\",\"ChName\":\"" +
                kZhangSan +
                "\",\"Alipay\":\"pay@example.com\",\"QQ\":\"10001\",\"Email\":\"a@qq.com\","
                "\"Question\":\"" +
                kQuestion + "\",\"Answer\":\"" + kZhangSan + "\"}");
  // The stripped text is also written back into the form's boxes.
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_zc用户名"), "abc1");
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_zc手机号"), "13800000000");
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_zc姓名"), "张三");
  ASSERT_EQ(services.messages.Count(), 1u);
  EXPECT_EQ(services.messages.Shown()[0].text, "注册成功,请登录");
  EXPECT_EQ(services.messages.Shown()[0].caption, "提示");
  // After a success the login form is filled with the registered name and password.
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_登陆账号"), "abc1");
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_登陆密码"), "pw1");
  EXPECT_EQ(platform.Requests("verifyCode").size(), 2u);  // no new captcha after success
}

TEST_F(AccountTest, RegistrationChecksUseTheirCaptionAndSendNothing) {
  Start();
  // Untouched boxes still show their hints, which count as empty.
  Register();
  // After stripping, this name is "ab_c", which fails the character check rather than the empty
  // check.
  FillRegistration();
  model->SetText(kMainWindow, "编辑框_zc用户名", "a b_c");
  Register();
  FillRegistration();
  model->SetSelected(kMainWindow, "组合框_问题", 0);
  // Index 0 leaves only the security question to fail on.
  Register();
  // Each attempt shows one message, the first check that fails, so three attempts give exactly
  // three boxes.
  EXPECT_EQ(
      services.messages.Texts(),
      (std::vector<std::string>{"用户名 不允许为空", "注册不支持中文或字符", "请选择 安全问题"}));
  // Local checks use the caption 注册, while platform replies use 提示.
  for (const MessageBoxRequest& box : services.messages.Shown()) {
    EXPECT_EQ(box.caption, "注册");
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_EQ(box.owner, kMainWindow);
  }
  // Even the third, refused attempt wrote the stripped name back, so stripping happens before the
  // checks run.
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_zc用户名"), "abc1");
  EXPECT_TRUE(platform.Requests("Reg").empty());
}

TEST_F(AccountTest, RefusedRegistrationRenewsItsCaptcha) {
  Start();
  const std::string firstId = Session().Get(&SessionTexts::registrationCaptchaId);
  // A status of 0 is a refusal, and the text after the bar becomes the message.
  platform.Reply("Reg", "0|用户名已存在");
  FillRegistration();
  Register();
  EXPECT_EQ(services.messages.Texts(), std::vector<std::string>{"用户名已存在"});
  EXPECT_EQ(services.messages.Shown()[0].caption, "提示");
  // A refusal makes a new captcha ID and sends a verifyCode request carrying it.
  EXPECT_NE(Session().Get(&SessionTexts::registrationCaptchaId), firstId);
  EXPECT_EQ(platform.Requests("verifyCode").back().Field("verifyCodeID"),
            Session().Get(&SessionTexts::registrationCaptchaId));
  // A refusal does not fill the login form.
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_登陆账号"), "");
}

TEST_F(AccountTest, IdentityCheckRevealsTheApiName) {
  StartAndLogIn();
  // The API name box stays disabled until the identity check passes.
  EXPECT_FALSE(model->Enabled(kMainWindow, "编辑框_api_name"));
  // Replies are used in order: a refusal, then the API name.
  platform.Reply("QueryApiName", "0|答案错误");
  platform.Reply("QueryApiName", "1|API_abc_001");
  bool stayedOpen = false;
  window.QueueModalAction([&] {
    model->SetSelected("IdentityCheckWindow", "组合框_问题", 1);
    // The surrounding blanks are removed before sending, as asked[1] shows.
    model->SetText("IdentityCheckWindow", "编辑框_问题答案", " 张三 ");
    model->UserClick("IdentityCheckWindow", "超级按钮1");  // refused
    // A refusal leaves the dialog open, so the second click can retry with the same answer.
    stayedOpen = model->IsOpen("IdentityCheckWindow");
    model->UserClick("IdentityCheckWindow", "超级按钮1");
  });
  model->UserClick(kMainWindow, "超级按钮8");
  Settle();

  EXPECT_TRUE(stayedOpen);
  // Only the refusal shows a message; the accepted check shows none.
  ASSERT_EQ(services.messages.Count(), 1u);
  EXPECT_EQ(services.messages.Shown()[0].text, "答案错误");
  EXPECT_EQ(services.messages.Shown()[0].owner, "IdentityCheckWindow");
  std::vector<RecordedRequest> asked = platform.Requests("QueryApiName");
  ASSERT_EQ(asked.size(), 2u);
  // The body carries the token and name from the login, then the act, the question and the answer.
  EXPECT_EQ(asked[1].body,
            std::string("{\"Token\":\"tok\",\"Name\":\"abc\",\"act\":\"QueryApiName\","
                        "\"Question\":\"") +
                kQuestion + "\",\"Answer\":\"" + kZhangSan + "\"}");
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_api_name"), "API_abc_001");
  EXPECT_EQ(model->Mode(kMainWindow, "编辑框_api_name"), InputMode::Normal);
  EXPECT_TRUE(model->Enabled(kMainWindow, "编辑框_api_name"));
  // The accepted check closes the dialog.
  EXPECT_FALSE(model->IsOpen("IdentityCheckWindow"));
}

TEST_F(AccountTest, ThePlaceholderQuestionIsSentLikeAnyOther) {
  StartAndLogIn();
  platform.Reply("QueryApiName", "0|");
  // With no question chosen and no answer typed, the first click submits the placeholder, and
  // 超级按钮2 then closes the dialog.
  window.QueueModalAction([&] {
    model->UserClick("IdentityCheckWindow", "超级按钮1");
    model->UserClick("IdentityCheckWindow", "超级按钮2");
  });
  model->UserClick(kMainWindow, "超级按钮8");
  Settle();
  EXPECT_EQ(platform.Requests("QueryApiName").at(0).Field("Question"), "<请选择一个问题答案>");
  // A refusal with nothing after the bar still shows a box, with empty text.
  EXPECT_EQ(services.messages.Texts(), std::vector<std::string>{""});
}

TEST_F(AccountTest, ProfileEditAndPasswordChange) {
  StartAndLogIn();
  // Remembered at the login, through the client's own copy (it reads the file only at start-up).
  context->config.Write("密码", PasswordCipher("secret"));
  platform.Reply("QueryApiName", "1|API");
  platform.Reply("UserEdit", "1|");
  platform.Reply("UpdateUserPassword", "1|");
  std::vector<std::string> shownFields;
  // This stays -1 unless the password success message is shown; otherwise it holds the quit count
  // at that moment.
  int quitsWhileMessage = -1;
  services.messages.onShow = [&](const MessageBoxRequest& box) {
    if (box.text == "修改成功,请重新登录") quitsWhileMessage = quits;
  };
  window.QueueModalAction([&] {  // IdentityCheckWindow
    model->SetSelected("IdentityCheckWindow", "组合框_问题", 1);
    model->SetText("IdentityCheckWindow", "编辑框_问题答案", "张三");
    model->UserClick("IdentityCheckWindow", "超级按钮1");
  });
  // The profile window is filled from the session, and its name box (编辑框1) cannot be edited.
  window.QueueModalAction([&] {  // ProfileWindow
    for (const char* box : {"编辑框1", "编辑框2", "编辑框3", "编辑框4", "编辑框5", "编辑框6"})
      shownFields.push_back(model->Text("ProfileWindow", box));
    EXPECT_FALSE(model->Enabled("ProfileWindow", "编辑框1"));
    model->SetText("ProfileWindow", "编辑框2", "13900000000");
    model->SetText("ProfileWindow", "编辑框3", "10002");
    model->SetText("ProfileWindow", "编辑框4", "new box@qq.com");
    model->SetText("ProfileWindow", "编辑框5", "李四");
    model->SetText("ProfileWindow", "编辑框6", "new@example.com");
    // Saving keeps the window open.
    model->UserClick("ProfileWindow", "超级按钮2");
    EXPECT_TRUE(model->IsOpen("ProfileWindow"));
    // This opens ChangePasswordWindow as a nested modal, which runs the next queued action before
    // 超级按钮3 closes the profile.
    model->UserClick("ProfileWindow", "超级按钮1");
    model->UserClick("ProfileWindow", "超级按钮3");
  });
  window.QueueModalAction([&] {  // ChangePasswordWindow
    EXPECT_EQ(model->Text("ChangePasswordWindow", "编辑框1"), "abc");
    EXPECT_FALSE(model->Enabled("ChangePasswordWindow", "编辑框1"));
    model->UserClick("ChangePasswordWindow", "超级按钮2");  // still the hint
    EXPECT_TRUE(platform.Requests("UpdateUserPassword").empty());
    // The blank and "!" are kept and are only percent-encoded in the body.
    model->SetText("ChangePasswordWindow", "编辑框2", "new pw!");
    model->UserClick("ChangePasswordWindow", "超级按钮2");
    model->UserClick("ChangePasswordWindow", "超级按钮3");
  });
  model->UserClick(kMainWindow, "透明标签_修改密码");
  Settle();

  // The profile showed the account values that the login brought.
  EXPECT_EQ(shownFields, (std::vector<std::string>{"abc", "13800000000", "10001", "abc@qq.com",
                                                   "张三", "pay@example.com"}));
  ASSERT_EQ(platform.Requests("UserEdit").size(), 1u);
  EXPECT_EQ(platform.Requests("UserEdit")[0].body,
            "{\"Token\":\"tok\",\"Name\":\"abc\",\"act\":\"UserEdit\",\"User_Tel\":\"13900000000\","
            "\"User_ChName\":\"\\u674E\\u56DB\",\"User_Alipay\":\"new@example.com\","
            "\"User_QQ\":\"10002\",\"User_Email\":\"new%20box@qq.com\"}");
  ASSERT_EQ(platform.Requests("UpdateUserPassword").size(), 1u);
  EXPECT_EQ(platform.Requests("UpdateUserPassword")[0].body,
            "{\"Token\":\"tok\",\"Name\":\"abc\",\"act\":\"UpdateUserPassword\","
            "\"User_Name\":\"abc\",\"User_Password\":\"new%20pw%21\"}");
  // The three boxes are the edit success (owned by ProfileWindow), the empty new-password check,
  // and the password success.
  std::vector<MessageBoxRequest> boxes = services.messages.Shown();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "修改成功");
  EXPECT_EQ(boxes[0].owner, "ProfileWindow");
  EXPECT_EQ(boxes[1].text, "新密码 不允许为空");
  EXPECT_EQ(boxes[2].text, "修改成功,请重新登录");
  EXPECT_EQ(boxes[2].caption, "提示");
  // The program ends after the message has been seen.
  EXPECT_EQ(quitsWhileMessage, 0);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(window.PendingModalActions(), 0u);
  // The session holds what the platform accepted, and the remembered password is the new one.
  EXPECT_EQ(Session().Get(&SessionTexts::telephone), "13900000000");
  // The session keeps the email as typed, not its encoded form.
  EXPECT_EQ(Session().Get(&SessionTexts::email), "new box@qq.com");
  // The remembered password is replaced by the cipher of the new one.
  EXPECT_EQ(Config().Read("密码"), PasswordCipher("new pw!"));
}

TEST_F(AccountTest, AReopenedProfileShowsWhatWasSavedAndSavesItAgain) {
  StartAndLogIn();
  platform.Reply("QueryApiName", "1|API");
  platform.Reply("UserEdit", "1|");
  std::vector<std::string> reopened;
  // Each open passes the identity check again, without choosing a question, before the profile
  // action runs. The single queued QueryApiName reply answers both opens.
  auto openProfile = [&](std::function<void()> inProfile) {
    window.QueueModalAction([&] { model->UserClick("IdentityCheckWindow", "超级按钮1"); });
    window.QueueModalAction(std::move(inProfile));
    model->UserClick(kMainWindow, "透明标签_修改密码");
    Settle();
  };
  openProfile([&] {
    model->SetText("ProfileWindow", "编辑框2", "13900000000");
    model->UserClick("ProfileWindow", "超级按钮2");
    model->UserClick("ProfileWindow", "超级按钮3");
  });
  openProfile([&] {
    reopened.push_back(model->Text("ProfileWindow", "编辑框2"));
    model->SetText("ProfileWindow", "编辑框3", "10002");
    model->UserClick("ProfileWindow", "超级按钮2");
    model->UserClick("ProfileWindow", "超级按钮3");
  });
  // The second open shows the phone number saved by the first.
  EXPECT_EQ(reopened, std::vector<std::string>{"13900000000"});
  ASSERT_EQ(platform.Requests("UserEdit").size(), 2u);
  // The second save sends the first save's phone number together with the new QQ.
  EXPECT_EQ(platform.Requests("UserEdit")[1].Field("User_Tel"), "13900000000");
  EXPECT_EQ(platform.Requests("UserEdit")[1].Field("User_QQ"), "10002");
}

TEST_F(AccountTest, APasswordChangeEndsTheProgramFromInsideItsDialogs) {
  // This test runs with injectQuit false and checks that the dialogs and the main window all end
  // up closed.
  injectQuit = false;
  StartAndLogIn();
  platform.Reply("QueryApiName", "1|API");
  platform.Reply("UpdateUserPassword", "1|");
  window.QueueModalAction([&] { model->UserClick("IdentityCheckWindow", "超级按钮1"); });
  // No close clicks are queued: ending the program has to close the nested dialogs itself.
  window.QueueModalAction([&] { model->UserClick("ProfileWindow", "超级按钮1"); });
  window.QueueModalAction([&] {
    model->SetText("ChangePasswordWindow", "编辑框2", "newpw");
    model->UserClick("ChangePasswordWindow", "超级按钮2");
  });
  model->UserClick(kMainWindow, "透明标签_修改密码");
  Settle();
  // Ending is not a close request: no one is asked whether to quit.
  EXPECT_EQ(services.messages.Texts(), std::vector<std::string>{"修改成功,请重新登录"});
  for (const char* w :
       {"ChangePasswordWindow", "ProfileWindow", "IdentityCheckWindow", kMainWindow})
    EXPECT_FALSE(model->IsOpen(w)) << w;
  // Every queued action ran, so each dialog opened in the expected order.
  EXPECT_EQ(window.PendingModalActions(), 0u);
}

TEST_F(AccountTest, RefusedEditsShowThePlatformsMessageAndKeepTheWindowOpen) {
  StartAndLogIn();
  platform.Reply("QueryApiName", "1|API");
  platform.Reply("UserEdit", "0|手机号格式错误");
  platform.Reply("UpdateUserPassword", "1|x");  // anything but "1|" is a refusal
  window.QueueModalAction([&] { model->UserClick("IdentityCheckWindow", "超级按钮1"); });
  window.QueueModalAction([&] {
    // Saving the unchanged fields meets the refusal, whose text is shown.
    model->UserClick("ProfileWindow", "超级按钮2");
    model->UserClick("ProfileWindow", "超级按钮1");
    // A refused save keeps the window open.
    EXPECT_TRUE(model->IsOpen("ProfileWindow"));
    model->UserClick("ProfileWindow", "超级按钮3");
  });
  window.QueueModalAction([&] {
    model->SetText("ChangePasswordWindow", "编辑框2", "newpw");
    model->UserClick("ChangePasswordWindow", "超级按钮2");
    EXPECT_TRUE(model->IsOpen("ChangePasswordWindow"));
    model->UserClick("ChangePasswordWindow", "超级按钮3");
  });
  model->UserClick(kMainWindow, "透明标签_修改密码");
  Settle();
  EXPECT_EQ(services.messages.Texts(), (std::vector<std::string>{"手机号格式错误", "x"}));
  // A refused password change does not end the program.
  EXPECT_EQ(quits, 0);
  // Nothing was accepted: the session and the remembered password stay as they were.
  EXPECT_EQ(Session().Get(&SessionTexts::telephone), "13800000000");
  // Nothing was remembered at this login, and the refusal did not store the new password.
  EXPECT_EQ(Config().Read("密码"), "");
}

// Before login the profile link opens no dialog and sends no request.
TEST_F(AccountTest, TheProfileLinkDoesNothingBeforeLogin) {
  Start();
  model->UserClick(kMainWindow, "透明标签_修改密码");
  Settle();
  EXPECT_FALSE(model->IsOpen("IdentityCheckWindow"));
  EXPECT_TRUE(platform.Requests("QueryApiName").empty());
}

}  // namespace
