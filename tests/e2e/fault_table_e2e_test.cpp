// The client against a platform that misbehaves: for every operation the client sends, each
// kind of fault the simulator can put on an answer (no connection, too late, cut off, an error
// page, garbage, bytes that do not decode, fields too many or too few, nothing) is put on that
// operation alone while the real workflow runs. Whatever the platform does, the client must not
// crash or let an exception out, must not lose a number's row or write into another number's
// row, must keep every poller running or end it as its rules say, must keep the window drawing
// while it waits, and must tell the user either the platform's own message or the one text for
// no answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/text.h"
#include "receive/code_poller.h"
#include "receive/phone_entry.h"
#include "session/heartbeat.h"
#include "support/sim_client_test.h"
#include "util/worker_thread.h"

using namespace sms::receive;

namespace {

constexpr const char* kReceiveList = "超级列表框1";
constexpr const char* kSendList = "超级列表框2";
constexpr const char* kTabs = "高级选择夹1";

// The client's time-out while a Late fault is on, and how late the simulator answers then.
constexpr int kShortTimeoutSeconds = 1;
constexpr int kLateMs = 2500;

const std::vector<SimFault>& AllKinds() { return AllSimFaults(); }

// Faults after which the client has no reply it can read at all.
bool NoReply(SimFault kind) {
  return kind == SimFault::Refuse || kind == SimFault::Late || kind == SimFault::DropMidBody ||
         kind == SimFault::Html500 || kind == SimFault::Empty;
}

struct Identity {
  std::string phone, port, project;
  bool operator==(const Identity&) const = default;
};
using Rows = std::map<std::string, Identity>;  // Phone_ID -> the number it stands for

class FaultTable;

// One operation of the client: how to bring the client to it, the user's action that sends it,
// and what must hold afterwards beyond the checks every operation gets.
struct Operation {
  const char* name;
  std::vector<std::string> acts;  // the acts faulted while the action runs
  // Left out, and why, in the operation's own comment.
  std::vector<SimFault> kinds = AllKinds();
  // Before the fault goes on (the fault is off): rows to act on, a page to show...
  std::function<void(FaultTable&)> arrange = [](FaultTable&) {};
  // The user's action, with the fault on.
  std::function<void(FaultTable&)> act;
  // After the action, with the fault off again.
  std::function<void(FaultTable&, SimFault)> check = [](FaultTable&, SimFault) {};
  // Texts the operation may tell besides the no-answer text and the platform's messages.
  std::vector<std::string> told;
  // The request is made from a handler on the window thread, which must keep drawing while it
  // waits.
  bool onWindowThread = false;
  // Rows the action may remove (release and blacklist when the platform said yes).
  bool mayRemoveRows = false;
  // Runs before the login rather than after it.
  bool beforeLogin = false;
  // The fault is on from the start: the client starts up against it.
  bool atStartUp = false;
  // Each kind gets a client of its own (the operation can succeed only once per client).
  bool clientPerKind = false;
};

// One row of the table: an operation and the kinds of fault it is tried with.
struct Case {
  Operation op;
  std::vector<SimFault> kinds;
};

// "drop-mid-body" -> "DropMidBody", for test names.
std::string CamelName(SimFault kind) {
  std::string out;
  bool upper = true;
  for (const char* c = SimFaultName(kind); *c != '\0'; ++c) {
    if (*c == '-') {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
    upper = false;
  }
  return out;
}

std::string KindName(SimFault kind) { return SimFaultName(kind); }

class FaultTable : public SimClientTest, public ::testing::WithParamInterface<Case> {
 public:
  // The operations below drive the client as the tests of each workflow do.
  using SimClientTest::Busy;
  using SimClientTest::LogInAsDemo;
  using SimClientTest::model;
  using SimClientTest::PassFirstHeartbeatAndNotice;
  using SimClientTest::ReadCaptcha;
  using SimClientTest::services;
  using SimClientTest::Settle;
  using SimClientTest::window;
  using SimClientTest::workflows;

  void SetUp() override {
    simOptions.code_delay_min_ms = 60000;  // codes come when a test moves the clock
    simOptions.code_delay_max_ms = 60000;
    if (GetParam().op.atStartUp) {
      simOptions.faults = FaultsOf(GetParam().kinds.at(0), GetParam().op.acts);
      SetApiTimeoutSeconds(GetParam().kinds.at(0) == SimFault::Late ? kShortTimeoutSeconds : 0);
    }
    pollersBefore = RunningCodePollers();
    SimClientTest::SetUp();
    if (HasFatalFailure()) return;
    if (!GetParam().op.beforeLogin) {
      LogInAsDemo();
      PassFirstHeartbeatAndNotice();
    }
  }

  void TearDown() override {
    SetApiTimeoutSeconds(0);
    sim.SetFaults({});
    // Rows gone, every poller this test started ends at its next round.
    for (const char* list : {kReceiveList, kSendList}) model->ClearRows(kMain, list);
    Period();
    SimClientTest::TearDown();
  }

  void Click(const char* unit, const char* window = kMain) {
    model->UserClick(window, unit);
    Settle();
  }
  void ShowPage(int page) {
    model->UserSelectPage(kMain, kTabs, page);
    Settle();
  }
  void Period() {
    window.Advance(kPollPeriodMs);
    Settle();
  }
  static SimFaults FaultsOf(SimFault kind, const std::vector<std::string>& acts) {
    SimFaults f;
    f.rate = 1;
    f.kinds = {kind};
    f.acts = acts;
    f.late_ms = kLateMs;
    return f;
  }
  void Faults(SimFault kind, const std::vector<std::string>& acts) {
    sim.SetFaults(FaultsOf(kind, acts));
    SetApiTimeoutSeconds(kind == SimFault::Late ? kShortTimeoutSeconds : 0);
  }
  void NoFaults() {
    sim.SetFaults({});
    SetApiTimeoutSeconds(0);
  }
  // The profile's pages open behind the security question: answers it when it comes up.
  void AnswerIdentityCheckWhenAsked() {
    window.QueueModalAction([this] {
      model->SetText("IdentityCheckWindow", "组合框_问题", PlatformSim::kDemoQuestion);
      model->SetText("IdentityCheckWindow", "编辑框_问题答案", PlatformSim::kDemoAnswer);
      model->UserClick("IdentityCheckWindow", "超级按钮1");
      if (model->IsOpen("IdentityCheckWindow")) model->RequestClose("IdentityCheckWindow");
    });
  }

  Rows RowsOf(const char* list) {
    Rows rows;
    for (int r = 0; r < model->RowCount(kMain, list); ++r) {
      std::vector<std::string> cells = model->RowCells(kMain, list, r);
      EXPECT_TRUE(rows.emplace(cells[kColPhoneId], Identity{cells[kColPhone], cells[kColPort], cells[kColProject]}).second)
          << list << ": two rows for Phone_ID " << cells[kColPhoneId];
    }
    return rows;
  }

  // Rents a number as the take action does (the fault is off) and puts it at the top of a list,
  // waiting for its code (receive) or for the user to send (send); the row is made current.
  std::string Rent(const char* list) {
    const bool receive = std::string(list) == kReceiveList;
    const std::string item = receive ? "1001" : "2002";
    const std::string record = RentRecord(item);
    const std::vector<std::string> f = sms::text::Split(record, "|");
    EXPECT_EQ(f.size(), 6u) << record;
    if (f.size() < 6) return "";
    std::vector<std::string> cells(kPhoneEntryColumns);
    cells[kColProject] = receive ? "[1001]腾讯QQ" : "[2002]移动积分商城";
    cells[kColPort] = f[3];
    cells[kColPhone] = f[4];
    cells[kColOperator] = f[5];
    cells[kColStatus] = receive ? "等待验证码" : "等待发信息";
    cells[kColChecks] = "0";
    cells[kColPhoneId] = f[1];
    if (!receive) cells[kColReceivers] = "10086,10658";
    model->InsertRow(kMain, list, 0, cells);
    if (receive) StartCodePoller(workflows->Context(), NumberList::Receive, record);
    model->SetCurrentRow(kMain, list, 0);
    Settle();
    return f[1];
  }
  std::string Cell(const char* list, const std::string& id, int col) {
    const int row = model->FindRow(kMain, list, kColPhoneId, id);
    return row < 0 ? "(gone)" : model->CellText(kMain, list, row, col);
  }

  // A running poller for each row that waits for a result, and none else, once a round has
  // passed (a removed row's poller ends at its next round).
  void ExpectPollersMatchRows() {
    Period();
    int waiting = 0;
    for (int r = 0; r < model->RowCount(kMain, kReceiveList); ++r)
      waiting += model->CellText(kMain, kReceiveList, r, kColStatus) == "等待验证码";
    for (int r = 0; r < model->RowCount(kMain, kSendList); ++r)
      waiting += model->CellText(kMain, kSendList, r, kColStatus) == kSendingStatus;
    EXPECT_EQ(RunningCodePollers() - pollersBefore, waiting);
  }

  // Every text the case told must be the no-answer text, one of the operation's own, or a
  // message of the platform (one with no trace of the fault in it).
  void ExpectToldTexts(std::size_t from, SimFault kind, const Operation& op) {
    std::vector<std::string> texts = services.messages.Texts();
    for (std::size_t i = from; i < texts.size(); ++i) {
      const std::string& text = texts[i];
      SCOPED_TRACE("told: " + text);
      EXPECT_FALSE(text.empty());
      if (text == kNoAnswerText) continue;
      // An entry ending in "*" stands for every text it begins.
      if (std::any_of(op.told.begin(), op.told.end(), [&](const std::string& own) {
            return own == text || (own.ends_with("*") && text.starts_with(own.substr(0, own.size() - 1)));
          })) {
        continue;
      }
      // Anything else must be a platform message, which a reply the client could not read
      // cannot have brought, nor an error page or garbage. (A reply in the platform's form with
      // fields too many or too few still is one: its message is its last field.)
      EXPECT_FALSE(NoReply(kind)) << "a text other than the no-answer text for no reply";
      EXPECT_NE(kind, SimFault::Garbage) << "garbage told as a message";
      EXPECT_EQ(text.find("<"), std::string::npos);
    }
  }

  int pollersBefore = 0;
  std::string captchaBefore;
  std::vector<std::string> rented;
  int failedBeats = 0;
};

TEST_P(FaultTable, TheClientLivesWithTheFault) {
  const Operation& op = GetParam().op;
  for (SimFault kind : GetParam().kinds) {
    SCOPED_TRACE(op.name + std::string(" with ") + KindName(kind));
    op.arrange(*this);
    if (HasFatalFailure()) return;
    const Rows receiveBefore = RowsOf(kReceiveList);
    const Rows sendBefore = RowsOf(kSendList);
    const std::size_t toldBefore = services.messages.Count();
    const long failuresBefore = sms::util::CaughtWorkerFailures();

    // The window keeps drawing while a late request waits: its clock runs inside the wait.
    bool drewWhileWaiting = false;
    const bool watchWait = op.onWindowThread && kind == SimFault::Late;
    if (watchWait) {
      window.QueueWaitAction([&] {
        const std::string before = model->Text(kMain, "透明标签_运行时间");
        window.Advance(1000);
        drewWhileWaiting = model->Text(kMain, "透明标签_运行时间") != before;
      });
    }
    Faults(kind, op.acts);
    op.act(*this);
    Settle();
    NoFaults();
    if (watchWait) {
      EXPECT_EQ(window.PendingWaitActions(), 0u) << "the request did not wait on the window";
      EXPECT_TRUE(drewWhileWaiting);
    }
    op.check(*this, kind);

    // No row lost, none written with another number.
    for (const auto& [list, before] : {std::pair{kReceiveList, receiveBefore}, std::pair{kSendList, sendBefore}}) {
      const Rows after = RowsOf(list);
      for (const auto& [id, identity] : before) {
        auto it = after.find(id);
        if (it == after.end()) {
          EXPECT_TRUE(op.mayRemoveRows) << list << ": the row of " << id << " is gone";
          continue;
        }
        EXPECT_EQ(it->second, identity) << list << ": the row of " << id << " changed its number";
      }
    }
    ExpectPollersMatchRows();
    ExpectToldTexts(toldBefore, kind, op);
    EXPECT_EQ(sms::util::CaughtWorkerFailures(), failuresBefore) << "an exception left a worker or handler";
    // The window still runs its timers.
    const std::string clock = model->Text(kMain, "透明标签_运行时间");
    window.Advance(1000);
    EXPECT_NE(model->Text(kMain, "透明标签_运行时间"), clock);
    EXPECT_FALSE(model->IsOpen("NoticeWindow"));
  }
}

std::string LastTold(FaultTable& t) {
  auto texts = t.services.messages.Texts();
  return texts.empty() ? std::string() : texts.back();
}

// ---------------------------------------------------------------------------- operations

std::vector<Operation> Operations() {
  std::vector<Operation> ops;

  // Start-up asks for the platform's parameters; without them the client still starts and the
  // demo user logs in.
  ops.push_back(Operation{
      .name = "StartUp",
      .acts = {"PagPara"},
      .act = [](FaultTable& t) {
        t.NoFaults();
        t.LogInAsDemo();
        t.PassFirstHeartbeatAndNotice();
      },
      .beforeLogin = true,
      .atStartUp = true,
  });

  // The login itself: without a reply the user is told so, stays logged out with a new captcha,
  // and can log in once the platform answers.
  ops.push_back(Operation{
      .name = "Login",
      .acts = {"Login"},
      .act = [](FaultTable& t) {
        t.captchaBefore = Session().Get(&SessionTexts::loginCaptchaId);
        t.model->SetText("MainWindow", "编辑框_登陆账号", PlatformSim::kDemoName);
        t.model->SetText("MainWindow", "编辑框_登陆密码", PlatformSim::kDemoPassword);
        t.model->SetText("MainWindow", "编辑框_登陆验证码", t.ReadCaptcha(t.captchaBefore));
        t.Click("超级按钮1");
      },
      .check = [](FaultTable& t, SimFault kind) {
        if (NoReply(kind)) {
          EXPECT_TRUE(Session().Token().empty());
          EXPECT_EQ(LastTold(t), kNoAnswerText);
        }
        if (Session().Token().empty()) {
          EXPECT_TRUE(t.model->PageSelectable("MainWindow", kTabs, 7));
          EXPECT_NE(Session().Get(&SessionTexts::loginCaptchaId), t.captchaBefore);
          t.LogInAsDemo();
        }
        t.PassFirstHeartbeatAndNotice();
      },
      .onWindowThread = true,
      .beforeLogin = true,
      .clientPerKind = true,
  });

  // What a login starts on workers: the operators, the regions and the recharge remark.
  ops.push_back(Operation{
      .name = "AfterLogin",
      .acts = {"PagOperator", "PagCity", "NewRechargeRandomID"},
      .act = [](FaultTable& t) {
        t.LogInAsDemo();
        t.PassFirstHeartbeatAndNotice();
        t.ShowPage(1);
      },
      .check = [](FaultTable& t, SimFault) {
        // The filters can still be used: "不限" at least.
        EXPECT_FALSE(Session().Token().empty());
        EXPECT_GE(t.model->ItemCount("MainWindow", "组合框3"), 1);
        EXPECT_GE(t.model->ItemCount("MainWindow", "组合框4"), 1);
      },
      .beforeLogin = true,
      .clientPerKind = true,
  });

  // The login captcha, fetched on a worker when the picture is clicked. Not tried late: its
  // download has the request facility's own long time-outs, and nothing waits for it.
  ops.push_back(Operation{
      .name = "Captcha",
      .acts = {"verifyCode"},
      .kinds = {SimFault::Refuse, SimFault::DropMidBody, SimFault::Html500, SimFault::Garbage,
                SimFault::BadEncoding, SimFault::ExtraFields, SimFault::MissingFields, SimFault::Empty},
      .act = [](FaultTable& t) { t.Click("图片框2"); },
      .check = [](FaultTable& t, SimFault) {
        // Another click once the platform answers brings a captcha that lets the user in.
        t.Click("图片框2");
        EXPECT_FALSE(t.model->Picture("MainWindow", "图片框2").bytes.empty());
        EXPECT_EQ(t.ReadCaptcha(Session().Get(&SessionTexts::loginCaptchaId)).size(), 5u);
      },
      .beforeLogin = true,
  });

  // Registration from the login page, with a name of its own each time.
  ops.push_back(Operation{
      .name = "Register",
      .acts = {"Reg"},
      .act = [](FaultTable& t) {
        static int n = 0;
        const std::string name = "fault" + std::to_string(++n);
        const std::pair<const char*, std::string> boxes[] = {
            {"编辑框_zc用户名", name},          {"编辑框_zc密码", "pw123456"},
            {"编辑框_zc确认密码", "pw123456"},  {"编辑框_zc手机号", "13800000000"},
            {"编辑框_zc姓名", "张三"},          {"编辑框_zc支付宝", "pay@example.com"},
            {"编辑框_zcQQ", "10001"},           {"编辑框_zc邮箱", "a@qq.com"},
            {"编辑框_zc问题答案", "张三"},      {"编辑框_zc验证码", "abcde"}};
        for (const auto& [unit, text] : boxes) t.model->SetText("MainWindow", unit, text);
        t.model->SetSelected("MainWindow", "组合框_问题", 1);
        t.Click("超级按钮2");
      },
      .told = {"注册成功,请登录"},
      .onWindowThread = true,
      .beforeLogin = true,
  });

  // The heartbeat, on a worker: it keeps beating whatever the answer (the fault is never a
  // refusal), and nothing is told.
  ops.push_back(Operation{
      .name = "Heartbeat",
      .acts = {"UserHeartTick"},
      .act = [](FaultTable& t) {
        t.window.Advance(kHeartbeatPeriodMs);
        t.Settle();
      },
      .check = [](FaultTable& t, SimFault kind) {
        EXPECT_EQ(t.model->TimerPeriod("MainWindow", "时钟_更新余额"), kHeartbeatPeriodMs);
        // Only undecodable bytes keep the four fields of an answer; every other fault is a
        // failed beat, and the third in a row shows the platform lost until one is answered.
        t.failedBeats = kind == SimFault::BadEncoding ? 0 : t.failedBeats + 1;
        EXPECT_EQ(t.model->Text("MainWindow", "透明标签_平台状态"),
                  t.failedBeats >= kLostAfterFailedBeats ? kPlatformLostText : "");
      },
  });

  // Taking numbers on the receive page: every number the platform handed out and the client
  // read gets its own row and its poller; a failed attempt is told, row by row.
  ops.push_back(Operation{
      .name = "TakeNumbers",
      .acts = {"PhoneGet"},
      .arrange = [](FaultTable& t) { t.ShowPage(1); },
      .act = [](FaultTable& t) {
        t.model->SetText("MainWindow", "组合框2", "1001|腾讯QQ");
        t.model->SetText("MainWindow", "编辑框2", "2");
        t.Click("超级按钮_刷新对接4");
      },
      .check = [](FaultTable& t, SimFault kind) {
        EXPECT_TRUE(t.model->Enabled("MainWindow", "超级按钮_刷新对接4"));
        if (NoReply(kind)) {
          EXPECT_EQ(LastTold(t), "[1]" + std::string(kNoAnswerText) + "\r\n[2]" + kNoAnswerText + "\r\n");
        }
      },
      .told = {"[1]" + std::string(kNoAnswerText) + "\r\n[2]" + kNoAnswerText + "\r\n"},
  });

  // The poller: two numbers wait for their codes while every round's answer is spoiled.
  ops.push_back(Operation{
      .name = "CodePoller",
      .acts = {"PhoneGetSmsCode"},
      .arrange = [](FaultTable& t) { t.rented = {t.Rent(kReceiveList), t.Rent(kReceiveList)}; },
      .act = [](FaultTable& t) { t.Period(); },
      .check = [](FaultTable& t, SimFault kind) {
        // Without a reply a round is a waiting round; the rows keep waiting for their codes.
        for (const std::string& id : t.rented) {
          if (NoReply(kind)) {
            EXPECT_EQ(t.Cell(kReceiveList, id, kColStatus), "等待验证码") << id;
            EXPECT_EQ(t.Cell(kReceiveList, id, kColChecks), "1") << id;
          }
        }
      },
  });

  // Release and one-click blacklist from the window thread: the row goes only when the
  // platform said yes.
  for (bool blacklist : {false, true}) {
    ops.push_back(Operation{
        .name = blacklist ? "OneClickBlacklist" : "Release",
        .acts = {blacklist ? "PhoneBlack" : "PhoneRel"},
        .arrange = [](FaultTable& t) { t.Rent(kReceiveList); },
        .act = [blacklist](FaultTable& t) {
          t.services.messages.QueueAnswer(true);
          t.Click(blacklist ? "超级按钮_刷新对接13" : "超级按钮_刷新对接11");
        },
        .check = [blacklist](FaultTable& t, SimFault kind) {
          const std::string hint = t.model->Text("MainWindow", "透明标签_提示");
          const bool done = hint == (blacklist ? "提示:加黑成功" : "提示:释放成功");
          if (NoReply(kind)) {
            EXPECT_FALSE(done);
          }
          if (done) t.model->SetCaption("MainWindow", "透明标签_提示", "");
        },
        .told = {blacklist ? "确定加黑选择手机号?" : "确定释放选择手机号?"},
        .onWindowThread = true,
        .mayRemoveRows = true,
    });
  }

  // Sending from the send panel: the row moves on only when the platform took the message.
  ops.push_back(Operation{
      .name = "SendFromPanel",
      .acts = {"SendSms"},
      .arrange = [](FaultTable& t) {
        t.Rent(kSendList);
        t.model->SetText("MainWindow", "编辑框11", "JF");
      },
      .act = [](FaultTable& t) { t.Click("超级按钮_刷新对接20"); },
      .check = [](FaultTable& t, SimFault kind) {
        const std::string status = t.model->CellText("MainWindow", kSendList, 0, kColStatus);
        const bool accepted = LastTold(t) == "提交成功";
        EXPECT_EQ(status, accepted ? kSendingStatus : "等待发信息");
        if (NoReply(kind)) {
          EXPECT_FALSE(accepted);
        }
      },
      .told = {"提交成功"},
      .onWindowThread = true,
  });

  // Record queries and statistics, some from the window thread, some on workers: the grid
  // shows a page or stays as it was; nothing but the no-answer text is told.
  const struct {
    const char* name;
    const char* act;
    const char* button;
    bool onWindowThread;
  } queries[] = {
      {"NumberRecords", "PagMyPhone", "超级按钮19", true},
      {"FundsRecords", "PagMyFunds", "超级按钮20", false},
      {"BlacklistRecords", "PagMyBlack", "超级按钮24", false},
      {"NumberStatistics", "PagMyPhoneDayCount", "超级按钮18", false},
      {"FundsStatistics", "PagMyFundsCount", "超级按钮23", false},
      {"DockingCodes", "PagDockingUser", "超级按钮_刷新对接", false},
      {"DockingCardCounts", "PagCardCount", "超级按钮_刷新对接", false},
      {"ProjectSearch", "PagItem", "超级按钮3", true},
      {"SupplyCounts", "PagCardCount", "超级按钮5", true},
  };
  for (const auto& q : queries) {
    const char* button = q.button;
    ops.push_back(Operation{
        .name = q.name,
        .acts = {q.act},
        .act = [button](FaultTable& t) { t.Click(button); },
        .onWindowThread = q.onWindowThread,
    });
  }

  // The recharge records window asks on a worker once it is open.
  ops.push_back(Operation{
      .name = "RechargeRecords",
      .acts = {"PagRecharge"},
      .act = [](FaultTable& t) {
        t.window.QueueModalAction([&t] {
          EXPECT_TRUE(t.window.RunUntil([&t] { return t.Busy() == 0; }, std::chrono::seconds(30)));
          t.model->UserClick("RechargeRecordWindow", "超级按钮3");
        });
        t.Click("超级按钮14");
      },
      .check = [](FaultTable& t, SimFault) { EXPECT_FALSE(t.model->IsOpen("RechargeRecordWindow")); },
  });

  // Favourites saved from the project page.
  ops.push_back(Operation{
      .name = "SaveFavourites",
      .acts = {"UserItemAdd"},
      .arrange = [](FaultTable& t) {
        t.model->SetText("MainWindow", "编辑框_项目名称", "京东");
        t.Click("超级按钮3");
        ASSERT_EQ(t.model->RowCount("MainWindow", "高级表格1"), 2);
        t.model->UserClickCell("MainWindow", "高级表格1", 1, 1);
        t.Settle();
      },
      .act = [](FaultTable& t) { t.Click("超级按钮4"); },
      .told = {"保存成功!"},
      .onWindowThread = true,
  });

  // The receive page's project list, asked for on a worker when the page is shown.
  ops.push_back(Operation{
      .name = "ProjectList",
      .acts = {"PagMyItem"},
      .act = [](FaultTable& t) {
        t.ShowPage(0);
        t.ShowPage(1);
      },
      .check = [](FaultTable& t, SimFault) { EXPECT_GE(t.model->ItemCount("MainWindow", "组合框2"), 1); },
  });

  // A manual recharge with a transaction number.
  ops.push_back(Operation{
      .name = "Recharge",
      .acts = {"AliTransfer"},
      .arrange = [](FaultTable& t) {
        t.model->SetText("MainWindow", "编辑框_交易号", "2026010122001400000000000009");
      },
      .act = [](FaultTable& t) { t.Click("超级按钮13"); },
      .told = {"充值成功，10秒内到账，请注意查看。如未到账，请联系客服", "充值失败:" + std::string(kNoAnswerText)},
      .onWindowThread = true,
  });

  // Joining a docking code in its dialog: the dialog closes only on success.
  ops.push_back(Operation{
      .name = "JoinDocking",
      .acts = {"DockingJoin"},
      .act = [](FaultTable& t) {
        t.window.QueueModalAction([&t] {
          t.model->SetText("JoinDockingWindow", "编辑框1", "DK3R7W1E");
          t.model->UserClick("JoinDockingWindow", "超级按钮1");
          if (t.model->IsOpen("JoinDockingWindow")) t.model->RequestClose("JoinDockingWindow");
        });
        t.Click("超级按钮9");
      },
      .told = {"对接成功!", "对接失败，" + std::string(kNoAnswerText)},
      .onWindowThread = true,
  });

  // Pausing (or resuming) and deleting the selected docking code.
  for (bool remove : {false, true}) {
    ops.push_back(Operation{
        .name = remove ? "DeleteDocking" : "PauseDocking",
        .acts = {remove ? "DockingDel" : "UpdateUserDuizhuangtai"},
        .arrange = [](FaultTable& t) {
          // Deleting takes a code away each time the platform carries it out: join one back.
          ApiCall(SessionEnvelope("DockingJoin").Set("Docking_Code", "DK5M9T3C"), BodyMode::PlainBody);
          t.Click("超级按钮_刷新对接");
          ASSERT_GE(t.model->RowCount("MainWindow", "高级表格4"), 2) << "no docking code left";
          t.model->UserClickCell("MainWindow", "高级表格4", 1, 2);
          t.Settle();
        },
        .act = [remove](FaultTable& t) {
          if (remove) t.services.messages.QueueAnswer(true);
          t.Click(remove ? "超级按钮6" : "超级按钮_暂停开始对接");
        },
        .told = remove ? std::vector<std::string>{"删除成功!", "确定删除对接码[*"}
                       : std::vector<std::string>{"暂停成功", "开启成功", "暂停失败", "开启失败"},
        .onWindowThread = true,
    });
  }

  // Applying for a project in its dialog.
  ops.push_back(Operation{
      .name = "ApplyForProject",
      .acts = {"shenqingxiangmu"},
      .act = [](FaultTable& t) {
        static int n = 0;
        const std::string name = "故障项目" + std::to_string(++n);
        t.window.QueueModalAction([&t, name] {
          t.model->SetText("ApplyProjectWindow", "编辑框1", name);
          t.model->UserSelect("ApplyProjectWindow", "组合框1", 1);
          t.model->SetText("ApplyProjectWindow", "编辑框2", "10690123");
          t.model->SetText("ApplyProjectWindow", "编辑框3", "验证");
          t.model->SetText("ApplyProjectWindow", "编辑框4", name);
          t.model->UserClick("ApplyProjectWindow", "超级按钮9");
          if (t.model->IsOpen("ApplyProjectWindow")) t.model->RequestClose("ApplyProjectWindow");
        });
        t.Click("超级按钮27");
      },
      .told = {"申请成功，等待平台审核！"},
      .onWindowThread = true,
  });

  // The API name, shown after the security question is answered.
  ops.push_back(Operation{
      .name = "ShowApiName",
      .acts = {"QueryApiName"},
      .act = [](FaultTable& t) {
        t.AnswerIdentityCheckWhenAsked();
        t.Click("超级按钮8");
      },
      .onWindowThread = true,
  });

  // The profile, saved after the security question is answered.
  ops.push_back(Operation{
      .name = "SaveProfile",
      .acts = {"UserEdit"},
      .act = [](FaultTable& t) {
        t.AnswerIdentityCheckWhenAsked();
        t.window.QueueModalAction([&t] {
          t.model->SetText("ProfileWindow", "编辑框3", "10002");
          t.model->UserClick("ProfileWindow", "超级按钮2");
          t.model->UserClick("ProfileWindow", "超级按钮3");
        });
        t.Click("透明标签_修改密码");
      },
      .check = [](FaultTable& t, SimFault) { EXPECT_FALSE(t.model->IsOpen("ProfileWindow")); },
      .told = {"修改成功"},
      .onWindowThread = true,
  });

  // A new password, from the profile: on success the client asks for a new login (the test's
  // quit does nothing, so the dialogs are closed by hand).
  ops.push_back(Operation{
      .name = "ChangePassword",
      .acts = {"UpdateUserPassword"},
      .act = [](FaultTable& t) {
        t.AnswerIdentityCheckWhenAsked();
        t.window.QueueModalAction([&t] {
          t.model->UserClick("ProfileWindow", "超级按钮1");
          if (t.model->IsOpen("ProfileWindow")) t.model->UserClick("ProfileWindow", "超级按钮3");
        });
        t.window.QueueModalAction([&t] {
          t.model->SetText("ChangePasswordWindow", "编辑框2", "newpass1");
          t.model->UserClick("ChangePasswordWindow", "超级按钮2");
          if (t.model->IsOpen("ChangePasswordWindow")) t.model->UserClick("ChangePasswordWindow", "超级按钮3");
        });
        t.Click("透明标签_修改密码");
      },
      .check = [](FaultTable& t, SimFault) { EXPECT_FALSE(t.model->IsOpen("ChangePasswordWindow")); },
      .told = {"修改成功,请重新登录"},
      .onWindowThread = true,
      // Carried out, the change gives the session a new token: the next try needs a new login.
      .clientPerKind = true,
  });

  return ops;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Operation& op : Operations()) {
    if (op.clientPerKind || op.atStartUp) {
      for (SimFault kind : op.kinds) cases.push_back(Case{op, {kind}});
    } else {
      cases.push_back(Case{op, op.kinds});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, FaultTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.op.name;
                           if (info.param.kinds.size() == 1) name += "_" + CamelName(info.param.kinds[0]);
                           return name;
                         });

}  // namespace
