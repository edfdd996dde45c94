#include "projects/install.h"

namespace sms::projects {

void InstallProjects(WorkflowContext&) {}

}  // namespace sms::projects
