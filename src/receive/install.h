#pragma once
// The number pages' own workflows: taking numbers on both pages, the code pollers, and the
// actions on rented numbers.
namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::receive {

using sms::session::WorkflowContext;

void InstallReceive(WorkflowContext& context);

}  // namespace sms::receive
