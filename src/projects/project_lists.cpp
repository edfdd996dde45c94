/*
 * Keeps, for each installed context, the receive and send project lists' state: keyword, receivers
 * and a refresh counter, all under one mutex. A registry maps the context to its state.
 * InstallProjectLists creates that state and wires the tab change and the search and clear
 * pictures, and each of these starts a worker refresh. Before installation StateOf finds nothing,
 * so refreshes do nothing and the readers give empty results.
 */
#include "projects/project_lists.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "net/text.h"
#include "projects/units.h"
#include "script/json_document.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "ui/hints.h"
#include "ui/model.h"

using namespace sms::text;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::projects {
namespace {

// Every field is read and written only while ListsState::mu is held.
struct ModeState {
  std::string keyword;
  std::vector<std::string> receivers;
  // Counts the refreshes started; a refresh fills the list only while it is the latest.
  std::uint64_t latest = 0;
};

struct ListsState {
  std::mutex mu;
  ModeState modes[2];
  // Receive uses slot 0 and Send uses slot 1.
  ModeState& Of(ProjectMode mode) { return modes[mode == ProjectMode::Receive ? 0 : 1]; }
};

// The lists' state belongs to one installed context; the take action reaches it through the
// context it runs in. An entry goes stale when its context ends.
std::mutex registryMu;
// Guarded by registryMu. Entries whose context has ended are pruned only when a new state is
// created.
std::vector<std::pair<std::weak_ptr<WorkflowContext>, std::shared_ptr<ListsState>>> registry;

std::shared_ptr<ListsState> StateOf(WorkflowContext& c) {
  std::lock_guard<std::mutex> hold(registryMu);
  for (auto& [context, state] : registry) {
    // An ended context locks to null and never matches. The first live match is returned.
    if (context.lock().get() == &c) return state;
  }
  return nullptr;
}

std::shared_ptr<ListsState> CreateState(WorkflowContext& c) {
  auto state = std::make_shared<ListsState>();
  std::lock_guard<std::mutex> hold(registryMu);
  std::erase_if(registry, [](const auto& entry) { return entry.first.expired(); });
  // A context not owned by a shared_ptr gives an empty weak pointer, and StateOf then never finds
  // this entry.
  registry.emplace_back(c.weak_from_this(), state);
  return state;
}

// The leading decimal digits of an ID as an integer, 0 when there are none.
int LeadingInteger(std::string_view text) {
  // Stops at the first non-digit, so "12a" gives 12 and "abc" gives 0. Checking after each digit
  // caps a long ID at INT_MAX before the long long can overflow.
  long long value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') break;
    value = value * 10 + (ch - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

// One list item: "ID|name" as its text and the ID's leading integer as its value.
struct ProjectItem {
  std::string text;
  int value;
};

}  // namespace

void RefreshProjectList(WorkflowContext& c, ProjectMode mode) {
  std::shared_ptr<ListsState> state = StateOf(c);
  if (!state) return;
  FormCatalogue& m = c.model;
  const ProjectListUnits& units = UnitsOf(mode);
  std::uint64_t mine = 0;
  std::string keyword;
  {
    std::lock_guard<std::mutex> hold(state->mu);
    ModeState& s = state->Of(mode);
    // The refresh takes its number and empties the list under the lock. The list clears at once,
    // while the request runs unlocked.
    mine = ++s.latest;
    keyword = s.keyword;
    m.ClearItems(kMain, units.projectBox);
  }

  ApiEnvelope envelope = SessionEnvelope("PagMyItem");
  envelope.SetEscaped("Key", keyword).Set("Type", units.type);
  const std::string reply = ApiCall(envelope, BodyMode::FieldEscape);

  JsonDocument doc;
  doc.Parse(reply);
  const int elements = doc.Count("");
  std::vector<std::string> receivers;
  std::vector<ProjectItem> items;
  for (int k = 0; k < elements; ++k) {
    const std::string at = "[" + std::to_string(k) + "]";
    const std::string id = doc.GetText(at + "['Item_ID']");
    const std::string name = doc.GetText(at + "['Item_Name']");
    const std::string receiver = doc.GetText(at + "['Item_Receiver']");
    // Every project becomes a list item, but only projects with receivers get a receivers entry.
    if (!receiver.empty()) receivers.push_back(id + "|" + name + "|" + receiver);
    items.push_back({id + "|" + name, LeadingInteger(id)});
  }

  // A refresh started after this one owns the list now; its reply is the one to show.
  std::lock_guard<std::mutex> hold(state->mu);
  ModeState& s = state->Of(mode);
  // A stale refresh drops its whole reply, receivers included.
  if (s.latest != mine) return;
  s.receivers = std::move(receivers);
  m.ClearItems(kMain, units.projectBox);
  // An empty reply still leaves one placeholder item, with value 0.
  if (items.empty()) m.AddItem(kMain, units.projectBox, kNoProjectItem, 0);
  for (const ProjectItem& item : items) m.AddItem(kMain, units.projectBox, item.text, item.value);
  m.SetSelected(kMain, units.projectBox, 0);
}

void StartProjectListRefresh(WorkflowContext& c, ProjectMode mode) {
  // The context is captured by reference, so it must outlive the worker.
  c.Spawn([&c, mode] { RefreshProjectList(c, mode); });
}

std::vector<std::string> ProjectReceiverList(WorkflowContext& c, ProjectMode mode) {
  std::shared_ptr<ListsState> state = StateOf(c);
  if (!state) return {};
  std::lock_guard<std::mutex> hold(state->mu);
  // The receivers are copied under the lock, so callers can walk them without holding it.
  return state->Of(mode).receivers;
}

std::string ProjectReceivers(WorkflowContext& c, ProjectMode mode, std::string_view itemId) {
  for (const std::string& entry : ProjectReceiverList(c, mode)) {
    // For "12|Foo|a,b" the ID "12" matches and "a,b" is returned. Text after a further '|' is
    // dropped.
    if (TextLeftOf(entry, "|") != itemId) continue;
    std::vector<std::string> fields = Split(entry, "|");
    return fields.size() > 2 ? fields[2] : std::string();
  }
  return {};
}

std::string ProjectKeyword(WorkflowContext& c, ProjectMode mode) {
  std::shared_ptr<ListsState> state = StateOf(c);
  if (!state) return {};
  std::lock_guard<std::mutex> hold(state->mu);
  return state->Of(mode).keyword;
}

void InstallProjectLists(WorkflowContext& c) {
  std::shared_ptr<ListsState> state = CreateState(c);
  FormCatalogue& m = c.model;
  // Only the receive and send tabs refresh a list. Other pages are ignored.
  c.On(kMain, kTabs, EventKind::PageChanged, [&c](const Event& e) {
    if (e.index == kReceiveTab) StartProjectListRefresh(c, ProjectMode::Receive);
    if (e.index == kSendTab) StartProjectListRefresh(c, ProjectMode::Send);
  });
  for (const ProjectListUnits* units : {&kReceiveProjects, &kSendProjects}) {
    const ProjectMode mode = units->mode;
    // The shared_ptr keeps the state alive as long as the handler exists. The keyword is read on
    // the window thread and stored before the refresh starts, so that refresh sends it.
    c.On(kMain, units->searchPicture, EventKind::Click, [&c, &m, state, units, mode] {
      std::string keyword = TextWithoutHint(m, kMain, units->keywordBox);
      {
        std::lock_guard<std::mutex> hold(state->mu);
        state->Of(mode).keyword = std::move(keyword);
      }
      StartProjectListRefresh(c, mode);
    });
    // Only the stored keyword is emptied. The keyword box is left as it is.
    c.On(kMain, units->clearPicture, EventKind::Click, [&c, state, mode] {
      {
        std::lock_guard<std::mutex> hold(state->mu);
        state->Of(mode).keyword.clear();
      }
      StartProjectListRefresh(c, mode);
    });
  }
}

}  // namespace sms::projects
