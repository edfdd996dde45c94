/*
 * Runs the blacklist window for the receive list's current number, with a shared BlacklistState
 * that every handler captures. The open click records the row's Phone_ID and opens the modal.
 * Creation then fills the phone and project boxes from the row with that Phone_ID and resets the
 * reason. The radios and the free-text box set the reason, and submit confirms, sends PhoneBlack,
 * and on status "1" deletes the row and closes the window. The open click must set phoneId before
 * Created reads it.
 */
#include "receive/blacklist_window.h"

#include <memory>
#include <string>

#include "protocol/api_call.h"
#include "receive/number_rows.h"
#include "receive/phone_entry.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "ui/model.h"

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::receive {
namespace {

constexpr const char* kOpenButton = "超级按钮_刷新对接15";
constexpr const char* kPhoneBox = "编辑框1";
constexpr const char* kProjectBox = "编辑框2";
constexpr const char* kReasonBox = "编辑框3";
constexpr const char* kOtherRadio = "单选框6";
constexpr const char* kSubmit = "超级按钮1";
constexpr const char* kCancel = "超级按钮2";

// Erases every occurrence of the hint, so a box that still shows only its hint yields an empty
// reason and submit refuses it.
std::string WithoutHint(std::string text) {
  const std::string hint = kReasonHint;
  for (std::size_t at; (at = text.find(hint)) != std::string::npos;) text.erase(at, hint.size());
  return text;
}

struct BlacklistState {
  std::string phoneId;  // the row the window was opened for
  std::string reason;
};

}  // namespace

void InstallBlacklistWindow(WorkflowContext& context) {
  auto state = std::make_shared<BlacklistState>();
  FormCatalogue& model = context.model;
  // The blacklist works on the receive list; static, so the handlers need not capture it.
  static constexpr const NumberPage& page = kReceivePage;

  context.On(kMain, kOpenButton, EventKind::Click, [&model, state] {
    const int row = model.CurrentRow(kMain, page.numbers);
    if (row < 0) {
      model.SetCaption(kMain, page.hintLabel, "提示:未选中行！");
      return;
    }
    state->phoneId = model.CellText(kMain, page.numbers, row, kColPhoneId);
    model.OpenModal(kBlacklistWindow);
  });

  // The row is looked up again by Phone_ID because its position may have changed since the click;
  // the reason falls back to "已注册" at each opening, so an earlier window's choice does not carry
  // over.
  context.On(kBlacklistWindow, "", EventKind::Created, [&model, state] {
    const int row = model.FindRow(kMain, page.numbers, kColPhoneId, state->phoneId);
    model.SetText(kBlacklistWindow, kPhoneBox, model.CellText(kMain, page.numbers, row, kColPhone));
    model.SetText(kBlacklistWindow, kProjectBox,
                  model.CellText(kMain, page.numbers, row, kColProject));
    state->reason = "已注册";
  });

  // Radios 1 to 5 use their own caption as the reason and lock the free-text box.
  for (int i = 1; i <= 5; ++i) {
    const std::string radio = "单选框" + std::to_string(i);
    context.On(kBlacklistWindow, radio, EventKind::Click, [&model, state, radio] {
      state->reason = model.Text(kBlacklistWindow, radio);
      model.SetEnabled(kBlacklistWindow, kReasonBox, false);
    });
  }
  // "其他" opens the free-text box and keeps the reason until the box says otherwise.
  context.On(kBlacklistWindow, kOtherRadio, EventKind::Click,
             [&model] { model.SetEnabled(kBlacklistWindow, kReasonBox, true); });
  // Leaving the box empty keeps the reason chosen before.
  context.On(kBlacklistWindow, kReasonBox, EventKind::FocusOut, [&model, state] {
    const std::string text = model.Text(kBlacklistWindow, kReasonBox);
    if (!text.empty()) state->reason = text;
  });

  context.On(kBlacklistWindow, kSubmit, EventKind::Click, [&model, state] {
    // With "其他" checked, the box's text replaces any earlier reason, so an empty box or one
    // showing only the hint blocks the submit.
    if (model.Checked(kBlacklistWindow, kOtherRadio)) {
      state->reason = WithoutHint(model.Text(kBlacklistWindow, kReasonBox));
    }
    if (state->reason.empty()) {
      model.MessageBox("请选择加黑原因", "提示", MessageIcon::Error, MessageButtons::Ok,
                       kBlacklistWindow);
      return;
    }
    // Cancelling the confirmation sends nothing and leaves the window open.
    if (!model.MessageBox("确定加黑选择手机号?", "提示", MessageIcon::Question,
                          MessageButtons::OkCancel, kBlacklistWindow)) {
      return;
    }
    ApiEnvelope envelope = SessionEnvelope("PhoneBlack");
    envelope.Set("Phone_ID", state->phoneId);
    envelope.Set("Black_Remark", state->reason);
    const std::string reply = CallPlatform(model, envelope, BodyMode::WholeTextEscape);
    if (ReplyStatus(reply) != "1") {
      TellReply(model, reply, kBlacklistWindow);  // the window stays open for another try
      return;
    }
    model.SetCaption(kMain, page.hintLabel, "提示:加黑成功");
    // The deletion goes by the stored Phone_ID, not by a row position, because rows may have moved
    // while the request was under way.
    DeleteNumberRow(model, page, state->phoneId);
    model.Close(kBlacklistWindow);
  });

  context.On(kBlacklistWindow, kCancel, EventKind::Click,
             [&model] { model.Close(kBlacklistWindow); });
}

}  // namespace sms::receive
