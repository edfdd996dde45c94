/*
 * Drives the login button of the main window against WorkflowTest's fake platform and window
 * model. It checks that each local check shows its own message before anything is sent, the exact
 * Login body, what an accepted reply puts into the session and onto the pages, and how refusals,
 * unreadable replies and captcha renewals behave. LoginTest answers PagPara with an empty list and
 * adds two logged-in actions that count their runs. Press clicks the button and settles, so each
 * test can assert right after it. The config file's remembered name, password and switch are
 * checked against the Login request, and captcha renewals are counted through verifyCode requests.
 */
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <string_view>

#include "protocol/password_cipher.h"
#include "session/requests.h"
#include "support/workflow_test.h"

using namespace sms::protocol;

namespace {

using namespace std::string_view_literals;

class LoginTest : public WorkflowTest {
 protected:
  void SetUp() override {
    WorkflowTest::SetUp();
    // An empty parameter list is a readable reply, so start-up completes without applying any
    // parameter.
    platform.Reply("PagPara", "[]");
  }
  // Two folders' "on logged in" actions, as the recharge and number pages add theirs.
  void Install(WorkflowContext& c) override {
    // The base installation first; the counters below are read by the accepted-login test, which
    // expects each action to run exactly once.
    WorkflowTest::Install(c);
    c.AddLoggedInAction([this] { ++recharge; });
    c.AddLoggedInAction([this] { ++regions; });
  }
  void Press() {
    model->UserClick(kMainWindow, "超级按钮1");
    // Settling before returning lets the Login request and its reply be handled, so callers can
    // read the final state at once.
    Settle();
  }
  // Read by the test after Press; atomic so the reads are well defined whichever thread runs the
  // actions.
  std::atomic<int> recharge{0}, regions{0};

  std::string LoginBody(const std::string& name, const std::string& password,
                        const std::string& captcha = "abcde") {
    // Reads the login captcha ID the session holds at the time of the call, so it must be called
    // while that ID is still the one that was sent. The default captcha abcde is five bytes, which
    // passes the length check.
    return "{\"act\":\"Login\",\"VerifyCodeID\":\"" + Session().Get(&SessionTexts::loginCaptchaId) +
           "\",\"VerifyCode\":\"" + captcha + "\",\"Name\":\"" + name + "\",\"Password\":\"" +
           password + "\"}";
  }
};

// Each row fails exactly one check: the box must carry that check's message, and no Login request
// may go out for any row.
TEST_F(LoginTest, EachCheckStopsBeforeAnythingIsSent) {
  Start();
  // The captcha rows show that the check counts bytes with blanks included and wants exactly five:
  // four, six, a trailing blank making six, and the three-character row all fail.
  const struct {
    const char* account;
    const char* password;
    const char* captcha;
    const char* message;
  } cases[] = {
      {"", "pw", "abcde", "请输入账号"},     {"abc", "", "abcde", "请输入密码"},
      {"abc", "pw", "", "请输入验证码"},     {"abc", "pw", "abcd", "验证码错误"},
      {"abc", "pw", "abcdef", "验证码错误"}, {"abc", "pw", "abcde ", "验证码错误"},
      {"abc", "pw", "验证码", "验证码错误"},  // 6 bytes
  };
  for (const auto& c : cases) {
    TypeLogin(c.account, c.password, c.captcha);
    Press();
    // back() is the newest box, so each row is checked against its own message; the count after
    // the loop proves there was one box per row.
    MessageBoxRequest shown = services.messages.Shown().back();
    EXPECT_EQ(shown.text, c.message) << c.account << "/" << c.password << "/" << c.captcha;
    EXPECT_EQ(shown.caption, "登陆");
    EXPECT_EQ(shown.icon, MessageIcon::Information);
    EXPECT_EQ(shown.owner, kMainWindow);
  }
  // Seven rows, seven boxes.
  EXPECT_EQ(services.messages.Count(), std::size(cases));
  // No Login request at all, so every check runs before the request is built.
  EXPECT_TRUE(platform.Requests("Login").empty());
}

TEST_F(LoginTest, AcceptedLoginFillsTheSessionAndUnlocksThePages) {
  Start();
  // The session values asserted below are the ones this scripted reply supplies.
  ScriptAcceptedLogin();
  TypeLogin(" abc ", " secret ", " abcd");  // blanks count for the checks, trimmed when sent
  Press();

  auto login = platform.WaitForRequest("Login");
  ASSERT_TRUE(login);
  // Name and password are trimmed and the password is ciphered after trimming; the captcha " abcd"
  // passed the check as five bytes and is sent as the four bytes abcd.
  EXPECT_EQ(login->body, LoginBody("abc", PasswordCipher("secret"), "abcd"));
  EXPECT_EQ(services.messages.Count(), 0u);

  SessionTexts s = Session().Snapshot();
  EXPECT_EQ(s.userName, "abc");
  EXPECT_EQ(s.token, "tok");
  EXPECT_EQ(s.telephone, "13800000000");
  EXPECT_EQ(s.personalName, "张三");
  EXPECT_EQ(s.paymentAccount, "pay@example.com");
  EXPECT_EQ(s.qqNumber, "10001");
  EXPECT_EQ(s.email, "abc@qq.com");

  // Pages 0 to 6 become selectable and page 7, the login page, is locked.
  for (int page = 0; page < 7; ++page)
    EXPECT_TRUE(model->PageSelectable(kMainWindow, "高级选择夹1", page)) << page;
  EXPECT_FALSE(model->PageSelectable(kMainWindow, "高级选择夹1", 7));
  // The announcement timer runs at 100 and the balance timer at 1; a refused login leaves the
  // balance timer at 0.
  EXPECT_EQ(model->TimerPeriod(kMainWindow, "时钟_公告"), 100);
  EXPECT_EQ(model->TimerPeriod(kMainWindow, "时钟_更新余额"), 1);
  EXPECT_EQ(recharge, 1);
  EXPECT_EQ(regions, 1);

  // The status strip: the name 7 pixels per byte, then each unit 5 pixels after the last.
  EXPECT_EQ(model->Text(kMainWindow, "透明标签_用户名"), "abc");
  Rect name = model->Geometry(kMainWindow, "透明标签_用户名");
  // abc is 3 bytes, 3 × 7 = 21.
  EXPECT_EQ(name.w, 21);
  const char* chain[] = {"透明标签_用户名", "透明标签_修改密码", "分组框_底部1", "透明标签20"};
  // Each unit starts 5 pixels past the right edge of the one before, so a longer name shifts the
  // whole chain.
  for (int i = 1; i < 4; ++i) {
    Rect prev = model->Geometry(kMainWindow, chain[i - 1]);
    EXPECT_EQ(model->Geometry(kMainWindow, chain[i]).x, prev.x + prev.w + 5) << chain[i];
  }
}

TEST_F(LoginTest, BoxesOfBlanksPassTheChecksAndAreSentEmpty) {
  Start();
  ScriptAcceptedLogin();
  TypeLogin("   ", "  ");
  Press();
  auto login = platform.WaitForRequest("Login");
  ASSERT_TRUE(login);
  // This relies on TypeLogin's default captcha being the same abcde that LoginBody uses.
  EXPECT_EQ(login->body, LoginBody("", PasswordCipher("")));
  // The cipher of an empty password is itself 16 characters long, not empty.
  EXPECT_EQ(PasswordCipher("").size(), 16u);
}

TEST_F(LoginTest, RememberedCredentialsFollowTheSwitch) {
  const std::string oldCipher = PasswordCipher("old");
  struct Case {
    const char* what;
    bool checked;
    std::string storedPassword;  // 密码 before the login
    std::string typed;           // the password box
    std::string sent;            // Password in the request
    std::string afterPassword;   // 密码 after the login
    std::string afterAccount;    // 用户名 after the login
  };
  // A typed password equal to the stored cipher is sent as it is, not ciphered again; anything
  // else is trimmed and then ciphered. Unchecked, both 密码 and 用户名 are emptied after the login,
  // while 记住密码 stays 0.
  const Case cases[] = {
      {"remembered cipher sent unchanged", true, oldCipher, oldCipher, oldCipher, oldCipher, "abc"},
      {"new password over a remembered one", true, oldCipher, "fresh", PasswordCipher("fresh"),
       PasswordCipher("fresh"), "abc"},
      {"first remembered login", true, "", "fresh", PasswordCipher("fresh"),
       PasswordCipher("fresh"), "abc"},
      {"blanks around the password: what was sent is remembered", true, "", " fresh ",
       PasswordCipher("fresh"), PasswordCipher("fresh"), "abc"},
      {"unchecked clears both", false, oldCipher, oldCipher, oldCipher, "", ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(ConfigPath());
    // 用户名 starts as someone, so the test can see it replaced by abc.
    Config().Write("用户名", "someone");
    Config().Write("密码", c.storedPassword);
    Config().Write("记住密码", c.checked ? "1" : "0");
    // Cleared so that WaitForRequest finds this case's Login and not the previous case's.
    platform.ClearRequests();
    Start();
    ScriptAcceptedLogin();
    TypeLogin("abc", c.typed);
    Press();
    auto login = platform.WaitForRequest("Login");
    ASSERT_TRUE(login) << c.what;
    EXPECT_EQ(login->Field("Password"), c.sent) << c.what;
    EXPECT_EQ(Config().Read("密码"), c.afterPassword) << c.what;
    EXPECT_EQ(Config().Read("用户名"), c.afterAccount) << c.what;
    EXPECT_EQ(Config().Read("记住密码"), c.checked ? "1" : "0") << c.what;
  }
}

TEST_F(LoginTest, TheRememberSwitchWritesItsState) {
  Start();
  // Each click toggles the switch and writes 1 or 0 at once; 用户名 is not touched, since nobody has
  // logged in.
  model->UserClick(kMainWindow, "选择框1");
  EXPECT_EQ(Config().Read("记住密码"), "1");
  model->UserClick(kMainWindow, "选择框1");
  EXPECT_EQ(Config().Read("记住密码"), "0");
  EXPECT_EQ(Config().Read("用户名"), "");
}

// A 0|text reply is a refusal: the text after the bar is shown under the caption 提示, no token is
// kept, page 7 stays selectable and the balance timer stays off.
TEST_F(LoginTest, RefusalShowsThePlatformsMessageAndRenewsTheCaptcha) {
  Start();
  const std::string firstId = Session().Get(&SessionTexts::loginCaptchaId);
  platform.Reply("Login", "0|验证码错误,请重新输入");
  TypeLogin("abc", "secret");
  Press();
  ASSERT_EQ(services.messages.Count(), 1u);
  EXPECT_EQ(services.messages.Shown()[0].text, "验证码错误,请重新输入");
  EXPECT_EQ(services.messages.Shown()[0].caption, "提示");
  EXPECT_EQ(services.messages.Shown()[0].icon, MessageIcon::Information);
  // Three captcha fetches: two at start, one after the refusal, with a new login ID.
  EXPECT_EQ(platform.Requests("verifyCode").size(), 3u);
  const std::string renewed = Session().Get(&SessionTexts::loginCaptchaId);
  // The refusal creates a new login captcha ID, and the third fetch carries it, so the next Login
  // refers to a picture the platform has not consumed.
  EXPECT_NE(renewed, firstId);
  EXPECT_EQ(platform.Requests("verifyCode").back().body,
            "{\"act\":\"verifyCode\",\"verifyCodeID\":\"" + renewed + "\"}");
  EXPECT_EQ(Session().Token(), "");
  EXPECT_TRUE(model->PageSelectable(kMainWindow, "高级选择夹1", 7));
  EXPECT_EQ(model->TimerPeriod(kMainWindow, "时钟_更新余额"), 0);
}

TEST_F(LoginTest, NoTokenIsASystemErrorAndNoAnswerSaysSo) {
  // A list of users without a token is the platform's answer; anything the client cannot read
  // as one is no answer, told as such, with a new captcha (the platform may have used the one
  // sent) and the session left as it was.
  const struct {
    const char* reply;
    const char* told;
    bool newCaptcha;
  } cases[] = {
      {"[{\"User_Name\":\"abc\"}]", "系统错误", false},
      {"", kNoAnswerText, true},
      {"<html>500</html>", kNoAnswerText, true},
      {"1|", kNoAnswerText, true},
      {"[{\"User_Token\":\"t\"", kNoAnswerText, true},
  };
  Start();
  for (const auto& c : cases) {
    // After clearing, verifyCode has to be scripted again alongside this case's Login reply.
    platform.ClearReplies();
    platform.Reply("verifyCode", kPng);
    platform.Reply("Login", c.reply);
    // The count before the press; it must grow by one only for the rows that count as no answer.
    const std::size_t captchas = platform.Requests("verifyCode").size();
    TypeLogin("abc", "secret");
    Press();
    EXPECT_EQ(services.messages.Texts().back(), c.told) << c.reply;
    EXPECT_EQ(platform.Requests("verifyCode").size(), captchas + (c.newCaptcha ? 1 : 0)) << c.reply;
    EXPECT_TRUE(model->PageSelectable(kMainWindow, "高级选择夹1", 7)) << c.reply;
  }
  EXPECT_EQ(Session().UserName(), "abc");
  EXPECT_EQ(Session().Token(), "");
  // No row gave a token, so the balance timer never started.
  EXPECT_EQ(model->TimerPeriod(kMainWindow, "时钟_更新余额"), 0);
}

TEST_F(LoginTest, ClickingACaptchaFetchesANewOneAndOnlyTheLatestIsSent) {
  Start();
  // Two clicks on 图片框2 and one on 图片框3 add three fetches to start-up's two. Every body differs
  // because each fetch carries a new ID.
  model->UserClick(kMainWindow, "图片框2");
  Settle();
  model->UserClick(kMainWindow, "图片框2");
  Settle();
  model->UserClick(kMainWindow, "图片框3");
  Settle();
  std::vector<RecordedRequest> fetches = platform.Requests("verifyCode");
  ASSERT_EQ(fetches.size(), 5u);
  std::set<std::string> distinct;
  for (const RecordedRequest& r : fetches) distinct.insert(r.body);
  EXPECT_EQ(distinct.size(), 5u);
  // The fourth fetch is the last for the login picture and the fifth the last for registration, so
  // the session holds exactly those IDs.
  EXPECT_EQ(fetches[3].Field("verifyCodeID"), Session().Get(&SessionTexts::loginCaptchaId));
  EXPECT_EQ(fetches[4].Field("verifyCodeID"), Session().Get(&SessionTexts::registrationCaptchaId));

  ScriptAcceptedLogin();
  TypeLogin("abc", "secret");
  Press();
  // Login carries the ID of the newest login picture, not of the pictures it replaced.
  EXPECT_EQ(platform.Requests("Login").at(0).Field("VerifyCodeID"),
            fetches[3].Field("verifyCodeID"));
}

TEST_F(LoginTest, ANewCaptchaPictureEmptiesTheTextTypedForTheOldOne) {
  Start();
  platform.Reply("Login", "0|验证码错误");
  // The registration captcha box is filled so the test can see it emptied when its picture is
  // renewed.
  model->SetText(kMainWindow, "编辑框_zc验证码", "zzzzz");
  model->UserClick(kMainWindow, "图片框3");
  Settle();
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_zc验证码"), "");
  TypeLogin("abc", "secret", "wrong");
  Press();  // refused: a new picture comes
  EXPECT_EQ(services.messages.Texts(), std::vector<std::string>{"验证码错误"});
  // Two at start, one for 图片框3 and one after the refusal make four.
  EXPECT_EQ(platform.Requests("verifyCode").size(), 4u);
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_登陆验证码"), "");
  // A new picture empties only its own captcha box; the account box keeps abc.
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_登陆账号"), "abc");
}

TEST_F(LoginTest, ALateCaptchaPictureNeverReplacesTheCurrentOne) {
  Start();
  // The first of two overlapping fetches answers last: it is held until the second one's
  // picture is on the form.
  std::atomic<int> fetches{0};
  std::mutex gateLock;
  std::condition_variable gateOpened;
  bool gateOpen = false;
  std::atomic<bool> firstHeld{false};
  std::string heldId;  // written before firstHeld is set
  platform.Handle("verifyCode", [&](const RecordedRequest& r) {
    // fetches++ == 0 holds only the first request. The wait is capped at 10 seconds, so the test
    // still ends if the gate is never opened.
    if (fetches++ == 0) {
      std::unique_lock<std::mutex> hold(gateLock);
      heldId = r.Field("verifyCodeID");
      firstHeld = true;
      gateOpened.wait_for(hold, std::chrono::seconds(10), [&] { return gateOpen; });
    }
    return FakeReply::Text("picture of " + r.Field("verifyCodeID"));
  });
  model->UserClick(kMainWindow, "图片框2");
  // Waiting until the first request is inside the handler makes the second click truly overlap it.
  ASSERT_TRUE(window.RunUntil([&] { return firstHeld.load(); }));
  model->UserClick(kMainWindow, "图片框2");
  // The newer picture on the form means the second fetch completed while the first is still held.
  ASSERT_TRUE(window.RunUntil([&] {
    return model->Picture(kMainWindow, "图片框2").bytes ==
           "picture of " + Session().Get(&SessionTexts::loginCaptchaId);
  }));
  {
    // gateOpen is set under the lock, so the waiting handler cannot miss it between testing the
    // flag and sleeping.
    std::lock_guard<std::mutex> hold(gateLock);
    gateOpen = true;
  }
  gateOpened.notify_all();
  // Lets the released late reply arrive and be handled before the checks.
  Settle();
  ASSERT_EQ(fetches, 2);
  // The late picture was dropped: the form still shows the current ID's picture, and the held ID
  // is not the session's.
  EXPECT_EQ(model->Picture(kMainWindow, "图片框2").bytes,
            "picture of " + Session().Get(&SessionTexts::loginCaptchaId));
  EXPECT_NE(heldId, Session().Get(&SessionTexts::loginCaptchaId));
}

TEST_F(LoginTest, AConfigThatIsNotGbkOrCannotBeWrittenDoesNotStopTheLogin) {
  const struct {
    const char* what;
    bool folder;        // a folder where the file should be: nothing can be read or written
    std::string_view bytes;  // otherwise the file's bytes, a zero byte among them
  } cases[] = {
      {"folder", true, {}},
      {"not GBK", false, "\xff\xfe[\x80\x81]\n\xd3\xc3=\xff\n\x00\x81\n"sv},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(ConfigPath());
    if (c.folder) {
      std::filesystem::create_directories(ConfigPath());
    } else {
      // Written in binary so every byte, the zero byte included, reaches the file; file_size
      // confirms nothing was cut at the zero.
      std::ofstream(ConfigPath(), std::ios::binary).write(c.bytes.data(), c.bytes.size());
      ASSERT_EQ(std::filesystem::file_size(ConfigPath()), c.bytes.size()) << c.what;
    }
    // Clears the previous case's session, so the token check sees only this login.
    Session().Reset();
    Start();
    ScriptAcceptedLogin();
    // Ticking the switch makes the login try to write the config, which is the write under test.
    model->SetChecked(kMainWindow, "选择框1", true);
    TypeLogin("abc", "secret");
    Press();
    EXPECT_EQ(Session().Token(), "tok") << c.what;
    EXPECT_EQ(services.messages.Count(), 0u) << c.what;
    EXPECT_FALSE(model->PageSelectable(kMainWindow, "高级选择夹1", 7)) << c.what;
    // A file that was merely not GBK is rewritten with the remembered account.
    EXPECT_EQ(Config().Read("用户名"), c.folder ? "" : "abc") << c.what;
  }
}

}  // namespace
