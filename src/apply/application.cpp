#include "apply/application.h"

#include "net/text.h"
#include "session/requests.h"
#include "ui/model.h"

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::apply {

namespace {

std::string Field(const FormCatalogue& m, const char* box) {
  return sms::text::Trim(m.Text(kWindow, box));
}

// Index 0 is "收码"; with nothing selected the form is treated as a receiving project too.
bool IsSendingType(const FormCatalogue& m) {
  return m.Selected(kWindow, kTypeBox) >= 1;
}

}  // namespace

void LayOutForType(FormCatalogue& m) {
  const bool sending = IsSendingType(m);
  m.SetWindowHeight(kWindow, sending ? kTallHeight : kCompactHeight);
  m.SetTop(kWindow, kApplyButton, sending ? kTallButtonTop : kCompactButtonTop);
  m.SetVisible(kWindow, kSendGroup, sending);
}

std::string CheckApplication(const FormCatalogue& m) {
  if (Field(m, kNameBox).empty()) return "项目名称不允许为空！";
  if (!IsSendingType(m)) {
    if (Field(m, kTemplateBox).empty()) return "短信模板不允许为空！";
    return {};
  }
  if (Field(m, kReceiverBox).empty()) return "请输入接收号码！";
  if (Field(m, kKeyBox).empty()) return "请输入发码关键字！";
  if (Field(m, kContainsBox).empty()) return "请输入包含内容！";
  return {};
}

void SubmitApplication(FormCatalogue& m) {
  const std::string complaint = CheckApplication(m);
  if (!complaint.empty()) {
    Tell(m, complaint, kWindow);
    return;
  }
  // Every field goes out, hidden ones included: a type switched back to "收码" still sends
  // the send settings typed before.
  ApiEnvelope envelope = SessionEnvelope("shenqingxiangmu");
  envelope.Set("Item_Type", sms::text::Trim(m.Text(kWindow, kTypeBox)))
      .Set("Item_Name", Field(m, kNameBox))
      .Set("Item_Receiver", Field(m, kReceiverBox))
      .Set("Item_Key", Field(m, kKeyBox))
      .Set("Item_Key1", Field(m, kContainsBox))
      .Set("Item_SmsContent", Field(m, kTemplateBox));
  const std::string reply = CallPlatform(m, envelope, BodyMode::WholeTextEscape);
  if (reply == "1|") {
    Tell(m, kAppliedText, kWindow);
    m.Close(kWindow);
    return;
  }
  // Refused or unanswered: the window stays open with everything typed, for correction.
  TellReply(m, reply, kWindow);
}

}  // namespace sms::apply
