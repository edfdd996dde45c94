// Parameters, captcha, login, heartbeat, registration and account maintenance.

#include <cctype>

#include "api_help.h"
#include "password_hash.h"
#include "protocol/password_cipher.h"
#include "sim_server.h"

using namespace sms::protocol;

using nlohmann::json;

namespace platform_sim {
namespace {

// The only security questions Reg accepts; the submitted text must equal one of them byte for
// byte.
constexpr std::string_view kQuestions[] = {"您的父亲姓名是？", "您的母亲姓名是？", "您的爱人生日是？",
                                           "您的梦想是？", "您最重要的日子是？"};

// Links are built from the Host the request came in on, so the picture and API help point back at
// whatever address the client used. The reply is an array of Para_Key/Para_Value objects.
Reply PagPara(Call& call) {
  const std::string base = "http://" + call.host;
  json rows = json::array();
  auto add = [&](const char* key, const std::string& value) {
    rows.push_back({{"Para_Key", key}, {"Para_Value", value}});
  };
  add("U_LoginText", "短信验证码平台(本地模拟)");
  add("U_FormText", "短信验证码平台 - platform-sim");
  add("U_Notice",
      "欢迎使用本地模拟平台 platform-sim。\r\n"
      "演示账号: demo  密码: demo123\r\n"
      "取号后几秒钟内验证码自动到达, 收到验证码时扣费。\r\n"
      "演示充值交易号: 2026010122001400000000000001 至 2026010122001400000000000010, 每个只能使用一次。");
  add("U_AliPic", base + "/pic/alipay.png");
  add("U_ApiSite", base + std::string(kApiHelpPath));
  add("U_AliName", "模拟平台收款账户");
  add("U_Regist", "1");
  return Reply{rows.dump()};
}

// Accepts 1 to 64 characters, each a letter or digit as isalnum judges it; the cast keeps bytes
// above 127 from reaching isalnum as negative values.
bool IsCaptchaId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The id is checked before IssueCaptcha sees it, and the reply body is the image bytes with a PNG
// content type.
Reply VerifyCode(Call& call) {
  std::string id = call.Field("verifyCodeID");
  if (!IsCaptchaId(id)) throw Refusal{"验证码ID无效"};
  return Reply{call.sim.IssueCaptcha(id), "image/png"};
}

// A one-element array with every number sent as a string, the balance formatted by FormatMoney.
json UserJson(const UserRow& u) {
  return json::array({{{"User_ID", std::to_string(u.id)},
                       {"User_Name", u.name},
                       {"User_Token", u.token},
                       {"User_Tel", u.tel},
                       {"User_ChName", u.chname},
                       {"User_Alipay", u.alipay},
                       {"User_QQ", u.qq},
                       {"User_Email", u.email},
                       {"User_Money", FormatMoney(u.balance)},
                       {"User_Level", u.level},
                       {"User_Points", std::to_string(u.points)}}});
}

// Checks run in a fixed order: captcha, empty name, account lookup, lock, password. An unknown
// name and a wrong password get the same refusal text.
Reply Login(Call& call) {
  std::string captcha_id = call.Field("VerifyCodeID");
  std::string captcha = call.Field("VerifyCode");
  std::string name = Trim(call.Field("Name"));
  std::string cipher = Trim(call.Field("Password"));
  if (!call.sim.CheckCaptcha(captcha_id, captcha)) throw Refusal{"验证码错误"};
  if (name.empty()) throw Refusal{"请输入账号"};
  auto q = call.store().Prepare("SELECT id, password, name FROM users WHERE name = ?");
  q.Bind(1, name);
  if (!q.Step()) throw Refusal{"账号或密码错误"};
  std::int64_t id = q.Int(0);
  std::string stored = q.Text(1);
  std::string account = q.Text(2);
  // Guessing is slowed down per account: after a few wrong passwords in a row the account takes
  // no login, not even the right one, for a while.
  auto& failures = call.sim.login_failures[account];
  if (failures.locked_until > call.now) {
    // Remaining milliseconds rounded up to whole seconds: 1500 ms left gives (1500 + 999) / 1000 =
    // 2.
    std::int64_t seconds = (failures.locked_until - call.now + 999) / 1000;
    throw Refusal{"密码错误次数过多,请" + std::to_string(seconds) + "秒后再试"};
  }
  // A cipher text that does not decrypt counts as a wrong password and adds to the failures.
  auto password = PasswordDecipher(cipher);
  if (!password || !VerifyPassword(*password, stored)) {
    // The count restarts at zero when the lock begins, so after the lock runs out the account
    // again gets kMaxLoginFailures tries.
    if (++failures.count >= kMaxLoginFailures) {
      failures.count = 0;
      failures.locked_until = call.now + kLoginLockMs;
    }
    throw Refusal{"账号或密码错误"};
  }
  // A right password clears the record, so earlier misses no longer count toward a lock.
  call.sim.login_failures.erase(account);
  // A new login ends the previous session of the account.
  std::string token = RandomHex(call.sim.rng, 32);
  call.store()
      .Prepare("UPDATE users SET token = ?, token_expires = ? WHERE id = ?")
      .Bind(1, token).Bind(2, call.now + kSessionLifetimeMs).Bind(3, id)
      .Run();
  // The user is loaded again after the update so the reply carries the new token.
  return Reply{UserJson(LoadUser(call.store(), id)).dump()};
}

// Reads call.user, the session user of the call; the reply is "1|balance|level|points".
Reply UserHeartTick(Call& call) {
  const UserRow& u = call.user;
  return Reply{"1|" + FormatMoney(u.balance) + "|" + u.level + "|" + std::to_string(u.points)};
}

// The length is the one GbkLength reports, and it must be between 3 and 30 inclusive.
void CheckPassword(const std::string& password, const char* what) {
  size_t n = GbkLength(password);
  if (n < 3 || n > 30) throw Refusal{std::string(what) + "长度必须在3-30之间"};
}

// After lowercasing, each byte must be an ASCII digit, a letter a-z, '@' or '.'. An empty name
// passes here, which is why Reg tests for empty first.
bool ValidUserName(const std::string& name) {
  for (char c : name) {
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!(std::isdigit(static_cast<unsigned char>(l)) || (l >= 'a' && l <= 'z') || l == '@' || l == '.')) return false;
  }
  return true;
}

// Each rule throws its own refusal, so the first failing check in this order decides the message;
// the captcha is checked before anything else.
Reply Reg(Call& call) {
  std::string captcha_id = call.Field("VerifyCodeID");
  std::string captcha = call.Field("VerifyCode");
  std::string name = Trim(call.Field("Name"));
  // Apostrophes are restored from the escaping, so a password with one matches the login
  // cipher, which keeps the apostrophe.
  std::string password = call.Field("Password");
  std::string password1 = call.Field("Password1");
  std::string tel = Trim(call.OptionalField("Tel"));
  std::string chname = Trim(call.OptionalField("ChName"));
  std::string alipay = Trim(call.OptionalField("Alipay"));
  std::string qq = Trim(call.OptionalField("QQ"));
  std::string email = Trim(call.Field("Email"));
  std::string question = call.Field("Question");
  std::string answer = Trim(call.Field("Answer"));

  if (!call.sim.CheckCaptcha(captcha_id, captcha)) throw Refusal{"验证码错误"};
  if (name.empty()) throw Refusal{"用户名不允许为空"};
  if (!ValidUserName(name)) throw Refusal{"用户名只能包含字母、数字、@和."};
  // ValidUserName has already allowed only ASCII, so this byte count is also the character count.
  if (name.size() < 4 || name.size() > 30) throw Refusal{"用户名长度必须在4-30之间"};
  CheckPassword(password, "密码");
  // The confirmation is compared only after the length check, so a too-short password is reported
  // as too short even when the two differ.
  if (password != password1) throw Refusal{"密码与确认密码不一致"};
  if (email.find('@') == std::string::npos) throw Refusal{"请输入正确的邮箱"};
  bool known_question = false;
  for (auto q : kQuestions) known_question = known_question || q == question;
  if (!known_question) throw Refusal{"请选择安全问题"};
  if (answer.empty()) throw Refusal{"问题答案不允许为空"};
  // Each optional profile field and the answer is limited to 64 by GbkLength; the name and
  // password have their own limits above.
  for (const std::string* field : {&tel, &chname, &alipay, &qq, &email, &answer}) {
    if (GbkLength(*field) > 64) throw Refusal{"资料过长,每项最多64个字节"};
  }
  auto exists = call.store().Prepare("SELECT 1 FROM users WHERE name = ?");
  exists.Bind(1, name);
  // A duplicate name is refused here, before the insert.
  if (exists.Step()) throw Refusal{"用户名已存在"};
  // A new account starts with balance 0, level VIP0 and 0 points. It stores the hash of the
  // password, not the password, and gets an api_name of "api_" followed by random hex.
  call.store()
      .Prepare("INSERT INTO users(name, password, tel, chname, alipay, qq, email, question, answer, "
               "balance, level, points, api_name, created) VALUES(?,?,?,?,?,?,?,?,?,0,'VIP0',0,?,?)")
      .Bind(1, name).Bind(2, HashPassword(password)).Bind(3, tel).Bind(4, chname).Bind(5, alipay).Bind(6, qq)
      .Bind(7, email).Bind(8, question).Bind(9, answer)
      .Bind(10, "api_" + RandomHex(call.sim.rng, 12)).Bind(11, call.now)
      .Run();
  return Reply{"1|注册成功"};
}

// The question must match the stored text exactly, and the answer is trimmed as it was at
// registration, so surrounding spaces do not matter.
Reply QueryApiName(Call& call) {
  std::string question = call.Field("Question");
  std::string answer = Trim(call.Field("Answer"));
  if (question != call.user.question || answer != call.user.answer) throw Refusal{"安全问题或答案错误"};
  return Reply{"1|" + call.user.api_name};
}

// All five fields are overwritten, and empty values are allowed and clear a field. The email is
// checked only when it is given, unlike Reg, which requires one.
Reply UserEdit(Call& call) {
  std::string tel = Trim(call.Field("User_Tel"));
  std::string chname = Trim(call.Field("User_ChName"));
  std::string alipay = Trim(call.Field("User_Alipay"));
  std::string qq = Trim(call.Field("User_QQ"));
  std::string email = Trim(call.Field("User_Email"));
  for (const std::string* field : {&tel, &chname, &alipay, &qq, &email}) {
    if (GbkLength(*field) > 64) throw Refusal{"资料过长,每项最多64个字节"};
  }
  if (!email.empty() && email.find('@') == std::string::npos) throw Refusal{"请输入正确的邮箱"};
  call.store()
      .Prepare("UPDATE users SET tel = ?, chname = ?, alipay = ?, qq = ?, email = ? WHERE id = ?")
      .Bind(1, tel).Bind(2, chname).Bind(3, alipay).Bind(4, qq).Bind(5, email).Bind(6, call.user.id)
      .Run();
  return Reply{"1|"};
}

// The name is compared with the session user's name through sqlite3_stricmp, which ignores ASCII
// case, so only the logged-in account's password can change.
Reply UpdateUserPassword(Call& call) {
  std::string name = Trim(call.Field("User_Name"));
  std::string password = call.Field("User_Password");
  if (sqlite3_stricmp(name.c_str(), call.user.name.c_str()) != 0) throw Refusal{"只能修改当前登录账号的密码"};
  // A password equal to this exact text is refused as if no new password were given.
  if (password == "长度必须再3-30之间") throw Refusal{"请输入新密码"};
  CheckPassword(password, "密码");
  // The session ends with the change: the user logs in again with the new password.
  call.store()
      .Prepare("UPDATE users SET password = ?, token = '', token_expires = 0 WHERE id = ?")
      .Bind(1, HashPassword(password)).Bind(2, call.user.id)
      .Run();
  return Reply{"1|"};
}

}  // namespace

// Each entry gives the operation name, how its body is read, a flag, the handler, and for kField
// entries the field names. The flag is true for exactly the handlers that read call.user.
const std::vector<OperationInfo>& AccountOperations() {
  static const std::vector<OperationInfo> ops = {
      {"PagPara", BodyMode::kPlain, false, PagPara, {}},
      {"verifyCode", BodyMode::kPlain, false, VerifyCode, {}},
      {"Login", BodyMode::kWholeText, false, Login, {}},
      {"UserHeartTick", BodyMode::kWholeText, true, UserHeartTick, {}},
      {"Reg", BodyMode::kWholeText, false, Reg, {}},
      {"QueryApiName", BodyMode::kField, true, QueryApiName, {"Question", "Answer"}},
      {"UserEdit", BodyMode::kField, true, UserEdit,
       {"User_Tel", "User_ChName", "User_Alipay", "User_QQ", "User_Email"}},
      {"UpdateUserPassword", BodyMode::kField, true, UpdateUserPassword, {"User_Name", "User_Password"}},
  };
  return ops;
}

}  // namespace platform_sim
