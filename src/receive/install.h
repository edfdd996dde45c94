#pragma once
// The number pages' own workflows: taking numbers on both pages, the code pollers, the actions
// on rented numbers, and the notice of arrivals (notification, tray count, copy on arrival).
namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::receive {

using sms::session::WorkflowContext;

void InstallReceive(WorkflowContext& context);

}  // namespace sms::receive
