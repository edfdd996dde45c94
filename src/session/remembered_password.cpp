/*
 * Moves the remembered cipher text between the secret store and Config.ini. Each method reads
 * Config.ini on the calling thread, makes its store calls inside AwaitOffWindowThread, then writes
 * Config.ini from what the store reported. A null or failing store leaves the password in
 * Config.ini, and the hint says so once.
 */
#include "session/remembered_password.h"

#include "session/units.h"
#include "ui/model.h"

using namespace sms::ui;

namespace sms::session {

RememberedPassword::RememberedPassword(std::shared_ptr<SecretStore> store, const ConfigFile& config)
    : store_(std::move(store)), config_(config) {}

std::string RememberedPassword::Read(FormCatalogue& m) {
  const std::string inConfig = config_.Read(kConfigPassword);
  const std::string user = config_.Read(kConfigUserName);
  std::optional<std::string> kept;
  m.AwaitOffWindowThread([&] {
    if (!store_) return;
    // Asked even when Config.ini answers, so a missing service is said at start-up.
    if (!inConfig.empty() || user.empty())
      kept = store_->Available() ? std::optional<std::string>("") : std::nullopt;
    else
      kept = store_->Lookup(user);
  });
  if (!kept) SayKeptInConfig(m);
  // Config.ini's 密码 wins when set; otherwise a missing store gives Config.ini's empty text and a
  // reachable one its lookup.
  if (!inConfig.empty() || !kept) return inConfig;
  return *kept;
}

void RememberedPassword::Remember(FormCatalogue& m, const std::string& user,
                                  const std::string& cipher) {
  const std::string before = config_.Read(kConfigUserName);
  const std::string inConfig = config_.Read(kConfigPassword);
  bool kept = false;
  m.AwaitOffWindowThread([&] {
    // An empty name could never be looked up again.
    if (!store_ || user.empty()) return;
    kept = store_->Store(user, cipher);
    // One remembered account, as Config.ini has one 用户名.
    if (kept && !before.empty() && before != user) store_->Erase(before);
  });
  if (kept) {
    // Once the service holds it, a leftover 密码 is cleared; the write happens only when one is
    // there.
    if (!inConfig.empty()) config_.Write(kConfigPassword, "");
  } else {
    if (!user.empty()) SayKeptInConfig(m);
    if (inConfig != cipher) config_.Write(kConfigPassword, cipher);
  }
  config_.Write(kConfigUserName, user);
}

void RememberedPassword::Forget(FormCatalogue& m, const std::string& user) {
  const std::string before = config_.Read(kConfigUserName);
  bool reached = true;
  m.AwaitOffWindowThread([&] {
    if (!store_) return;
    if (!before.empty()) reached = store_->Erase(before);
    // When the names differ, both are erased, and reached ends false if either erase failed.
    if (!user.empty() && user != before) reached = store_->Erase(user) && reached;
  });
  if (!reached) SayKeptInConfig(m);
  config_.Write(kConfigPassword, "");
  config_.Write(kConfigUserName, "");
}

void RememberedPassword::Replace(FormCatalogue& m, const std::string& cipher) {
  if (Read(m).empty()) return;
  Remember(m, config_.Read(kConfigUserName), cipher);
}

void RememberedPassword::SayKeptInConfig(FormCatalogue& m) {
  // exchange lets only the first caller, on any thread, set the hint.
  if (said_.exchange(true)) return;
  m.SetCaption(units::kMain, kLoginHint, kPasswordInConfigHint);
}

}  // namespace sms::session
