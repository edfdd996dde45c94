/*
 * Checks the registration form field by field and returns the first problem's message, or the
 * empty text when every check passes. The order of the checks decides which message the user sees.
 * Lengths are GBK lengths, and a field that still shows its hint counts as empty.
 */
#include <cctype>

#include "net/gbk.h"
#include "net/text.h"
#include "session/account.h"

using namespace sms::text;

using namespace sms::net;

namespace sms::session {

std::string WithoutBlanks(const std::string& text) {
  return Replace(text, " ");
}

namespace {

bool EmptyOrHint(const std::string& text, const char* hint) {
  return text.empty() || text == hint;
}

// Account names are plain ASCII: digits, letters (either case), "@" and ".".
bool AllowedNameCharacters(const std::string& name) {
  for (unsigned char c : name) {
    // Lowering first lets one range cover both cases; any byte above 127, as in Chinese text,
    // fails.
    unsigned char lower = static_cast<unsigned char>(std::tolower(c));
    bool ok = (lower >= '0' && lower <= '9') || (lower >= 'a' && lower <= 'z') || lower == '@' ||
              lower == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string RegistrationProblem(const RegistrationForm& form) {
  if (EmptyOrHint(form.name, kRegistrationHint)) return "用户名 不允许为空";
  if (EmptyOrHint(form.password, kRegistrationHint)) return "密码 不允许为空";
  if (EmptyOrHint(form.password2, kRegistrationHint)) return "确认密码 不允许为空";
  if (form.answer.empty()) return "问题答案 不允许为空";
  if (!AllowedNameCharacters(form.name)) return "注册不支持中文或字符";
  const size_t nameLength = GbkLength(form.name);
  // A name must be 4 to 30 long: "abc" (3) fails here, while a password of length 3 passes below.
  if (nameLength <= 3) return "用户名长度必须大于3位。";
  if (nameLength > 30) return "用户名长度必须小于30位。";
  const size_t passwordLength = GbkLength(form.password);
  if (passwordLength < 3) return "密码长度必须大于3位。";
  if (passwordLength > 30) return "密码长度必须小于30位。";
  const size_t password2Length = GbkLength(form.password2);
  if (password2Length < 3) return "确认密码长度必须大于3位。";
  if (password2Length > 30) return "确认密码长度必须小于30位。";
  if (form.password != form.password2) return "密码与确认密码不一致。";
  if (EmptyOrHint(form.email, kMailboxHint)) return "邮箱 不允许为空";
  // A negative Find means absent; the "@" test comes first, so a missing "@" gets its own message.
  if (Find(form.email, "@") < 0) return "请输入 正确的QQ邮箱";
  if (Find(form.email, kQqMailDomain) < 0) return "必须使用QQ邮箱";
  if (form.questionIndex < 1) return "请选择 安全问题";
  if (form.captcha.empty()) return "验证码 不允许为空";
  if (GbkLength(form.captcha) != 5) return "验证码错误";
  return {};
}

}  // namespace sms::session
