#pragma once
// Applying to the platform for a new project (ApplyProjectWindow).
namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::apply {

using sms::session::WorkflowContext;

void InstallApply(WorkflowContext& context);

}  // namespace sms::apply
