#pragma once

namespace sms::session {

// The session folder's handlers: start-up and exit, login, heartbeat and timers, registration
// and the account windows.
class WorkflowContext;

void InstallSession(WorkflowContext& context);

}  // namespace sms::session
