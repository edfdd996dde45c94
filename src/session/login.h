#pragma once

namespace sms::session {

// The login form: the captcha pictures, the login itself, the remembered account, and the
// set-up that an accepted login starts.
class WorkflowContext;

// Attaches the login button, the remember box and the captcha pictures' clicks.
void InstallLogin(WorkflowContext& context);

void Login(WorkflowContext& context);
void RememberSwitch(WorkflowContext& context);
// On a worker after an accepted login: the status strip, the pages, the notice timer and the
// actions the folders added to the context.
void PostLoginSetup(WorkflowContext& context);

}  // namespace sms::session
