// Parameters, captcha, login, registration, account maintenance and hostile requests, driven
// over real HTTP on loopback.

#include <gtest/gtest.h>

#include <set>

#include "sim_test_client.h"

using namespace simtest;

using namespace sms::protocol;
using nlohmann::json;

namespace {

// A fresh simulator with an in-memory store on an OS-picked port, with no login. Each test logs in
// itself where it needs to.
class SimSession : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformSimOptions o;
    o.port = 0;
    o.db_path = ":memory:";
    std::string error;
    ASSERT_TRUE(sim_.Start(o, &error)) << error;
    // The client is rebuilt only now, because the real port is known only after Start.
    http_ = Http{sim_.Port()};
  }

  // Fetching the captcha picture over HTTP is what issues a text for this id. The expected text is
  // then read straight from the simulator.
  std::string Captcha(const std::string& id) {
    EXPECT_TRUE(FetchCaptcha(http_, id));
    return sim_.CaptchaText(id);
  }

  PlatformSim sim_;
  Http http_{0};
  // A fixed seed makes the generated captcha ids the same on every run.
  std::mt19937 rng_{7};
};

TEST_F(SimSession, ParametersNameTheSevenKeysAndAPaymentPictureTheSimulatorServes) {
  // Parsing without exceptions (third argument false) turns a non-JSON reply into a failed ASSERT
  // instead of a throw. PagPara needs no login.
  json rows = json::parse(http_.Post("{\"act\":\"PagPara\"}"), nullptr, false);
  ASSERT_TRUE(rows.is_array());
  std::map<std::string, std::string> params;
  for (const auto& r : rows) params[r.at("Para_Key").get<std::string>()] = r.at("Para_Value").get<std::string>();
  for (const char* key : {"U_LoginText", "U_FormText", "U_Notice", "U_AliPic", "U_ApiSite", "U_AliName", "U_Regist"}) {
    EXPECT_FALSE(params[key].empty()) << key;
  }
  EXPECT_EQ(params["U_Regist"], "1");
  // The picture address must start with the loopback prefix and the bound port. The path after
  // that prefix must serve data starting with the PNG signature.
  std::string prefix = "http://127.0.0.1:" + std::to_string(sim_.Port());
  ASSERT_EQ(params["U_AliPic"].rfind(prefix, 0), 0u) << params["U_AliPic"];
  httplib::Client cli("127.0.0.1", sim_.Port());
  auto pic = cli.Get(params["U_AliPic"].substr(prefix.size()).c_str());
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->body.rfind("\x89PNG\r\n\x1a\n", 0), 0u);

  // The API help address follows the port actually bound and serves a page naming every operation.
  EXPECT_EQ(params["U_ApiSite"], prefix + "/api-help");
  auto help = cli.Get("/api-help");
  ASSERT_TRUE(help);
  EXPECT_EQ(help->status, 200);
  EXPECT_EQ(help->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // Each listed operation must appear as a table cell of its own on the help page.
  for (const char* act : {"PagPara", "Login", "PagMyItem", "PhoneGet", "PhoneGetSmsCode", "SendSms", "PagMyFunds",
                          "DockingJoin", "shenqingxiangmu"}) {
    EXPECT_NE(help->body.find(std::string("<td>") + act + "</td>"), std::string::npos) << act;
  }
}

TEST_F(SimSession, DemoLoginAnswersTheUserRowAndTheHeartbeatItsBalance) {
  std::string id = NewCaptchaId(rng_);
  std::string text = Captcha(id);
  // Captcha texts are five characters long.
  ASSERT_EQ(text.size(), 5u);
  std::string reply = LoginReply(http_, id, text, "demo", PasswordCipher("demo123"));
  json rows = json::parse(reply, nullptr, false);
  // A successful login answers a JSON array holding one user row. Its token has 32 characters, and
  // each profile member is a text.
  ASSERT_TRUE(rows.is_array()) << reply;
  ASSERT_EQ(rows.size(), 1u);
  const json& u = rows[0];
  EXPECT_EQ(u.at("User_Name"), "demo");
  EXPECT_EQ(u.at("User_Token").get<std::string>().size(), 32u);
  for (const char* m : {"User_Tel", "User_ChName", "User_Alipay", "User_QQ", "User_Email"}) {
    EXPECT_TRUE(u.at(m).is_string()) << m;
  }
  // A session built by hand from the returned token. The heartbeat reads balance 100.00, level
  // VIP1 and a trailing 0.
  Session s{http_, "demo", u.at("User_Token")};
  EXPECT_EQ(s.Call("UserHeartTick"), "1|100.00|VIP1|0");
}

TEST_F(SimSession, RefusedLoginsGiveAMessageAndNoSession) {
  const std::string good = PasswordCipher("demo123");
  struct Case {
    const char* what;
    std::string name, cipher;
    bool right_captcha;
    const char* message;
  };
  // Wrong password, unknown account, non-hexadecimal cipher and empty cipher all get the same
  // reply, so the reply does not tell these cases apart.
  const Case cases[] = {
      {"wrong password", "demo", PasswordCipher("demo124"), true, "账号或密码错误"},
      {"unknown account", "nobody", good, true, "账号或密码错误"},
      {"cipher that is not hexadecimal", "demo", "XYZ", true, "账号或密码错误"},
      {"empty cipher", "demo", "", true, "账号或密码错误"},
      {"wrong captcha", "demo", good, false, "验证码错误"},
  };
  // Each case takes a fresh captcha, since a captcha is used up by one attempt.
  for (const Case& c : cases) {
    std::string id = NewCaptchaId(rng_);
    std::string text = Captcha(id);
    // Picks "BBBBB" when the real text happens to be "AAAAA", so the wrong guess always differs
    // from the text.
    std::string typed = c.right_captcha ? text : (text == "AAAAA" ? "BBBBB" : "AAAAA");
    EXPECT_EQ(LoginReply(http_, id, typed, c.name, c.cipher), std::string("0|") + c.message) << c.what;
  }
  // A captcha serves one attempt only, right or wrong, so it cannot be guessed at leisure.
  std::string id = NewCaptchaId(rng_);
  std::string text = Captcha(id);
  EXPECT_EQ(LoginReply(http_, id, text, "demo", PasswordCipher("bad")), "0|账号或密码错误");
  // The first attempt already used up the captcha, so even the right password is now refused for
  // the captcha.
  EXPECT_EQ(LoginReply(http_, id, text, "demo", good), "0|验证码错误");
  // Typed in lower case, the captcha is still right.
  id = NewCaptchaId(rng_);
  text = Captcha(id);
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // A successful login reply starts with "[{".
  EXPECT_EQ(LoginReply(http_, id, text, "demo", good).rfind("[{", 0), 0u);
}

TEST_F(SimSession, ExpiredOrReplacedTokensAreRefused) {
  // The second login replaces the first token. The first session then gets the "失效" message, which
  // is distinct from the expiry message below.
  Session first = LogIn(sim_, "demo", "demo123");
  ASSERT_FALSE(first.token.empty());
  Session second = LogIn(sim_, "demo", "demo123");
  EXPECT_EQ(first.Call("UserHeartTick"), "0|登录已失效,请重新登录");
  EXPECT_EQ(second.Call("UserHeartTick").rfind("1|", 0), 0u);
  // Polling keeps a session alive; half an hour of silence ends it.
  sim_.AdvanceClock(std::chrono::minutes(20));
  EXPECT_EQ(second.Call("UserHeartTick").rfind("1|", 0), 0u);
  sim_.AdvanceClock(std::chrono::minutes(29));
  EXPECT_EQ(second.Call("UserHeartTick").rfind("1|", 0), 0u);
  sim_.AdvanceClock(std::chrono::minutes(31));
  EXPECT_EQ(second.Call("UserHeartTick"), "0|登录已过期,请重新登录");
  // A valid token sent with another name is refused, and an empty token gets the not-logged-in
  // message.
  Session wrong_name = second;
  wrong_name.name = "someone";
  EXPECT_EQ(wrong_name.Call("UserHeartTick").rfind("0|", 0), 0u);
  Session none{http_, "demo", ""};
  EXPECT_EQ(none.Call("UserHeartTick"), "0|未登录,请先登录");
}

// A full Reg body with fixed phone, name, payment account, QQ and answer. Only the fields the
// cases vary are parameters.
Fields Registration(const std::string& id, const std::string& captcha, const std::string& name,
                    const std::string& password, const std::string& password1, const std::string& email,
                    const std::string& question) {
  return {{"act", "Reg"},          {"VerifyCodeID", id},   {"VerifyCode", captcha},   {"Name", name},
          {"Password", password}, {"Password1", password1}, {"Tel", "13900000000"}, {"ChName", "李四"},
          {"Alipay", "li@example.com"}, {"QQ", "12345"}, {"Email", email}, {"Question", question},
          {"Answer", "小明"}};
}

TEST_F(SimSession, RegistrationChecksItsInputsAndTheNewAccountCanLogIn) {
  const std::string q = "您的梦想是？";
  struct Case {
    const char* what;
    std::string name, password, password1, email, question;
    bool right_captcha;
    const char* message;
  };
  // "DEMO" shows the taken-name check ignores case. Names allow letters, digits, @ and ., with 4
  // to 30 characters. Passwords need 3 to 30 characters and must match their confirmation. The
  // question placeholder counts as no choice.
  const Case cases[] = {
      {"taken name", "DEMO", "abc", "abc", "1@qq.com", q, true, "用户名已存在"},
      {"underscore in name", "ab_cd", "abc", "abc", "1@qq.com", q, true, "用户名只能包含字母、数字、@和."},
      {"name of 3", "abc", "abc", "abc", "1@qq.com", q, true, "用户名长度必须在4-30之间"},
      {"short password", "abcd", "ab", "ab", "1@qq.com", q, true, "密码长度必须在3-30之间"},
      {"passwords differ", "abcd", "abc", "abd", "1@qq.com", q, true, "密码与确认密码不一致"},
      {"mailbox without at", "abcd", "abc", "abc", "qq.com", q, true, "请输入正确的邮箱"},
      {"placeholder question", "abcd", "abc", "abc", "1@qq.com", "<请选择一个问题答案>", true, "请选择安全问题"},
      {"wrong captcha", "abcd", "abc", "abc", "1@qq.com", q, false, "验证码错误"},
  };
  for (const Case& c : cases) {
    std::string id = NewCaptchaId(rng_);
    std::string text = Captcha(id);
    std::string typed = c.right_captcha ? text : "?????";
    EXPECT_EQ(http_.Post(Body(Registration(id, typed, c.name, c.password, c.password1, c.email, c.question),
                              Mode::kWholeText)),
              std::string("0|") + c.message)
        << c.what;
  }
  // The password "it's" travels as "it’s" (the client cannot send an apostrophe), while the
  // login cipher carries the apostrophe: both must name the same password.
  std::string id = NewCaptchaId(rng_);
  std::string text = Captcha(id);
  // A name with @ and . is accepted. The new account starts at 0.00 and VIP0.
  EXPECT_EQ(http_.Post(Body(Registration(id, text, "new.user@x", "it's", "it's", "1@qq.com", q), Mode::kWholeText)),
            "1|注册成功");
  Session s = LogIn(sim_, "new.user@x", "it's");
  ASSERT_FALSE(s.token.empty());
  EXPECT_EQ(s.Call("UserHeartTick"), "1|0.00|VIP0|0");
}

TEST_F(SimSession, IdentityCheckProfileAndPasswordChange) {
  Session s = LogIn(sim_, "demo", "demo123");
  const std::vector<std::string> qa = {"Question", "Answer"};
  // The answer is trimmed before comparison. A wrong question and the placeholder get the same
  // refusal.
  EXPECT_EQ(s.Call("QueryApiName", {{"Question", "您的父亲姓名是？"}, {"Answer", " 张三 "}}, Mode::kField, qa),
            "1|api_demo_5f3a9c");
  EXPECT_EQ(s.Call("QueryApiName", {{"Question", "您的母亲姓名是？"}, {"Answer", "张三"}}, Mode::kField, qa),
            "0|安全问题或答案错误");
  EXPECT_EQ(s.Call("QueryApiName", {{"Question", "<请选择一个问题答案>"}, {"Answer", "张三"}}, Mode::kField, qa),
            "0|安全问题或答案错误");

  const std::vector<std::string> profile = {"User_Tel", "User_ChName", "User_Alipay", "User_QQ", "User_Email"};
  EXPECT_EQ(s.Call("UserEdit",
                   {{"User_Tel", "13700000000"}, {"User_ChName", "王 五's"}, {"User_Alipay", "a#b&c"},
                    {"User_QQ", "777"}, {"User_Email", "777@qq.com"}},
                   Mode::kField, profile),
            "1|");
  // One bad mailbox refuses the whole edit.
  EXPECT_EQ(s.Call("UserEdit",
                   {{"User_Tel", ""}, {"User_ChName", ""}, {"User_Alipay", ""}, {"User_QQ", ""}, {"User_Email", "bad"}},
                   Mode::kField, profile),
            "0|请输入正确的邮箱");
  // Each login replaces the previous token. The LoginReply below is the newest one, so its token
  // is the live session.
  Session again = LogIn(sim_, "demo", "demo123");
  std::string id = NewCaptchaId(rng_);
  std::string text = Captcha(id);
  json row = json::parse(LoginReply(http_, id, text, "demo", PasswordCipher("demo123")))[0];
  // The profile saved above comes back unchanged, including apostrophe, space, # and &.
  EXPECT_EQ(row.at("User_ChName"), "王 五's") << "the apostrophe comes back from its escaped form";
  EXPECT_EQ(row.at("User_Alipay"), "a#b&c");
  EXPECT_EQ(row.at("User_Email"), "777@qq.com");

  Session current{http_, "demo", row.at("User_Token")};
  const std::vector<std::string> pw = {"User_Name", "User_Password"};
  // Only the logged-in account's password can be changed, with 3 to 30 characters. A successful
  // change ends the current session and makes the old password fail.
  EXPECT_EQ(current.Call("UpdateUserPassword", {{"User_Name", "other"}, {"User_Password", "xyz1"}}, Mode::kField, pw),
            "0|只能修改当前登录账号的密码");
  EXPECT_EQ(current.Call("UpdateUserPassword", {{"User_Name", "demo"}, {"User_Password", "xy"}}, Mode::kField, pw),
            "0|密码长度必须在3-30之间");
  EXPECT_EQ(current.Call("UpdateUserPassword", {{"User_Name", "demo"}, {"User_Password", "new pass"}}, Mode::kField, pw),
            "1|");
  EXPECT_EQ(current.Call("UserHeartTick"), "0|登录已失效,请重新登录");
  EXPECT_TRUE(LogIn(sim_, "demo", "demo123").token.empty());
  EXPECT_FALSE(LogIn(sim_, "demo", "new pass").token.empty());
}

TEST_F(SimSession, HostileAndMalformedBodiesAreRefusedAndTheServerKeepsServing) {
  Session s = LogIn(sim_, "demo", "demo123");
  ASSERT_FALSE(s.token.empty());
  // Token and name members, put in front of each body so that only the defect under test stands
  // out.
  const std::string auth = "\"Token\":\"" + s.token + "\",\"Name\":\"demo\",";
  struct Case {
    const char* what;
    std::string body;
    const char* cookie;
    const char* message;  // nullptr: any refusal
  };
  // A nullptr cookie sends none. A cookie whose b is not the client value, or which lacks d,
  // counts as no client cookie. Cases with a nullptr message accept any refusal. The SQL text is
  // looked up as a plain docking code and is simply not found.
  const Case cases[] = {
      {"truncated JSON", "{" + auth + "\"act\":\"UserHeartTi", kCookie, "请求格式错误:不是有效的JSON对象"},
      {"invalid GBK", "{" + auth + "\"act\":\"DockingJoin\",\"Docking_Code\":\"\x81\x20\xFF\"}", kCookie,
       "请求内容无法解码(不是有效的GBK文本)"},
      {"huge body", "{" + auth + "\"act\":\"UserHeartTick\",\"x\":\"" + std::string(400 * 1024, 'a') + "\"}", kCookie,
       "请求内容过大"},
      {"1000 nested arrays", std::string(1000, '[') + std::string(1000, ']'), kCookie, "请求格式错误:嵌套过深"},
      {"not an object", "[\"act\",\"UserHeartTick\"]", kCookie, "请求格式错误:不是有效的JSON对象"},
      {"empty body", "", kCookie, "请求内容为空"},
      {"no act", "{" + auth + "\"x\":\"1\"}", kCookie, "缺少参数act"},
      {"act not a text", "{" + auth + "\"act\":[1]}", kCookie, "缺少参数act"},
      {"unknown act", "{" + auth + "\"act\":\"DropTables\"}", kCookie, "未知的操作:DropTables"},
      {"missing field", "{" + auth + "\"act\":\"PhoneGetSmsCode\"}", kCookie, "缺少参数Phone_ID"},
      {"field of the wrong kind", "{" + auth + "\"act\":\"PhoneGetSmsCode\",\"Phone_ID\":{\"a\":1}}", kCookie,
       "参数Phone_ID格式错误"},
      {"no cookie", "{\"act\":\"PagPara\"}", nullptr, "请求无效:缺少客户端Cookie"},
      {"foreign cookie", "{\"act\":\"PagPara\"}", "a=1;b=web;c=exe;d=", "请求无效:缺少客户端Cookie"},
      {"cookie without d", "{\"act\":\"PagPara\"}", "a=1;b=clit;c=exe", "请求无效:缺少客户端Cookie"},
      {"bad escape and broken quote", "{" + auth + "\"act\":\"PhoneGet\",\"Item_ID\":\"%22%ZZ\"}", kCookie, nullptr},
      {"lone surrogate", "{" + auth + "\"act\":\"DockingJoin\",\"Docking_Code\":\"\\uD800\"}", kCookie, nullptr},
      {"SQL in a value", "{" + auth + "\"act\":\"DockingJoin\",\"Docking_Code\":\"x' OR '1'='1\"}", kCookie,
       "对接码不存在"},
  };
  // Every body must be refused with "0|" and some message. Afterwards the demo session must still
  // answer with its unchanged balance, which shows the server kept serving and changed nothing.
  for (const Case& c : cases) {
    std::string reply = http_.Post(c.body, c.cookie);
    ASSERT_EQ(reply.rfind("0|", 0), 0u) << c.what << ": " << reply.substr(0, 200);
    EXPECT_GT(reply.size(), 2u) << c.what;
    if (c.message != nullptr) {
      EXPECT_EQ(reply, std::string("0|") + c.message) << c.what;
    }
    EXPECT_EQ(s.Call("UserHeartTick"), "1|100.00|VIP1|0") << "after " << c.what;
  }
  // Request texts quoted in a message are cut short, not echoed whole.
  std::string long_act(5000, 'X');
  // A quoted request text is cut to its first 40 characters, followed by "...".
  EXPECT_EQ(http_.Post("{\"act\":\"" + long_act + "\"}"), "0|未知的操作:" + long_act.substr(0, 40) + "...");
  std::string chinese;
  for (int i = 0; i < 50; ++i) chinese += "码";
  // Forty 码 take 120 bytes in UTF-8, three each, so the cut counts characters and never splits
  // one.
  EXPECT_EQ(http_.Post(Body({{"act", chinese}}, Mode::kWholeText)), "0|未知的操作:" + chinese.substr(0, 40 * 3) + "...");
}

TEST_F(SimSession, ARefusedOperationLeavesNothingHalfWritten) {
  Session s = LogIn(sim_, "demo", "demo123");
  // Ids of the favourite projects of every type.
  auto favourites = [&] {
    std::set<std::string> ids;
    for (const auto& row : json::parse(s.Call("PagItem", {{"IsSelected", "1"}, {"Item_ID", ""}, {"Item_Name", ""},
                                                          {"Item_Type", "所有类型"}}))) {
      ids.insert(row.at("Item_ID").get<std::string>());
    }
    return ids;
  };
  const auto before = favourites();
  // The first id is fine, the second unknown: the whole save is refused, the first not kept.
  EXPECT_EQ(s.Call("UserItemAdd", {{"SelectList", "1004,9999,"}, {"UnSelectList", "1001,"}}), "0|项目不存在:9999");
  EXPECT_EQ(favourites(), before);
  // The same save without the unknown id adds 1004 and removes 1001.
  EXPECT_EQ(s.Call("UserItemAdd", {{"SelectList", "1004,"}, {"UnSelectList", "1001,"}}), "1|");
  auto after = before;
  after.erase("1001");
  after.insert("1004");
  EXPECT_EQ(favourites(), after);
}

TEST(SimLenient, AnyCaptchaIsAcceptedAndIssuedCaptchasCanBeRead) {
  // In lenient mode /sim/captcha returns the issued text for an id. Login then accepts any
  // captcha, even with an id never issued.
  PlatformSim sim;
  PlatformSimOptions o;
  o.port = 0;
  o.lenient_captcha = true;
  ASSERT_TRUE(sim.Start(o));
  Http http{sim.Port()};
  const std::string id = "0123456789abcdef0123456789abcdef";
  ASSERT_TRUE(FetchCaptcha(http, id));
  httplib::Client cli("127.0.0.1", sim.Port());
  auto text = cli.Get(("/sim/captcha?id=" + id).c_str());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->body, sim.CaptchaText(id));
  EXPECT_EQ(LoginReply(http, "whatever", "zzzzz", "demo", PasswordCipher("demo123")).rfind("[{", 0), 0u);
  // The password is still checked.
  EXPECT_EQ(LoginReply(http, id, "zzzzz", "demo", PasswordCipher("x")), "0|账号或密码错误");
}

// Without the lenient option, the captcha peek path answers 404.
TEST(SimStrict, TheCaptchaPeekIsOnlyServedInLenientMode) {
  PlatformSim sim;
  PlatformSimOptions o;
  o.port = 0;
  ASSERT_TRUE(sim.Start(o));
  httplib::Client cli("127.0.0.1", sim.Port());
  auto res = cli.Get("/sim/captcha?id=abc");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
}

}  // namespace

namespace {

// A port already in use and a store in a folder that does not exist each make Start fail with a
// non-empty reason and leave Port() at 0.
TEST(SimStart, FailsWithAReasonWhenThePortOrTheStoreIsUnusable) {
  PlatformSim first;
  PlatformSimOptions o;
  o.port = 0;
  ASSERT_TRUE(first.Start(o));
  struct Case {
    const char* what;
    int port;
    std::string db;
  };
  const Case cases[] = {
      {"port in use", first.Port(), ":memory:"},
      {"store in a missing folder", 0, "/nonexistent-folder/platform.db"},
  };
  for (const Case& c : cases) {
    PlatformSim second;
    PlatformSimOptions p;
    p.port = c.port;
    p.db_path = c.db;
    std::string error;
    EXPECT_FALSE(second.Start(p, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(second.Port(), 0) << c.what;
  }
  // The first one is unharmed, and a stopped simulator does not start again.
  EXPECT_EQ(Http{first.Port()}.Post("{\"act\":\"PagPara\"}").rfind("[{", 0), 0u);
  first.Stop();
  std::string error;
  EXPECT_FALSE(first.Start(o, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
