#include "receive/kept_numbers.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "receive/code_poller.h"
#include "receive/number_rows.h"
#include "receive/number_store.h"
#include "session/config_file.h"
#include "session/workflow_context.h"
#include "ui/model.h"
#include "util/worker_thread.h"

using namespace sms::ui;

using namespace sms::session;

namespace sms::receive {
namespace {

// A burst of changes (a batch of numbers taken, many pollers counting at once) becomes one
// write.
constexpr std::chrono::milliseconds kGatherTime{250};
// Restored pollers start this far apart, as a take's do, so their rounds do not coincide.
constexpr int kPollerSpacingMs = 50;

class NumberKeeper {
 public:
  NumberKeeper(FormCatalogue& model, std::filesystem::path folder)
      : model_(model), folder_(std::move(folder)) {}

  // Starts the writer and the following of the lists. `self` lets the model's notifications
  // lapse with the keeper.
  void Start(const std::shared_ptr<NumberKeeper>& self) {
    std::weak_ptr<NumberKeeper> weak = self;
    subscription_ = model_.Subscribe([weak](const Change& change) {
      if (!IsNumberListChange(change)) return;
      if (std::shared_ptr<NumberKeeper> keeper = weak.lock()) keeper->Changed();
    });
    writer_ = std::thread([this] { WriteLoop(); });
  }

  // The lists' last state is written before the keeper goes.
  ~NumberKeeper() {
    model_.Unsubscribe(subscription_);
    {
      std::lock_guard hold(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
  }

  NumberKeeper(const NumberKeeper&) = delete;
  NumberKeeper& operator=(const NumberKeeper&) = delete;

  // On a worker, after a login.
  void RestoreFor(WorkflowContext& context, const std::string& user) {
    if (user.empty()) return;
    {
      // Nothing is written while the lists are being filled: an empty list must not wipe the
      // user's kept rows before they are back.
      std::lock_guard hold(lock_);
      owner_.clear();
    }
    NumberStore* store = StoreOpenedOnce();
    if (!store) return;
    const std::vector<KeptRow> kept = store->Load(user);

    struct PollerToStart {
      NumberList list;
      std::string record;
    };
    std::vector<PollerToStart> pollers;
    for (NumberList list : {NumberList::Receive, NumberList::Send}) {
      model_.WithList(kMain, PageOf(list).numbers, [&](ListData& data) {
        for (const KeptRow& row : kept) {
          if (row.list != list) continue;
          const std::string& phoneId = row.cells[kColPhoneId];
          // A row already on the list has its own poller; a second one would ask twice.
          if (phoneId.empty() || data.Find(kColPhoneId, phoneId) >= 0) continue;
          const int at = data.Insert(data.RowCount());
          data.rows[static_cast<std::size_t>(at)].cells = row.cells;
          data.rows[static_cast<std::size_t>(at)].cells.resize(data.columns.size());
          if (RowIsPolled(list, row.cells[kColStatus])) {
            pollers.push_back(
                {list, RecordOfRow(phoneId, row.cells[kColPort], row.cells[kColPhone])});
          }
        }
      });
    }
    {
      std::lock_guard hold(lock_);
      owner_ = user;
      dirty_ = true;
    }
    wake_.notify_all();
    for (const PollerToStart& p : pollers) {
      StartCodePoller(context, p.list, p.record);
      util::CooperativeDelay(kPollerSpacingMs);
    }
  }

 private:
  // On whatever thread changed a list: only a flag and a wake-up.
  void Changed() {
    {
      std::lock_guard hold(lock_);
      dirty_ = true;
    }
    wake_.notify_all();
  }

  // Opens the store at the first login; a failure is said once, and the run keeps no numbers.
  NumberStore* StoreOpenedOnce() {
    std::unique_lock hold(lock_);
    if (!openTried_) {
      openTried_ = true;
      hold.unlock();
      NumberStore::Opened opened = NumberStore::Open(folder_);
      if (!opened.setAside.empty()) {
        model_.MessageBox(kStoreSetAsideText + opened.setAside.string(), "提示",
                          MessageIcon::Error);
      }
      if (!opened.store) {
        model_.MessageBox(kStoreFailedText + opened.error, "提示", MessageIcon::Error);
      }
      hold.lock();
      store_ = std::move(opened.store);
    }
    return store_.get();
  }

  std::vector<KeptRow> Snapshot() const {
    std::vector<KeptRow> rows;
    for (NumberList list : {NumberList::Receive, NumberList::Send}) {
      model_.VisitList(kMain, PageOf(list).numbers, [&](const ListData& data) {
        for (const ListRow& row : data.rows) {
          rows.push_back({list, row.cells});
          rows.back().cells.resize(kPhoneEntryColumns);
        }
      });
    }
    return rows;
  }

  void WriteLoop() {
    std::unique_lock hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return stop_ || (dirty_ && !owner_.empty()); });
      if (!stop_) wake_.wait_for(hold, kGatherTime, [&] { return stop_; });
      if (dirty_ && !owner_.empty() && store_) {
        dirty_ = false;
        const std::string owner = owner_;
        hold.unlock();
        std::vector<KeptRow> rows = Snapshot();
        if (rows != written_ || owner != writtenFor_) {
          // A failed write is tried again at the next change.
          if (store_->Replace(owner, rows)) {
            written_ = std::move(rows);
            writtenFor_ = owner;
          }
        }
        hold.lock();
        // A change made while this write was under way is written before stopping, too.
        continue;
      }
      if (stop_) return;
    }
  }

  FormCatalogue& model_;
  const std::filesystem::path folder_;
  int subscription_ = -1;

  std::mutex lock_;
  std::condition_variable wake_;
  bool openTried_ = false;
  std::unique_ptr<NumberStore> store_;
  std::string owner_;  // whose rows the lists hold; empty while nothing is to be written
  bool dirty_ = false;
  bool stop_ = false;
  // Only the writer uses these.
  std::vector<KeptRow> written_;
  std::string writtenFor_;
  std::thread writer_;
};

}  // namespace

std::string RecordOfRow(const std::string& phoneId, const std::string& port,
                        const std::string& phone) {
  return "1|" + phoneId + "||" + port + "|" + phone;
}

bool RowIsPolled(NumberList list, const std::string& status) {
  if (list == NumberList::Receive) return status == kReceivePage.newStatus;
  return status == kSendingStatus;
}

void InstallKeptNumbers(WorkflowContext& context) {
  context.On(kMain, "", EventKind::Created, [&context] {
    context.model.SetChecked(kMain, kKeepBox, context.config.Read(kConfigKeepNumbers) == "1");
  });
  context.On(kMain, kKeepBox, EventKind::Click, [&context] {
    const bool on = context.model.Checked(kMain, kKeepBox);
    context.config.Write(kConfigKeepNumbers, on ? "1" : "0");
    context.model.SetCaption(kMain, kReceivePage.hintLabel, on ? kKeepOnHint : kKeepOffHint);
  });
  if (context.config.Read(kConfigKeepNumbers) != "1") return;
  const std::filesystem::path folder =
      context.dataFolder.empty() ? DefaultDataFolder() : context.dataFolder;
  auto keeper = std::make_shared<NumberKeeper>(context.model, folder);
  keeper->Start(keeper);
  // The context keeps the action, and the action the keeper: both end together.
  context.AddLoggedInAction(
      [&context, keeper] { keeper->RestoreFor(context, context.UserName()); });
}

}  // namespace sms::receive
