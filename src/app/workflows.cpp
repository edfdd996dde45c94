#include "app/workflows.h"

#include <memory>

#include "session/shell.h"

void InstallWorkflows(FormCatalogue& model) {
  // The session lives as long as the program: its handlers and workers refer to it.
  static std::shared_ptr<Shell> session = InstallSession(model);
  // The other workflow folders (projects, receive, send, records, funds, docking, apply)
  // register their handlers on the model here.
}
