#include "session/account.h"

#include "net/text.h"
#include "protocol/api_call.h"
#include "session/captcha.h"
#include "session/session_state.h"
#include "session/shell.h"
#include "session/units.h"
#include "ui/model.h"

using namespace units;

namespace {

// The eight boxes whose blanks registration removes, in the order it removes them.
const char* const kBlanklessBoxes[] = {"编辑框_zc用户名", "编辑框_zc密码",   "编辑框_zc确认密码",
                                       "编辑框_zc姓名",   "编辑框_zc支付宝", "编辑框_zc手机号",
                                       "编辑框_zcQQ",     "编辑框_zc邮箱"};

}  // namespace

void Register(Shell& shell) {
  FormCatalogue& m = shell.model;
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
  if (std::string problem = RegistrationProblem(f); !problem.empty()) {
    m.MessageBox(problem, "注册");
    return;
  }

  ApiEnvelope envelope;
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
  const std::string reply = ApiCall(envelope, BodyMode::WholeTextEscape);
  if (ReplyStatus(reply) == "1") {
    m.MessageBox("注册成功,请登录");
    m.SetText(kMain, kAccount, f.name);
    m.SetText(kMain, kPassword, f.password);
  } else {
    m.MessageBox(ReplyMessage(reply));
    shell.Spawn([&shell] { FetchCaptcha(shell.model, CaptchaKind::Registration); });
  }
}

void OpenIdentityCheck(Shell& shell, int purpose) {
  shell.identityPurpose = purpose;
  shell.model.OpenModal(kIdentity, kMain);
}

void CheckIdentity(Shell& shell) {
  FormCatalogue& m = shell.model;
  SessionTexts s = Session().Snapshot();
  ApiEnvelope envelope(s.token, s.userName, "QueryApiName");
  envelope.SetEscaped("Question", m.Text(kIdentity, "组合框_问题"))
      .SetEscaped("Answer", Trim(m.Text(kIdentity, "编辑框_问题答案")));
  const std::string reply = ApiCall(envelope, BodyMode::FieldEscape);
  if (ReplyStatus(reply) != "1") {
    m.MessageBox(ReplyMessage(reply), "提示", MessageIcon::Information, MessageButtons::Ok,
                 kIdentity);
    return;
  }
  if (shell.identityPurpose == kPurposeProfile) {
    m.OpenModal(kProfile, kMain);
  } else if (shell.identityPurpose == kPurposeApiName) {
    m.SetText(kMain, kApiName, ReplyMessage(reply));
    m.SetInputMode(kMain, kApiName, InputMode::Normal);
    m.SetEnabled(kMain, kApiName, true);
  }
  m.Close(kIdentity);
}

void FillProfile(Shell& shell) {
  FormCatalogue& m = shell.model;
  SessionTexts s = Session().Snapshot();
  m.SetText(kProfile, "编辑框1", s.userName);
  m.SetEnabled(kProfile, "编辑框1", false);
  m.SetText(kProfile, "编辑框2", s.telephone);
  m.SetText(kProfile, "编辑框3", s.qqNumber);
  m.SetText(kProfile, "编辑框4", s.email);
  m.SetText(kProfile, "编辑框5", s.personalName);
  m.SetText(kProfile, "编辑框6", s.paymentAccount);
}

void SaveProfile(Shell& shell) {
  FormCatalogue& m = shell.model;
  SessionTexts s = Session().Snapshot();
  ApiEnvelope envelope(s.token, s.userName, "UserEdit");
  envelope.SetEscaped("User_Tel", m.Text(kProfile, "编辑框2"))
      .SetEscaped("User_ChName", m.Text(kProfile, "编辑框5"))
      .SetEscaped("User_Alipay", m.Text(kProfile, "编辑框6"))
      .SetEscaped("User_QQ", m.Text(kProfile, "编辑框3"))
      .SetEscaped("User_Email", m.Text(kProfile, "编辑框4"));
  const std::string reply = ApiCall(envelope, BodyMode::FieldEscape);
  m.MessageBox(reply == "1|" ? std::string("修改成功") : ReplyMessage(reply), "提示",
               MessageIcon::Information, MessageButtons::Ok, kProfile);
}

void FillChangePassword(Shell& shell) {
  shell.model.SetText(kChangePassword, "编辑框1", Session().UserName());
  shell.model.SetEnabled(kChangePassword, "编辑框1", false);
}

void ChangePassword(Shell& shell) {
  FormCatalogue& m = shell.model;
  const std::string password = m.Text(kChangePassword, "编辑框2");
  // As on the registration form, the hint is no password: sending it would make the hint
  // text the account's new password without the user ever typing it.
  if (password.empty() || password == kChangePasswordHint) {
    m.MessageBox("新密码 不允许为空", "提示", MessageIcon::Information, MessageButtons::Ok,
                 kChangePassword);
    return;
  }
  SessionTexts s = Session().Snapshot();
  ApiEnvelope envelope(s.token, s.userName, "UpdateUserPassword");
  envelope.SetEscaped("User_Name", s.userName).SetEscaped("User_Password", password);
  const std::string reply = ApiCall(envelope, BodyMode::FieldEscape);
  if (reply == "1|") {
    m.MessageBox("修改成功,请重新登录", "提示", MessageIcon::Information, MessageButtons::Ok,
                 kChangePassword);
    shell.quit();
  } else {
    m.MessageBox(ReplyMessage(reply), "提示", MessageIcon::Information, MessageButtons::Ok,
                 kChangePassword);
  }
}
