/*
 * Installs the session handlers on one context in order: start-up, login, heartbeat, then account.
 */
#include "session/install.h"

#include "session/account.h"
#include "session/heartbeat.h"
#include "session/login.h"
#include "session/startup.h"

namespace sms::session {

void InstallSession(WorkflowContext& context) {
  InstallStartup(context);
  InstallLogin(context);
  InstallHeartbeat(context);
  InstallAccount(context);
}

}  // namespace sms::session
