#include "records/install.h"

#include <atomic>
#include <memory>

#include "records/views.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "ui/grid_setup.h"
#include "ui/model.h"

using namespace sms::ui;

using namespace sms::session;

namespace sms::records {

namespace {

void AttachStatistics(WorkflowContext& context, StatisticsLayout layout) {
  // Each press takes a ticket; a fill that sees a newer ticket stops writing.
  auto latest = std::make_shared<std::atomic<std::uint64_t>>(0);
  auto shared = std::make_shared<const StatisticsLayout>(std::move(layout));
  context.On(shared->window, shared->button, EventKind::Click, [&context, shared, latest] {
    const std::uint64_t ticket = ++*latest;
    RunStatistics(context.model, *shared, [&latest = *latest, ticket] { return latest != ticket; });
  });
}

}  // namespace

void InstallRecords(WorkflowContext& context) {
  AttachPagedView(context, PagedView::Create(context, NumberRecordsView()), kNumberQuery);
  AttachPagedView(context, PagedView::Create(context, FundsRecordsView()), kFundsQuery);
  AttachPagedView(context, PagedView::Create(context, BlacklistView()), kBlackQuery);

  context.On(kMain, kExportButton, EventKind::Click,
             [&context] { Tell(context.model, kExportText); });

  AttachStatistics(context, NumberStatistics());
  AttachStatistics(context, FundsStatistics());

  // The recharge records window always opens on page 1 (as its "刷新" does): the page of an
  // earlier visit is not what a user opening the window asks to see. Its grid gets its columns
  // on a worker, which then asks for the page.
  std::shared_ptr<PagedView> recharges = PagedView::Create(context, RechargeRecordsView());
  AttachPagedView(context, recharges, kRechargeRefresh);
  context.On(kRechargeWindow, "", EventKind::Created, [&context, recharges] {
    context.Spawn([&context, recharges] {
      SetUpRechargeRecordGrid(context.model);
      recharges->Query();
    });
  });
  context.On(kRechargeWindow, kRechargeClose, EventKind::Click,
             [&context] { context.model.Close(kRechargeWindow); });
}

}  // namespace sms::records
