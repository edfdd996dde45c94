#pragma once
// The login form's remembered password: its cipher text, exactly what the login sends. Kept in
// the desktop's secret service when one runs; Config.ini then keeps only the account name and
// the tick box. Without a secret service it stays in Config.ini's 密码 (an owner-only file), and
// the login page's hint says so once.
//
// Each call may wait on the secret service; on the window thread it waits without freezing the
// window (FormCatalogue::AwaitOffWindowThread).
#include <atomic>
#include <memory>
#include <string>

#include "session/config_file.h"
#include "session/secret_store.h"

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::session {

// Shown in the login page's hint when no secret service keeps the password.
inline constexpr const char* kPasswordInConfigHint = "未找到系统密钥环，密码将保存在Config.ini中";
inline constexpr const char* kLoginHint = "透明标签45";

class RememberedPassword {
 public:
  // `store` may be null: no secret service, Config.ini keeps the password.
  RememberedPassword(std::shared_ptr<SecretStore> store, const ConfigFile& config);

  // The remembered cipher text of Config.ini's 用户名, or the empty text. A 密码 still in
  // Config.ini (written before the secret service was used, or while it was unavailable) is
  // the newer one and wins until the next accepted login moves it.
  std::string Read(sms::ui::FormCatalogue& model);
  // After an accepted login with the remember box ticked: keeps `cipher` for `user` (as typed)
  // and makes `user` the remembered account. With a secret service, 密码 leaves Config.ini and
  // a different account remembered before is forgotten.
  void Remember(sms::ui::FormCatalogue& model, const std::string& user, const std::string& cipher);
  // After an accepted login with the box not ticked: no account and no password remembered,
  // neither the one remembered so far nor `user`'s.
  void Forget(sms::ui::FormCatalogue& model, const std::string& user);
  // After a password change: a remembered password becomes `cipher`; nothing is remembered
  // when nothing was.
  void Replace(sms::ui::FormCatalogue& model, const std::string& cipher);

 private:
  // The login page's hint names Config.ini the first time the service is found missing.
  void SayKeptInConfig(sms::ui::FormCatalogue& model);

  const std::shared_ptr<SecretStore> store_;
  const ConfigFile& config_;
  std::atomic<bool> said_{false};
};

}  // namespace sms::session
