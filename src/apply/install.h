#pragma once
// Applying to the platform for a new project (ApplyProjectWindow).
class WorkflowContext;

namespace sms::apply {

void InstallApply(WorkflowContext& context);

}  // namespace sms::apply
