#pragma once
// Attaches the program's event handlers (start-up, login, the pages' workflows) to the window
// model before the main window opens. The returned object owns them: the handlers run only
// while it lives, so keep it for the life of the program (or of a test).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "session/config_file.h"

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::session {
class SecretStore;
class WorkflowContext;
}  // namespace sms::session

struct InstallOptions {
  // Host of the platform endpoint, optionally with ":port".
  std::string platformHost = SMS_PLATFORM_HOST;
  // Folder of Config.ini; empty: the user's configuration folder, or beside the program.
  std::filesystem::path configFolder;
  // Config.ini already opened by the caller (it is read once; copies share what was read). Wins
  // over configFolder.
  std::optional<sms::session::ConfigFile> config;
  // Folder of the client's data files (the kept numbers); empty: the user's data folder.
  std::filesystem::path dataFolder;
  // Ends the program after a password change; empty: close every window.
  std::function<void()> quit;
  // Keeps the remembered password; null: Config.ini keeps it.
  std::shared_ptr<sms::session::SecretStore> secrets;
};

class InstalledWorkflows {
 public:
  explicit InstalledWorkflows(std::shared_ptr<sms::session::WorkflowContext> context);
  ~InstalledWorkflows();
  sms::session::WorkflowContext& Context() { return *context_; }

 private:
  std::shared_ptr<sms::session::WorkflowContext> context_;
};

std::unique_ptr<InstalledWorkflows> InstallWorkflows(sms::ui::FormCatalogue& model,
                                                     InstallOptions options = {});
