#pragma once
// The docking page ("专属对接"): the user's docking codes page by page with their card counts,
// joining, deleting, copying, pausing and resuming them.
namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::docking {

using sms::session::WorkflowContext;

void InstallDocking(WorkflowContext& context);

}  // namespace sms::docking
