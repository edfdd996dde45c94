#pragma once
// The process-wide texts of one run of the client: where the platform is, who is logged in,
// and the parameters the platform sent at start. Every workflow reads them; start-up, the
// captcha fetches and the login write them.
#include <functional>
#include <mutex>
#include <string>

namespace sms::session {

struct SessionTexts {
  std::string endpointUrl;  // "http://" + host + "/yui.ashx"
  // Filled by an accepted login.
  std::string userName;  // sent as Name
  std::string token;     // sent as Token
  std::string telephone;
  std::string personalName;
  std::string paymentAccount;
  std::string qqNumber;
  std::string email;
  // The captcha each form shows now; a new fetch replaces it.
  std::string loginCaptchaId;
  std::string registrationCaptchaId;
  // Platform parameters (PagPara).
  std::string noticeText;             // U_Notice
  std::string paymentPictureAddress;  // U_AliPic
  std::string apiHelpAddress;         // U_ApiSite
  std::string paymentAccountName;     // U_AliName
  std::string registrationSwitch;     // U_Regist
};

// The texts are written by a few threads (captcha workers, start-up, login) and read by all.
// A std::string is not safe to read while another thread assigns it, so every access goes
// through one small lock; reads return copies.
class SessionState {
 public:
  SessionTexts Snapshot() const {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_;
  }
  void Update(const std::function<void(SessionTexts&)>& change) {
    std::lock_guard<std::mutex> hold(lock_);
    change(texts_);
  }
  void Reset() {
    Update([](SessionTexts& t) { t = SessionTexts{}; });
  }

  std::string Get(std::string SessionTexts::*field) const {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_.*field;
  }
  void Set(std::string SessionTexts::*field, std::string value) {
    std::lock_guard<std::mutex> hold(lock_);
    texts_.*field = std::move(value);
  }

  std::string EndpointUrl() const { return Get(&SessionTexts::endpointUrl); }
  std::string UserName() const { return Get(&SessionTexts::userName); }
  std::string Token() const { return Get(&SessionTexts::token); }

 private:
  mutable std::mutex lock_;
  SessionTexts texts_;
};

// The one session of this process.
SessionState& Session();

}  // namespace sms::session
