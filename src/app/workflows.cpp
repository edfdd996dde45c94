#include "app/workflows.h"

void InstallWorkflows(FormCatalogue& /*model*/) {
  // The workflow folders (session, projects, receive, send, records, funds, docking, apply)
  // register their handlers on the model here.
}
