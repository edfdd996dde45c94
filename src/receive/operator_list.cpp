/*
 * Fills the operator boxes of both number pages whenever the receive or send tab is shown. Each
 * page change spawns a load that resets both boxes, asks PagOperator for the list and adds every
 * Operator_Name to both. A counter bumped under the mutex marks the newest load, and only that
 * load adds names.
 */
#include "receive/operator_list.h"

#include <cstdint>
#include <memory>
#include <mutex>

#include "receive/phone_entry.h"
#include "receive/take_numbers.h"
#include "script/json_document.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "ui/model.h"

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::receive {
namespace {

constexpr const char* kTabs = "高级选择夹1";
// Indexes of the tab control's receive and send pages; a change to any other tab starts no load.
constexpr int kReceiveTab = 1;
constexpr int kSendTab = 2;

struct OperatorState {
  std::mutex mu;
  std::uint64_t latest = 0;
};

void Load(WorkflowContext& c, OperatorState& state) {
  FormCatalogue& m = c.model;
  std::uint64_t mine = 0;
  {
    std::lock_guard<std::mutex> hold(state.mu);
    mine = ++state.latest;
    for (const NumberPage* page : {&kReceivePage, &kSendPage}) ResetFilterBox(m, page->operatorBox);
  }
  const std::string reply = ApiCall(SessionEnvelope("PagOperator"), BodyMode::PlainBody);
  JsonDocument doc;
  doc.Parse(reply);
  const int elements = doc.Count("");

  // Two page changes in quick succession must not leave every operator listed twice.
  std::lock_guard<std::mutex> hold(state.mu);
  // Names are added while the same mutex is held, so a newer load cannot reset the boxes halfway
  // through this loop.
  if (state.latest != mine) return;
  for (int i = 0; i < elements; ++i) {
    const std::string name = doc.GetText("[" + std::to_string(i) + "]['Operator_Name']");
    m.AddItem(kMain, kReceivePage.operatorBox, name);
    m.AddItem(kMain, kSendPage.operatorBox, name);
  }
}

}  // namespace

void InstallOperatorList(WorkflowContext& c) {
  auto state = std::make_shared<OperatorState>();
  c.On(kMain, kTabs, EventKind::PageChanged, [&c, state](const Event& e) {
    if (e.index != kReceiveTab && e.index != kSendTab) return;
    c.Spawn([&c, state] { Load(c, *state); });
  });
}

}  // namespace sms::receive
