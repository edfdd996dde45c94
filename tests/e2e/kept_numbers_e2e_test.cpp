// Numbers that survive a restart, end to end: three numbers rented through the receive page,
// the client quit before their codes come, the codes arriving while it is closed; the next
// client on the same data folder and simulator gets the rows back after the login, and the
// codes come in with one poller per number. Another user's kept rows never show.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "protocol/api_call.h"
#include "receive/code_poller.h"
#include "receive/kept_numbers.h"
#include "receive/number_store.h"
#include "receive/phone_entry.h"
#include "session/requests.h"
#include "support/sim_client_test.h"

using namespace sms::protocol;

using namespace sms::session;

using namespace sms::ui;

namespace {

using namespace sms::receive;
constexpr const char* kList = "超级列表框1";

class KeptNumbersEndToEnd : public SimClientTest {
 protected:
  void SetUp() override {
    // Codes come only when the test moves the simulator's clock.
    simOptions.code_delay_min_ms = 60000;
    simOptions.code_delay_max_ms = 90000;
    configBefore = {{kConfigKeepNumbers, "1"}};
    SimClientTest::SetUp();
  }

  void LogIn() {
    LogInAsDemo();
    PassFirstHeartbeatAndNotice();
  }

  void Period() {
    window.Advance(kPollPeriodMs);
    Settle();
  }

  std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < model->RowCount(kMain, kList); ++r) rows.push_back(model->RowCells(kMain, kList, r));
    return rows;
  }

  // Takes `count` numbers of the demo's first project with the receive page's take button.
  void Take(const char* count) {
    model->UserSelectPage(kMain, "高级选择夹1", 1);
    Settle();
    ASSERT_EQ(model->Text(kMain, "组合框2"), "1001|腾讯QQ");
    model->SetText(kMain, "编辑框2", count);
    model->UserClick(kMain, "超级按钮_刷新对接4");
    Settle();
  }

  std::filesystem::path Data() { return folder / "data"; }
};

TEST_F(KeptNumbersEndToEnd, RowsComeBackAfterARestartAndTheirCodesArriveOncePolled) {
  // Someone else's number, kept from an earlier run on this computer.
  const KeptRow stranger{NumberList::Receive,
                         {"01-01 00:00:00", "[1001]腾讯QQ", "COM9", "13999999999", "", "",
                          "", "等待验证码", "4", "999999", "", ""}};
  {
    NumberStore::Opened opened = NumberStore::Open(Data());
    ASSERT_TRUE(opened.store) << opened.error;
    ASSERT_TRUE(opened.store->Replace("someone", {stranger}));
  }

  const int before = RunningCodePollers();
  LogIn();
  EXPECT_EQ(model->RowCount(kMain, kList), 0);  // nothing of the other user's
  Take("3");
  ASSERT_EQ(model->RowCount(kMain, kList), 3);
  ASSERT_EQ(RunningCodePollers(), before + 3);
  Period();
  const std::vector<std::vector<std::string>> taken = Rows();
  for (const auto& row : taken) {
    EXPECT_EQ(row[kColStatus], "等待验证码");
    EXPECT_EQ(row[kColChecks], "1");
  }

  // The client is quit before the codes come; its pollers end with it.
  StopClient();
  window.Advance(kPollPeriodMs);
  EXPECT_EQ(RunningCodePollers(), before);
  {
    NumberStore::Opened opened = NumberStore::Open(Data());
    ASSERT_TRUE(opened.store) << opened.error;
    std::vector<KeptRow> kept = opened.store->Load(PlatformSim::kDemoName);
    ASSERT_EQ(kept.size(), 3u);
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].cells, taken[i]);
    EXPECT_EQ(opened.store->Load("someone"), std::vector<KeptRow>{stranger});
  }
  // The codes are due while the client is closed.
  sim.AdvanceClock(std::chrono::seconds(120));

  // Until someone logs in, nothing comes back.
  StartClient();
  EXPECT_EQ(model->RowCount(kMain, kList), 0);
  LogIn();
  EXPECT_EQ(Rows(), taken);
  EXPECT_EQ(RunningCodePollers(), before + 3);

  // Restoring again (a second login of the same user) adds no row and no poller.
  workflows->Context().StartLoggedInActions();
  Settle();
  EXPECT_EQ(Rows(), taken);
  EXPECT_EQ(RunningCodePollers(), before + 3);

  // The pollers' first round brings the codes that came while the client was closed.
  Period();
  ASSERT_EQ(model->RowCount(kMain, kList), 3);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const std::vector<std::string> row = model->RowCells(kMain, kList, r);
    EXPECT_EQ(row[kColPhoneId], taken[static_cast<std::size_t>(r)][kColPhoneId]);
    EXPECT_EQ(row[kColStatus], "已收到验证码");
    EXPECT_FALSE(row[kColResult].empty());
    EXPECT_NE(row[kColSms].find(row[kColResult]), std::string::npos);
    EXPECT_EQ(row[kColChecks], "1");  // asked once, not once per poller
  }
  EXPECT_EQ(RunningCodePollers(), before);
  EXPECT_EQ(sim.MostPollsAtOnce(), 1);
  // One round before the quit, one after it: never two requests in one round.
  for (const auto& row : taken) EXPECT_EQ(sim.PollsOf(row[kColPhoneId]), 2) << row[kColPhoneId];

  // The received codes are kept too, until the rows are cleared; then nothing is left for the
  // user, and the other user's row is still there.
  const std::vector<std::vector<std::string>> received = Rows();
  StopClient();
  {
    NumberStore::Opened opened = NumberStore::Open(Data());
    ASSERT_TRUE(opened.store);
    std::vector<KeptRow> kept = opened.store->Load(PlatformSim::kDemoName);
    ASSERT_EQ(kept.size(), 3u);
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].cells, received[i]);
  }
  StartClient();
  LogIn();
  EXPECT_EQ(Rows(), received);
  EXPECT_EQ(RunningCodePollers(), before);  // nothing left to wait for
  model->UserClick(kMain, "超级按钮_刷新对接12");
  Settle();
  EXPECT_EQ(model->RowCount(kMain, kList), 0);
  StopClient();
  NumberStore::Opened opened = NumberStore::Open(Data());
  ASSERT_TRUE(opened.store);
  EXPECT_TRUE(opened.store->Load(PlatformSim::kDemoName).empty());
  EXPECT_EQ(opened.store->Load("someone"), std::vector<KeptRow>{stranger});
}

TEST_F(KeptNumbersEndToEnd, ANumberEndedWhileClosedComesBackShowingThePlatformsWord) {
  const int before = RunningCodePollers();
  LogIn();
  Take("2");
  ASSERT_EQ(model->RowCount(kMain, kList), 2);
  const std::string released = model->CellText(kMain, kList, 0, kColPhoneId);
  const std::string waiting = model->CellText(kMain, kList, 1, kColPhoneId);
  StopClient();
  window.Advance(kPollPeriodMs);

  // Released from elsewhere (the platform's web page, another client) while this one is closed.
  ApiEnvelope release = SessionEnvelope("PhoneRel");
  release.Set("Phone_ID", released);
  ASSERT_EQ(ApiCall(release, BodyMode::WholeTextEscape), "1|");

  StartClient();
  LogIn();
  ASSERT_EQ(model->RowCount(kMain, kList), 2);
  EXPECT_EQ(RunningCodePollers(), before + 2);
  Period();
  const int gone = model->FindRow(kMain, kList, kColPhoneId, released);
  const int kept = model->FindRow(kMain, kList, kColPhoneId, waiting);
  ASSERT_GE(gone, 0);
  ASSERT_GE(kept, 0);
  EXPECT_EQ(model->CellText(kMain, kList, gone, kColStatus), "号码已释放");
  EXPECT_EQ(model->CellText(kMain, kList, gone, kColResult), "号码已释放");
  EXPECT_EQ(model->CellText(kMain, kList, kept, kColStatus), "等待验证码");
  EXPECT_EQ(model->CellText(kMain, kList, kept, kColChecks), "1");
  EXPECT_EQ(RunningCodePollers(), before + 1);
}

TEST_F(KeptNumbersEndToEnd, AnUnreadableStoreIsSetAsideWithAMessageAndTheClientGoesOn) {
  std::filesystem::create_directories(Data());
  std::ofstream(Data() / "numbers.db") << "garbage, not a database";
  LogIn();
  const std::vector<std::string> texts = services.messages.Texts();
  const auto said = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
    return text.starts_with(kStoreSetAsideText);
  });
  ASSERT_NE(said, texts.end());
  EXPECT_NE(said->find("numbers.db.corrupt-"), std::string::npos) << *said;
  EXPECT_EQ(std::count(texts.begin(), texts.end(), *said), 1);

  // The fresh store keeps what this run takes.
  Take("1");
  ASSERT_EQ(model->RowCount(kMain, kList), 1);
  StopClient();
  NumberStore::Opened opened = NumberStore::Open(Data());
  ASSERT_TRUE(opened.store) << opened.error;
  EXPECT_TRUE(opened.setAside.empty());
  EXPECT_EQ(opened.store->Load(PlatformSim::kDemoName).size(), 1u);
}

}  // namespace
