/*
 * Tests RegistrationProblem, which runs the registration form's checks in a fixed order and
 * returns the message of the first one that fails, or an empty string when the form passes. It
 * also tests WithoutBlanks. Each case starts from Good(), a form that passes every check, and
 * changes one or two fields. The expected message therefore shows both the rule that fails and
 * that no earlier check fires.
 */
#include <gtest/gtest.h>

#include "session/account.h"

using namespace sms::session;

namespace {

// Built, not assigned member by member: GCC 12 at -O3 reports a false overlap (-Wrestrict) in
// std::string's assignment from a literal once this is inlined.
RegistrationForm Good() {
  // Every field passes: a four-byte name, matching three-byte passwords, a qq.com mailbox,
  // question 1 and a five-byte captcha.
  return RegistrationForm{.name = "abc1",
                          .password = "pw1",
                          .password2 = "pw1",
                          .telephone = "13800000000",
                          .email = "a@qq.com",
                          .questionIndex = 1,
                          .question = "您的父亲姓名是？",
                          .answer = "x",
                          .captcha = "ab12c"};
}

// A change function rather than a whole form, so each case differs from Good() only in the fields
// it names; captureless lambdas convert to the pointer.
struct Case {
  const char* what;
  void (*change)(RegistrationForm&);
  const char* message;
};

TEST(RegistrationChecks, FirstFailingCheckGivesItsMessage) {
  // Lengths count bytes: names need 4 to 30, passwords 3 to 30. The passing name AbZ.9@x shows
  // that letters of both cases, digits, '.' and '@' are allowed. The mailbox must end in
  // lower-case qq.com, and question indexes 0 and -1 both count as none.
  const Case cases[] = {
      {"valid", [](RegistrationForm&) {}, ""},
      {"empty name", [](RegistrationForm& f) { f.name = ""; }, "用户名 不允许为空"},
      {"name is hint", [](RegistrationForm& f) { f.name = kRegistrationHint; },
       "用户名 不允许为空"},
      {"empty password", [](RegistrationForm& f) { f.password = ""; }, "密码 不允许为空"},
      {"password is hint", [](RegistrationForm& f) { f.password = kRegistrationHint; },
       "密码 不允许为空"},
      {"empty again", [](RegistrationForm& f) { f.password2 = ""; }, "确认密码 不允许为空"},
      {"again is hint", [](RegistrationForm& f) { f.password2 = kRegistrationHint; },
       "确认密码 不允许为空"},
      {"empty answer before name rules",
       [](RegistrationForm& f) {
         // The empty answer wins over the underscore, so every emptiness check runs before the
         // name's character rule.
         f.answer = "";
         f.name = "a_b";
       },
       "问题答案 不允许为空"},
      {"underscore", [](RegistrationForm& f) { f.name = "ab_cd"; }, "注册不支持中文或字符"},
      {"hyphen", [](RegistrationForm& f) { f.name = "ab-cd"; }, "注册不支持中文或字符"},
      {"chinese", [](RegistrationForm& f) { f.name = "张三丰"; }, "注册不支持中文或字符"},
      {"all allowed kinds", [](RegistrationForm& f) { f.name = "AbZ.9@x"; }, ""},
      {"name of 3", [](RegistrationForm& f) { f.name = "abc"; }, "用户名长度必须大于3位。"},
      {"name of 30", [](RegistrationForm& f) { f.name = std::string(30, 'a'); }, ""},
      {"name of 31", [](RegistrationForm& f) { f.name = std::string(31, 'a'); },
       "用户名长度必须小于30位。"},
      {"password of 2", [](RegistrationForm& f) { f.password = f.password2 = "ab"; },
       "密码长度必须大于3位。"},
      {"password of 3 passes", [](RegistrationForm& f) { f.password = f.password2 = "abc"; }, ""},
      {"password of 31",
       [](RegistrationForm& f) { f.password = f.password2 = std::string(31, 'p'); },
       "密码长度必须小于30位。"},
      {"chinese password counts gbk bytes",  // 16 characters, 32 bytes
       [](RegistrationForm& f) { f.password = f.password2 = "密码密码密码密码密码密码密码密码"; },
       "密码长度必须小于30位。"},
      {"again of 2", [](RegistrationForm& f) { f.password2 = "ab"; }, "确认密码长度必须大于3位。"},
      {"again of 31", [](RegistrationForm& f) { f.password2 = std::string(31, 'p'); },
       "确认密码长度必须小于30位。"},
      {"mismatch", [](RegistrationForm& f) { f.password2 = "pw2"; }, "密码与确认密码不一致。"},
      {"empty mailbox", [](RegistrationForm& f) { f.email = ""; }, "邮箱 不允许为空"},
      {"mailbox is hint", [](RegistrationForm& f) { f.email = kMailboxHint; }, "邮箱 不允许为空"},
      {"domain only", [](RegistrationForm& f) { f.email = "qq.com"; }, "请输入 正确的QQ邮箱"},
      {"other domain", [](RegistrationForm& f) { f.email = "a@163.com"; }, "必须使用QQ邮箱"},
      {"domain is case-sensitive", [](RegistrationForm& f) { f.email = "a@QQ.COM"; },
       "必须使用QQ邮箱"},
      {"no question", [](RegistrationForm& f) { f.questionIndex = 0; }, "请选择 安全问题"},
      {"nothing selected", [](RegistrationForm& f) { f.questionIndex = -1; }, "请选择 安全问题"},
      {"empty captcha", [](RegistrationForm& f) { f.captcha = ""; }, "验证码 不允许为空"},
      {"captcha of 4", [](RegistrationForm& f) { f.captcha = "abcd"; }, "验证码错误"},
      {"captcha of 6", [](RegistrationForm& f) { f.captcha = "abcdef"; }, "验证码错误"},
      {"captcha with blank", [](RegistrationForm& f) { f.captcha = "abcde "; }, "验证码错误"},
  };
  for (const Case& c : cases) {
    RegistrationForm f = Good();
    c.change(f);
    // what names the failing case, since one test covers every row.
    EXPECT_EQ(RegistrationProblem(f), c.message) << c.what;
  }
}

TEST(RegistrationChecks, BlanksAreRemovedEverywhere) {
  // Blanks are removed anywhere, inside and at both ends.
  EXPECT_EQ(WithoutBlanks(" ab c1 "), "abc1");
  // Only spaces go: the tab stays.
  EXPECT_EQ(WithoutBlanks("\t张 三"), "\t张三");
}

}  // namespace
