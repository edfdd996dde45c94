/*
 * Splits the platform's bar-separated replies into fields and turns them into what a poller needs.
 * That is the waiting, final-error or success decision, the Phone_ID and phone of a rental record,
 * and a bounded count.
 */
#include "receive/poll_reply.h"

#include <vector>

namespace sms::receive {
namespace {

std::vector<std::string> SplitBars(std::string_view text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    // Empty text, a leading or trailing bar, or two bars in a row each yield an empty field, so
    // "a||b" gives three fields.
    fields.emplace_back(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return fields;
}

}  // namespace

PollReply ClassifyPollReply(std::string_view reply) {
  PollReply out;
  const std::size_t firstBar = reply.find('|');
  if (firstBar == std::string_view::npos) return out;  // no status at all: keep waiting
  const std::string_view status = reply.substr(0, firstBar);
  if (status == "0") {
    // The message is the text after the last bar, so "0|x|y" reports "y".
    const std::string_view message = reply.substr(reply.rfind('|') + 1);
    if (message == kWaitingText) return out;
    out.kind = PollReply::Kind::FinalError;
    out.message = std::string(message);
    return out;
  }
  if (status != "1") return out;
  out.kind = PollReply::Kind::Success;
  const std::vector<std::string> fields = SplitBars(reply);
  if (fields.size() == 2) {
    out.code = out.sms = fields[1];
  } else if (fields.size() == 3) {
    out.code = fields[1];
    out.sms = fields[2];
  }
  return out;
}

PollTarget ParseNumberRecord(std::string_view record) {
  PollTarget target;
  const std::vector<std::string> fields = SplitBars(record);
  if (fields.size() < 5) return target;
  target.valid = true;
  target.phoneId = fields[1];
  target.phone = fields[4];
  return target;
}

long LeadingNumber(std::string_view text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // The check runs before each digit, so the largest possible result is 100000000 × 10 + 9 =
    // 1000000009, which fits even a 32-bit long.
    if (value > 100000000L) break;  // a count this high cannot come from polling; stop growing
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace sms::receive
