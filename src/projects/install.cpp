/*
 * Installs the catalogue handlers first, then the number pages' project lists.
 */
#include "projects/install.h"

#include "projects/catalogue.h"
#include "projects/project_lists.h"

namespace sms::projects {

void InstallProjects(WorkflowContext& context) {
  InstallCatalogue(context);
  InstallProjectLists(context);
}

}  // namespace sms::projects
