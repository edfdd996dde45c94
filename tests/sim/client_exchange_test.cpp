// The desktop client's own exchange (envelope, escaping, cookie, cipher) against the simulator:
// the two sides are written separately, so this is where they must agree.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "net/http_request.h"
#include "platform_sim.h"
#include "protocol/api_call.h"
#include "protocol/password_cipher.h"
#include "sim_test_client.h"

using namespace sms::net;

using namespace sms::script;

using namespace sms::protocol;

using nlohmann::json;

namespace {

class ClientExchange : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitHttpTransport(); }

  // Port 0 lets the system pick a free port. The real one is read back through Port() when url_ is
  // built, so parallel runs do not collide on a fixed port.
  void SetUp() override {
    PlatformSimOptions o;
    o.port = 0;
    // Setting min and max to the same 60000 ms makes the code delay fixed instead of drawn. A poll
    // therefore keeps answering "waiting" until the test advances the simulated clock by at least
    // 60 seconds.
    o.code_delay_min_ms = o.code_delay_max_ms = 60000;  // arrives when the test moves the clock
    // A fatal failure in SetUp skips the test body, so no exchange is attempted against a
    // simulator that failed to start.
    ASSERT_TRUE(sim_.Start(o));
    url_ = "http://127.0.0.1:" + std::to_string(sim_.Port()) + "/yui.ashx";
  }

  // Registers a captcha for a fixed 32-hex-character id, then logs in naming that id. The captcha
  // text is read straight from the simulator through CaptchaText, and the password goes through
  // the client's PasswordCipher. Returns the raw reply: a JSON array when the login is accepted,
  // and a bar-separated status otherwise, which is how the wrong-password check reads it.
  std::string LogIn(const std::string& password) {
    const std::string id = "00112233445566778899aabbccddeeff";
    // The verifyCode reply is ignored. The call is made only so the simulator holds a captcha for
    // this id before Login names it.
    ApiCallRaw(url_, R"({"act":"verifyCode","verifyCodeID":")" + id + "\"}");
    ApiEnvelope login;
    login.Set("act", "Login").Set("VerifyCodeID", id).Set("VerifyCode", sim_.CaptchaText(id));
    login.Set("Name", "demo").Set("Password", PasswordCipher(password));
    return ApiCall(url_, login, BodyMode::WholeTextEscape);
  }

  // Only the URL is fixed here. The body mode still decides whether the whole text, single fields
  // or nothing is escaped on the wire.
  std::string Call(ApiEnvelope& e, BodyMode mode) { return ApiCall(url_, e, mode); }

  PlatformSim sim_;
  std::string url_;
};

// One account walked through a session in order. Each step uses the token or rental IDs returned
// by earlier steps, so the steps cannot be reordered freely.
TEST_F(ClientExchange, LoginTakeReceiveAndActOnNumbers) {
  json params = json::parse(ApiCallRaw(url_, R"({"act":"PagPara"})"), nullptr, false);
  ASSERT_TRUE(params.is_array());
  EXPECT_EQ(params.size(), 7u);

  json user = json::parse(LogIn("demo123"), nullptr, false);
  ASSERT_TRUE(user.is_array());
  // Later envelopes reuse this token. The failed login that follows does not stop them from
  // succeeding.
  const std::string token = user[0].at("User_Token");
  EXPECT_EQ(ReplyStatus(LogIn("wrong")), "0");

  ApiEnvelope heart(token, "demo", "UserHeartTick");
  EXPECT_EQ(Call(heart, BodyMode::WholeTextEscape), "1|100.00|VIP1|0");

  ApiEnvelope mine(token, "demo", "PagMyItem");
  // Key is escaped by the envelope while Type is handed over already escaped through Set. Both
  // styles must reach the simulator as the same text for the single project to be found.
  mine.SetEscaped("Key", "腾讯").Set("Type", "\\u6536\\u7801");
  json items = json::parse(Call(mine, BodyMode::FieldEscape), nullptr, false);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].at("Item_ID"), "1001");

  ApiEnvelope take(token, "demo", "PhoneGet");
  take.Set("Item_ID", "1001").Set("Operator_Name", "不限").Set("Provi_Name", "广东").Set("City_Name", "深圳");
  take.Set("Phone_Num_Quy", "");
  std::string record = Call(take, BodyMode::WholeTextEscape);
  // A take answers six bar-separated fields. Field 1 is the rental ID that polling, blacklisting
  // and release name.
  auto f = simtest::SplitBar(record);
  ASSERT_EQ(f.size(), 6u) << record;
  ApiEnvelope poll(token, "demo", "PhoneGetSmsCode");
  poll.Set("Phone_ID", f[1]);
  EXPECT_EQ(Call(poll, BodyMode::WholeTextEscape), "0|等待验证码");
  // Exactly 60 seconds reaches the fixed delay set in SetUp, so the next poll on the same rental
  // reports status 1.
  sim_.AdvanceClock(std::chrono::seconds(60));
  EXPECT_EQ(ReplyStatus(Call(poll, BodyMode::WholeTextEscape)), "1");

  // A second take of the same project gives a new rental. It is blacklisted so the first rental
  // stays untouched in the phone records.
  std::string second = simtest::SplitBar(Call(take, BodyMode::WholeTextEscape)).at(1);
  ApiEnvelope black(token, "demo", "PhoneBlack");
  // The remark is sent pre-escaped. The blacklist page must show it decoded, as the expectation on
  // Black_Remark checks.
  black.Set("Phone_ID", second).Set("Black_Remark", "\\u4E00\\u952E\\u52A0\\u9ED1");
  EXPECT_EQ(Call(black, BodyMode::WholeTextEscape), "1|");
  ApiEnvelope blacklist(token, "demo", "PagMyBlack");
  blacklist.Set("curPage", "1").Set("sizes", "20").Set("Phone_Num", "").Set("Item_ID", "");
  auto paged = simtest::ParsePaged(Call(blacklist, BodyMode::WholeTextEscape));
  EXPECT_EQ(paged.header, "1,1");
  EXPECT_EQ(paged.rows.at(0).at("Black_Remark"), "一键加黑");

  ApiEnvelope phones(token, "demo", "PagMyPhone");
  phones.Set("curPage", "1").Set("sizes", "20").Set("Start_Phone_GetTime", "").Set("End_Phone_GetTime", "");
  phones.Set("Phone_Num", "").Set("Item_Name", "腾讯").Set("Item_ID", "").Set("Docking_Code", "");
  paged = simtest::ParsePaged(Call(phones, BodyMode::WholeTextEscape));
  // Both rentals taken above are listed. City_Name joins the province and city sent with PhoneGet,
  // for example "广东" + "深圳" gives "广东深圳".
  EXPECT_EQ(paged.header, "2,1");
  EXPECT_EQ(paged.rows.at(1).at("City_Name"), "广东深圳");
}

// Values with characters that carry meaning in a form body (space, quote, #, &, %, +, /, @) are
// escaped field by field. They must come back unchanged when a fresh login returns the stored
// profile.
TEST_F(ClientExchange, FieldEscapedValuesArriveAsTyped) {
  // Without the nullptr, false arguments json::parse throws on a reply that is not JSON. The test
  // then fails with an exception instead of an assertion.
  const std::string token = json::parse(LogIn("demo123"))[0].at("User_Token");
  ApiEnvelope check(token, "demo", "QueryApiName");
  check.SetEscaped("Question", "您的父亲姓名是？").SetEscaped("Answer", "张三");
  EXPECT_EQ(Call(check, BodyMode::FieldEscape), "1|api_demo_5f3a9c");

  ApiEnvelope edit(token, "demo", "UserEdit");
  edit.SetEscaped("User_Tel", "138 0000").SetEscaped("User_ChName", "赵六's").SetEscaped("User_Alipay", "a#b&c%d");
  edit.SetEscaped("User_QQ", "1+2/3").SetEscaped("User_Email", "x@qq.com");
  EXPECT_EQ(Call(edit, BodyMode::FieldEscape), "1|");
  // Logging in again reads the edited profile back. The calls after it use the token from this
  // login.
  json user = json::parse(LogIn("demo123"))[0];
  const std::string token2 = user.at("User_Token");
  EXPECT_EQ(user.at("User_Tel"), "138 0000");
  EXPECT_EQ(user.at("User_ChName"), "赵六's");
  EXPECT_EQ(user.at("User_Alipay"), "a#b&c%d");
  EXPECT_EQ(user.at("User_QQ"), "1+2/3");

  ApiEnvelope pay(token2, "demo", "AliTransfer");
  pay.SetEscaped("Ali_TradeNo", "2026010122001400000000000002");
  EXPECT_EQ(ReplyStatus(Call(pay, BodyMode::FieldEscape)), "1");

  ApiEnvelope join(token2, "demo", "DockingJoin");
  join.Set("Docking_Code", "对接码");
  // PlainBody sends the value without escaping. The code is well formed but unknown, so the answer
  // is status 0 with the simulator's message.
  EXPECT_EQ(Call(join, BodyMode::PlainBody), "0|对接码不存在") << "a GBK body is read";
}

// The project pages, taking, sending and the records they leave, each request built the way the
// client's workflows build it.
TEST_F(ClientExchange, ProjectsTakingSendingAndTheirRecords) {
  const std::string token = json::parse(LogIn("demo123"))[0].at("User_Token");
  // Builds an envelope from the token, applies the plain pairs with Set, then the escaped pairs
  // with SetEscaped, each in list order, and sends it in the given mode.
  auto call = [&](const char* act, std::initializer_list<std::pair<const char*, const char*>> values, BodyMode mode,
                  std::initializer_list<std::pair<const char*, const char*>> escaped = {}) {
    ApiEnvelope e(token, "demo", act);
    for (const auto& [k, v] : values) e.Set(k, v);
    for (const auto& [k, v] : escaped) e.SetEscaped(k, v);
    return ApiCall(url_, e, mode);
  };

  // Project search: the type caption travels as unicode escapes in the whole escaped text.
  json found = json::parse(call("PagItem", {{"IsSelected", "2"}, {"Item_ID", ""}, {"Item_Name", ""}, {"Item_Type", "发码"}},
                                BodyMode::WholeTextEscape));
  // Three send-type projects are listed. The first, 2003, is not yet selected, which the
  // favourites save that follows changes.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].at("Item_ID"), "2003");
  EXPECT_EQ(found[0].at("Item_Selected"), "0");
  // Save favourites: two lists, each id followed by a comma.
  EXPECT_EQ(call("UserItemAdd", {{"SelectList", "2003,1004,"}, {"UnSelectList", "1001,"}}, BodyMode::WholeTextEscape), "1|");

  // The send page's list: the pre-escaped type, the receivers of each project.
  json send_list = json::parse(call("PagMyItem", {{"Type", "\\u53D1\\u7801"}}, BodyMode::FieldEscape, {{"Key", "营业厅"}}));
  ASSERT_EQ(send_list.size(), 1u);
  EXPECT_EQ(send_list[0].at("Item_ID"), "2003");
  EXPECT_EQ(send_list[0].at("Item_Receiver"), "10010");
  json receive_list = json::parse(call("PagMyItem", {{"Type", "\\u6536\\u7801"}}, BodyMode::FieldEscape, {{"Key", ""}}));
  std::vector<std::string> ids;
  for (const auto& r : receive_list) ids.push_back(r.at("Item_ID"));
  // The receive-type list is compared whole and in order, so an added, missing or reordered
  // project fails here.
  EXPECT_EQ(ids, (std::vector<std::string>{"1002", "1003", "1004", "1006", "3001", "3002"}));

  // Supply, from the search (whole text) and from a docking row (values escaped on their own).
  json search = json::parse(call("PagCardCount", {{"Item_ID", ""}, {"Item_Name", "微信"}}, BodyMode::WholeTextEscape));
  json row = json::parse(call("PagCardCount", {}, BodyMode::FieldEscape, {{"Item_ID", "1002"}, {"Item_Name", "微信"}}));
  // The same supply query in two encodings must give identical JSON. The search leaves Item_ID
  // empty while the row names 1002, so equality also shows both select the same rows.
  EXPECT_EQ(search, row);
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[1].at("Docking_Code"), "DK5M9T3C");

  json operators = json::parse(call("PagOperator", {}, BodyMode::PlainBody));
  EXPECT_EQ(operators.size(), 4u);
  json regions = json::parse(call("PagCity", {}, BodyMode::PlainBody));
  EXPECT_EQ(regions.at(0).at("City_ParentID"), "0");

  // Taking on the send page, sending to a receiver of the project, the receipt through polling.
  auto take = [&](const char* item, const char* phone) {
    // Operator, province and city are left unrestricted. A non-empty phone asks for that
    // particular number instead of any free one.
    return simtest::SplitBar(call("PhoneGet", {{"Item_ID", item}, {"Operator_Name", "不限"}, {"Provi_Name", "不限"},
                                               {"City_Name", "不限"}, {"Phone_Num_Quy", phone}},
                                  BodyMode::WholeTextEscape));
  };
  auto rented = take("2003", "");
  ASSERT_EQ(rented.size(), 6u);
  // Receiver 10010 is the one the send list reported for project 2003.
  std::string accepted = call("SendSms", {{"Phone_ID", rented[1].c_str()}, {"Receiver", "10010"}, {"SmsContent", "CXYE 余额"}},
                              BodyMode::WholeTextEscape);
  EXPECT_EQ(simtest::SplitBar(accepted), rented) << "the accepted send answers the number's record";
  auto poll = [&](const std::string& id) { return call("PhoneGetSmsCode", {{"Phone_ID", id.c_str()}}, BodyMode::WholeTextEscape); };
  EXPECT_EQ(poll(rented[1]), "0|等待验证码");
  // 61 seconds clears the fixed 60-second code delay, so the next poll reports the receipt.
  sim_.AdvanceClock(std::chrono::seconds(61));
  auto receipt = simtest::SplitBar(poll(rented[1]));
  ASSERT_EQ(receipt.size(), 3u);
  EXPECT_EQ(receipt[0], "1");

  // A released number can be taken again by naming it; polling the released rental is refused.
  auto received = take("1004", "");
  ASSERT_EQ(received.size(), 6u);
  // After PhoneRel the poll answers with the release message instead of the waiting one.
  EXPECT_EQ(call("PhoneRel", {{"Phone_ID", received[1].c_str()}}, BodyMode::WholeTextEscape), "1|");
  EXPECT_EQ(poll(received[1]), "0|号码已释放");
  // Field 4 holds the phone number. Naming it again yields the same number under a new rental ID.
  auto again = take("1004", received[4].c_str());
  ASSERT_EQ(again.size(), 6u);
  EXPECT_EQ(again[4], received[4]);
  EXPECT_NE(again[1], received[1]);
  sim_.AdvanceClock(std::chrono::seconds(61));
  EXPECT_EQ(simtest::SplitBar(poll(again[1])).size(), 3u);

  // Both results were charged and show in the funds records, newest first.
  auto funds = simtest::ParsePaged(call("PagMyFunds", {{"curPage", "1"}, {"sizes", "20"}, {"Start_UFunds_Time", ""},
                                                       {"End_UFunds_Time", ""}, {"Phone_Num", ""}, {"Item_Name", ""},
                                                       {"Item_ID", ""}, {"UFunds_Type", "0"}},
                                        BodyMode::WholeTextEscape));
  // Newest first: row 0 is the receive charge for the re-taken number, and row 1 the earlier send
  // charge on project 2003.
  EXPECT_EQ(funds.header, "2,1");
  EXPECT_EQ(funds.rows.at(0).at("Phone_Num"), again[4]);
  EXPECT_EQ(funds.rows.at(0).at("UFunds_Remark"), "收码扣费");
  EXPECT_EQ(funds.rows.at(1).at("Item_ID"), "2003");
  EXPECT_EQ(funds.rows.at(1).at("UFunds_Remark"), "发码扣费");
}

}  // namespace
