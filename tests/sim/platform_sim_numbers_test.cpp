// Projects, taking numbers, codes and receipts, releasing and blacklisting, many pollers at once
// and a store that survives a restart, driven over real HTTP on loopback.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <set>
#include <thread>

#include "sim_test_client.h"

using namespace simtest;
using nlohmann::json;

namespace {

// Codes arrive on the simulator's clock, which is real time plus what a test advances it by.
// The delay is far longer than any test takes in real time, so a slow machine cannot make a
// code arrive before the test moves the clock.
constexpr auto kDelay = std::chrono::milliseconds(60000);

// A fixed delay (minimum equal to maximum) makes a code arrive exactly kDelay after the number is
// taken or the message sent.
PlatformSimOptions Options() {
  PlatformSimOptions o;
  o.port = 0;
  o.db_path = ":memory:";
  o.code_delay_min_ms = static_cast<int>(kDelay.count());
  o.code_delay_max_ms = static_cast<int>(kDelay.count());
  return o;
}

// Each test gets a fresh in-memory simulator and a logged-in demo session. Take passes the filter
// value 不限 for operator, province and city unless a test gives its own.
class SimNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.Start(Options()));
    s_ = LogIn(sim_, "demo", "demo123");
    ASSERT_FALSE(s_.token.empty());
  }

  std::string Take(const std::string& item, const std::string& op = "不限", const std::string& province = "不限",
                   const std::string& city = "不限", const std::string& phone = "") {
    return s_.Call("PhoneGet", {{"Item_ID", item}, {"Operator_Name", op}, {"Provi_Name", province},
                                {"City_Name", city}, {"Phone_Num_Quy", phone}});
  }
  std::string Poll(const std::string& phone_id) { return s_.Call("PhoneGetSmsCode", {{"Phone_ID", phone_id}}); }
  // The second field of the heart-tick reply, e.g. "100.00" from "1|100.00|VIP1|0".
  std::string Balance() { return SplitBar(s_.Call("UserHeartTick")).at(1); }

  PlatformSim sim_;
  Session s_;
};

TEST_F(SimNumbers, ReceiveCycleWaitsThenDeliversTheCodeAndChargesOnce) {
  std::string record = Take("1001");
  // f[1] is the phone id that polling, release and sending take, f[4] the 11-digit number, and
  // f[5] reappears as the record's Provi_Name.
  auto f = SplitBar(record);
  ASSERT_EQ(f.size(), 6u) << record;
  EXPECT_EQ(f[0], "1");
  EXPECT_EQ(f[2].size(), 19u);
  EXPECT_EQ(f[2][10], 'T');
  EXPECT_EQ(f[3].rfind("COM", 0), 0u);
  EXPECT_EQ(f[4].size(), 11u);
  EXPECT_FALSE(f[5].empty());

  EXPECT_EQ(Poll(f[1]), "0|等待验证码");
  // 50 s after taking, 10 s short of the delay, nothing has arrived and nothing is charged.
  sim_.AdvanceClock(kDelay - std::chrono::seconds(10));
  EXPECT_EQ(Poll(f[1]), "0|等待验证码");
  EXPECT_EQ(Balance(), "100.00");
  // At 61 s the delay has passed and the code is delivered. The reply has three fields: status, a
  // 6-digit code and a message text containing it.
  sim_.AdvanceClock(std::chrono::seconds(11));
  auto code = SplitBar(Poll(f[1]));
  ASSERT_EQ(code.size(), 3u);
  EXPECT_EQ(code[0], "1");
  EXPECT_EQ(code[1].size(), 6u);
  EXPECT_NE(code[2].find(code[1]), std::string::npos);
  EXPECT_EQ(code[2].find("短信发送"), std::string::npos);
  // The demo account joined docking code DK8Q2F7A for this project: its price, 0.80, applies.
  EXPECT_EQ(Balance(), "99.20");
  EXPECT_EQ(Poll(f[1]), "1|" + code[1] + "|" + code[2]) << "asking again gives the same code";
  EXPECT_EQ(Balance(), "99.20");

  Paged phones = ParsePaged(s_.Call("PagMyPhone", {{"curPage", "1"}, {"sizes", "20"}, {"Start_Phone_GetTime", ""},
                                                   {"End_Phone_GetTime", ""}, {"Phone_Num", ""}, {"Item_Name", ""},
                                                   {"Item_ID", ""}, {"Docking_Code", ""}}));
  EXPECT_EQ(phones.header, "1,1");
  ASSERT_EQ(phones.rows.size(), 1u);
  EXPECT_EQ(phones.rows[0].at("Phone_Num"), f[4]);
  EXPECT_EQ(phones.rows[0].at("Phone_SmsCode"), code[1]);
  EXPECT_EQ(phones.rows[0].at("Docking_Code"), "DK8Q2F7A");
  EXPECT_EQ(phones.rows[0].at("Provi_Name"), f[5]);
}

TEST_F(SimNumbers, SendCycleDeliversTheReceiptAfterTheMessage) {
  auto f = SplitBar(Take("2001"));
  ASSERT_EQ(f.size(), 6u);
  // Even two delays after taking, a send project delivers nothing: its receipt is started by
  // sending, not by taking.
  sim_.AdvanceClock(kDelay * 2);
  EXPECT_EQ(Poll(f[1]), "0|等待验证码") << "nothing arrives before a message is sent";
  auto send = [&](const std::string& receiver, const std::string& text) {
    return s_.Call("SendSms", {{"Phone_ID", f[1]}, {"Receiver", receiver}, {"SmsContent", text}});
  };
  // An unknown receiver, an empty receiver and empty content are each refused before anything is
  // sent.
  EXPECT_EQ(send("10086", "ZC"), "0|接收号码不正确");
  EXPECT_EQ(send("", "ZC"), "0|接收号码不能为空");
  EXPECT_EQ(send("10690163", ""), "0|短信内容不能为空");
  std::string accepted = send("10690163", "ZC 注册");
  // An accepted message echoes the whole record from the take.
  EXPECT_EQ(accepted, "1|" + f[1] + "|" + f[2] + "|" + f[3] + "|" + f[4] + "|" + f[5]);
  EXPECT_EQ(Poll(f[1]), "0|等待验证码");
  // The receipt arrives one delay after the message, not after the take.
  sim_.AdvanceClock(kDelay);
  auto receipt = SplitBar(Poll(f[1]));
  ASSERT_EQ(receipt.size(), 3u);
  EXPECT_EQ(receipt[0], "1");
  EXPECT_NE(receipt[2].find("短信发送"), std::string::npos);
  EXPECT_NE(receipt[2].find("10690163"), std::string::npos);
  // DK6H4N8J (1.00) is paused for the demo account, so the project's own 1.20 is charged.
  EXPECT_EQ(Balance(), "98.80");
  // A second message from the same number is accepted and not charged again.
  EXPECT_EQ(SplitBar(send("10690163", "ZC")).at(0), "1");
  sim_.AdvanceClock(kDelay);
  EXPECT_EQ(SplitBar(Poll(f[1])).at(0), "1");
  EXPECT_EQ(Balance(), "98.80");
  // Receive-only projects take no messages.
  auto r = SplitBar(Take("1002"));
  // 1002 is a receive-only project, so sending is refused whatever the receiver and content.
  EXPECT_EQ(s_.Call("SendSms", {{"Phone_ID", r[1]}, {"Receiver", "1"}, {"SmsContent", "x"}}), "0|该项目不支持发送短信");
}

TEST_F(SimNumbers, ReleaseAndBlacklistEndThePollingWithoutCharge) {
  auto released = SplitBar(Take("1002"));
  auto blacked = SplitBar(Take("1002"));
  EXPECT_EQ(s_.Call("PhoneRel", {{"Phone_ID", released[1]}}), "1|");
  // The remark travels as the JSON escapes the one-click blacklist sets.
  EXPECT_EQ(s_.Call("PhoneBlack", {{"Phone_ID", blacked[1]}, {"Black_Remark", "\\u4E00\\u952E\\u52A0\\u9ED1"}}), "1|");
  // Two full delays pass, showing a released or blacklisted number never receives a code.
  sim_.AdvanceClock(kDelay * 2);
  EXPECT_EQ(Poll(released[1]), "0|号码已释放");
  EXPECT_EQ(Poll(blacked[1]), "0|号码已加入黑名单");
  EXPECT_EQ(s_.Call("PhoneRel", {{"Phone_ID", released[1]}}), "0|号码已释放");
  // Repeating either action is refused with its own message.
  EXPECT_EQ(s_.Call("PhoneBlack", {{"Phone_ID", blacked[1]}, {"Black_Remark", "已注册"}}), "0|该号码已在黑名单中");
  EXPECT_EQ(Balance(), "100.00");

  Paged black = ParsePaged(s_.Call("PagMyBlack", {{"curPage", "1"}, {"sizes", "20"}, {"Phone_Num", ""}, {"Item_ID", ""}}));
  EXPECT_EQ(black.header, "1,1");
  ASSERT_EQ(black.rows.size(), 1u);
  // The escaped remark is stored and listed as decoded text.
  EXPECT_EQ(black.rows[0].at("Black_Remark"), "一键加黑");
  EXPECT_EQ(black.rows[0].at("Phone_Num"), blacked[4]);
  EXPECT_EQ(black.rows[0].at("Item_ID"), "1002");
  // A blacklisted number is not handed out again for that project.
  EXPECT_EQ(Take("1002", "不限", "不限", "不限", blacked[4]), "0|指定的手机号已被您加入黑名单");
  // A released number, unlike a blacklisted one, can be taken again by naming it.
  EXPECT_EQ(SplitBar(Take("1002", "不限", "不限", "不限", released[4])).at(4), released[4]);
  EXPECT_EQ(s_.Call("PhoneGetSmsCode", {{"Phone_ID", "999999"}}), "0|号码不存在");
  // An unknown id and a non-numeric one get the same reply.
  EXPECT_EQ(s_.Call("PhoneGetSmsCode", {{"Phone_ID", "abc"}}), "0|号码不存在");
}

TEST_F(SimNumbers, ANumberWithoutAResultIsGivenBackAfterTwentyMinutesFreeOfCharge) {
  // A send-only number never gets a code by itself; nobody sends from it.
  auto f = SplitBar(Take("2003"));
  ASSERT_EQ(f.size(), 6u);
  // At 19 minutes the number is still waiting; by 21 minutes it has been given back, so the limit
  // lies between them.
  sim_.AdvanceClock(std::chrono::minutes(19));
  EXPECT_EQ(Poll(f[1]), "0|等待验证码");
  sim_.AdvanceClock(std::chrono::minutes(2));
  EXPECT_EQ(Poll(f[1]), "0|超时未收到短信,号码已自动释放");
  EXPECT_EQ(s_.Call("SendSms", {{"Phone_ID", f[1]}, {"Receiver", "10010"}, {"SmsContent", "CXYE"}}),
            "0|超时未收到短信,号码已自动释放,不能发送短信");
  // Neither the timed-out number nor the refused send cost anything.
  EXPECT_EQ(Balance(), "100.00");
  // A number that has sent a message waits for its receipt however long that takes.
  auto g = SplitBar(Take("2003"));
  ASSERT_EQ(SplitBar(s_.Call("SendSms", {{"Phone_ID", g[1]}, {"Receiver", "10010"}, {"SmsContent", "CXYE"}})).at(0), "1");
  // 25 minutes is past the 20-minute limit, yet a number that has sent a message is not given
  // back. Its receipt still arrives, at a charge of 1.00.
  sim_.AdvanceClock(std::chrono::minutes(25));
  EXPECT_EQ(SplitBar(Poll(g[1])).at(0), "1");
  EXPECT_EQ(Balance(), "99.00");
  Paged phones = ParsePaged(s_.Call("PagMyPhone", {{"curPage", "1"}, {"sizes", "20"}}));
  ASSERT_EQ(phones.rows.size(), 2u);
  // Rows list the newest first, so rows[1] is the timed-out number taken earlier.
  EXPECT_EQ(phones.rows[1].at("Phone_Remark"), "超时未收到短信,已自动释放");
  EXPECT_EQ(phones.rows[0].at("Phone_Remark"), "发送成功");
}

TEST_F(SimNumbers, TakingHonoursFiltersAndRefusesWithAMessage) {
  auto f = SplitBar(Take("1003", "中国联通", "广东", "深圳"));
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[5], "中国联通");
  // The number must start with one of the listed prefixes, the ones this test expects for that
  // operator.
  EXPECT_NE(std::string("130,131,132,155,156,166,185,186").find(f[4].substr(0, 3)), std::string::npos) << f[4];
  // Naming a number sets its operator from the number itself.
  auto g = SplitBar(Take("1003", "不限", "不限", "不限", "13912345678"));
  EXPECT_EQ(g.at(4), "13912345678");
  EXPECT_EQ(g.at(5), "中国移动");
  struct Case {
    std::string item, op, province, city, phone, message;
  };
  const Case cases[] = {
      {"9999", "不限", "不限", "不限", "", "项目不存在,请重新选择项目"},
      {"", "不限", "不限", "不限", "", "项目不存在,请重新选择项目"},
      {"1003", "火星电信", "不限", "不限", "", "没有符合条件的号码:未知的运营商火星电信"},
      {"1003", "不限", "广东", "杭州", "", "没有符合条件的号码:没有该城市的号码"},
      {"1003", "不限", "火星", "不限", "", "没有符合条件的号码:没有该省份的号码"},
      {"1003", "不限", "不限", "不限", "1391234567", "指定的手机号格式不正确"},
      {"1003", "不限", "不限", "不限", "13912345678", "指定的手机号正在使用中"},
      {"1003", "中国电信", "不限", "不限", "13812345678", "指定的手机号不属于中国电信"},
  };
  for (const Case& c : cases) EXPECT_EQ(Take(c.item, c.op, c.province, c.city, c.phone), "0|" + c.message) << c.item;

  // The balance must cover every number still waiting for its code.
  std::mt19937 rng(3);
  std::string id = NewCaptchaId(rng);
  ASSERT_TRUE(FetchCaptcha(s_.http, id));
  Fields reg = {{"act", "Reg"}, {"VerifyCodeID", id}, {"VerifyCode", sim_.CaptchaText(id)}, {"Name", "poor"},
                {"Password", "abc"}, {"Password1", "abc"}, {"Tel", ""}, {"ChName", ""}, {"Alipay", ""}, {"QQ", ""},
                {"Email", "p@qq.com"}, {"Question", "您的梦想是？"}, {"Answer", "x"}};
  ASSERT_EQ(s_.http.Post(Body(reg, Mode::kWholeText)), "1|注册成功");
  Session poor = LogIn(sim_, "poor", "abc");
  auto take = [&](const std::string& item) {
    return poor.Call("PhoneGet", {{"Item_ID", item}, {"Operator_Name", "不限"}, {"Provi_Name", "不限"},
                                  {"City_Name", "不限"}, {"Phone_Num_Quy", ""}});
  };
  // The new account has no balance, so not even one 0.40 number can be taken.
  EXPECT_EQ(take("1015"), "0|余额不足,请先充值");
  // Another account cannot see or act on the demo account's numbers.
  EXPECT_EQ(poor.Call("PhoneGetSmsCode", {{"Phone_ID", g[1]}}), "0|号码不存在");
  EXPECT_EQ(poor.Call("PhoneRel", {{"Phone_ID", g[1]}}), "0|号码不存在");
  EXPECT_EQ(poor.Call("SendSms", {{"Phone_ID", g[1]}, {"Receiver", "1"}, {"SmsContent", "x"}}), "0|号码不存在");
  EXPECT_EQ(poor.Call("AliTransfer", {{"Ali_TradeNo", "2026010122001400000000000001"}}, Mode::kField, {"Ali_TradeNo"}),
            "1|充值成功");
  // 10.00 covers 25 numbers at 0.40 and not a 26th.
  for (int i = 0; i < 25; ++i) ASSERT_EQ(SplitBar(take("1015")).at(0), "1") << i;
  EXPECT_EQ(take("1015"), "0|余额不足,请先充值");
}

TEST_F(SimNumbers, ProjectsFavouritesAndSupply) {
  auto items = [&](const std::string& selected, const std::string& id, const std::string& name, const std::string& type) {
    return json::parse(s_.Call("PagItem", {{"IsSelected", selected}, {"Item_ID", id}, {"Item_Name", name}, {"Item_Type", type}}));
  };
  json all = items("0", "", "", "所有类型");
  // 30 projects in three types, split by IsSelected into 8 favourites ("1") and 22 others ("2").
  EXPECT_EQ(all.size(), 30u);
  std::set<std::string> types;
  for (const auto& r : all) types.insert(r.at("Item_Type").get<std::string>());
  EXPECT_EQ(types, (std::set<std::string>{"收码", "发码", "收发结合"}));
  EXPECT_EQ(items("1", "", "", "所有类型").size(), 8u);
  EXPECT_EQ(items("2", "", "", "所有类型").size(), 22u);
  json qq = items("0", "1001", "", "所有类型");
  ASSERT_EQ(qq.size(), 1u);
  EXPECT_EQ(qq[0], (json{{"Item_ID", "1001"}, {"Item_Name", "腾讯QQ"}, {"Item_UPrice", "0.80"},
                         {"Item_Type", "收码"}, {"Item_Selected", "1"}}));
  // The name filter combines with the type filter.
  EXPECT_EQ(items("0", "", "营业厅", "发码").size(), 2u);

  auto mine = [&](const std::string& type, const std::string& key) {
    return json::parse(s_.Call("PagMyItem", {{"Key", key}, {"Type", type}}, Mode::kField, {"Key"}));
  };
  // 收码 lists receive and combined favourites, 发码 send and combined ones.
  json receive = mine("\\u6536\\u7801", "");
  json send = mine("\\u53D1\\u7801", "");
  EXPECT_EQ(receive.size(), 6u);
  EXPECT_EQ(send.size(), 4u);
  // Send favourites carry a receiver number, while receive projects (IDs starting with 1) have an
  // empty one.
  for (const auto& r : send) EXPECT_FALSE(r.at("Item_Receiver").get<std::string>().empty());
  for (const auto& r : receive) {
    if (r.at("Item_ID").get<std::string>()[0] == '1') {
      EXPECT_EQ(r.at("Item_Receiver"), "");
    }
  }
  // The key must match as written; a space inside it matches nothing.
  json keyed = mine("\\u6536\\u7801", "微 信");
  EXPECT_EQ(keyed.size(), 0u);
  keyed = mine("\\u6536\\u7801", "微信");
  ASSERT_EQ(keyed.size(), 1u);
  EXPECT_EQ(keyed[0].at("Item_ID"), "1002");

  // Supply per project and docking code; a rental in use counts as in use.
  SplitBar(Take("1001"));
  const std::vector<std::string> both = {"Item_ID", "Item_Name"};
  json supply = json::parse(s_.Call("PagCardCount", {{"Item_ID", "1001"}, {"Item_Name", "腾讯QQ"}}, Mode::kField, both));
  ASSERT_EQ(supply.size(), 2u);
  EXPECT_EQ(supply[0].at("Docking_Code"), "");
  EXPECT_EQ(supply[1].at("Docking_Code"), "DK8Q2F7A");
  EXPECT_EQ(supply[1].at("Count3"), "1");
  EXPECT_EQ(std::stoi(supply[1].at("Count1").get<std::string>()) - 1, std::stoi(supply[1].at("Count2").get<std::string>()));
  // The search sends the same query with the whole text escaped.
  EXPECT_EQ(json::parse(s_.Call("PagCardCount", {{"Item_ID", ""}, {"Item_Name", "腾讯QQ"}})), supply);

  json ops = json::parse(s_.Call("PagOperator", {}, Mode::kPlain));
  EXPECT_EQ(ops[0].at("Operator_Name"), "中国移动");
  json regions = json::parse(s_.Call("PagCity", {}, Mode::kPlain));
  int provinces = 0;
  for (const auto& r : regions) provinces += r.at("City_ParentID") == "0";
  // Regions whose City_ParentID is "0" are the provinces, and there are ten.
  EXPECT_EQ(provinces, 10);
}

TEST_F(SimNumbers, FiveHundredConcurrentPollersEachGetTheirOwnAnswer) {
  // The recharge brings the balance to 200.00, exactly enough to hold back 500 × 0.40.
  ASSERT_EQ(s_.Call("AliTransfer", {{"Ali_TradeNo", "2026010122001400000000000010"}}, Mode::kField, {"Ali_TradeNo"}),
            "1|充值成功");
  constexpr int kPollers = 500;
  std::vector<std::string> ids(kPollers);
  for (auto& id : ids) {
    auto f = SplitBar(Take("1015"));
    ASSERT_EQ(f.size(), 6u);
    id = f[1];
  }
  std::vector<std::string> waiting(kPollers), codes(kPollers);
  auto poll_all = [&](std::vector<std::string>& out) {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kPollers; ++i) {
      // Each thread counts itself in and spins until all 500 have started, so the polls reach the
      // simulator together instead of staggered by thread creation.
      threads.emplace_back([&, i] {
        ready.fetch_add(1);
        while (ready.load() < kPollers) std::this_thread::yield();
        out[static_cast<size_t>(i)] = Poll(ids[static_cast<size_t>(i)]);
      });
    }
    for (auto& t : threads) t.join();
  };
  poll_all(waiting);
  // Before the clock moves, every one of the 500 is still waiting.
  for (const auto& w : waiting) ASSERT_EQ(w, "0|等待验证码");
  sim_.AdvanceClock(kDelay);
  poll_all(codes);
  std::map<std::string, std::string> code_of_phone;
  for (int i = 0; i < kPollers; ++i) {
    auto f = SplitBar(codes[static_cast<size_t>(i)]);
    ASSERT_EQ(f.size(), 3u) << codes[static_cast<size_t>(i)];
    ASSERT_EQ(f[0], "1");
    // Each poller got the code of its own number: asking again after the rush gives the same.
    ASSERT_EQ(Poll(ids[static_cast<size_t>(i)]), codes[static_cast<size_t>(i)]);
  }
  // 100.00 + 100.00 recharged - 500 x 0.40 charged exactly once each.
  EXPECT_EQ(Balance(), "0.00");
}

TEST_F(SimNumbers, RacesForOneResourceHaveExactlyOneWinner) {
  // Twenty clients at once: one transaction number, one specified phone number.
  struct Race {
    const char* what;
    std::function<std::string()> attempt;
    const char* loser_reply;
  };
  const Race races[] = {
      {"recharge", [&] {
         return s_.Call("AliTransfer", {{"Ali_TradeNo", "2026010122001400000000000005"}}, Mode::kField, {"Ali_TradeNo"});
       }, "0|该交易号已使用"},
      {"specified number", [&] { return Take("1004", "不限", "不限", "不限", "15012345678"); }, "0|指定的手机号正在使用中"},
  };
  for (const Race& race : races) {
    std::vector<std::string> replies(20);
    std::vector<std::thread> threads;
    // All twenty attempts run at once; every reply that is not a win must be the race's loser
    // reply.
    for (size_t i = 0; i < replies.size(); ++i) threads.emplace_back([&, i] { replies[i] = race.attempt(); });
    for (auto& t : threads) t.join();
    int wins = 0;
    for (const auto& r : replies) {
      if (r.rfind("1|", 0) == 0) {
        ++wins;
      } else {
        EXPECT_EQ(r, race.loser_reply) << race.what;
      }
    }
    EXPECT_EQ(wins, 1) << race.what;
  }
  // 100.00 plus the single winning recharge's 20.00. The specified number won in the second race
  // is not charged until a code arrives.
  EXPECT_EQ(Balance(), "120.00");
}

TEST(SimStore, RentalsBalanceAndRecordsSurviveARestart) {
  // A directory named after the process id keeps test processes running side by side from sharing
  // one store file.
  auto dir = std::filesystem::temp_directory_path() / ("platform-sim-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  PlatformSimOptions o = Options();
  o.db_path = (dir / "platform.db").string();
  std::string phone_id;
  {
    PlatformSim sim;
    ASSERT_TRUE(sim.Start(o));
    Session s = LogIn(sim, "demo", "demo123");
    phone_id = SplitBar(s.Call("PhoneGet", {{"Item_ID", "1002"}, {"Operator_Name", "不限"}, {"Provi_Name", "不限"},
                                            {"City_Name", "不限"}, {"Phone_Num_Quy", ""}}))
                   .at(1);
    ASSERT_EQ(s.Call("AliTransfer", {{"Ali_TradeNo", "2026010122001400000000000004"}}, Mode::kField, {"Ali_TradeNo"}),
              "1|充值成功");
    // Stopped before the second simulator opens the same file.
    sim.Stop();
  }
  {
    PlatformSim sim;
    ASSERT_TRUE(sim.Start(o));
    Session s = LogIn(sim, "demo", "demo123");
    ASSERT_FALSE(s.token.empty());
    // The 20.00 recharge from before the restart is kept, and the last field is 0 before the code.
    EXPECT_EQ(s.Call("UserHeartTick"), "1|120.00|VIP1|0");
    EXPECT_EQ(s.Call("AliTransfer", {{"Ali_TradeNo", "2026010122001400000000000004"}}, Mode::kField, {"Ali_TradeNo"}),
              "0|该交易号已使用");
    // The rental taken before the restart still gets its code once the new simulator's clock
    // passes the delay. It is charged 1.50 (120.00 to 118.50), and the last field moves to 1.
    sim.AdvanceClock(kDelay);
    auto code = SplitBar(s.Call("PhoneGetSmsCode", {{"Phone_ID", phone_id}}));
    EXPECT_EQ(code.at(0), "1");
    EXPECT_EQ(s.Call("UserHeartTick"), "1|118.50|VIP1|1");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
