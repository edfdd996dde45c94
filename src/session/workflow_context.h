#pragma once
// What every workflow folder needs to plug into the client: the window model, the session's
// config and platform host, detached workers that can be counted and waited for, the worker
// pool, and the actions to run once a user has logged in. Each folder has one
// Install<Folder>(context) that registers its handlers through On() and keeps its own state.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/config_file.h"
#include "session/remembered_password.h"
#include "session/secret_store.h"
#include "ui/model.h"
#include "util/thread_pool.h"

namespace sms::session {

struct WorkflowOptions {
  // Host of the platform endpoint, optionally with ":port".
  std::string platformHost = SMS_PLATFORM_HOST;
  // Config.ini; by default ConfigFile::Default().
  std::optional<ConfigFile> config;
  // Folder of the client's own data files (the kept numbers); empty: the user's data folder.
  std::filesystem::path dataFolder;
  // Ends the program (after a password change). By default closes every window without asking.
  std::function<void()> quit;
  // The desktop's secret service for the remembered password; null: none, Config.ini keeps it.
  std::shared_ptr<SecretStore> secrets;
};

class WorkflowContext : public std::enable_shared_from_this<WorkflowContext> {
 public:
  // Always held by a shared_ptr: workers keep the context alive while they run.
  static std::shared_ptr<WorkflowContext> Create(sms::ui::FormCatalogue& model,
                                                 WorkflowOptions options);
  ~WorkflowContext();
  WorkflowContext(const WorkflowContext&) = delete;
  WorkflowContext& operator=(const WorkflowContext&) = delete;

  sms::ui::FormCatalogue& model;
  const std::string platformHost;
  const ConfigFile config;
  const std::filesystem::path dataFolder;  // empty: the user's data folder
  const std::function<void()> quit;
  // The login form's remembered password (after `config`, which it uses).
  RememberedPassword passwords;
  // Started at start-up, stopped when the context goes; it gets no work.
  sms::util::ThreadPool pool;

  // The logged-in user, as the platform knows him (empty before login).
  std::string Token() const;
  std::string UserName() const;

  // Attaches a handler to an event of the model. It runs only while the context lives, so a
  // handler may use the context (and anything its folder's Install made) by reference.
  void On(std::string_view window, std::string_view unit, sms::ui::EventKind kind,
          std::function<void(const sms::ui::Event&)> handler);
  void On(std::string_view window, std::string_view unit, sms::ui::EventKind kind,
          std::function<void()> handler);

  // Runs work on a detached worker and counts it, so tests and shutdown can wait for the
  // workers the workflows started. False when no thread could be started.
  bool Spawn(std::function<void()> work);
  int BusyWorkers() const;
  // Waits until no spawned worker runs; false at the deadline.
  bool WaitForWorkers(int timeoutMs) const;

  // Actions an accepted login starts, each on its own worker, in the order they were added
  // (the recharge remark, the region lists...). Folders add theirs while installing.
  void AddLoggedInAction(std::function<void()> action);
  void StartLoggedInActions();

 private:
  WorkflowContext(sms::ui::FormCatalogue& model, WorkflowOptions options);

  // Kept apart from the context: a worker lets go of the context first and only then counts
  // itself done, so whoever waits for the count to reach 0 holds the last reference and the
  // context never ends on a worker after the model is gone.
  struct WorkerCount {
    std::mutex lock;
    std::condition_variable idle;
    int busy = 0;
    void Done();
  };
  std::shared_ptr<WorkerCount> workers_ = std::make_shared<WorkerCount>();

  mutable std::mutex lock_;
  std::vector<std::function<void()>> loggedIn_;
  std::vector<int> handlerIds_;
};

}  // namespace sms::session
