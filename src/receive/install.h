#pragma once
// The number pages' own workflows: taking numbers on both pages, the code pollers, and the
// actions on rented numbers.
class WorkflowContext;

namespace sms::receive {

void InstallReceive(WorkflowContext& context);

}  // namespace sms::receive
