/*
 * Holds what the workflows share and ties handler and worker lifetimes to the context. On wraps
 * each handler so that it runs only while a shared reference to the context can be taken, and
 * records its id so the destructor can remove it. Spawn counts each worker in a WorkerCount held
 * apart from the context. A worker drops its work and its context reference before it counts down,
 * so a true WaitForWorkers means no worker still holds the context. The default quit closes the
 * dialogs before the main window.
 */
#include "session/workflow_context.h"

#include <chrono>

#include "session/session_state.h"
#include "util/worker_thread.h"

using namespace sms::util;

using namespace sms::ui;

namespace sms::session {

namespace {

// Closes the open dialogs first, innermost first, so every modal loop waiting on them returns,
// then the main window, whose closing ends the program.
void CloseEveryWindow(FormCatalogue& m) {
  std::vector<std::string> open;
  for (const std::string& w : m.WindowNames())
    if (w != "MainWindow" && m.IsOpen(w)) open.push_back(w);
  // A dialog opened over another is closed before its owner.
  for (bool closedOne = true; closedOne && !open.empty();) {
    closedOne = false;
    for (auto it = open.begin(); it != open.end(); ++it) {
      bool ownsAnother = false;
      for (const std::string& other : open) ownsAnother |= m.Owner(other) == *it;
      if (ownsAnother) continue;
      m.Close(*it);
      open.erase(it);
      closedOne = true;
      break;
    }
  }
  // If a pass closes nothing, for example because owners form a cycle, the loop stops and the
  // remaining dialogs close in list order.
  for (const std::string& w : open) m.Close(w);
  m.Close("MainWindow");
}

}  // namespace

std::shared_ptr<WorkflowContext> WorkflowContext::Create(FormCatalogue& model,
                                                         WorkflowOptions options) {
  // The constructor is private and shared_from_this needs an owning shared_ptr, so every context
  // is created here.
  return std::shared_ptr<WorkflowContext>(new WorkflowContext(model, std::move(options)));
}

// Members are initialised in declaration order, so passwords is built after config and receives
// the finished object. The default quit runs CloseEveryWindow on this model.
WorkflowContext::WorkflowContext(FormCatalogue& m, WorkflowOptions options)
    : model(m),
      platformHost(std::move(options.platformHost)),
      config(options.config ? std::move(*options.config) : ConfigFile::Default()),
      dataFolder(std::move(options.dataFolder)),
      quit(options.quit ? std::move(options.quit) : [&m] { CloseEveryWindow(m); }),
      passwords(std::move(options.secrets), config) {}

WorkflowContext::~WorkflowContext() {
  // Every handler that On registered is removed before the pool stops.
  for (int id : handlerIds_) model.Off(id);
  pool.Stop(ThreadPool::kAtExit);
}

std::string WorkflowContext::Token() const { return Session().Token(); }
std::string WorkflowContext::UserName() const { return Session().UserName(); }

void WorkflowContext::On(std::string_view window, std::string_view unit, EventKind kind,
                         std::function<void(const Event&)> handler) {
  std::weak_ptr<WorkflowContext> weak = weak_from_this();
  int id = model.On(window, unit, kind, [weak, handler = std::move(handler)](const Event& e) {
    // Holding the context for the length of the handler keeps it alive for its references.
    if (std::shared_ptr<WorkflowContext> alive = weak.lock()) handler(e);
  });
  std::lock_guard<std::mutex> hold(lock_);
  // The id is recorded under lock_, the same lock that guards the logged-in actions.
  handlerIds_.push_back(id);
}

void WorkflowContext::On(std::string_view window, std::string_view unit, EventKind kind,
                         std::function<void()> handler) {
  On(window, unit, kind, [handler = std::move(handler)](const Event&) { handler(); });
}

void WorkflowContext::WorkerCount::Done() {
  std::lock_guard<std::mutex> hold(lock);
  if (--busy == 0) idle.notify_all();
}

bool WorkflowContext::Spawn(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> hold(workers_->lock);
    // The worker is counted before its thread starts, so a waiter never sees zero while a worker
    // is about to begin.
    ++workers_->busy;
  }
  // The work and the context travel in one box that the worker empties before it counts
  // itself done.
  struct Job {
    std::shared_ptr<WorkflowContext> context;
    std::function<void()> work;
  };
  auto job = std::make_shared<Job>(Job{shared_from_this(), std::move(work)});
  std::shared_ptr<WorkerCount> count = workers_;
  bool started = StartWorker([job, count](std::intptr_t) {
    struct Done {
      Job& job;
      WorkerCount& count;
      // Runs when the work returns or throws. The work and its captures are released first, while
      // the context is still held, then the context reference, and only then is the count lowered.
      ~Done() {
        job.work = nullptr;
        job.context.reset();
        count.Done();
      }
    } done{*job, *count};
    job->work();
  });
  // When no thread could start, the same release happens here and the count drops back.
  if (!started) {
    job->work = nullptr;
    job->context.reset();
    count->Done();
  }
  return started;
}

int WorkflowContext::BusyWorkers() const {
  std::lock_guard<std::mutex> hold(workers_->lock);
  return workers_->busy;
}

bool WorkflowContext::WaitForWorkers(int timeoutMs) const {
  std::unique_lock<std::mutex> hold(workers_->lock);
  // Returns true at once when no worker is busy, and false only when the deadline passes with
  // workers still running.
  return workers_->idle.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                 [this] { return workers_->busy == 0; });
}

void WorkflowContext::AddLoggedInAction(std::function<void()> action) {
  std::lock_guard<std::mutex> hold(lock_);
  loggedIn_.push_back(std::move(action));
}

void WorkflowContext::StartLoggedInActions() {
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The actions are copied under the lock and spawned outside it. The list stays intact, so each
    // call starts every added action again, and an action whose worker fails to start is not
    // retried.
    actions = loggedIn_;
  }
  for (auto& action : actions) Spawn(std::move(action));
}

}  // namespace sms::session
