#include "funds/install.h"

#include <atomic>
#include <cstdint>
#include <memory>

#include "funds/recharge.h"
#include "protocol/api_call.h"
#include "records/views.h"
#include "session/requests.h"
#include "session/startup.h"
#include "session/workflow_context.h"
#include "ui/model.h"

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::funds {

namespace {

struct FundsState {
  // Every remark request takes a ticket; only the latest request's reply reaches the box. The
  // platform hands out a fresh remark per request, and a slower older reply shown last would
  // have the user pay with a remark that is no longer his current one.
  std::atomic<std::uint64_t> remarkTicket{0};
  // The step picture the viewer shows when it opens.
  std::atomic<int> step{0};
};

// Runs on a worker.
void RequestRemark(FormCatalogue& model, FundsState& state) {
  const std::uint64_t ticket = ++state.remarkTicket;
  const std::string remark =
      ApiCall(SessionEnvelope("NewRechargeRandomID"), BodyMode::WholeTextEscape);
  if (ticket != state.remarkTicket) return;
  model.SetText(kMain, kRemarkBox, remark);
}

}  // namespace

void InstallFunds(WorkflowContext& context) {
  auto state = std::make_shared<FundsState>();
  FormCatalogue& model = context.model;

  auto remark = [&context, state] {
    context.Spawn([&context, state] { RequestRemark(context.model, *state); });
  };
  context.On(kMain, kRefreshRemark, EventKind::Click, remark);
  context.On(kMain, kTransferred, EventKind::Click, remark);
  // A logged-in action already runs on a worker of its own.
  context.AddLoggedInAction([&context, state] { RequestRemark(context.model, *state); });

  context.On(kMain, kConfirm, EventKind::Click, [&model] { ConfirmRecharge(model); });
  context.On(kMain, kRefreshPicture, EventKind::Click,
             [&context] { context.Spawn([&context] { FetchPaymentPicture(context.model); }); });
  context.On(kMain, kShowRecharges, EventKind::Click,
             [&model] { model.OpenModal(records::kRechargeWindow); });
  context.On(kMain, kTradeNoHelp, EventKind::Click, [&model] {
    if (!model.OpenUrl(kTradeNoHelpUrl))
      Tell(model, std::string(kNoBrowserText) + kTradeNoHelpUrl);
  });

  for (int step = 1; step <= 4; ++step) {
    context.On(kMain, kStepBoxes[step - 1], EventKind::Click, [&model, state, step] {
      state->step = step;
      model.OpenModal(kPictureView);
    });
  }
  context.On(kPictureView, "", EventKind::Created,
             [&model, state] { ShowStepPicture(model, state->step); });
}

}  // namespace sms::funds
