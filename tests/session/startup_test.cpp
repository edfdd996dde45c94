/*
 * Covers the main window's start-up against the fake platform: the PagPara request and the
 * parameters it applies, the two captcha fetches, and the logged-out pages and pickers. It also
 * covers retries while the platform is down, restoring credentials from a GBK Config file and its
 * size cap, and the question asked on close. Param and Params build the JSON array the platform
 * answers PagPara with. Looping tests reset the session, clear and script replies again, and
 * settle a previous round's context before each Start.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>

#include "net/gbk.h"
#include "session/startup.h"
#include "support/workflow_test.h"
#include "util/date_time.h"

using namespace sms::util;

using namespace sms::net;

using namespace sms::session;

namespace {

std::string Param(const std::string& key, const std::string& value) {
  // Values are put in as they are, so they must hold no quote or backslash.
  return "{\"Para_Key\":\"" + key + "\",\"Para_Value\":\"" + value + "\"}";
}

std::string Params(std::initializer_list<std::string> items) {
  std::string out = "[";
  // out.size() > 1 holds once something follows the bracket, so commas fall only between items:
  // {a, b} gives [a,b] and {} gives [].
  for (const std::string& item : items) out += (out.size() > 1 ? "," : "") + item;
  return out + "]";
}

using StartupTest = WorkflowTest;

TEST_F(StartupTest, AppliesEveryKnownParameterAndFetchesThePictures) {
  platform.Reply("/pay.png", "PAYPICTURE");
  // U_FormText is given twice, and U_Unknown must be ignored.
  platform.Reply("PagPara", Params({Param("U_FormText", "first"), Param("U_LoginText", "欢迎登录"),
                                    Param("U_FormText", "ABC"), Param("U_Notice", "公告内容"),
                                    Param("U_AliPic", platform.base() + "/pay.png"),
                                    Param("U_ApiSite", "http://help.example/api"),
                                    Param("U_AliName", "收款人"), Param("U_Regist", "1"),
                                    Param("U_Unknown", "x")}));
  Start();

  auto para = platform.WaitForRequest("PagPara");
  ASSERT_TRUE(para);
  EXPECT_EQ(para->method, "POST");
  // The parameter call is a POST to /yui.ashx with act in the body.
  EXPECT_EQ(para->target, "/yui.ashx");
  EXPECT_EQ(para->body, "{\"act\":\"PagPara\"}");
  // The client's own headers in their order; the transport adds its own around them.
  std::vector<std::string> names = para->HeaderNames();
  // Positions in the header list, so comparing iterators checks their order.
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name); };
  ASSERT_NE(at("User-Agent"), names.end());
  EXPECT_LT(at("Cookie"), at("Content-Type"));
  EXPECT_LT(at("Content-Type"), at("User-Agent"));
  EXPECT_EQ(para->Header("Content-Type"), "text/html;application/orbclient");

  // A key given twice: the last one wins.
  EXPECT_EQ(model->Title(kMainWindow), "[用户端]ABC");
  EXPECT_EQ(model->Text(kMainWindow, "透明标签_用户端标题"), "欢迎登录");
  SessionTexts s = Session().Snapshot();
  EXPECT_EQ(s.endpointUrl, platform.url());
  EXPECT_EQ(s.noticeText, "公告内容");
  EXPECT_EQ(s.apiHelpAddress, "http://help.example/api");
  EXPECT_EQ(s.paymentAccountName, "收款人");
  // U_Regist 1 keeps the registration button enabled with its normal text.
  EXPECT_EQ(model->Text(kMainWindow, "超级按钮2"), "注       册");
  EXPECT_TRUE(model->Enabled(kMainWindow, "超级按钮2"));

  // The U_AliPic address is fetched with GET and its bytes shown in 图片框4.
  EXPECT_EQ(model->Picture(kMainWindow, "图片框4").bytes, "PAYPICTURE");
  EXPECT_EQ(model->Text(kMainWindow, "标签_支付宝name"), "收款人");
  EXPECT_EQ(platform.Requests("/pay.png").at(0).method, "GET");

  // Both captchas: the fixed two-member body with the ID the session keeps.
  std::vector<RecordedRequest> captchas = platform.Requests("verifyCode");
  ASSERT_EQ(captchas.size(), 2u);
  std::set<std::string> bodies = {captchas[0].body, captchas[1].body};
  EXPECT_EQ(bodies,
            (std::set<std::string>{
                "{\"act\":\"verifyCode\",\"verifyCodeID\":\"" + s.loginCaptchaId + "\"}",
                "{\"act\":\"verifyCode\",\"verifyCodeID\":\"" + s.registrationCaptchaId + "\"}"}));
  EXPECT_NE(s.loginCaptchaId, s.registrationCaptchaId);
  // value_or keeps the check from failing on a missing header with an exception; a missing Cookie
  // fails as a mismatch.
  EXPECT_TRUE(captchas[0].Header("Cookie").value_or("").starts_with("a="));
  EXPECT_EQ(model->Picture(kMainWindow, "图片框2").bytes, kPng);
  EXPECT_EQ(model->Picture(kMainWindow, "图片框3").bytes, kPng);

  // API help opens the address the platform gave; without a browser the user is told where
  // it is.
  model->UserClick(kMainWindow, "超级按钮12");
  EXPECT_EQ(services.browser.Opened(), std::vector<std::string>{"http://help.example/api"});
  EXPECT_EQ(services.messages.Count(), 0u);
  // With no browser, the address is shown in a box instead.
  services.browser.available = false;
  model->UserClick(kMainWindow, "超级按钮12");
  EXPECT_EQ(services.messages.Texts(),
            std::vector<std::string>{"无法打开浏览器，请手动访问：http://help.example/api"});
}

TEST_F(StartupTest, APlatformWithoutAnApiHelpAddressSaysSo) {
  // Without U_ApiSite the help button opens nothing and tells the user so.
  platform.Reply("PagPara", "[]");
  Start();
  model->UserClick(kMainWindow, "超级按钮12");
  EXPECT_TRUE(services.browser.Opened().empty());
  EXPECT_EQ(services.messages.Texts(), std::vector<std::string>{"平台没有提供API帮助地址"});
}

TEST_F(StartupTest, LogsOutTheWindowAndPreparesPickersAndGrids) {
  platform.Reply("PagPara", "[]");
  Start();
  // Logged out, only page 7 is selectable, and it is the selected one.
  for (int page = 0; page < 7; ++page)
    EXPECT_FALSE(model->PageSelectable(kMainWindow, "高级选择夹1", page)) << page;
  EXPECT_TRUE(model->PageSelectable(kMainWindow, "高级选择夹1", 7));
  EXPECT_EQ(model->SelectedPage(kMainWindow, "高级选择夹1"), 7);
  EXPECT_EQ(model->Snapshot(kMainWindow, "超级按钮_刷新对接16").cursor, "crosshair");

  // Date values count days, with the time of day as the fraction: 0.5 is 43200 seconds, and 86399
  // is one second before midnight.
  const double today = std::floor(CurrentDateTime());
  const struct {
    const char* unit;
    const char* format;
    double seconds;  // time of day, -1 for a date-only picker
  } pickers[] = {{"日期框1", "yyyy-MM-dd HH:mm:ss", 0}, {"日期框2", "yyyy-MM-dd HH:mm:ss", 86399},
                 {"日期框5", "yyyy-MM-dd HH:mm:ss", 0}, {"日期框6", "yyyy-MM-dd HH:mm:ss", 86399},
                 {"日期框3", "yyyy-MM-dd", -1},         {"日期框4", "yyyy-MM-dd", -1},
                 {"日期框7", "yyyy-MM-dd", -1},         {"日期框8", "yyyy-MM-dd", -1}};
  for (const auto& p : pickers) {
    EXPECT_EQ(model->DateFormat(kMainWindow, p.unit), p.format) << p.unit;
    // Date-only pickers are checked for their format alone.
    if (p.seconds < 0) continue;
    double value = model->DateValue(kMainWindow, p.unit);
    EXPECT_EQ(std::floor(value), today) << p.unit;
    EXPECT_NEAR((value - std::floor(value)) * 86400, p.seconds, 0.01) << p.unit;
  }
  // The grid set-up worker has given the favourites grid its header row.
  EXPECT_EQ(model->RowCount(kMainWindow, "高级表格1"), 1);
  // Column 3 of the header row.
  EXPECT_EQ(model->CellText(kMainWindow, "高级表格1", 0, 3), "项目名称");
}

TEST_F(StartupTest, RegistrationStaysOpenOnlyForExactlyOne) {
  const struct {
    const char* reply;
    bool open;
  } cases[] = {
      {"[{\"Para_Key\":\"U_Regist\",\"Para_Value\":\"1\"}]", true},
      {"[{\"Para_Key\":\"U_Regist\",\"Para_Value\":\"0\"}]", false},
      {"[{\"Para_Key\":\"U_Regist\",\"Para_Value\":\"\"}]", false},
      {"[{\"Para_Key\":\"U_Regist\",\"Para_Value\":\" 1\"}]", false},
      {"[{\"Para_Key\":\"U_FormText\",\"Para_Value\":\"x\"}]", false},
      {"[]", false},
      {"<html>Service Unavailable</html>", false},
      {"{\"Para_Key\":\"U_Regist\",\"Para_Value\":\"1\"}", false},  // not an array
      {"", false},
  };
  for (const auto& c : cases) {
    Session().Reset();
    platform.ClearReplies();
    platform.Reply("verifyCode", kPng);
    platform.Reply("PagPara", c.reply);
    // From the second round on a context exists; settling it first keeps the previous round's late
    // work out of this one.
    if (context) Settle();
    Start();
    EXPECT_EQ(model->Enabled(kMainWindow, "超级按钮2"), c.open) << c.reply;
    EXPECT_EQ(model->Text(kMainWindow, "超级按钮2"), c.open ? "注       册" : "注册功能已关闭")
        << c.reply;
    EXPECT_EQ(services.messages.Count(), 0u) << c.reply;
  }
}

TEST_F(StartupTest, WithoutAPlatformStartUpFinishesQuietly) {
  // A port nothing listens on: take one from a platform that is gone.
  std::string host;
  {
    // The platform is destroyed at the end of the block, so its port has nothing listening.
    FakePlatform gone;
    host = "127.0.0.1:" + std::to_string(gone.port());
  }
  Start(host);
  EXPECT_EQ(model->Title(kMainWindow), "");
  EXPECT_FALSE(model->Enabled(kMainWindow, "超级按钮2"));
  EXPECT_EQ(model->Text(kMainWindow, "超级按钮2"), "注册功能已关闭");
  EXPECT_EQ(model->Picture(kMainWindow, "图片框2").bytes, "");
  EXPECT_EQ(model->Picture(kMainWindow, "图片框4").bytes, "");
  EXPECT_TRUE(model->PageSelectable(kMainWindow, "高级选择夹1", 7));
  EXPECT_EQ(services.messages.Count(), 0u);
  // The client was pointed at the dead port, so the test's own platform received nothing.
  EXPECT_EQ(platform.RequestCount(), 0u);
  // The heading says why the page is empty.
  EXPECT_EQ(model->Text(kMainWindow, "透明标签_用户端标题"), kPlatformUnreachableTitle);
}

TEST_F(StartupTest, APlatformThatComesBackLaterStillGivesItsParametersAndPictures) {
  const struct {
    const char* trigger;
    std::function<void()> act;
  } cases[] = {
      {"the retry timer", [this] { window.Advance(kParameterRetryMs); }},
      {"a captcha click", [this] { model->UserClick(kMainWindow, "图片框2"); }},
      {"the login button", [this] { model->UserClick(kMainWindow, "超级按钮1"); }},
  };
  for (const auto& c : cases) {
    Session().Reset();
    platform.ClearReplies();
    platform.Reply("verifyCode", "");     // the platform is down: nothing useful comes back
    platform.Reply("PagPara", "<html>");  // a proxy's error page is no parameter list
    if (context) Settle();
    Start();
    ASSERT_EQ(model->Text(kMainWindow, "透明标签_用户端标题"), kPlatformUnreachableTitle);
    // Still down at the first retry: the heading keeps saying so.
    window.Advance(kParameterRetryMs);
    Settle();
    EXPECT_EQ(model->Text(kMainWindow, "透明标签_用户端标题"), kPlatformUnreachableTitle);

    platform.ClearReplies();
    platform.Reply("verifyCode", kPng);
    platform.Reply("PagPara", Params({Param("U_FormText", "ABC"), Param("U_Regist", "1")}));
    // Counted before the trigger, so only fetches it caused are compared.
    const size_t captchasBefore = platform.Requests("verifyCode").size();
    c.act();
    Settle();
    EXPECT_EQ(model->Title(kMainWindow), "[用户端]ABC") << c.trigger;
    EXPECT_EQ(model->Text(kMainWindow, "透明标签_用户端标题"), "用户端") << c.trigger;
    EXPECT_TRUE(model->Enabled(kMainWindow, "超级按钮2")) << c.trigger;
    EXPECT_EQ(model->Text(kMainWindow, "超级按钮2"), "注       册") << c.trigger;
    EXPECT_EQ(model->Picture(kMainWindow, "图片框2").bytes, kPng) << c.trigger;
    EXPECT_EQ(model->Picture(kMainWindow, "图片框3").bytes, kPng) << c.trigger;
    // At least, not exactly, two new fetches, since the triggers add different numbers of their
    // own.
    EXPECT_GE(platform.Requests("verifyCode").size(), captchasBefore + 2) << c.trigger;
    // Once they have arrived, nobody asks again.
    const size_t asked = platform.Requests("PagPara").size();
    // Three retry periods with no further PagPara show that retrying stopped once parameters
    // arrived.
    window.Advance(3 * kParameterRetryMs);
    Settle();
    EXPECT_EQ(platform.Requests("PagPara").size(), asked) << c.trigger;
    // Closing ends the round, so the next Start begins from a closed window.
    model->Close(kMainWindow);
  }
}

TEST_F(StartupTest, RestoresRememberedCredentials) {
  const struct {
    const char* file;  // UTF-8, stored as GBK
    const char* account;
    const char* password;
    bool checked;
  } cases[] = {
      {"[信息]\n用户名=张三\n密码=ABCDEF0123456789\n记住密码=1\n", "张三", "ABCDEF0123456789",
       true},
      {"[信息]\n用户名=abc\n记住密码=1 \n", "abc", "", false},
      {"[信息]\n记住密码=0\n", "", "", false},
      {"[其他]\n用户名=abc\n", "", "", false},
      {nullptr, "", "", false},  // no file
  };
  for (const auto& c : cases) {
    std::filesystem::remove(ConfigPath());
    if (c.file) {
      std::ofstream out(ConfigPath(), std::ios::binary);
      // Converted because the file is read as GBK.
      out << Utf8ToGbk(c.file);
    }
    platform.Reply("PagPara", "[]");
    if (context) Settle();
    Start();
    EXPECT_EQ(model->Text(kMainWindow, "编辑框_登陆账号"), c.account);
    EXPECT_EQ(model->Text(kMainWindow, "编辑框_登陆密码"), c.password);
    EXPECT_EQ(model->Checked(kMainWindow, "选择框1"), c.checked);
  }
}

TEST_F(StartupTest, AConfigOverTheSizeCapIsIgnoredAndTheUserIsTold) {
  // A file exactly at the cap is read; one byte over is ignored and a box names its path.
  for (std::uintmax_t size : {kMaxConfigBytes, kMaxConfigBytes + 1}) {
    SCOPED_TRACE(size);
    std::string bytes = Utf8ToGbk("[信息]\n用户名=abc\n记住密码=1\n");
    // The ';' padding comes after the last key, so at the cap the three keys still read.
    bytes.resize(static_cast<std::size_t>(size), ';');
    {
      // The temporary stream closes at the end of the block, so the file is complete before Start
      // reads it.
      std::ofstream(ConfigPath(), std::ios::binary) << bytes;
    }
    const std::size_t shownBefore = services.messages.Count();
    platform.Reply("PagPara", "[]");
    if (context) Settle();
    Start();
    const bool over = size > kMaxConfigBytes;
    EXPECT_EQ(model->Text(kMainWindow, "编辑框_登陆账号"), over ? "" : "abc");
    EXPECT_EQ(model->Checked(kMainWindow, "选择框1"), !over);
    const auto texts = services.messages.Texts();
    ASSERT_EQ(texts.size(), shownBefore + (over ? 1 : 0));
    if (over) {
      EXPECT_EQ(texts.back(), kConfigTooLargeText + ConfigPath().string());
    }
  }
}

TEST_F(StartupTest, ClosingAsksOnlyOnceSomeoneIsLoggedIn) {
  platform.Reply("PagPara", Params({Param("U_FormText", "ABC")}));
  Start();
  // Before anyone logs in, closing needs no question.
  EXPECT_TRUE(model->RequestClose(kMainWindow));
  EXPECT_EQ(services.messages.Count(), 0u);

  // Logged in: pages 0 to 6 open, the login page locked.
  model->OpenMain(kMainWindow);
  Settle();
  for (int page = 0; page < 7; ++page)
    model->SetPageSelectable(kMainWindow, "高级选择夹1", page, true);
  model->SetPageSelectable(kMainWindow, "高级选择夹1", 7, false);
  // A false answer cancels, so the window stays open.
  services.messages.QueueAnswer(false);
  EXPECT_FALSE(model->RequestClose(kMainWindow));
  EXPECT_TRUE(model->IsOpen(kMainWindow));
  ASSERT_EQ(services.messages.Count(), 1u);
  MessageBoxRequest asked = services.messages.Shown()[0];
  // The question embeds the title [用户端]ABC built from U_FormText.
  EXPECT_EQ(asked.text, "确定退出\r\n[用户端]ABC？");
  EXPECT_EQ(asked.caption, "提示");
  EXPECT_EQ(asked.icon, MessageIcon::Question);
  EXPECT_EQ(asked.buttons, MessageButtons::OkCancel);
  EXPECT_EQ(asked.owner, kMainWindow);

  services.messages.QueueAnswer(true);
  EXPECT_TRUE(model->RequestClose(kMainWindow));
  EXPECT_FALSE(model->IsOpen(kMainWindow));
}

}  // namespace
