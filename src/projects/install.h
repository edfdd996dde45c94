#pragma once
// The project page ("项目列表"), the supply page's card counts, and the project lists of the
// two number pages.
namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::projects {

using sms::session::WorkflowContext;

void InstallProjects(WorkflowContext& context);

}  // namespace sms::projects
