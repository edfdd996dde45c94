/*
 * Wires the registration button of the login page and the account windows of a logged-in user to
 * platform calls. InstallAccount attaches every handler; one shared AccountState carries the
 * identity-check purpose from the button that opens the check to the check's confirm handler, so
 * OpenIdentityCheck has to run before CheckIdentity. Registration removes blanks from its boxes,
 * validates the form with RegistrationProblem and sends a Reg envelope; when the platform refuses
 * it, a fresh registration captcha is fetched on a worker. The profile and password windows fill
 * themselves from the session when created. A successful profile save writes the sent values back
 * into the session, and a successful password change replaces the remembered password and quits.
 */
#include "session/account.h"

#include <atomic>
#include <memory>

#include "net/text.h"
#include "protocol/api_call.h"
#include "protocol/password_cipher.h"
#include "session/captcha.h"
#include "session/session_state.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "session/units.h"
#include "ui/model.h"

using namespace sms::text;

using namespace sms::session::units;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

namespace sms::session {

namespace {

// The eight boxes whose blanks registration removes, in the order it removes them.
const char* const kBlanklessBoxes[] = {"编辑框_zc用户名", "编辑框_zc密码",   "编辑框_zc确认密码",
                                       "编辑框_zc姓名",   "编辑框_zc支付宝", "编辑框_zc手机号",
                                       "编辑框_zcQQ",     "编辑框_zc邮箱"};

// What a passed identity check unlocks; set just before the check opens.
struct AccountState {
  // Zero means no purpose was set; CheckIdentity then only closes the window after a passed check
  // and unlocks nothing.
  std::atomic<int> identityPurpose{0};
};

void Register(WorkflowContext& c) {
  FormCatalogue& m = c.model;
  // The blanks are removed in the boxes themselves, so the user sees exactly the values that
  // RegistrationProblem checks and the envelope sends.
  for (const char* box : kBlanklessBoxes) m.SetText(kMain, box, WithoutBlanks(m.Text(kMain, box)));

  RegistrationForm f;
  f.name = m.Text(kMain, "编辑框_zc用户名");
  f.password = m.Text(kMain, "编辑框_zc密码");
  f.password2 = m.Text(kMain, "编辑框_zc确认密码");
  f.telephone = m.Text(kMain, "编辑框_zc手机号");
  f.personalName = m.Text(kMain, "编辑框_zc姓名");
  f.paymentAccount = m.Text(kMain, "编辑框_zc支付宝");
  f.qq = m.Text(kMain, "编辑框_zcQQ");
  f.email = m.Text(kMain, "编辑框_zc邮箱");
  f.questionIndex = m.Selected(kMain, "组合框_问题");
  f.question = m.Text(kMain, "组合框_问题");
  f.answer = m.Text(kMain, "编辑框_zc问题答案");
  f.captcha = m.Text(kMain, "编辑框_zc验证码");
  // A failed local check leaves the captcha picture as it is, so the user can correct the form and
  // send it again with the same captcha.
  if (std::string problem = RegistrationProblem(f); !problem.empty()) {
    m.MessageBox(problem, "注册");
    return;
  }

  ApiEnvelope envelope;
  // The captcha ID is the one the last registration FetchCaptcha stored, which belongs to the
  // picture the user read.
  envelope.Set("act", "Reg")
      .Set("VerifyCodeID", Session().Get(&SessionTexts::registrationCaptchaId))
      .Set("VerifyCode", f.captcha)
      .Set("Name", f.name)
      .Set("Password", f.password)
      .Set("Password1", f.password2)
      .Set("Tel", f.telephone)
      .Set("ChName", f.personalName)
      .Set("Alipay", f.paymentAccount)
      .Set("QQ", f.qq)
      .Set("Email", f.email)
      .Set("Question", f.question)
      .Set("Answer", f.answer);
  const std::string reply = CallPlatform(m, envelope, BodyMode::WholeTextEscape);
  // On status "1" the new name and password are copied into the login boxes, ready for the first
  // login.
  if (ReplyStatus(reply) == "1") {
    m.MessageBox("注册成功,请登录");
    m.SetText(kMain, kAccount, f.name);
    m.SetText(kMain, kPassword, f.password);
  } else {
    TellReply(m, reply);
    // The typed captcha is used up by a refused registration; FetchCaptcha clears the box once the
    // new picture has arrived.
    c.Spawn([&m] { FetchCaptcha(m, CaptchaKind::Registration); });
  }
}

void OpenIdentityCheck(WorkflowContext& c, AccountState& state, int purpose) {
  // The purpose is set before the modal opens, so the confirm handler knows which result to
  // unlock.
  state.identityPurpose = purpose;
  c.model.OpenModal(kIdentity, kMain);
}

void CheckIdentity(WorkflowContext& c, AccountState& state) {
  FormCatalogue& m = c.model;
  ApiEnvelope envelope = SessionEnvelope("QueryApiName");
  envelope.SetEscaped("Question", m.Text(kIdentity, "组合框_问题"))
      .SetEscaped("Answer", Trim(m.Text(kIdentity, "编辑框_问题答案")));
  const std::string reply = CallPlatform(m, envelope, BodyMode::FieldEscape);
  // On a refusal the identity window stays open for another answer, and the message is shown over
  // it.
  if (ReplyStatus(reply) != "1") {
    TellReply(m, reply, kIdentity);
    return;
  }
  if (state.identityPurpose == kPurposeProfile) {
    m.OpenModal(kProfile, kMain);
  } else if (state.identityPurpose == kPurposeApiName) {
    // For the API-name purpose, the reply's message is the name itself; the box is set to normal
    // input and enabled so the name can be seen.
    m.SetText(kMain, kApiName, ReplyMessage(reply));
    m.SetInputMode(kMain, kApiName, InputMode::Normal);
    m.SetEnabled(kMain, kApiName, true);
  }
  // The window closes only after a passed check; every refusal returns before this line.
  m.Close(kIdentity);
}

void FillProfile(FormCatalogue& m) {
  SessionTexts s = Session().Snapshot();
  m.SetText(kProfile, "编辑框1", s.userName);
  // The user name is shown but locked; SaveProfile never sends it.
  m.SetEnabled(kProfile, "编辑框1", false);
  m.SetText(kProfile, "编辑框2", s.telephone);
  m.SetText(kProfile, "编辑框3", s.qqNumber);
  m.SetText(kProfile, "编辑框4", s.email);
  m.SetText(kProfile, "编辑框5", s.personalName);
  m.SetText(kProfile, "编辑框6", s.paymentAccount);
}

void SaveProfile(FormCatalogue& m) {
  ApiEnvelope envelope = SessionEnvelope("UserEdit");
  envelope.SetEscaped("User_Tel", m.Text(kProfile, "编辑框2"))
      .SetEscaped("User_ChName", m.Text(kProfile, "编辑框5"))
      .SetEscaped("User_Alipay", m.Text(kProfile, "编辑框6"))
      .SetEscaped("User_QQ", m.Text(kProfile, "编辑框3"))
      .SetEscaped("User_Email", m.Text(kProfile, "编辑框4"));
  const std::string reply = CallPlatform(m, envelope, BodyMode::FieldEscape);
  // Only the exact reply "1|" counts as saved, not any reply whose status is "1".
  if (reply != "1|") {
    TellReply(m, reply, kProfile);
    return;
  }
  // The platform now holds these values: the next opening of the profile must show them, and
  // a second save must not send the old ones back.
  Session().Update([&](SessionTexts& t) {
    t.telephone = m.Text(kProfile, "编辑框2");
    t.qqNumber = m.Text(kProfile, "编辑框3");
    t.email = m.Text(kProfile, "编辑框4");
    t.personalName = m.Text(kProfile, "编辑框5");
    t.paymentAccount = m.Text(kProfile, "编辑框6");
  });
  Tell(m, "修改成功", kProfile);
}

void FillChangePassword(FormCatalogue& m) {
  m.SetText(kChangePassword, "编辑框1", Session().UserName());
  m.SetEnabled(kChangePassword, "编辑框1", false);
}

void ChangePassword(WorkflowContext& c) {
  FormCatalogue& m = c.model;
  const std::string password = m.Text(kChangePassword, "编辑框2");
  // As on the registration form, the hint is no password: sending it would make the hint
  // text the account's new password without the user ever typing it.
  if (password.empty() || password == kChangePasswordHint) {
    Tell(m, "新密码 不允许为空", kChangePassword);
    return;
  }
  ApiEnvelope envelope = SessionEnvelope("UpdateUserPassword");
  envelope.SetEscaped("User_Name", Session().UserName()).SetEscaped("User_Password", password);
  const std::string reply = CallPlatform(m, envelope, BodyMode::FieldEscape);
  if (reply == "1|") {
    // A remembered password is now the wrong one: the next start would fill in a password
    // the platform refuses. Remember the new one instead (the cipher of what was sent).
    c.passwords.Replace(m, PasswordCipher(password));
    Tell(m, "修改成功,请重新登录", kChangePassword);
    // The user is told before quitting, so the message is still seen; the next start then fills in
    // the new remembered password.
    c.quit();
  } else {
    TellReply(m, reply, kChangePassword);
  }
}

}  // namespace

void InstallAccount(WorkflowContext& c) {
  FormCatalogue& m = c.model;
  // Each handler holds its own copy of the shared pointer, so the state lives as long as any of
  // the handlers.
  auto state = std::make_shared<AccountState>();
  c.On(kMain, kRegisterButton, EventKind::Click, [&c] { Register(c); });
  c.On(kMain, kStripProfile, EventKind::Click, [&c, &m, state] {
    // Only a logged-in user has a profile; before login the login page is still selectable.
    if (!m.PageSelectable(kMain, kTabs, kLoginPage)) OpenIdentityCheck(c, *state, kPurposeProfile);
  });
  c.On(kMain, kShowApiName, EventKind::Click,
       [&c, state] { OpenIdentityCheck(c, *state, kPurposeApiName); });
  c.On(kMain, kApiHelp, EventKind::Click, [&m] {
    std::string address = Session().Get(&SessionTexts::apiHelpAddress);
    // Say why nothing opens rather than leave the click unanswered.
    if (address.empty())
      Tell(m, kNoApiHelpText);
    else if (!m.OpenUrl(address))
      Tell(m, std::string(kNoBrowserText) + address);
  });
  c.On(kIdentity, "超级按钮1", EventKind::Click, [&c, state] { CheckIdentity(c, *state); });
  c.On(kIdentity, "超级按钮2", EventKind::Click, [&m] { m.Close(kIdentity); });
  // Filled at every creation from the current session, so values saved by SaveProfile show at the
  // next opening.
  c.On(kProfile, "", EventKind::Created, [&m] { FillProfile(m); });
  c.On(kProfile, "超级按钮1", EventKind::Click, [&m] { m.OpenModal(kChangePassword, kProfile); });
  c.On(kProfile, "超级按钮2", EventKind::Click, [&m] { SaveProfile(m); });
  c.On(kProfile, "超级按钮3", EventKind::Click, [&m] { m.Close(kProfile); });
  c.On(kChangePassword, "", EventKind::Created, [&m] { FillChangePassword(m); });
  c.On(kChangePassword, "超级按钮2", EventKind::Click, [&c] { ChangePassword(c); });
  c.On(kChangePassword, "超级按钮3", EventKind::Click, [&m] { m.Close(kChangePassword); });
}

}  // namespace sms::session
