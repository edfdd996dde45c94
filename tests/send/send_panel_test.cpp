#include <atomic>
#include <thread>

#include "receive/alert_chat.h"
#include "receive/phone_entry.h"
#include "recording_desktop.h"
#include "send/chat_forwarder.h"
#include "send/install.h"
#include "send/send_panel.h"
#include "session/requests.h"
#include "support/workflow_test.h"

using namespace sms::session;

namespace {

using sms::send::PickedWindow;

constexpr const char* kSendList = "超级列表框2";
constexpr const char* kReceiveList = "超级列表框1";
constexpr const char* kTemp = "TempSendWindow";

std::vector<std::string> Row(const std::string& phoneId, const std::string& phone,
                             const std::string& port, const std::string& receivers,
                             const std::string& status) {
  std::vector<std::string> cells(sms::receive::kPhoneEntryColumns);
  cells[0] = "05-06 12:34:56";
  cells[1] = "[7]某项目";
  cells[2] = port;
  cells[3] = phone;
  cells[7] = status;
  cells[8] = "0";
  cells[9] = phoneId;
  cells[11] = receivers;
  return cells;
}

std::string Record(const std::string& phoneId, const std::string& phone) {
  return "1|" + phoneId + "|2024-05-06T12:34:56|COM3|" + phone;
}

class SendTest : public WorkflowTest {
 protected:
  void Install(WorkflowContext& c) override {
    InstallSession(c);
    sms::send::SendOptions options;
    options.desktop = [this]() -> std::shared_ptr<sms::send::ChatDesktop> {
      ++desktopsOpened;
      if (!withDesktop) return nullptr;
      return desktop;
    };
    options.startReceiptPoller = [this](WorkflowContext&, const std::string& record) {
      pollers.push_back(record);
    };
    sms::send::InstallSend(c, options);
  }

  void AddRow(const char* list, const std::vector<std::string>& cells) {
    model->InsertRow(kMainWindow, list, 0, cells);
  }
  void Select(const char* list, int row) {
    model->UserSetCurrentRow(kMainWindow, list, row);
    window.ProcessEvents();
  }
  void ClickSend() {
    model->UserClick(kMainWindow, sms::send::kPanelSend);
    Settle();
  }
  std::string Status(const char* list, const std::string& phoneId) {
    return model->CellText(kMainWindow, list, model->FindRow(kMainWindow, list, 9, phoneId), 7);
  }
  void PressAndRelease(const char* unit) {
    for (EventKind kind : {EventKind::ButtonDown, EventKind::ButtonUp}) {
      Event e;
      e.kind = kind;
      e.window = kMainWindow;
      e.unit = unit;
      model->Raise(e);
    }
    window.ProcessEvents();
  }

  bool withDesktop = true;
  std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
  int desktopsOpened = 0;
  std::vector<std::string> pollers;  // records handed to receipt pollers, in order
};

TEST_F(SendTest, EachCheckStopsTheSendWithItsMessage) {
  StartAndLogIn();
  struct Case {
    const char* what;
    bool rowSelected;
    const char* receivers;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"nothing selected yet", false, "", "hi", "手机号不能为空"},
      {"project without receivers", true, "", "hi", "接收号码不能为空"},
      {"no text", true, "10690001", "", "请输入短信内容"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model->ClearRows(kMainWindow, kSendList);
    sms::send::ClearSendPanel(*model);
    if (c.rowSelected) {
      AddRow(kSendList, Row("pid1", "13800000001", "COM3", c.receivers, "等待发信息"));
      Select(kSendList, 0);
    }
    model->SetText(kMainWindow, sms::send::kPanelText, c.text);
    const std::size_t before = services.messages.Count();
    ClickSend();
    ASSERT_EQ(services.messages.Count(), before + 1);
    const MessageBoxRequest box = services.messages.Shown().back();
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.caption, "提示");
    EXPECT_EQ(box.icon, MessageIcon::Error);
  }
  EXPECT_TRUE(platform.Requests("SendSms").empty());
  EXPECT_TRUE(pollers.empty());
}

TEST_F(SendTest, SelectingARowFillsThePanelAndAnAcceptedSendMarksThatRow) {
  StartAndLogIn();
  AddRow(kSendList, Row("pid1", "13800000001", "COM3", "10690001,10690002", "等待发信息"));
  AddRow(kSendList, Row("pid2", "13800000002", "COM4", "10690009", "等待发信息"));
  Select(kSendList, 1);  // pid1, below the newer pid2

  EXPECT_EQ(model->Text(kMainWindow, sms::send::kPanelPhone), "13800000001");
  EXPECT_EQ(model->Text(kMainWindow, sms::send::kPanelPort), "COM3");
  EXPECT_EQ(model->Text(kMainWindow, sms::send::kPanelPhoneId), "pid1");
  ASSERT_EQ(model->ItemCount(kMainWindow, sms::send::kPanelReceivers), 2);
  EXPECT_EQ(model->Text(kMainWindow, sms::send::kPanelReceivers), "10690001");
  EXPECT_EQ(model->ItemText(kMainWindow, sms::send::kPanelReceivers, 1), "10690002");

  model->UserSelect(kMainWindow, sms::send::kPanelReceivers, 1);
  model->SetText(kMainWindow, sms::send::kPanelText, "  您好 hello　");
  const std::string reply = Record("pid1", "13800000001");
  platform.Reply("SendSms", reply);
  ClickSend();

  auto sent = platform.WaitForRequest("SendSms");
  ASSERT_TRUE(sent);
  nlohmann::ordered_json expected = {{"Token", "tok"},       {"Name", "abc"},
                                     {"act", "SendSms"},     {"Phone_ID", "pid1"},
                                     {"Receiver", "10690002"}, {"SmsContent", "您好 hello"}};
  EXPECT_EQ(sent->Json().dump(), expected.dump());
  EXPECT_EQ(Status(kSendList, "pid1"), sms::receive::kSendingStatus);
  EXPECT_EQ(Status(kSendList, "pid2"), "等待发信息");
  EXPECT_EQ(model->Text(kMainWindow, sms::send::kPanelText), "");
  EXPECT_EQ(model->Text(kMainWindow, sms::send::kPanelPhoneId), "pid1");
  ASSERT_EQ(services.messages.Count(), 1u);
  EXPECT_EQ(services.messages.Shown()[0].text, "提交成功");
  EXPECT_EQ(services.messages.Shown()[0].icon, MessageIcon::Information);
  EXPECT_EQ(pollers, std::vector<std::string>{reply});

  // The same row again, while the first receipt is still awaited: one more poller.
  model->SetText(kMainWindow, sms::send::kPanelText, "again");
  ClickSend();
  EXPECT_EQ(platform.Requests("SendSms").size(), 2u);
  EXPECT_EQ(pollers, (std::vector<std::string>{reply, reply}));
  EXPECT_EQ(Status(kSendList, "pid1"), sms::receive::kSendingStatus);
}

TEST_F(SendTest, TheSentTextLosesOnlyOuterAsciiAndFullWidthBlanks) {
  StartAndLogIn();
  AddRow(kSendList, Row("pid1", "13800000001", "COM3", "10690001", "等待发信息"));
  Select(kSendList, 0);
  platform.Reply("SendSms", Record("pid1", "13800000001"));
  const std::pair<const char*, const char*> cases[] = {
      {"  hello　", "hello"},  {"　 　", ""},       {"a　b c", "a　b c"},
      {"\thi\t", "\thi\t"},    {"　验证码 ", "验证码"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first);
    model->SetText(kMainWindow, sms::send::kPanelText, cases[i].first);
    ClickSend();
    auto sent = platform.WaitForRequest("SendSms", i);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Field("SmsContent"), cases[i].second);
  }
}

TEST_F(SendTest, ARefusedSendShowsWhyAndChangesNothing) {
  StartAndLogIn();
  AddRow(kSendList, Row("pid1", "13800000001", "COM3", "10690001", "发信息完成"));
  Select(kSendList, 0);
  platform.Reply("SendSms", "0|号码已释放");
  platform.Reply("SendSms", FakeReply::Dropped(FakeReply::Fault::DropBeforeReply));
  for (int i = 0; i < 2; ++i) {
    model->SetText(kMainWindow, sms::send::kPanelText, "hi");
    ClickSend();
    EXPECT_EQ(model->Text(kMainWindow, sms::send::kPanelText), "hi");
  }
  EXPECT_EQ(services.messages.Texts(),
            (std::vector<std::string>{"号码已释放", kNoAnswerText}));
  for (const MessageBoxRequest& box : services.messages.Shown()) {
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_EQ(box.caption, "提示");
  }
  EXPECT_EQ(Status(kSendList, "pid1"), "发信息完成");
  EXPECT_TRUE(pollers.empty());
}

TEST_F(SendTest, TempSendSendsTheTextAsTypedClosesOnSuccessAndLeavesTheRow) {
  StartAndLogIn();
  AddRow(kReceiveList, Row("pid7", "13800000007", "COM7", "10690001,10690002", "已收到验证码"));
  Select(kReceiveList, 0);
  platform.Reply("SendSms", Record("pid7", "13800000007"));
  std::vector<std::string> shown;
  window.QueueModalAction([&] {
    for (const char* unit : {"标签1", "编辑框2", "编辑框3", "组合框1"}) {
      shown.push_back(model->Text(kTemp, unit));
    }
    shown.push_back(std::to_string(model->ItemCount(kTemp, "组合框1")));
    model->SetText(kTemp, "编辑框1", "  hi　");
    model->UserClick(kTemp, "超级按钮1");
  });
  model->UserClick(kMainWindow, "超级按钮_刷新对接14");
  Settle();

  EXPECT_EQ(shown, (std::vector<std::string>{"\r\n提交成功会自动关闭窗体\r\n", "13800000007",
                                             "COM7", "10690001", "2"}));
  auto sent = platform.WaitForRequest("SendSms");
  ASSERT_TRUE(sent);
  nlohmann::ordered_json expected = {{"Token", "tok"},       {"Name", "abc"},
                                     {"act", "SendSms"},     {"Phone_ID", "pid7"},
                                     {"Receiver", "10690001"}, {"SmsContent", "  hi　"}};
  EXPECT_EQ(sent->Json().dump(), expected.dump());
  ASSERT_EQ(services.messages.Count(), 1u);
  EXPECT_EQ(services.messages.Shown()[0].text, "提交成功");
  EXPECT_EQ(services.messages.Shown()[0].owner, kTemp);
  EXPECT_FALSE(model->IsOpen(kTemp));
  EXPECT_EQ(Status(kReceiveList, "pid7"), "已收到验证码");
  EXPECT_TRUE(pollers.empty());
  EXPECT_EQ(window.PendingModalActions(), 0u);
}

TEST_F(SendTest, TempSendStaysOpenOnARefusalAndSkipsTheReceiverCheck) {
  StartAndLogIn();
  AddRow(kReceiveList, Row("pid7", "13800000007", "COM7", "", "等待验证码"));
  Select(kReceiveList, 0);
  platform.Reply("SendSms", "0|余额不足");
  std::vector<bool> openAfter;
  window.QueueModalAction([&] {
    model->UserClick(kTemp, "超级按钮1");  // no text yet
    openAfter.push_back(model->IsOpen(kTemp));
    model->SetText(kTemp, "编辑框1", "x");
    model->UserClick(kTemp, "超级按钮1");
    openAfter.push_back(model->IsOpen(kTemp));
    model->UserClick(kTemp, "超级按钮2");
  });
  // The receive page keeps its button disabled for a row without receivers; the window's own
  // rules still hold when it is opened for one.
  sms::send::OpenTempSendForCurrentRow(*context);
  Settle();

  EXPECT_EQ(openAfter, (std::vector<bool>{true, true}));
  EXPECT_FALSE(model->IsOpen(kTemp));
  ASSERT_EQ(services.messages.Count(), 2u);
  EXPECT_EQ(services.messages.Shown()[0].text, "请输入要发送的内容");
  EXPECT_EQ(services.messages.Shown()[0].icon, MessageIcon::Error);
  EXPECT_EQ(services.messages.Shown()[1].text, "余额不足");
  EXPECT_EQ(services.messages.Shown()[1].icon, MessageIcon::Information);
  ASSERT_EQ(platform.Requests("SendSms").size(), 1u);
  EXPECT_EQ(platform.Requests("SendSms")[0].Field("Receiver"), "");
  EXPECT_EQ(Status(kReceiveList, "pid7"), "等待验证码");
}

TEST_F(SendTest, TempSendWithoutACurrentRowOnlySaysSo) {
  StartAndLogIn();
  AddRow(kReceiveList, Row("pid7", "13800000007", "COM7", "10690001", "等待验证码"));
  model->UserClick(kMainWindow, "超级按钮_刷新对接14");
  EXPECT_EQ(model->Text(kMainWindow, "透明标签_提示"), "提示:未选中行！");
  EXPECT_FALSE(model->IsOpen(kTemp));
}

TEST_F(SendTest, ThePickerWritesTheWindowUnderThePointerOnRelease) {
  Start();
  PressAndRelease("超级按钮_刷新对接17");  // another button: not the picker
  Event upAlone;
  upAlone.kind = EventKind::ButtonUp;
  upAlone.window = kMainWindow;
  upAlone.unit = "超级按钮_刷新对接16";
  model->Raise(upAlone);  // a release without a press on "+" picks nothing
  EXPECT_EQ(desktop->picks, 0);

  const PickedWindow cases[] = {{true, 4194310, "QQ群：测试群", ""}, {true, 0, "", ""}};
  for (const PickedWindow& under : cases) {
    desktop->underPointer = under;
    PressAndRelease("超级按钮_刷新对接16");
    EXPECT_EQ(model->Text(kMainWindow, "编辑框7"), std::to_string(under.id));
    EXPECT_EQ(model->Text(kMainWindow, "编辑框8"), under.title);
  }
  EXPECT_EQ(desktop->picks, 2);
}

TEST_F(SendTest, WithoutADesktopThePickerSaysWhyAndForwardingDoesNothing) {
  withDesktop = false;
  Start();
  PressAndRelease("超级按钮_刷新对接16");
  EXPECT_EQ(model->Text(kMainWindow, "编辑框7"), "QQ群窗体句柄");
  EXPECT_EQ(model->Text(kMainWindow, "编辑框8"), sms::send::kNoX11Reason);
  model->SetText(kMainWindow, "编辑框7", "4194310");
  model->UserClick(kMainWindow, "超级按钮_刷新对接18");
  sms::send::ForwardToChat(*context, "[13800000000]您的验证码是123456");
  Settle();
  EXPECT_TRUE(desktop->Lines().empty());
}

TEST_F(SendTest, TheTestButtonTypesOnlyIntoACapturedWindow) {
  Start();
  const std::pair<const char*, unsigned long> boxes[] = {
      {"QQ群窗体句柄", 0}, {"", 0}, {"12ab", 0}, {"0", 0}, {"4194310", 4194310}};
  std::vector<std::pair<unsigned long, std::string>> expected;
  for (const auto& [box, id] : boxes) {
    model->SetText(kMainWindow, "编辑框7", box);
    model->UserClick(kMainWindow, "超级按钮_刷新对接18");
    Settle();
    if (id != 0) expected.emplace_back(id, "测试");
  }
  EXPECT_EQ(desktop->Lines(), expected);
  EXPECT_EQ(desktopsOpened, 1);  // the forwarder asks once
}

TEST(WindowIdFromText, OnlyAWholeDecimalNumberIsAWindow) {
  const std::pair<const char*, unsigned long> cases[] = {
      {"4194310", 4194310}, {"QQ群窗体句柄", 0}, {"", 0},  {"0", 0},
      {"12ab", 0},          {" 12", 0},          {"-5", 0}, {"99999999999999999999999", 0}};
  for (const auto& [text, id] : cases) {
    EXPECT_EQ(sms::send::WindowIdFromText(text), id) << text;
  }
}

TEST_F(SendTest, ForwardedTextsAreTypedWholeInArrivalOrderToTheWindowOfTheMoment) {
  Start();
  model->SetText(kMainWindow, "编辑框7", "100");
  desktop->Hold();
  sms::send::ForwardToChat(*context, "[13800000001]码A");
  ASSERT_TRUE(desktop->WaitForStarted(1));
  sms::send::ForwardToChat(*context, "[13800000002]码B");
  sms::send::ForwardToChat(*context, "[13800000003]码C");
  model->SetText(kMainWindow, "编辑框7", "200");  // the user captured another window meanwhile
  desktop->Release();
  Settle();
  EXPECT_EQ(desktop->Lines(), (std::vector<std::pair<unsigned long, std::string>>{
                                  {100, "[13800000001]码A"},
                                  {200, "[13800000002]码B"},
                                  {200, "[13800000003]码C"}}));
  EXPECT_EQ(desktop->MostAtOnce(), 1);
  EXPECT_EQ(desktop->Rests(), 1);  // once the queue ran dry, not between its texts
}

TEST_F(SendTest, APollersResultReachesTheChatWindow) {
  Start();
  model->SetText(kMainWindow, "编辑框7", "100");
  sms::receive::ForwardToChat(*context, "[13800000002]您的验证码是222222");
  Settle();
  EXPECT_EQ(desktop->Lines(), (std::vector<std::pair<unsigned long, std::string>>{
                                  {100, "[13800000002]您的验证码是222222"}}));
}

TEST_F(SendTest, TheHelpWindowShowsFourParagraphsAndCloses) {
  Start();
  std::string help;
  window.QueueModalAction([&] {
    help = model->Text("QqSendHelpWindow", "透明标签1");
    model->UserClick("QqSendHelpWindow", "超级按钮3");
  });
  model->UserClick(kMainWindow, "超级按钮_刷新对接17");
  Settle();
  EXPECT_EQ(help,
            "第一步：打开QQ群界面，将QQ消息发送模式改成按Enter发送。\r\n\r\n"
            "第二部：鼠标移入“+”按钮，一直按住左键，拖动鼠标至QQ群标题，松开鼠标左键。\r\n\r\n"
            "第三部：当QQ群标题正确出现在框内，表示抓取成功。单击“测试发送”按钮。\r\n\r\n"
            "第四部：如果QQ群出现“测试”字样，表示配置成功。勾选“启动/停止”即配置完成。");
  EXPECT_FALSE(model->IsOpen("QqSendHelpWindow"));
  EXPECT_EQ(window.PendingModalActions(), 0u);
}

}  // namespace
