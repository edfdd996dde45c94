// libFuzzer target: the receive pages' readings of platform replies: a taken number's
// NumberRecord (the new row and the poller's target) and the poller's reply classes.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "protocol/api_call.h"
#include "receive/phone_entry.h"
#include "receive/poll_reply.h"
#include "receive/take_numbers.h"

using namespace sms::receive;
using sms::fuzz::Check;

namespace {

// Reads the input as a taken number's record with both ReplyFields and ParseNumberRecord. The
// checks tie the poller's target to the fields the new row is built from, so a change to either
// split must keep field 1 as the number ID and field 4 as the phone.
void NumberRecord(std::string_view record) {
  const std::vector<std::string> fields = ReplyFields(record);
  const PollTarget target = ParseNumberRecord(record);
  // The take action and the poller split the same record with two routines; they must agree.
  Check(target.valid == (fields.size() >= 5), "poller and take agree on a record's validity");
  // An invalid record stops here, so fields[1] and fields[4] below are read only when at least
  // five fields exist.
  if (!target.valid) return;
  Check(target.phoneId == fields[1] && target.phone == fields[4], "poller and take read the same fields");
  // A fixed project item keeps NewRowCells' project input independent of the fuzz data, so only
  // the record's fields vary.
  const ProjectOfItem project = SplitProjectItem("12*name|x");
  const std::vector<std::string> cells = NewRowCells(fields, project, "a,b", "status");
  Check(cells.size() == static_cast<std::size_t>(kPhoneEntryColumns), "a new row has every column");
  Check(cells[kColPhoneId] == target.phoneId && cells[kColPhone] == target.phone,
        "the row carries the number the poller looks for");
}

// Classifies the input as a poller reply and checks each kind against ReplyStatus and
// ReplyMessage, so the classifier cannot disagree with the protocol helpers about status or
// message.
void PollerReply(std::string_view reply) {
  const PollReply r = ClassifyPollReply(reply);
  const std::string status = sms::protocol::ReplyStatus(reply);
  switch (r.kind) {
    case PollReply::Kind::Success:
      Check(status == "1", "only status 1 is a result");
      Check(r.message.empty(), "a result has no message");
      Check(r.code.find('|') == std::string::npos && r.sms.find('|') == std::string::npos,
            "code and SMS are single fields");
      break;
    case PollReply::Kind::FinalError:
      Check(status == "0", "only status 0 ends polling with an error");
      Check(r.message == sms::protocol::ReplyMessage(reply), "the error is the reply's message");
      Check(r.message != kWaitingText, "the waiting text is no error");
      break;
    case PollReply::Kind::Waiting:
      Check(status != "1", "a result is never taken for waiting");
      Check(r.code.empty() && r.sms.empty() && r.message.empty(), "waiting carries nothing");
      break;
  }
  // LeadingNumber must fall in [0, INT_MAX), so the caller can add one to it as an int without
  // overflow.
  const long count = LeadingNumber(reply);
  Check(count >= 0 && count < INT_MAX, "the check count stays an int, one more included");
}

}  // namespace

// Each input goes through every reader in turn. TakenTimeText is only called; nothing is checked
// on its result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  NumberRecord(input);
  PollerReply(input);
  (void)TakenTimeText(input);
  // Whatever the input, the project ID must hold neither '|' nor '*', the characters that split an
  // item such as the fixed "12*name|x" above.
  const ProjectOfItem item = SplitProjectItem(input);
  Check(item.id.find('|') == std::string::npos && item.id.find('*') == std::string::npos,
        "a project ID never holds a separator");
  return 0;
}
