// The desktop client's own exchange (envelope, escaping, cookie, cipher) against the simulator:
// the two sides are written separately, so this is where they must agree.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "net/http_request.h"
#include "platform_sim.h"
#include "protocol/api_call.h"
#include "protocol/password_cipher.h"
#include "sim_test_client.h"

using nlohmann::json;

namespace {

class ClientExchange : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitHttpTransport(); }

  void SetUp() override {
    PlatformSimOptions o;
    o.port = 0;
    o.code_delay_min_ms = o.code_delay_max_ms = 60000;  // arrives when the test moves the clock
    ASSERT_TRUE(sim_.Start(o));
    url_ = "http://127.0.0.1:" + std::to_string(sim_.Port()) + "/yui.ashx";
  }

  std::string LogIn(const std::string& password) {
    const std::string id = "00112233445566778899aabbccddeeff";
    ApiCallRaw(url_, R"({"act":"verifyCode","verifyCodeID":")" + id + "\"}");
    ApiEnvelope login;
    login.Set("act", "Login").Set("VerifyCodeID", id).Set("VerifyCode", sim_.CaptchaText(id));
    login.Set("Name", "demo").Set("Password", PasswordCipher(password));
    return ApiCall(url_, login, BodyMode::WholeTextEscape);
  }

  std::string Call(ApiEnvelope& e, BodyMode mode) { return ApiCall(url_, e, mode); }

  PlatformSim sim_;
  std::string url_;
};

TEST_F(ClientExchange, LoginTakeReceiveAndActOnNumbers) {
  json params = json::parse(ApiCallRaw(url_, R"({"act":"PagPara"})"), nullptr, false);
  ASSERT_TRUE(params.is_array());
  EXPECT_EQ(params.size(), 7u);

  json user = json::parse(LogIn("demo123"), nullptr, false);
  ASSERT_TRUE(user.is_array());
  const std::string token = user[0].at("User_Token");
  EXPECT_EQ(ReplyStatus(LogIn("wrong")), "0");

  ApiEnvelope heart(token, "demo", "UserHeartTick");
  EXPECT_EQ(Call(heart, BodyMode::WholeTextEscape), "1|100.00|VIP1|0");

  ApiEnvelope mine(token, "demo", "PagMyItem");
  mine.SetEscaped("Key", "腾讯").Set("Type", "\\u6536\\u7801");
  json items = json::parse(Call(mine, BodyMode::FieldEscape), nullptr, false);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].at("Item_ID"), "1001");

  ApiEnvelope take(token, "demo", "PhoneGet");
  take.Set("Item_ID", "1001").Set("Operator_Name", "不限").Set("Provi_Name", "广东").Set("City_Name", "深圳");
  take.Set("Phone_Num_Quy", "");
  std::string record = Call(take, BodyMode::WholeTextEscape);
  auto f = simtest::SplitBar(record);
  ASSERT_EQ(f.size(), 6u) << record;
  ApiEnvelope poll(token, "demo", "PhoneGetSmsCode");
  poll.Set("Phone_ID", f[1]);
  EXPECT_EQ(Call(poll, BodyMode::WholeTextEscape), "0|等待验证码");
  sim_.AdvanceClock(std::chrono::seconds(60));
  EXPECT_EQ(ReplyStatus(Call(poll, BodyMode::WholeTextEscape)), "1");

  std::string second = simtest::SplitBar(Call(take, BodyMode::WholeTextEscape)).at(1);
  ApiEnvelope black(token, "demo", "PhoneBlack");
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
  EXPECT_EQ(paged.header, "2,1");
  EXPECT_EQ(paged.rows.at(1).at("City_Name"), "广东深圳");
}

TEST_F(ClientExchange, FieldEscapedValuesArriveAsTyped) {
  const std::string token = json::parse(LogIn("demo123"))[0].at("User_Token");
  ApiEnvelope check(token, "demo", "QueryApiName");
  check.SetEscaped("Question", "您的父亲姓名是？").SetEscaped("Answer", "张三");
  EXPECT_EQ(Call(check, BodyMode::FieldEscape), "1|api_demo_5f3a9c");

  ApiEnvelope edit(token, "demo", "UserEdit");
  edit.SetEscaped("User_Tel", "138 0000").SetEscaped("User_ChName", "赵六's").SetEscaped("User_Alipay", "a#b&c%d");
  edit.SetEscaped("User_QQ", "1+2/3").SetEscaped("User_Email", "x@qq.com");
  EXPECT_EQ(Call(edit, BodyMode::FieldEscape), "1|");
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
  EXPECT_EQ(Call(join, BodyMode::PlainBody), "0|对接码不存在") << "a GBK body is read";
}

}  // namespace
