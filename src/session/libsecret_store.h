#pragma once
// The desktop's secret service (GNOME Keyring, KWallet's service...) through libsecret.
#include <chrono>
#include <memory>

#include "session/secret_store.h"

namespace sms::session {

struct LibsecretLimits {
  // How long the service may take to answer the first call at all; one that does not is
  // treated as absent for the rest of the run, so no later call waits for it again.
  std::chrono::milliseconds probe{2000};
  // How long one store, lookup or erase may take. Long, because a locked keyring asks the
  // user for its password in a window of its own before the call returns.
  std::chrono::milliseconds call{60000};
};

// The service on the session bus of this process (DBUS_SESSION_BUS_ADDRESS). Safe to use from
// several threads.
std::shared_ptr<SecretStore> MakeLibsecretStore(LibsecretLimits limits = {});

}  // namespace sms::session
