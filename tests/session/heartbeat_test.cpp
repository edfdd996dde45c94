#include "session/heartbeat.h"
#include "support/workflow_test.h"

namespace {

class HeartbeatTest : public WorkflowTest {
 protected:
  void SetUp() override {
    WorkflowTest::SetUp();
    platform.Reply("PagPara",
                   "[{\"Para_Key\":\"U_Notice\",\"Para_Value\":\"今晚维护\\r\\n请留意\"}]");
  }
  // Logs in and lets the first heartbeat (1 ms after the login) run, then the notice (100 ms),
  // which is read and closed.
  void LogInAndBeat() {
    StartAndLogIn();
    window.QueueModalAction([this] {
      noticeShown = model->Text("NoticeWindow", "编辑框1");
      model->UserClick("NoticeWindow", "超级按钮3");
    });
    window.Advance(1);
    Settle();
    window.Advance(99);
    Settle();
  }
  // Ten-second steps, each letting the heartbeat worker finish and re-arm its timer.
  void TenSecondSteps(int steps) {
    for (int i = 0; i < steps; ++i) {
      window.Advance(10000);
      Settle();
    }
  }
  std::string Strip(const char* unit) { return model->Text(kMainWindow, unit); }
  std::string noticeShown = "(not shown)";
};

TEST_F(HeartbeatTest, FourFieldsUpdateTheStripAndTheNextBeatFollowsInTenSeconds) {
  // Replies are used in order, the last one answering from then on.
  platform.Reply("UserHeartTick", "1|12.50|VIP|100");
  platform.Reply("UserHeartTick", "1|100.00|SVIP|7");
  LogInAndBeat();

  auto beat = platform.WaitForRequest("UserHeartTick");
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->body, "{\"Token\":\"tok\",\"Name\":\"abc\",\"act\":\"UserHeartTick\"}");
  EXPECT_EQ(Strip("透明标签_余额"), "12.5");
  EXPECT_EQ(Strip("透明标签_等级"), "VIP");
  EXPECT_EQ(Strip("透明标签_积分"), "100");
  EXPECT_EQ(model->Geometry(kMainWindow, "透明标签_余额").w, 28);
  EXPECT_EQ(model->Geometry(kMainWindow, "透明标签_等级").w, 21);
  EXPECT_EQ(model->Geometry(kMainWindow, "透明标签_积分").w, 21);
  const char* chain[] = {"透明标签20", "透明标签_余额", "分组框_底部2",
                         "透明标签44", "透明标签_等级", "分组框_底部3",
                         "透明标签48", "透明标签_积分", "分组框_底部4"};
  for (size_t i = 1; i < std::size(chain); ++i) {
    Rect prev = model->Geometry(kMainWindow, chain[i - 1]);
    EXPECT_EQ(model->Geometry(kMainWindow, chain[i]).x, prev.x + prev.w + 5) << chain[i];
  }
  EXPECT_EQ(model->TimerPeriod(kMainWindow, "时钟_更新余额"), 10000);

  // The notice opened once, with the platform's text, and its timer is stopped.
  EXPECT_EQ(noticeShown, "今晚维护\r\n请留意");
  EXPECT_EQ(model->TimerPeriod(kMainWindow, "时钟_公告"), 0);
  EXPECT_FALSE(model->IsOpen("NoticeWindow"));

  window.Advance(9900);  // re-armed at 1 ms, now at 100 ms: due at 10001 ms
  Settle();
  EXPECT_EQ(platform.Requests("UserHeartTick").size(), 1u);
  window.Advance(1);
  Settle();
  EXPECT_EQ(platform.Requests("UserHeartTick").size(), 2u);
  EXPECT_EQ(Strip("透明标签_余额"), "100");
  EXPECT_EQ(Strip("透明标签_等级"), "SVIP");
  EXPECT_EQ(window.PendingModalActions(), 0u);
  EXPECT_EQ(services.messages.Count(), 0u);
}

TEST_F(HeartbeatTest, OtherRepliesKeepTheStripAndOnlyARefusalStopsTheBeat) {
  const struct {
    const char* reply;
    bool keepsBeating;
  } cases[] = {
      {"1|12.50|VIP", true},  // three fields
      {"1|1|2|3|4", true},    // five fields
      {"", true},             // no reply at all
      {"0|账号已在别处登录", false},
      {"0|1|2|3", false},
  };
  for (const auto& c : cases) {
    platform.ClearRequests();
    platform.ClearReplies();
    platform.Reply("verifyCode", kPng);
    platform.Reply("PagPara", "[]");
    platform.Reply("UserHeartTick", c.reply);
    LogInAndBeat();
    EXPECT_EQ(Strip("透明标签_余额"), "-") << c.reply;
    EXPECT_EQ(Strip("透明标签_等级"), "-") << c.reply;
    EXPECT_EQ(Strip("透明标签_积分"), "-") << c.reply;
    EXPECT_EQ(model->TimerPeriod(kMainWindow, "时钟_更新余额"), c.keepsBeating ? 10000 : 0)
        << c.reply;
    TenSecondSteps(3);
    EXPECT_EQ(platform.Requests("UserHeartTick").size(), c.keepsBeating ? 4u : 1u) << c.reply;
    EXPECT_EQ(services.messages.Count(), 0u) << c.reply;
  }
}

TEST_F(HeartbeatTest, ADroppedConnectionKeepsTheBeatGoing) {
  platform.Reply("UserHeartTick", FakeReply::Dropped(FakeReply::Fault::DropBeforeReply));
  LogInAndBeat();
  TenSecondSteps(2);
  EXPECT_EQ(platform.Requests("UserHeartTick").size(), 3u);
  EXPECT_EQ(model->TimerPeriod(kMainWindow, "时钟_更新余额"), 10000);
  EXPECT_EQ(services.messages.Count(), 0u);
}

TEST_F(HeartbeatTest, ThreeFailedBeatsInARowShowTheLostPlatformUntilOneIsAnswered) {
  // Each step is one beat's reply and what the strip's platform state shows after it.
  const struct {
    FakeReply reply;
    const char* shown;
  } steps[] = {
      {FakeReply::Text(""), ""},
      {FakeReply::Text("<html>Server Error</html>", 500), ""},
      {FakeReply::Text("1|12.50|VIP|100"), ""},  // answered: the count starts again
      {FakeReply::Dropped(FakeReply::Fault::DropBeforeReply), ""},
      {FakeReply::Text("1|12.50|VIP"), ""},
      {FakeReply::Text(""), kPlatformLostText},
      {FakeReply::Text(""), kPlatformLostText},
      {FakeReply::Text("1|7|SVIP|3"), ""},
      {FakeReply::Text(""), ""},
  };
  for (const auto& step : steps) platform.Reply("UserHeartTick", step.reply);
  LogInAndBeat();
  for (size_t i = 0; i < std::size(steps); ++i) {
    if (i > 0) TenSecondSteps(1);
    ASSERT_EQ(platform.Requests("UserHeartTick").size(), i + 1);
    EXPECT_EQ(Strip("透明标签_平台状态"), steps[i].shown) << "after beat " << i + 1;
  }
  // Shown within the strip, after its last separator; the balance the answer brought is there.
  EXPECT_EQ(Strip("透明标签_余额"), "7");
  Rect line = model->Geometry(kMainWindow, "分组框_底部4");
  EXPECT_EQ(model->Geometry(kMainWindow, "透明标签_平台状态").x, line.x + line.w + 5);
  EXPECT_EQ(services.messages.Count(), 0u);
}

TEST_F(HeartbeatTest, TheLostPlatformIsShownBesideTheStripAndARefusalClearsIt) {
  platform.Reply("UserHeartTick", "");
  platform.Reply("UserHeartTick", "");
  platform.Reply("UserHeartTick", "");
  platform.Reply("UserHeartTick", "0|登录已失效,请重新登录");
  LogInAndBeat();
  TenSecondSteps(2);
  EXPECT_EQ(Strip("透明标签_平台状态"), kPlatformLostText);
  Rect lost = model->Geometry(kMainWindow, "透明标签_平台状态");
  EXPECT_EQ(lost.w, StripTextWidth(kPlatformLostText));
  EXPECT_LE(lost.x + lost.w, model->Geometry(kMainWindow, "透明标签_运行时间").x);
  // The platform answers, if only to end the session: it is no longer lost.
  TenSecondSteps(1);
  EXPECT_EQ(Strip("透明标签_平台状态"), "");
  EXPECT_EQ(model->TimerPeriod(kMainWindow, "时钟_更新余额"), 0);
}

TEST_F(HeartbeatTest, TheRunTimeClockCountsTicksFromStart) {
  Start();
  window.Advance(60 * 1000);
  EXPECT_EQ(model->Text(kMainWindow, "透明标签_运行时间"), "运行:0小时1分0秒");
  window.Advance(3540 * 1000);
  EXPECT_EQ(model->Text(kMainWindow, "透明标签_运行时间"), "运行:1小时0分0秒");
}

}  // namespace
