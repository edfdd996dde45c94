#pragma once
// The project page ("项目列表"), the supply page's card counts, and the project lists of the
// two number pages.
class WorkflowContext;

namespace sms::projects {

void InstallProjects(WorkflowContext& context);

}  // namespace sms::projects
