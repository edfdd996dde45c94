#pragma once
// Registration on the login page, and the account windows of a logged-in user: the identity
// check, the profile, the password change and revealing the API name.
#include <string>

namespace sms::session {

class WorkflowContext;

// The registration form after blanks were removed from its eight boxes.
struct RegistrationForm {
  std::string name;
  std::string password;
  std::string password2;
  std::string telephone;
  std::string personalName;
  std::string paymentAccount;
  std::string qq;
  std::string email;
  int questionIndex = 0;
  std::string question;
  std::string answer;
  std::string captcha;
};

inline constexpr const char* kRegistrationHint = "长度必须在3-30之间";
inline constexpr const char* kMailboxHint = "用于找回安全问题答案";
inline constexpr const char* kChangePasswordHint = "长度必须再3-30之间";
inline constexpr const char* kQqMailDomain = "qq.com";
// "显示API帮助" when the platform named no address.
inline constexpr const char* kNoApiHelpText = "平台没有提供API帮助地址";

// The first failing registration check's message, or the empty text when the form may be sent.
std::string RegistrationProblem(const RegistrationForm& form);
// Every ASCII space removed.
std::string WithoutBlanks(const std::string& text);

// Identity-check purposes: what a passed check unlocks.
inline constexpr int kPurposeProfile = 1;
inline constexpr int kPurposeApiName = 2;

// Attaches registration, the API name and help buttons, the profile link of the status strip
// and the identity, profile and password windows.
void InstallAccount(WorkflowContext& context);

}  // namespace sms::session
