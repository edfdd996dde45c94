#pragma once
// How a poller reads the platform's answer to "PhoneGetSmsCode", kept apart from the polling so
// the rules can be checked case by case.
#include <string>
#include <string_view>

namespace sms::receive {

// The platform's text for "nothing yet", on both lists.
inline constexpr const char* kWaitingText = "等待验证码";

struct PollReply {
  enum class Kind { Waiting, FinalError, Success } kind = Kind::Waiting;
  std::string code;     // Success: the code or receipt
  std::string sms;      // Success: the SMS text
  std::string message;  // FinalError: the platform's message
};

// "0|等待验证码" and anything unexpected (an empty reply after a transport failure included)
// mean waiting; "0|M" is the final error M; "1|..." is a result whose code and SMS are field 1
// for two fields, fields 1 and 2 for three, and empty for four or more.
PollReply ClassifyPollReply(std::string_view reply);

// The fields a poller needs from its NumberRecord; `valid` is false below 5 fields.
struct PollTarget {
  bool valid = false;
  std::string phoneId;
  std::string phone;
};
PollTarget ParseNumberRecord(std::string_view record);

// Column 8 as a whole number: the leading digits, 0 when it does not start with one.
long LeadingNumber(std::string_view text);

}  // namespace sms::receive
