#include "receive/code_poller.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "protocol/api_call.h"
#include "receive/alert_chat.h"
#include "receive/alert_sound.h"
#include "receive/arrival_notice.h"
#include "receive/poll_reply.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "ui/model.h"
#include "util/row_lock.h"

using namespace sms::util;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::receive {
namespace {

std::atomic<int> running{0};

// Timer names of waiting pollers. A name goes back to the pool when its poller ends and its
// timer is stopped, so the window thread keeps as many timers as pollers ever ran at once, not
// one per number rented over a long day.
class TimerNames {
 public:
  static TimerNames& Instance() {
    static TimerNames names;
    return names;
  }
  int Acquire() {
    std::lock_guard hold(mu_);
    if (free_.empty()) return next_++;
    const int slot = free_.back();
    free_.pop_back();
    return slot;
  }
  void Release(int slot) {
    std::lock_guard hold(mu_);
    free_.push_back(slot);
  }

 private:
  std::mutex mu_;
  std::vector<int> free_;
  int next_ = 0;
};

class Poller : public std::enable_shared_from_this<Poller> {
 public:
  Poller(WorkflowContext& context, NumberList list, PollTarget target)
      : context_(context.weak_from_this()),
        thread_(context.model.Thread()),
        page_(PageOf(list)),
        target_(std::move(target)),
        slot_(TimerNames::Instance().Acquire()),
        timer_("sms.receive.poll." + std::to_string(slot_)) {
    running.fetch_add(1);
  }

  // Waits one period, then runs the next round. The timer's tick holds the waiting poller.
  void Arm() {
    armed_.store(true);
    std::shared_ptr<Poller> self = shared_from_this();
    thread_.SetTimer(timer_, kPollPeriodMs, [self] { self->Due(); });
  }

 private:
  // On the window thread: the wait is over.
  void Due() {
    std::shared_ptr<Poller> self = shared_from_this();  // stopping the timer may drop its tick
    if (!armed_.exchange(false)) return;                // a late tick of a round already under way
    thread_.SetTimer(timer_, 0, {});
    std::shared_ptr<WorkflowContext> context = context_.lock();
    if (!context) return End();
    if (!context->Spawn([self] { self->Round(); })) Arm();  // try again next period
  }

  // On a worker: one lookup, one request, one write.
  void Round() {
    std::shared_ptr<WorkflowContext> context = context_.lock();
    if (!context) return End();
    FormCatalogue& model = context->model;
    {
      // A number the user released, blacklisted or cleared is not asked for again.
      RowLockGuard hold;
      if (model.FindRow(kMain, page_.numbers, kColPhoneId, target_.phoneId) < 0) return End();
    }
    ApiEnvelope envelope = SessionEnvelope("PhoneGetSmsCode");
    envelope.Set("Phone_ID", target_.phoneId);
    const std::string reply = ApiCall(envelope, BodyMode::WholeTextEscape);
    const PollReply result = ClassifyPollReply(reply);
    switch (result.kind) {
      case PollReply::Kind::Waiting:
        if (WriteRow(model, [](ListRow& row) {
              row.SetCell(kColChecks, std::to_string(LeadingNumber(row.Cell(kColChecks)) + 1));
            })) {
          Arm();
          return;
        }
        return End();
      case PollReply::Kind::FinalError:
        // A number removed meanwhile needs no word: the user ended it himself.
        if (WriteRow(model, [&](ListRow& row) {
              row.SetCell(kColResult, result.message);
              row.SetCell(kColStatus, result.message);
            })) {
          SetHint(model, "提示:手机号[" + target_.phone + "]" + result.message + "！");
        }
        return End();
      case PollReply::Kind::Success:
        Succeed(*context, reply, result);
        return End();
    }
  }

  void Succeed(WorkflowContext& context, const std::string& reply, const PollReply& result) {
    FormCatalogue& model = context.model;
    const bool receive = page_.list == NumberList::Receive;
    Arrival arrival{page_.list, target_.phoneId, target_.phone, result.code, {}};
    const bool inRow = WriteRow(model, [&](ListRow& row) {
      row.SetCell(kColResult, result.code);
      row.SetCell(kColStatus, page_.doneStatus);
      if (receive) row.SetCell(kColSms, result.sms);
      arrival.project = row.Cell(kColProject);
    });
    const bool copied = inRow && CopyArrivedCode(model, arrival);
    if (model.Checked(kMain, kForwardSwitch)) {
      ForwardToChat(context, "[" + target_.phone + "]" + result.sms);
    }
    if (!receive && model.Text(kMain, "透明标签_号码ID") == target_.phoneId) {
      for (const char* box : {"编辑框9", "编辑框10", "编辑框11", "透明标签_号码ID"}) {
        model.SetText(kMain, box, "");
      }
      model.ClearItems(kMain, "组合框10");
    }
    if (!inRow) {
      // The platform delivered (and charged) this result after the user removed the row while
      // the request was under way: the hint keeps the code where the user can still read it.
      SetHint(model, "提示:手机号[" + target_.phone + "]已不在列表中,收到验证码:" + result.code);
    } else if (copied) {
      // The clipboard changed under the user: say so even where the success hint is left out.
      SetHint(model, CopiedHint(target_.phone));
    } else if (!receive || reply.find("短信发送") == std::string::npos) {
      SetHint(model, "提示:手机号[" + target_.phone + "]获取短信成功！");
    }
    if (model.Checked(kMain, page_.voiceAlert)) model.PlaySound(CodeAlertSound());
    if (inRow) NotifyArrival(model, arrival);
  }

  // Writes into the row that holds this poller's Phone_ID at the moment of writing, found in the
  // same holding of the model's lock as the write, so a row inserted or deleted meanwhile cannot
  // take the write. False when the row is gone.
  bool WriteRow(FormCatalogue& model, const std::function<void(ListRow&)>& write) {
    RowLockGuard hold;
    return model.WithRow(kMain, page_.numbers, kColPhoneId, target_.phoneId, write) >= 0;
  }

  void SetHint(FormCatalogue& model, const std::string& text) {
    model.SetCaption(kMain, page_.hintLabel, text);
  }

  // The timer is stopped whenever this runs: its name can serve the next poller.
  void End() {
    if (ended_.exchange(true)) return;
    TimerNames::Instance().Release(slot_);
    running.fetch_sub(1);
  }

  std::weak_ptr<WorkflowContext> context_;
  WindowThread& thread_;
  const NumberPage& page_;
  const PollTarget target_;
  const int slot_;
  const std::string timer_;
  std::atomic<bool> armed_{false};
  std::atomic<bool> ended_{false};
};

}  // namespace

void StartCodePoller(WorkflowContext& context, NumberList list, const std::string& record) {
  PollTarget target = ParseNumberRecord(record);
  if (!target.valid) return;
  std::make_shared<Poller>(context, list, std::move(target))->Arm();
}

int RunningCodePollers() {
  return running.load();
}

}  // namespace sms::receive
