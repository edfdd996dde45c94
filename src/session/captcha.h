#pragma once
// The captcha pictures of the login page: one for the login form, one for registration.
// Each fetch makes a fresh random ID, stores it in the session and asks the platform for the
// picture that belongs to it.
#include <string>

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::session {

enum class CaptchaKind { Login, Registration };

// 32 lower-case hexadecimal digits: the MD5 digest of 10 random lower-case letters.
std::string NewCaptchaId();
// MD5 of bytes, as 32 lower-case hexadecimal digits.
std::string Md5Hex(const std::string& bytes);
// {"act":"verifyCode","verifyCodeID":"<id>"} without blanks.
std::string CaptchaRequestBody(const std::string& id);

// One fetch, on the calling thread (callers start it on a worker). No reply leaves an empty
// picture; nothing is shown to the user.
void FetchCaptcha(sms::ui::FormCatalogue& model, CaptchaKind kind);

}  // namespace sms::session
