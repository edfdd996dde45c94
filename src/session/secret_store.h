#pragma once
// Where the remembered password (its cipher text, as the login sends it) is kept: the desktop's
// secret service when one runs, keyed by the account name. The interface lets the session run
// against the real service, a test's fake, or none at all (Config.ini then keeps it).
#include <memory>
#include <optional>
#include <string>

namespace sms::session {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Every call may wait on the desktop's message bus (within the store's time limit). On the
  // window thread call them only inside FormCatalogue::AwaitOffWindowThread.
  //
  // False when there is no service to keep secrets (no session bus, no service, or one that
  // does not answer in time).
  virtual bool Available() = 0;
  // The secret kept for `user`; the empty text when none is; nullopt when the service is
  // unavailable.
  virtual std::optional<std::string> Lookup(const std::string& user) = 0;
  // Keeps `secret` for `user`, replacing an earlier one. False when it could not be kept.
  virtual bool Store(const std::string& user, const std::string& secret) = 0;
  // Forgets the secret of `user` (none kept is no failure). False when the service is
  // unavailable.
  virtual bool Erase(const std::string& user) = 0;
};

}  // namespace sms::session
