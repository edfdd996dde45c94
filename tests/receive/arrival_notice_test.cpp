// What an arrival does beyond its row: the desktop notification and what clicking it brings up,
// the tray's count of waiting numbers, copy on arrival, and the two switches in Config.ini.
#include <fstream>
#include <iterator>

#include "number_test_support.h"
#include "net/gbk.h"
#include "receive/arrival_notice.h"
#include "session/config_file.h"

namespace {

using namespace receive_test;

using sms::net::Utf8ToGbk;

class ArrivalNoticeTest : public NumberTest {
 protected:
  void Install(WorkflowContext& c) override {
    NumberTest::Install(c);
    InstallArrivalNotice(c);
  }

  // Runs what the model posted (the tray's recount among it) and gives the tray's count.
  int Tray() {
    window.ProcessEvents();
    return services.notifications.Count();
  }

  // A number on the page whose first poll answers `reply`.
  void Arrive(const NumberPage& page, const std::string& phoneId, const std::string& phone,
              const std::string& reply) {
    platform.ClearReplies();
    platform.Reply("PhoneGetSmsCode", reply);
    Rent(page, phoneId, phone);
    Period();
  }

  std::string ConfigText() {
    std::ifstream in(ConfigPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ArrivalNoticeTest, ACodeOrReceiptShowsOneNotificationNamingPhoneCodeAndProject) {
  struct Case {
    const char* name;
    const NumberPage* page;
    const char* reply;
    bool notifyOn;
    const char* title;  // nullptr: no notification
    const char* body;
  } cases[] = {
      {"code", &kReceivePage, "1|4711|您的验证码是4711", true, "收到验证码",
       "手机号：13800000001\n验证码：4711\n项目：[1001]测试项目"},
      {"receipt", &kSendPage, "1|已送达|短信发送成功", true, "发信息完成",
       "手机号：13800000001\n回执：已送达\n项目：[1001]测试项目"},
      {"final error", &kReceivePage, "0|号码已释放", true, nullptr, nullptr},
      {"switched off", &kReceivePage, "1|4711|T", false, nullptr, nullptr},
  };
  Start();
  int id = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string phoneId = std::to_string(++id);
    model->SetChecked(kMainWindow, kNotifyBox, c.notifyOn);
    const std::size_t before = services.notifications.Shown().size();
    Arrive(*c.page, phoneId, "13800000001", c.reply);
    window.ProcessEvents();
    const std::vector<Notification> shown = services.notifications.Shown();
    if (c.title == nullptr) {
      EXPECT_EQ(shown.size(), before);
      continue;
    }
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.back().title, c.title);
    EXPECT_EQ(shown.back().body, c.body);
    EXPECT_EQ(shown.back().token, ArrivalToken(c.page->list, phoneId));
  }
}

TEST_F(ArrivalNoticeTest, ClickingANotificationSelectsItsPageAndRow) {
  StartAndLogIn();
  AddRow(kReceivePage, "11", "13800000011");
  AddRow(kReceivePage, "12", "13800000012");
  AddRow(kSendPage, "21", "13800000021");
  AddRow(kSendPage, "22", "13800000022");
  model->SetSelectedPage(kMainWindow, "高级选择夹1", 0);

  struct Case {
    std::string token;
    int page;
    const char* list;
    const char* phoneId;
  } cases[] = {
      {ArrivalToken(NumberList::Receive, "11"), 1, "超级列表框1", "11"},
      {ArrivalToken(NumberList::Send, "22"), 2, "超级列表框2", "22"},
      {ArrivalToken(NumberList::Receive, "12"), 1, "超级列表框1", "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    ASSERT_TRUE(services.notifications.Click(c.token));
    window.ProcessEvents();
    EXPECT_EQ(model->SelectedPage(kMainWindow, "高级选择夹1"), c.page);
    const int row = model->CurrentRow(kMainWindow, c.list);
    ASSERT_GE(row, 0);
    EXPECT_EQ(model->CellText(kMainWindow, c.list, row, kColPhoneId), c.phoneId);
  }

  // A number released since: its page comes up, no other row is taken for it.
  model->SetCurrentRow(kMainWindow, "超级列表框1", -1);
  EXPECT_FALSE(ShowArrivalRow(*model, ArrivalToken(NumberList::Receive, "99")));
  EXPECT_EQ(model->CurrentRow(kMainWindow, "超级列表框1"), -1);
  EXPECT_FALSE(ShowArrivalRow(*model, "something else"));
}

TEST_F(ArrivalNoticeTest, ClickingDoesNotOpenLockedPages) {
  Start();  // logged out: only the login page can be selected
  AddRow(kReceivePage, "11", "13800000011");
  const int page = model->SelectedPage(kMainWindow, "高级选择夹1");
  ASSERT_TRUE(services.notifications.Click(ArrivalToken(NumberList::Receive, "11")));
  window.ProcessEvents();
  EXPECT_EQ(model->SelectedPage(kMainWindow, "高级选择夹1"), page);
  EXPECT_EQ(model->CurrentRow(kMainWindow, "超级列表框1"), -1);
}

TEST_F(ArrivalNoticeTest, TrayCountsNumbersStillWaiting) {
  Start();
  EXPECT_EQ(Tray(), 0);
  platform.Reply("PhoneGetSmsCode", "0|等待验证码");
  Rent(kReceivePage, "1", "13800000001");
  Rent(kReceivePage, "2", "13800000002");
  EXPECT_EQ(Tray(), 2);
  AddRow(kSendPage, "3", "13800000003");  // waits for the user to send: no poller yet
  EXPECT_EQ(Tray(), 2);
  Rent(kSendPage, "4", "13800000004");
  EXPECT_EQ(Tray(), 3);

  // A poll that goes on waiting changes the row but not the count.
  const std::size_t told = services.notifications.Counts().size();
  Period();
  EXPECT_EQ(Tray(), 3);
  EXPECT_EQ(services.notifications.Counts().size(), told);

  platform.ClearReplies();
  platform.Handle("PhoneGetSmsCode", [](const RecordedRequest& r) {
    return FakeReply::Text(r.Field("Phone_ID") == "1" ? "1|123456|T" : "0|等待验证码");
  });
  Period();
  EXPECT_EQ(Tray(), 2);  // number 1's code arrived

  Answer("PhoneRel", "1|");
  model->SetCurrentRow(kMainWindow, "超级列表框1",
                       model->FindRow(kMainWindow, "超级列表框1", kColPhoneId, "2"));
  model->UserClick(kMainWindow, "超级按钮_刷新对接11");
  Settle();
  EXPECT_EQ(Tray(), 1);  // number 2 released

  platform.Handle("PhoneGetSmsCode",
                  [](const RecordedRequest&) { return FakeReply::Text("0|号码已过期"); });
  Period();
  EXPECT_EQ(Tray(), 0);  // the receipt's final error ends the last wait
}

TEST_F(ArrivalNoticeTest, CopyOnArrivalPutsTheNewestCodeOnTheClipboardAndSaysSo) {
  Start();
  // Off unless switched on.
  Arrive(kReceivePage, "1", "13800000001", "1|1111|T");
  EXPECT_TRUE(services.clipboard.Writes().empty());
  EXPECT_EQ(Hint(kReceivePage), "提示:手机号[13800000001]获取短信成功！");

  model->UserClick(kMainWindow, kCopyBox);
  EXPECT_NE(Hint(kReceivePage).find("到码自动复制已开启"), std::string::npos);
  Arrive(kReceivePage, "2", "13800000002", "1|2222|T");
  Arrive(kReceivePage, "3", "13800000003", "1|3333|短信发送");  // the hint says so all the same
  EXPECT_EQ(services.clipboard.Writes(), (std::vector<std::string>{"2222", "3333"}));
  EXPECT_EQ(services.clipboard.Text(), "3333");
  EXPECT_EQ(Hint(kReceivePage), CopiedHint("13800000003"));

  // Nothing to copy: a receipt, a reply without a code, a final error.
  Arrive(kSendPage, "4", "13800000004", "1|已送达|短信发送成功");
  Arrive(kReceivePage, "5", "13800000005", "1|a|b|c");
  Arrive(kReceivePage, "6", "13800000006", "0|号码已释放");
  EXPECT_EQ(services.clipboard.Text(), "3333");
  EXPECT_EQ(services.clipboard.Writes().size(), 2u);

  model->UserClick(kMainWindow, kCopyBox);
  EXPECT_NE(Hint(kReceivePage).find("到码自动复制已关闭"), std::string::npos);
  Arrive(kReceivePage, "7", "13800000007", "1|7777|T");
  EXPECT_EQ(services.clipboard.Text(), "3333");
}

TEST_F(ArrivalNoticeTest, SwitchesAreKeptInConfigBesideTheOtherKeys) {
  const std::string before = Utf8ToGbk("[信息]\n用户名=abc\n记住密码=1\n");
  {
    std::ofstream out(ConfigPath(), std::ios::binary);
    out << before;
  }
  Start();
  EXPECT_TRUE(model->Checked(kMainWindow, kNotifyBox));  // on without a key
  EXPECT_FALSE(model->Checked(kMainWindow, kCopyBox));   // off without a key
  model->UserClick(kMainWindow, kNotifyBox);
  model->UserClick(kMainWindow, kCopyBox);
  EXPECT_EQ(Config().Read(kConfigNotify), "0");
  EXPECT_EQ(Config().Read(kConfigCopyOnArrival), "1");
  EXPECT_EQ(Config().Read(kConfigUserName), "abc");
  EXPECT_EQ(Config().Read(kConfigRemember), "1");
  EXPECT_EQ(ConfigText().rfind(before, 0), 0u);  // the lines that were there stay as they were

  // The next start restores them.
  Start();
  EXPECT_FALSE(model->Checked(kMainWindow, kNotifyBox));
  EXPECT_TRUE(model->Checked(kMainWindow, kCopyBox));
}

}  // namespace
