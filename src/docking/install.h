#pragma once
// The docking page ("专属对接"): the user's docking codes page by page with their card counts,
// joining, deleting, copying, pausing and resuming them.
class WorkflowContext;

namespace sms::docking {

void InstallDocking(WorkflowContext& context);

}  // namespace sms::docking
