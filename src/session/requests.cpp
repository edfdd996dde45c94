/*
 * Wraps platform requests for handlers. Envelopes come from one session snapshot, calls run
 * through AwaitOffWindowThread, and replies not in the platform's form become kNoAnswerText in the
 * 提示 box.
 */
#include "session/requests.h"

#include "session/session_state.h"
#include "ui/model.h"

using namespace sms::protocol;

using namespace sms::ui;

namespace sms::session {

ApiEnvelope SessionEnvelope(std::string_view act) {
  // One snapshot gives a token and a name from the same moment, not from two separate reads.
  SessionTexts s = Session().Snapshot();
  return ApiEnvelope(s.token, s.userName, act);
}

std::string CallPlatform(FormCatalogue& model, const ApiEnvelope& envelope, BodyMode mode) {
  std::string reply;
  model.AwaitOffWindowThread([&] { reply = ApiCall(envelope, mode); });
  return reply;
}

std::string CallPlatformRaw(FormCatalogue& model, std::string_view body) {
  std::string reply;
  model.AwaitOffWindowThread([&] { reply = ApiCallRaw(body); });
  return reply;
}

bool IsPlatformReply(std::string_view reply) {
  // Without a "|" the status is never consulted, so a bare "1" is rejected.
  if (reply.find('|') == std::string_view::npos) return false;
  const std::string status = ReplyStatus(reply);
  return status == "0" || status == "1";
}

std::string ReplyMessageOrNoAnswer(std::string_view reply) {
  if (!IsPlatformReply(reply)) return kNoAnswerText;
  return ReplyMessage(reply);
}

void Tell(FormCatalogue& model, std::string_view text, std::string_view owner) {
  model.MessageBox(text, "提示", MessageIcon::Information, MessageButtons::Ok, owner);
}

void TellReply(FormCatalogue& model, std::string_view reply, std::string_view owner) {
  Tell(model, ReplyMessageOrNoAnswer(reply), owner);
}

}  // namespace sms::session
