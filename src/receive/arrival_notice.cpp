/*
 * Handles numbers arriving on the receive and send lists: it copies a received code to the
 * clipboard, raises a notification whose token leads back to the row, and keeps the tray's waiting
 * count current. InstallArrivalNotice wires this up. On window creation it restores the two check
 * boxes from the config and counts once, and clicks write the boxes back to the config. The
 * notification handler and the model observer hold only a weak pointer to the context, so they do
 * nothing once it is gone.
 */
#include "receive/arrival_notice.h"

#include <atomic>
#include <memory>
#include <string_view>
#include <tuple>

#include "receive/number_rows.h"
#include "session/config_file.h"
#include "session/units.h"
#include "session/workflow_context.h"
#include "ui/model.h"

using namespace sms::ui;

using namespace sms::session;

namespace sms::receive {
namespace {

constexpr int kReceiveTab = 1;
constexpr int kSendTab = 2;
// The two prefixes differ in their first character, so ShowArrivalRow can tell the lists apart by
// prefix alone.
constexpr const char* kReceiveToken = "收码|";
constexpr const char* kSendToken = "发码|";

std::string Body(const Arrival& a) {
  const bool receive = a.list == NumberList::Receive;
  return "手机号：" + a.phone + "\n" + (receive ? "验证码：" : "回执：") + a.code + "\n项目：" +
         a.project;
}

int CountRows(const FormCatalogue& model, const NumberPage& page, const char* status) {
  int n = 0;
  model.VisitList(kMain, page.numbers, [&](const ListData& list) {
    // Counts only cells exactly equal to the status; each match adds 1.
    for (const ListRow& row : list.rows) n += row.Cell(kColStatus) == status;
  });
  return n;
}

void StoreSwitch(WorkflowContext& c, const char* box, const char* key) {
  c.config.Write(key, c.model.Checked(kMain, box) ? "1" : "0");
}

// The tray's count follows every change of the two lists. Changes come from any thread and in
// bursts (a batch of rentals, fifty pollers counting), so one recount at a time is queued on the
// window thread and the tray is told only when the number moved.
struct TrayCount {
  std::atomic<bool> queued{false};
  // Starts below any possible count, so the first recount always reaches the tray.
  int told = -1;  // window thread only
};

void Recount(FormCatalogue& model, TrayCount& tray) {
  // Cleared before counting, so a change during the recount queues another one instead of being
  // lost.
  tray.queued.store(false);
  const int count = WaitingNumbers(model);
  if (count == tray.told) return;
  tray.told = count;
  model.SetWaitingCount(count);
}

}  // namespace

std::string CopiedHint(const std::string& phone) {
  return "提示:手机号[" + phone + "]获取短信成功,验证码已复制到剪贴板！";
}

bool CopyArrivedCode(FormCatalogue& model, const Arrival& arrival) {
  // Send receipts are never copied; only receive-list arrivals that carry a code are.
  if (arrival.list != NumberList::Receive || arrival.code.empty()) return false;
  if (!model.Checked(kMain, kCopyBox)) return false;
  model.SetClipboardText(arrival.code);
  return true;
}

void NotifyArrival(FormCatalogue& model, const Arrival& arrival) {
  if (!model.Checked(kMain, kNotifyBox)) return;
  Notification n;
  n.title = arrival.list == NumberList::Receive ? "收到验证码" : "发信息完成";
  n.body = Body(arrival);
  n.token = ArrivalToken(arrival.list, arrival.phoneId);
  model.Notify(std::move(n));
}

std::string ArrivalToken(NumberList list, const std::string& phoneId) {
  return (list == NumberList::Receive ? kReceiveToken : kSendToken) + phoneId;
}

bool ShowArrivalRow(FormCatalogue& model, const std::string& token) {
  const NumberPage* page = nullptr;
  int tab = 0;
  std::string phoneId;
  for (const auto& [prefix, p, t] : {std::tuple{kReceiveToken, &kReceivePage, kReceiveTab},
                                     std::tuple{kSendToken, &kSendPage, kSendTab}}) {
    const std::string_view head(prefix);
    if (token.compare(0, head.size(), head) == 0) {
      page = p;
      tab = t;
      phoneId = token.substr(head.size());
    }
  }
  // An unknown prefix, or a token holding nothing after its prefix, is refused without touching
  // the window.
  if (page == nullptr || phoneId.empty()) return false;
  if (!model.PageSelectable(kMain, units::kTabs, tab)) return false;
  model.SetSelectedPage(kMain, units::kTabs, tab);
  const int row = model.FindRow(kMain, page->numbers, kColPhoneId, phoneId);
  // The row may have left the list since the notice was raised; the tab has still switched.
  if (row < 0) return false;
  model.SetCurrentRow(kMain, page->numbers, row);
  return true;
}

int WaitingNumbers(FormCatalogue& model) {
  return CountRows(model, kReceivePage, kReceivePage.newStatus) +
         CountRows(model, kSendPage, kSendingStatus);
}

void InstallArrivalNotice(WorkflowContext& c) {
  FormCatalogue& m = c.model;
  auto tray = std::make_shared<TrayCount>();
  c.On(kMain, "", EventKind::Created, [&c, tray] {
    // With no stored value, notification starts ticked and copying starts unticked.
    c.model.SetChecked(kMain, kNotifyBox, c.config.Read(kConfigNotify) != "0");
    c.model.SetChecked(kMain, kCopyBox, c.config.Read(kConfigCopyOnArrival) == "1");
    Recount(c.model, *tray);
  });
  c.On(kMain, kNotifyBox, EventKind::Click, [&c] { StoreSwitch(c, kNotifyBox, kConfigNotify); });
  c.On(kMain, kCopyBox, EventKind::Click, [&c] {
    StoreSwitch(c, kCopyBox, kConfigCopyOnArrival);
    c.model.SetCaption(kMain, kReceivePage.hintLabel,
                       c.model.Checked(kMain, kCopyBox)
                           ? "提示:到码自动复制已开启,收到的验证码将复制到剪贴板！"
                           : "提示:到码自动复制已关闭！");
  });

  // weak_from_this only works when the context is owned by a shared_ptr.
  std::weak_ptr<WorkflowContext> weak = c.weak_from_this();
  m.SetNotificationHandler([weak](const std::string& token) {
    if (auto context = weak.lock()) ShowArrivalRow(context->model, token);
  });
  // The observer stays with the model; once the context is gone it does nothing.
  m.Subscribe([&m, weak, tray](const Change& change) {
    if (!IsNumberListChange(change)) return;
    // exchange returns the earlier flag, so a burst of changes posts only one recount until that
    // recount clears it.
    if (tray->queued.exchange(true)) return;
    // Posted to the window thread because told is read and written only there.
    m.Thread().Post([weak, tray] {
      if (auto context = weak.lock()) Recount(context->model, *tray);
    });
  });
}

}  // namespace sms::receive
