// The long run: numbers rented through the receive page's take button from platform-sim (in this
// process, on loopback) with faults switched on, polled by their CodePollers through the real
// window thread and widgets for a given time, while rows are released through the release
// button now and then. Codes arrive over the whole run. At the end it prints
//  - rows lost: a rented number's row gone without its release, or a row showing another
//    number's code or SMS;
//  - pollers still alive after their rows were released;
//  - resident memory after the first minute and at the end;
//  - the window thread's wait for a posted task (a probe every 10 ms), beside the same probe
//    before anything runs.
// It exits with 1 when a row was lost or a released row's poller lives on.
//
//   longrun [--minutes M] [--numbers N] [--batch B] [--fault RATE[,KIND...]] [--seed S]
//           [--code-delay MIN-MAX]
// Defaults: 10 minutes, 2000 numbers in batches of 100, faults 0.1 of every kind on every
// operation (kinds named as platform-sim's --fault takes them), codes arriving 30 s to one and a
// half times the run after their rental.
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/workflows.h"
#include "platform_sim.h"
#include "receive/code_poller.h"
#include "receive/phone_entry.h"
#include "session/session_state.h"
#include "session/workflow_context.h"
#include "ui/catalogue_decl.h"
#include "ui/hints.h"
#include "ui/pictures.h"
#include "ui/qt/binding.h"
#include "ui/qt/client_setup.h"
#include "ui/qt/qt_services.h"
#include "ui/qt/qt_window_thread.h"
#include "support/sim_client.h"
#include "support/window_wait.h"

using namespace sms::ui;
using namespace sms::session;
using namespace sms::receive;

namespace {

using namespace sms::bench;
constexpr const char* kList = "超级列表框1";
constexpr const char* kTakeButton = "超级按钮_刷新对接4";
constexpr const char* kReleaseButton = "超级按钮_刷新对接11";
constexpr const char* kProject = "1001|腾讯QQ";

struct Args {
  double minutes = 10;
  int numbers = 2000;
  int batch = 100;
  SimFaults faults;
  unsigned seed = 1;
  int codeDelayMinS = 30;
  int codeDelayMaxS = -1;  // -1: one and a half times the run
};

bool ParseArgs(int argc, char** argv, Args* a) {
  a->faults.rate = 0.1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) return false;
    ++i;
    if (arg == "--minutes") {
      a->minutes = std::atof(value);
    } else if (arg == "--numbers") {
      a->numbers = std::atoi(value);
    } else if (arg == "--batch") {
      a->batch = std::atoi(value);
    } else if (arg == "--fault") {
      std::string error;
      if (!ParseSimFaults(value, &a->faults, &error)) {
        std::fprintf(stderr, "--fault: %s\n", error.c_str());
        return false;
      }
    } else if (arg == "--seed") {
      a->seed = static_cast<unsigned>(std::atol(value));
    } else if (arg == "--code-delay") {
      if (std::sscanf(value, "%d-%d", &a->codeDelayMinS, &a->codeDelayMaxS) != 2) return false;
    } else {
      return false;
    }
  }
  return a->minutes > 0 && a->numbers > 0 && a->batch > 0;
}

// Message boxes answer OK at once (the release question) and are remembered by text, so the
// report can say what the user would have been told.
class AnsweringBoxes final : public MessageBoxService {
 public:
  bool Show(const MessageBoxRequest& request) override {
    std::lock_guard hold(mu_);
    ++texts_[request.text];
    return true;
  }
  std::map<std::string, int> Texts() {
    std::lock_guard hold(mu_);
    return texts_;
  }

 private:
  std::mutex mu_;
  std::map<std::string, int> texts_;
};

// The Qt client with the real window thread, binding, clipboard and sound, and answering boxes.
struct Client {
  QtWindowThread thread;
  AnsweringBoxes boxes;
  QtClipboard clipboard;
  QtBrowser browser;
  QtSound sound;
  std::unique_ptr<FormCatalogue> model;
  std::unique_ptr<QtBinding> binding;

  Client() {
    std::vector<WindowDecl> windows = BuildCatalogue();
    ApplyHintDesign(windows);
    model = std::make_unique<FormCatalogue>(std::move(windows), thread,
                                            Services{&boxes, &clipboard, &browser, &sound});
    model->SetPictureSource(
        [](std::string_view name) { return std::string(BuiltinPicture(name)); });
    InstallHints(*model);
    binding = std::make_unique<QtBinding>(*model);
  }
};

struct RowView {
  std::string phone, result, status, checks, sms;
};

std::map<std::string, RowView> ListRows(FormCatalogue& model) {
  std::map<std::string, RowView> rows;
  model.VisitList(kMain, kList, [&](const ListData& list) {
    for (const ListRow& row : list.rows) {
      rows[row.Cell(kColPhoneId)] = {row.Cell(kColPhone), row.Cell(kColResult),
                                     row.Cell(kColStatus), row.Cell(kColChecks), row.Cell(kColSms)};
    }
  });
  return rows;
}

struct Rental {
  std::string phone, code, sms;
  int state = 0;
};

std::map<std::string, Rental> RentalsInStore(const std::string& db) {
  std::map<std::string, Rental> out;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return out;
  }
  sqlite3_busy_timeout(handle, 5000);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(handle, "SELECT id, phone, code, sms, state FROM rentals", -1, &q, nullptr);
  auto text = [&](int col) {
    const unsigned char* t = sqlite3_column_text(q, col);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  while (sqlite3_step(q) == SQLITE_ROW) {
    out[std::to_string(sqlite3_column_int64(q, 0))] = {text(1), text(2), text(3),
                                                       sqlite3_column_int(q, 4)};
  }
  sqlite3_finalize(q);
  sqlite3_close(handle);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!ParseArgs(argc, argv, &args)) {
    std::fprintf(stderr,
                 "usage: longrun [--minutes M] [--numbers N] [--batch B] [--fault RATE[,KIND...]] "
                 "[--seed S] [--code-delay MIN-MAX]\n");
    return 2;
  }
  const auto runLength = std::chrono::milliseconds(static_cast<long>(args.minutes * 60000));
  if (args.codeDelayMaxS < 0) args.codeDelayMaxS = static_cast<int>(args.minutes * 90);
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  ApplyClientFont(app);
  QApplication::setQuitOnLastWindowClosed(false);

  char pattern[] = "/tmp/longrun-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::filesystem::path folder = pattern;
  const std::string db = (folder / "sim.db").string();
  PlatformSimOptions simOptions;
  simOptions.port = 0;
  simOptions.db_path = db;
  simOptions.lenient_captcha = true;
  // Numbers a faulted reply hid from the client still count on the platform.
  simOptions.max_active_rentals = 2 * args.numbers;
  simOptions.code_delay_min_ms = args.codeDelayMinS * 1000;
  simOptions.code_delay_max_ms = std::max(args.codeDelayMinS, args.codeDelayMaxS) * 1000;
  std::string error;
  PlatformSim sim;
  if (!StartSimWithBalance(sim, simOptions, "1000000000", &error)) {
    return std::printf("sim: %s\n", error.c_str()), 1;
  }

  auto client = std::make_unique<Client>();
  FormCatalogue& model = *client->model;
  InstallOptions options;
  options.platformHost = "127.0.0.1:" + std::to_string(sim.Port());
  options.configFolder = folder;
  options.quit = [] {};
  std::unique_ptr<InstalledWorkflows> workflows = InstallWorkflows(model, options);
  WorkflowContext& context = workflows->Context();
  QTimer closer;
  OpenMainClosingNotice(model, context, closer);

  std::printf("Window-thread wait of a posted task, idle (3 s of 10 ms probes)\n");
  std::vector<double> idle;
  {
    WaitProber p(client->thread, std::chrono::milliseconds(10));
    p.Start();
    Pump([] { return false; }, std::chrono::seconds(3));
    idle = p.Finish();
  }
  PrintWaits("nothing running", idle);

  // Logged in with the faults still off: the run is about the pollers, not the login page.
  if (!LogInDemo(model, context)) return std::printf("login failed\n"), 1;

  // The receive page's project box fills from the favourites after the login.
  auto hasProject = [&] {
    for (int i = 0; i < model.ItemCount(kMain, "组合框2"); ++i) {
      if (model.ItemText(kMain, "组合框2", i) == kProject) return true;
    }
    return false;
  };
  Pump(hasProject, std::chrono::seconds(20));
  if (!hasProject()) return std::printf("no project %s to take\n", kProject), 1;

  SimFaults faults = args.faults;
  faults.seed = args.seed;
  sim.SetFaults(faults);
  std::string kinds;
  for (SimFault kind : faults.kinds.empty() ? AllSimFaults() : faults.kinds) {
    kinds += std::string(kinds.empty() ? "" : ",") + SimFaultName(kind);
  }
  std::printf("Faults on: rate %.2f of every operation's answers, kinds %s, seed %u\n", faults.rate,
              kinds.c_str(), faults.seed);

  WaitProber prober(client->thread, std::chrono::milliseconds(10));
  prober.Start();
  // Renting first, with the pollers of each batch already running; the run's time starts when
  // every number has had its row.
  const auto start = Clock::now();
  Clock::time_point runStart = start;
  Clock::time_point end = Clock::time_point::max();
  bool renting = true;
  std::mt19937 rng(args.seed);
  std::set<std::string> everShown;  // every Phone_ID that had a row
  std::set<std::string> released;   // rows gone right after the release button said so
  std::map<std::string, std::pair<std::string, Clock::time_point>> lastChecks;  // id -> checks
  int releaseClicks = 0;
  int takeClicks = 0;
  long rssFirstMinute = 0;
  double rentSeconds = 0;
  // About an eighth of the numbers are released over the run, the first while renting.
  const auto releaseEvery =
      std::chrono::duration_cast<Clock::duration>(runLength / std::max(1, args.numbers / 8));
  auto nextRelease = start + std::chrono::seconds(10);
  auto nextScan = start;

  auto scan = [&] {
    for (const auto& [id, row] : ListRows(model)) everShown.insert(id);
  };
  auto takeDone = [&] { return model.Enabled(kMain, kTakeButton); };
  const int maxTakeClicks = 4 * (args.numbers / args.batch + 1);

  while (Clock::now() < end) {
    const auto now = Clock::now();
    // The take button, a batch at a time, until the list has held every number once; a batch
    // that rented fewer (a fault) is made up by the next.
    if (renting && takeDone()) {
      scan();
      const int missing = args.numbers - static_cast<int>(everShown.size());
      if (missing > 0 && takeClicks < maxTakeClicks) {
        model.SetText(kMain, "组合框2", kProject);
        model.SetText(kMain, "编辑框2", std::to_string(std::min(args.batch, missing)));
        model.UserClick(kMain, kTakeButton);
        ++takeClicks;
      } else {
        renting = false;
        rentSeconds = Ms(now - start) / 1000;
        runStart = now;
        end = now + runLength;
        std::printf("%zu numbers rented in %.0f s; the run starts\n", everShown.size(),
                    rentSeconds);
        std::fflush(stdout);
      }
    }
    if (!renting && !rssFirstMinute && now - runStart >= std::chrono::minutes(1)) {
      rssFirstMinute = StatusKb("VmRSS:");
    }
    // Releases through the button of rows still waiting for their code, while takes insert
    // rows above them.
    if (now >= nextRelease) {
      nextRelease = now + releaseEvery;
      std::vector<std::string> waiting;
      for (const auto& [id, row] : ListRows(model)) {
        if (row.result.empty()) waiting.push_back(id);
      }
      if (!waiting.empty()) {
        const std::string id = waiting[rng() % waiting.size()];
        const int row = model.FindRow(kMain, kList, kColPhoneId, id);
        if (row >= 0) {
          model.SetCurrentRow(kMain, kList, row);
          model.UserClick(kMain, kReleaseButton);  // runs its request before it returns
          ++releaseClicks;
          if (model.FindRow(kMain, kList, kColPhoneId, id) < 0) released.insert(id);
        }
      }
    }
    if (now >= nextScan) {
      nextScan = now + std::chrono::seconds(5);
      scan();
      for (const auto& [id, row] : ListRows(model)) {
        auto& seen = lastChecks[id];
        if (seen.first != row.checks) seen = {row.checks, now};
      }
    }
    Pump([] { return false; }, std::chrono::milliseconds(50));
  }
  if (!rssFirstMinute) rssFirstMinute = StatusKb("VmRSS:");  // a run of a minute or less

  // Every released row's poller ends at its next round, at the latest once a request under way
  // has timed out; the window keeps running meanwhile.
  const int waitSeconds = 75;
  std::map<std::string, RowView> rows;
  int waitingWithPoller = 0;
  int stalled = 0;
  Pump(takeDone, std::chrono::seconds(120));
  const auto graceEnd = Clock::now() + std::chrono::seconds(waitSeconds);
  while (Clock::now() < graceEnd) {
    Pump([] { return false; }, std::chrono::seconds(5));
    const auto now = Clock::now();
    for (const auto& [id, row] : ListRows(model)) {
      auto& seen = lastChecks[id];
      if (seen.first != row.checks) seen = {row.checks, now};
    }
  }
  scan();
  rows = ListRows(model);
  const int running = RunningCodePollers();
  const long rssEnd = StatusKb("VmRSS:");
  const std::vector<double> busy = prober.Finish();
  const std::map<std::string, int> boxes = client->boxes.Texts();
  for (const auto& [id, row] : rows) {
    // A row still waiting counts its rounds; one whose count stood still for a minute has no
    // poller behind it.
    if (!row.result.empty() || row.status != "等待验证码") continue;
    if (Clock::now() - lastChecks[id].second > std::chrono::seconds(60)) {
      ++stalled;
    } else {
      ++waitingWithPoller;
    }
  }
  const int aliveAfterRelease = std::max(0, running - waitingWithPoller);

  closer.stop();
  workflows.reset();
  sim.Stop();
  const std::map<std::string, Rental> rentals = RentalsInStore(db);
  std::map<std::string, std::string> idOfCode, idOfPhone;
  for (const auto& [id, r] : rentals) {
    if (!r.code.empty()) idOfCode[r.code] = id;
    idOfPhone[r.phone] = id;
  }

  // What became of every row the list ever held, each kind with a few examples.
  struct Kind {
    const char* what;
    bool lost;
    int count = 0;
    std::vector<std::string> examples;
    void Add(std::string example) {
      if (++count <= 3) examples.push_back(std::move(example));
    }
  };
  Kind vanished{"gone without a release", true};
  Kind moved{"showing another number's phone, code or SMS", true};
  Kind unknownId{"for a Phone_ID the platform never gave (a spoilt rental reply)", false};
  Kind badPhone{"phone other than its rental's, of no other rental (a spoilt rental reply)", false};
  Kind wrongCode{"received, showing a code or SMS other than the platform's", false};
  Kind endedWithError{"ended with an error", false};
  int received = 0, releasedOnPlatformRowKept = 0;
  for (const std::string& id : everShown) {
    const auto r = rentals.find(id);
    const auto row = rows.find(id);
    if (row == rows.end()) {
      if (!released.count(id) || r == rentals.end() || r->second.state != 2) vanished.Add(id);
      continue;
    }
    const RowView& v = row->second;
    if (r == rentals.end()) {
      unknownId.Add("[" + id + "] phone " + v.phone);
      continue;
    }
    if (v.phone != r->second.phone) {
      const auto other = idOfPhone.find(v.phone);
      if (other != idOfPhone.end()) {
        moved.Add(id + " shows the phone of " + other->second);
      } else {
        badPhone.Add(id + " shows [" + v.phone + "] for " + r->second.phone);
      }
      continue;
    }
    if (r->second.state == 2) ++releasedOnPlatformRowKept;
    if (v.status == "已收到验证码") {
      ++received;
      if (v.result == r->second.code && v.sms == r->second.sms) continue;
      const auto other = idOfCode.find(v.result);
      if (v.result != r->second.code && other != idOfCode.end()) {
        moved.Add(id + " shows the code of " + other->second);
      } else {
        wrongCode.Add(id + " shows [" + v.result + "|" + v.sms + "] for [" + r->second.code + "]");
      }
    } else if (!v.result.empty()) {
      endedWithError.Add(id + ": " + v.result);
    }
  }
  const int lost = vanished.count + moved.count;

  std::printf(
      "%zu numbers rented in %d take clicks over %.0f s, then %.1f min of polling and "
      "%d s to settle; %d release clicks, %zu rows released\n",
      everShown.size(), takeClicks, rentSeconds, args.minutes, waitSeconds, releaseClicks,
      released.size());
  std::printf(
      "Rows at the end: %zu; with their code %d; ended with an error %d; waiting %d "
      "(stalled, no round for a minute: %d); released on the platform but kept %d\n",
      rows.size(), received, endedWithError.count, waitingWithPoller + stalled, stalled,
      releasedOnPlatformRowKept);
  std::printf("ROWS LOST: %d\n", lost);
  std::printf("Rows by what became of them (lost ones marked *)\n");
  for (const Kind* k : {&vanished, &moved, &unknownId, &badPhone, &wrongCode, &endedWithError}) {
    std::printf("  %s%s: %d\n", k->lost ? "*" : "", k->what, k->count);
    for (const std::string& e : k->examples) std::printf("      e.g. %s\n", e.c_str());
  }
  std::printf("POLLERS ALIVE AFTER THEIR ROWS WERE RELEASED: %d (running %d, rows waiting %d)\n",
              aliveAfterRelease, running, waitingWithPoller);
  std::printf(
      "Memory (client and simulator in one process)\n  RSS after the run's first minute: %ld "
      "KiB; at the end: %ld KiB\n",
      rssFirstMinute, rssEnd);
  std::printf("Window-thread wait of a posted task\n");
  PrintWaits("idle", idle);
  PrintWaits("during the run", busy);
  std::printf("  p99 during the run / idle p99: %.2f\n",
              Percentile(idle, 0.99) > 0 ? Percentile(busy, 0.99) / Percentile(idle, 0.99) : 0.0);
  std::printf("Message boxes the user would have seen (text: times)\n");
  for (const auto& [text, n] : boxes) {
    std::string oneLine = text;
    std::replace(oneLine.begin(), oneLine.end(), '\r', ' ');
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    if (oneLine.size() > 100) oneLine = oneLine.substr(0, 100) + "...";
    std::printf("  %s: %d\n", oneLine.c_str(), n);
  }
  std::filesystem::remove_all(folder);
  return lost > 0 || aliveAfterRelease > 0 ? 1 : 0;
}
