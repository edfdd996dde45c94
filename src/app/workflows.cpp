/*
 * Turns the caller's InstallOptions into WorkflowOptions and creates one shared WorkflowContext
 * over the model. Each feature folder then registers its handlers on that context in a fixed
 * order, and the returned InstalledWorkflows keeps the context.
 */
#include "app/workflows.h"

#include "apply/install.h"
#include "docking/install.h"
#include "funds/install.h"
#include "projects/install.h"
#include "receive/install.h"
#include "records/install.h"
#include "send/install.h"
#include "session/install.h"
#include "session/workflow_context.h"

using namespace sms::ui;

using namespace sms::session;

InstalledWorkflows::InstalledWorkflows(std::shared_ptr<WorkflowContext> context)
    : context_(std::move(context)) {}

InstalledWorkflows::~InstalledWorkflows() = default;

// For the configuration, a Config.ini the caller already opened is moved in first. Otherwise
// configFolder/Config.ini is opened. When neither is given, o.config keeps whatever
// WorkflowOptions starts with.
std::unique_ptr<InstalledWorkflows> InstallWorkflows(FormCatalogue& model,
                                                     InstallOptions options) {
  WorkflowOptions o;
  o.platformHost = std::move(options.platformHost);
  if (options.config) {
    o.config = std::move(options.config);
  } else if (!options.configFolder.empty()) {
    o.config = ConfigFile(options.configFolder / "Config.ini");
  }
  o.dataFolder = std::move(options.dataFolder);
  o.quit = std::move(options.quit);
  o.secrets = std::move(options.secrets);
  std::shared_ptr<WorkflowContext> context = WorkflowContext::Create(model, std::move(o));
  // Every folder adds its handlers here, the session first: the others build on its start-up.
  InstallSession(*context);
  sms::projects::InstallProjects(*context);
  sms::receive::InstallReceive(*context);
  sms::send::InstallSend(*context);
  sms::records::InstallRecords(*context);
  sms::funds::InstallFunds(*context);
  sms::docking::InstallDocking(*context);
  sms::apply::InstallApply(*context);
  // The only reference this function holds to the context moves into the returned object.
  return std::make_unique<InstalledWorkflows>(std::move(context));
}
