// libFuzzer target: the heartbeat reply as the status strip reads it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "net/gbk.h"
#include "net/text.h"
#include "protocol/api_call.h"
#include "session/heartbeat.h"

using sms::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  const sms::session::HeartbeatReading r = sms::session::ReadHeartbeat(reply);
  Check(!(r.refused && r.show), "a refused heartbeat shows nothing");
  Check(r.refused == (sms::protocol::ReplyStatus(reply) == "0"), "status 0, and only it, refuses");
  if (!r.show) {
    Check(r.balance.empty() && r.level.empty() && r.points.empty(), "nothing shown, nothing read");
    return 0;
  }
  // The balance is shown as a number text: the reply's amount to thirteen significant digits.
  const double sent = sms::text::TextToNumber(sms::text::Split(reply, "|")[1]);
  const double shown = sms::text::TextToNumber(r.balance);
  Check(std::fabs(shown - sent) <= 1e-12 * std::fabs(sent), "the shown balance is the reply's");
  Check(r.level.find('|') == std::string::npos && r.points.find('|') == std::string::npos,
        "level and points are single fields");
  // Every label of the strip gets a width from its text, whatever bytes came.
  for (const std::string* text : {&r.balance, &r.level, &r.points}) {
    Check(sms::session::StripTextWidth(*text) >= 0, "a strip width is never negative");
    Check(sms::net::GbkLength(*text) <= 2 * text->size(), "GBK never takes more than two bytes a byte");
  }
  return 0;
}
