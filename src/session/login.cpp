#include "session/login.h"

#include "net/gbk.h"
#include "net/text.h"
#include "protocol/api_call.h"
#include "protocol/password_cipher.h"
#include "script/json_document.h"
#include "session/captcha.h"
#include "session/heartbeat.h"
#include "session/session_state.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "session/units.h"
#include "ui/model.h"

using namespace sms::text;

using namespace sms::session::units;

using namespace sms::net;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

namespace sms::session {

namespace {

// The first check that fails, or the empty text.
std::string LoginProblem(const std::string& account, const std::string& password,
                         const std::string& captcha) {
  if (account.empty()) return "请输入账号";
  if (password.empty()) return "请输入密码";
  if (captcha.empty()) return "请输入验证码";
  if (GbkLength(captcha) != 5) return "验证码错误";
  return {};
}

// A reply that reads as the platform's list of users (a JSON array of objects), whether or not
// it holds a token.
bool IsUserReply(const std::string& reply) {
  JsonDocument doc;
  doc.Clear();
  return doc.Parse(reply) && doc.Count("") > 0;
}

void StoreUser(const std::string& reply) {
  JsonDocument doc;
  doc.Clear();
  doc.Parse(reply);
  Session().Update([&](SessionTexts& t) {
    t.userName = doc.GetText("[0]['User_Name']");
    t.token = doc.GetText("[0]['User_Token']");
    t.telephone = doc.GetText("[0]['User_Tel']");
    t.personalName = doc.GetText("[0]['User_ChName']");
    t.paymentAccount = doc.GetText("[0]['User_Alipay']");
    t.qqNumber = doc.GetText("[0]['User_QQ']");
    t.email = doc.GetText("[0]['User_Email']");
  });
}

}  // namespace

void InstallLogin(WorkflowContext& c) {
  FormCatalogue& m = c.model;
  c.On(kMain, kLoginButton, EventKind::Click, [&c] { Login(c); });
  c.On(kMain, kRemember, EventKind::Click, [&c] { RememberSwitch(c); });
  c.On(kMain, kLoginCaptchaPicture, EventKind::Click,
       [&c, &m] { c.Spawn([&m] { FetchCaptcha(m, CaptchaKind::Login); }); });
  c.On(kMain, kRegistrationCaptchaPicture, EventKind::Click,
       [&c, &m] { c.Spawn([&m] { FetchCaptcha(m, CaptchaKind::Registration); }); });
}

void Login(WorkflowContext& c) {
  FormCatalogue& m = c.model;
  const std::string account = m.Text(kMain, kAccount);
  const std::string password = m.Text(kMain, kPassword);
  const std::string captcha = m.Text(kMain, kLoginCaptcha);
  if (std::string problem = LoginProblem(account, password, captcha); !problem.empty()) {
    m.MessageBox(problem, "登陆");
    return;
  }

  // A password box that still holds the remembered cipher text is sent as it is; anything
  // else the user typed is enciphered first.
  const std::string remembered = c.passwords.Read(m);
  const std::string sentPassword =
      password == remembered ? Trim(password) : PasswordCipher(Trim(password));
  ApiEnvelope envelope;
  envelope.Set("act", "Login")
      .Set("VerifyCodeID", Session().Get(&SessionTexts::loginCaptchaId))
      .Set("VerifyCode", Trim(captcha))
      .Set("Name", Trim(account))
      .Set("Password", sentPassword);
  const std::string reply = CallPlatform(m, envelope, BodyMode::WholeTextEscape);

  if (ReplyStatus(reply) == "0") {
    m.MessageBox(ReplyMessage(reply));
    c.Spawn([&m] { FetchCaptcha(m, CaptchaKind::Login); });
    return;
  }
  if (!IsUserReply(reply)) {
    // No answer the client can read: the session keeps what it had, the user learns that the
    // platform did not answer, and gets a new captcha, since the platform may have used up the
    // one sent.
    m.MessageBox(kNoAnswerText);
    c.Spawn([&m] { FetchCaptcha(m, CaptchaKind::Login); });
    return;
  }
  StoreUser(reply);
  if (Session().Token().empty()) {
    m.MessageBox("系统错误");
    return;
  }

  c.Spawn([&c] { PostLoginSetup(c); });
  m.SetTimerPeriod(kMain, kHeartbeatTimer, 1);

  if (m.Checked(kMain, kRemember)) {
    // Remember what was sent: the cipher of the trimmed password. Enciphering the untrimmed
    // box text would store a password the platform never accepted, and the next remembered
    // login with it would be refused.
    c.passwords.Remember(m, account, sentPassword);
  } else {
    c.passwords.Forget(m, account);
  }
}

void RememberSwitch(WorkflowContext& c) {
  c.config.Write(kConfigRemember, c.model.Checked(kMain, kRemember) ? "1" : "0");
}

void PostLoginSetup(WorkflowContext& c) {
  FormCatalogue& m = c.model;
  ShowOnStrip(m, kStripName, Session().UserName());

  for (int page = 0; page <= kLastWorkingPage; ++page)
    m.SetPageSelectable(kMain, kTabs, page, true);
  m.SetPageSelectable(kMain, kTabs, kLoginPage, false);
  m.SetTimerPeriod(kMain, kNoticeTimer, 100);

  c.StartLoggedInActions();
}

}  // namespace sms::session
