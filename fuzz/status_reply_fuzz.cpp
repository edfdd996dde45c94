// libFuzzer target: the status and message every caller reads from a status reply, and the
// text a handler shows for it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "protocol/api_call.h"
#include "session/requests.h"

using sms::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const std::string status = sms::protocol::ReplyStatus(reply);
  const std::string message = sms::protocol::ReplyMessage(reply);
  const std::string shown = sms::session::ReplyMessageOrNoAnswer(reply);

  const std::size_t first = reply.find('|');
  if (first == std::string_view::npos) {
    Check(status.empty() && message.empty(), "a reply without a bar has no status or message");
    Check(shown == sms::session::kNoAnswerText, "a reply without a bar shows the no-answer text");
    return 0;
  }
  // The bar is ASCII, so however broken the bytes around it are, the cut falls on it.
  Check(status == reply.substr(0, first), "the status is everything before the first bar");
  Check(message == reply.substr(reply.rfind('|') + 1), "the message is everything after the last bar");
  // Only a reply in the platform's own form (status 0 or 1) speaks for the platform; a bar in an
  // error page or in garbage is no answer.
  const bool platformForm = status == "0" || status == "1";
  Check(sms::session::IsPlatformReply(reply) == platformForm, "platform form is status 0 or 1");
  Check(shown == (platformForm ? message : std::string(sms::session::kNoAnswerText)),
        "a platform reply shows its own message, anything else the no-answer text");
  return 0;
}
