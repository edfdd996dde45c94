/*
 * Confirms a payment by sending its transaction number with the session to the platform and
 * reporting the outcome in a message box. It also copies a step box's picture, stored or built-in,
 * into the picture viewer.
 */
#include "funds/recharge.h"

#include "protocol/api_call.h"
#include "session/requests.h"
#include "ui/hints.h"
#include "ui/model.h"

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::funds {

void ConfirmRecharge(FormCatalogue& model) {
  // Sent as typed, blanks included: a transaction number is the platform's to judge.
  const std::string tradeNo = model.Text(kMain, kTradeNoBox);
  // Text equal to the box's hint counts as no entry, the same as an empty box.
  if (tradeNo.empty() || tradeNo == HintText(kMain, kTradeNoBox)) {
    model.MessageBox(kNoTradeNoText, "提示", MessageIcon::Error);
    return;
  }
  ApiEnvelope envelope = SessionEnvelope("AliTransfer");
  envelope.SetEscaped("Ali_TradeNo", tradeNo);
  const std::string reply = CallPlatform(model, envelope, BodyMode::FieldEscape);
  // Only the status "1" counts as success; any other reply shows the failure prefix followed by
  // ReplyMessageOrNoAnswer's text.
  if (ReplyStatus(reply) == "1") {
    model.MessageBox(kRechargedText, "提示", MessageIcon::Information);
  } else {
    model.MessageBox(std::string(kRechargeFailedPrefix) + ReplyMessageOrNoAnswer(reply), "提示",
                     MessageIcon::Error);
  }
}

void ShowStepPicture(FormCatalogue& model, int step) {
  if (step < 1 || step > 4) return;
  // A slot with no bytes falls back to the built-in picture of its name.
  PictureSlot slot = model.Picture(kMain, kStepBoxes[step - 1]);
  // The viewer shares the step box's bytes rather than copying them.
  SharedBytes bytes =
      slot.bytes.empty() ? SharedBytes(model.BuiltInPicture(slot.name)) : std::move(slot.bytes);
  model.SetPicture(kPictureView, kPictureViewBox, std::move(bytes));
}

}  // namespace sms::funds
