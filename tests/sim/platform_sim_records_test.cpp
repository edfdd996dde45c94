// Paged records, statistics, recharging, docking codes and project applications, computed from
// what happened on the simulator and driven over real HTTP on loopback.

#include <gtest/gtest.h>

#include <ctime>

#include "sim_test_client.h"

using namespace simtest;
using nlohmann::json;

namespace {

// Far longer than a test takes in real time: codes arrive only when the test moves the clock.
constexpr auto kDelay = std::chrono::milliseconds(60000);

// Builds the local calendar date, shifted by whole days of 86400 seconds, as "YYYY-MM-DD", the
// form the simulator's date filters take. localtime_r fills a caller-owned tm, so no shared static
// buffer is involved.
std::string Today(int offset_days = 0) {
  std::time_t t = std::time(nullptr) + offset_days * 86400;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Each test gets a fresh simulator on a port the OS picks and a session already logged in as demo.
// Code delays have equal minimum and maximum, so every code falls due exactly kDelay after its
// number is taken.
class SimRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformSimOptions o;
    o.port = 0;
    o.code_delay_min_ms = o.code_delay_max_ms = static_cast<int>(kDelay.count());
    ASSERT_TRUE(sim_.Start(o));
    s_ = LogIn(sim_, "demo", "demo123");
    ASSERT_FALSE(s_.token.empty());
  }

  std::string Take(const std::string& item) {
    // Takes one number of the given project with every area filter left open. The second
    // bar-separated field of the reply is what later calls pass as Phone_ID. On a short reply the
    // EXPECT fails and an empty id comes back, so the test goes on without indexing past the end.
    auto f = SplitBar(s_.Call("PhoneGet", {{"Item_ID", item}, {"Operator_Name", "不限"}, {"Provi_Name", "不限"},
                                           {"City_Name", "不限"}, {"Phone_Num_Quy", ""}}));
    EXPECT_EQ(f.size(), 6u);
    return f.size() > 1 ? f[1] : "";
  }
  std::string Poll(const std::string& id) { return s_.Call("PhoneGetSmsCode", {{"Phone_ID", id}}); }
  Paged Phones(const std::string& page, const Fields& filters = {}) {
    // Today's number records, 20 a page. A filter only overwrites a key already in this list, so a
    // misspelled key is silently dropped rather than sent.
    Fields f = {{"curPage", page}, {"sizes", "20"}, {"Start_Phone_GetTime", Today() + " 00:00:00"},
                {"End_Phone_GetTime", Today() + " 23:59:59"}, {"Phone_Num", ""}, {"Item_Name", ""},
                {"Item_ID", ""}, {"Docking_Code", ""}};
    for (const auto& [k, v] : filters) {
      for (auto& m : f) {
        if (m.first == k) m.second = v;
      }
    }
    return ParsePaged(s_.Call("PagMyPhone", f));
  }
  std::string Transfer(const std::string& no) {
    // Recharges the account by a payment trade number; the reply is the raw bar text such as
    // "1|充值成功".
    return s_.Call("AliTransfer", {{"Ali_TradeNo", no}}, Mode::kField, {"Ali_TradeNo"});
  }

  PlatformSim sim_;
  Session s_;
};

TEST_F(SimRecords, NumberRecordsArePagedNewestFirstAndFiltered) {
  std::vector<std::string> ids;
  // i % 3 == 0 picks 1003 for i = 0, 3, …, 42, which is 15 numbers, and 1001 for the other 30. The
  // header reads "total,pages": 45 rows at 20 a page give 3 pages, and page 3 holds 45 - 40 = 5
  // rows.
  for (int i = 0; i < 45; ++i) ids.push_back(Take(i % 3 == 0 ? "1003" : "1001"));
  Paged p1 = Phones("1");
  EXPECT_EQ(p1.header, "45,3");
  ASSERT_EQ(p1.rows.size(), 20u);
  Paged p3 = Phones("3");
  EXPECT_EQ(p3.header, "45,3");
  EXPECT_EQ(p3.rows.size(), 5u);
  // A page past the last one is empty but still reports the full header.
  EXPECT_EQ(Phones("4").rows, json::array());
  EXPECT_EQ(Phones("4").header, "45,3");
  EXPECT_EQ(Phones("0").rows, p1.rows) << "a page below 1 is the first page";

  // Item_ID 1003 alone gives 15 rows on one page. The name "QQ" and the code DK8Q2F7A each match
  // the 30 numbers of 1001, so the name filter matches part of "腾讯QQ" and every 1001 number went
  // through that docking code.
  EXPECT_EQ(Phones("1", {{"Item_ID", "1003"}}).header, "15,1");
  EXPECT_EQ(Phones("1", {{"Item_Name", "QQ"}}).header, "30,2");
  EXPECT_EQ(Phones("1", {{"Docking_Code", "DK8Q2F7A"}}).header, "30,2");
  // The number filter, given all but the first three digits, still finds the row, so it matches a
  // part of the number.
  std::string phone = p1.rows[7].at("Phone_Num");
  Paged one = Phones("1", {{"Phone_Num", phone.substr(3)}});
  ASSERT_GE(one.rows.size(), 1u);
  EXPECT_EQ(one.rows[0].at("Phone_Num"), phone);
  // Tomorrow's range holds nothing, and an empty result reports zero pages, not one.
  EXPECT_EQ(Phones("1", {{"Start_Phone_GetTime", Today(1) + " 00:00:00"}, {"End_Phone_GetTime", Today(1) + " 23:59:59"}}).header,
            "0,0");
  // A date that is not a date is refused, and the reply quotes the bad text.
  EXPECT_EQ(s_.Call("PagMyPhone", {{"curPage", "1"}, {"sizes", "20"}, {"Start_Phone_GetTime", "yesterday"}}),
            "0|日期格式错误:yesterday");
}

TEST_F(SimRecords, StatisticsAddUpWhatHappened) {
  // Project 1001 (0.80 through its docking code): three numbers, two get their code.
  // Project 1002 (1.50): two numbers, one gets its code, one is released.
  std::vector<std::string> a = {Take("1001"), Take("1001"), Take("1001")};
  std::vector<std::string> b = {Take("1002"), Take("1002")};
  // b[1] is released before the clock moves, so it never receives a code and is never charged.
  ASSERT_EQ(s_.Call("PhoneRel", {{"Phone_ID", b[1]}}), "1|");
  // One step of kDelay makes every pending code due at once. a[2] is simply not polled, which
  // leaves it unreturned.
  sim_.AdvanceClock(kDelay);
  for (const auto& id : {a[0], a[1], b[0]}) ASSERT_EQ(SplitBar(Poll(id)).at(0), "1");
  // This trade number adds the 10.00 that the funds summary shows below with an empty Item_ID.
  ASSERT_EQ(Transfer("2026010122001400000000000003"), "1|充值成功");

  // The day count has one row per project for the day. For 1001 the counts are 2 returned plus 1
  // unreturned out of 3 taken.
  json days = json::parse(s_.Call("PagMyPhoneDayCount", {{"Start_Phone_GetTime", Today()}, {"End_Phone_GetTime", Today()},
                                                         {"Item_Name", ""}, {"Item_ID", ""}}));
  ASSERT_EQ(days.size(), 2u);
  std::map<std::string, json> by_item;
  for (const auto& d : days) by_item[d.at("Item_ID")] = d;
  EXPECT_EQ(by_item["1001"], (json{{"Phone_GetDate", Today() + " 00:00:00"}, {"Item_ID", "1001"}, {"Item_Name", "腾讯QQ"},
                                   {"Phone_UnRetCount", "1"}, {"Phone_RetCount", "2"}, {"Phone_AllCount", "3"}}));
  EXPECT_EQ(by_item["1002"].at("Phone_RetCount"), "1");
  EXPECT_EQ(by_item["1002"].at("Phone_AllCount"), "2");
  // The Item_ID filter narrows the count to one row. A range two days back to one day back holds
  // nothing and yields an empty array.
  json only = json::parse(s_.Call("PagMyPhoneDayCount", {{"Start_Phone_GetTime", Today()}, {"End_Phone_GetTime", Today()},
                                                         {"Item_Name", ""}, {"Item_ID", "1002"}}));
  EXPECT_EQ(only.size(), 1u);
  EXPECT_EQ(json::parse(s_.Call("PagMyPhoneDayCount", {{"Start_Phone_GetTime", Today(-2)}, {"End_Phone_GetTime", Today(-1)},
                                                       {"Item_Name", ""}, {"Item_ID", ""}})),
            json::array());

  // UFunds_Price1 sums the charges, which apply only to codes actually received. For 1001 that is
  // 2 × 0.80 = 1.60 at the docking price. For 1002 it is 1 × 1.50, because the released number
  // costs nothing. The recharge has no project and sits in UFunds_Price0.
  json funds = json::parse(s_.Call("PagMyFundsCount", {{"Start_UFunds_Time", Today()}, {"End_UFunds_Time", Today()},
                                                       {"Item_Name", ""}, {"Item_ID", ""}}));
  std::map<std::string, std::pair<std::string, std::string>> sums;
  for (const auto& f : funds) sums[f.at("Item_ID")] = {f.at("UFunds_Price0"), f.at("UFunds_Price1")};
  EXPECT_EQ(sums["1001"], std::make_pair(std::string("0.00"), std::string("1.60")));
  EXPECT_EQ(sums["1002"], std::make_pair(std::string("0.00"), std::string("1.50")));
  EXPECT_EQ(sums[""], std::make_pair(std::string("10.00"), std::string("0.00")));
  // Demo starts at 100.00, as the login test shows. Adding 10.00 and subtracting 1.60 and 1.50
  // gives 106.90.
  EXPECT_EQ(SplitBar(s_.Call("UserHeartTick")).at(1), "106.90");

  // Today's fund records filtered by UFunds_Type. Filter "0" lists all four records: three charges
  // and one recharge. Filter "1" lists only the charges, whose rows carry type "0". Filter "2"
  // lists only the recharge, whose row carries type "1". The filter codes and the row codes
  // differ.
  auto funds_page = [&](const std::string& type) {
    return ParsePaged(s_.Call("PagMyFunds", {{"curPage", "1"}, {"sizes", "20"}, {"Start_UFunds_Time", Today() + " 00:00:00"},
                                             {"End_UFunds_Time", Today() + " 23:59:59"}, {"Phone_Num", ""},
                                             {"Item_Name", ""}, {"Item_ID", ""}, {"UFunds_Type", type}}));
  };
  EXPECT_EQ(funds_page("0").header, "4,1");
  Paged spent = funds_page("1");
  EXPECT_EQ(spent.header, "3,1");
  for (const auto& r : spent.rows) EXPECT_EQ(r.at("UFunds_Type"), "0");
  Paged income = funds_page("2");
  ASSERT_EQ(income.rows.size(), 1u);
  EXPECT_EQ(income.rows[0].at("UFunds_Type"), "1");
  EXPECT_EQ(income.rows[0].at("UFunds_Price"), "10.00");
}

TEST_F(SimRecords, ATransactionNumberRechargesOnceAndIsRecorded) {
  // A trade number recharges only once, and surrounding spaces are trimmed before the lookup. An
  // unknown number and a blank one get different refusals.
  EXPECT_EQ(Transfer("2026010122001400000000000006"), "1|充值成功");
  EXPECT_EQ(Transfer("2026010122001400000000000006"), "0|该交易号已使用");
  EXPECT_EQ(Transfer(" 2026010122001400000000000007 "), "1|充值成功");
  EXPECT_EQ(Transfer("123"), "0|交易号不存在或尚未到账");
  EXPECT_EQ(Transfer("   "), "0|请输入支付宝交易号");
  // The two accepted transfers together add 100.00 to the starting 100.00, and rows[0] shows 50.00
  // of that.
  EXPECT_EQ(SplitBar(s_.Call("UserHeartTick")).at(1), "200.00");
  Paged rech = ParsePaged(s_.Call("PagRecharge", {{"curPage", "1"}, {"sizes", "20"}}, Mode::kPlain));
  EXPECT_EQ(rech.header, "2,1");
  ASSERT_EQ(rech.rows.size(), 2u);
  EXPECT_EQ(rech.rows[0].at("Rech_Money"), "50.00");
  for (const char* m : {"Rech_Time", "Ali_TradeNo", "Rech_Type", "Rech_Remark"}) EXPECT_TRUE(rech.rows[0].contains(m)) << m;
  // The transfer remark is a plain text, new on every request.
  std::string r1 = s_.Call("NewRechargeRandomID");
  std::string r2 = s_.Call("NewRechargeRandomID");
  // Ten characters with no bar, since a bar would split the reply. Two calls in a row give
  // different texts.
  EXPECT_EQ(r1.size(), 10u);
  EXPECT_EQ(r1.find('|'), std::string::npos);
  EXPECT_NE(r1, r2);
}

TEST_F(SimRecords, DockingCodesJoinPauseAndDelete) {
  // Demo starts with two joined codes, keyed here by code. DK8Q2F7A is active at 0.80 for 1001.
  // DK6H4N8J is joined but paused (U_Is "False").
  auto list = [&] { return ParsePaged(s_.Call("PagDockingUser", {{"curPage", "1"}, {"sizes", "20"}}, Mode::kPlain)); };
  Paged start = list();
  EXPECT_EQ(start.header, "2,1");
  std::map<std::string, json> rows;
  for (const auto& r : start.rows) rows[r.at("Docking_Code")] = r;
  EXPECT_EQ(rows["DK8Q2F7A"], (json{{"Docking_UPrice", "0.80"}, {"Docking_Code", "DK8Q2F7A"}, {"Item_Name", "[1001]腾讯QQ"},
                                    {"Docking_CreateType", "卡商创建"}, {"Docking_IsDel", "False"},
                                    {"Docking_Ccount", "3"}, {"U_Is", "True"}}));
  EXPECT_EQ(rows["DK6H4N8J"].at("U_Is"), "False");

  auto plain = [&](const std::string& act, const std::string& code) {
    return s_.Call(act, {{"Docking_Code", code}}, Mode::kPlain);
  };
  // Joining trims spaces, and joining the same code again is refused. A paused code cannot be
  // joined, and an unknown code and an empty one get distinct messages. A successful join adds a
  // row at the top of the list.
  EXPECT_EQ(plain("DockingJoin", " DK3R7W1E "), "1|");
  EXPECT_EQ(plain("DockingJoin", "DK3R7W1E"), "0|您已加入该对接码");
  EXPECT_EQ(plain("DockingJoin", "DK9Z1X4P"), "0|该对接码已停用");
  EXPECT_EQ(plain("DockingJoin", "对接码"), "0|对接码不存在");
  EXPECT_EQ(plain("DockingJoin", ""), "0|请输入对接码");
  EXPECT_EQ(list().header, "3,1");
  EXPECT_EQ(list().rows[0].at("Docking_Code"), "DK3R7W1E") << "newest first";

  // Pausing the code gives the project its own price back.
  auto price = [&] {
    // First matching row's price for project 1001. While DK8Q2F7A is active, this is the docking
    // price.
    return json::parse(s_.Call("PagItem", {{"IsSelected", "0"}, {"Item_ID", "1001"}, {"Item_Name", ""}, {"Item_Type", ""}}))[0]
        .at("Item_UPrice");
  };
  EXPECT_EQ(price(), "0.80");
  // U_Is "0" pauses the code, and 1001 falls back to its own 1.00. Only "0" and "1" are accepted,
  // and a code not joined is refused by name.
  EXPECT_EQ(s_.Call("UpdateUserDuizhuangtai", {{"Docking_Code", "DK8Q2F7A"}, {"U_Is", "0"}}), "1|");
  EXPECT_EQ(price(), "1.00");
  EXPECT_EQ(s_.Call("UpdateUserDuizhuangtai", {{"Docking_Code", "DK8Q2F7A"}, {"U_Is", "2"}}), "0|参数U_Is错误");
  EXPECT_EQ(s_.Call("UpdateUserDuizhuangtai", {{"Docking_Code", "NOPE"}, {"U_Is", "1"}}), "0|未加入该对接码");
  // A deleted code can't be deleted twice, and the list goes back to two rows.
  EXPECT_EQ(plain("DockingDel", "DK3R7W1E"), "1|");
  EXPECT_EQ(plain("DockingDel", "DK3R7W1E"), "0|未加入该对接码");
  EXPECT_EQ(list().header, "2,1");
}

TEST_F(SimRecords, ProjectApplicationsAreCheckedByType) {
  // Posts one project application with all six fields.
  auto apply = [&](const std::string& type, const std::string& name, const std::string& receiver,
                   const std::string& key, const std::string& key1, const std::string& sms) {
    return s_.Call("shenqingxiangmu", {{"Item_Type", type}, {"Item_Name", name}, {"Item_Receiver", receiver},
                                       {"Item_Key", key}, {"Item_Key1", key1}, {"Item_SmsContent", sms}});
  };
  struct Case {
    std::string type, name, receiver, key, key1, sms, reply;
  };
  // Cases run in order and share state. The ninth, a valid 发码 application for "新项目", is what makes
  // the tenth refuse the same name as already applied. A name of spaces counts as empty. 收码 needs
  // a template, 发码 a numeric receiver, and 收发结合 both keys. An existing project name such as 微信 is
  // refused.
  const Case cases[] = {
      {"收码", "  ", "", "", "", "模板", "0|项目名称不允许为空！"},
      {"收码", "新项目", "10086", "K", "C", "", "0|短信模板不允许为空！"},
      {"发码", "新项目", "", "K", "C", "", "0|请输入接收号码！"},
      {"发码", "新项目", "10a86", "K", "C", "", "0|接收号码只能是数字！"},
      {"收发结合", "新项目", "10086", "", "C", "", "0|请输入发码关键字！"},
      {"收发结合", "新项目", "10086", "K", "", "", "0|请输入包含内容！"},
      {"其他", "新项目", "", "", "", "模板", "0|项目类型错误"},
      {"收码", "微信", "", "", "", "模板", "0|该项目已存在,请在项目列表中收藏"},
      {"发码", "新项目", "10086", "K", "C", "", "1|"},
      {"收码", "新项目", "", "", "", "模板", "0|您已申请过该项目,请等待平台审核"},
  };
  // On failure the message names the case by its type and name.
  for (const Case& c : cases) EXPECT_EQ(apply(c.type, c.name, c.receiver, c.key, c.key1, c.sms), c.reply) << c.type << c.name;
}

}  // namespace
