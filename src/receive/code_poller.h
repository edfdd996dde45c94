#pragma once
// One CodePoller per rented number: it asks the platform every five seconds whether the
// number's SMS (receive list) or its send receipt (send list) has arrived, and writes what it
// learns into the number's row, found by its Phone_ID, until a result, a final error, or the
// row's removal ends it.
//
// A waiting poller is only a timer on the window thread, so it costs no thread and no processor
// time; each due timer hands one round (lookup, request, write) to a worker of its own, so the
// requests leave at the same moments as with one sleeping thread per number. Tests move the five
// seconds with the window thread's clock.
#include <string>

#include "receive/phone_entry.h"

namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::receive {

using sms::session::WorkflowContext;

// Between two rounds of one poller, and before its first.
inline constexpr int kPollPeriodMs = 5000;

// Starts polling for the number of `record` (a NumberRecord text: "1|Phone_ID|time|port|phone
// [|operator]") on `list`. A record with fewer than 5 fields starts nothing.
void StartCodePoller(WorkflowContext& context, NumberList list, const std::string& record);

// Pollers started and not yet ended, over the whole process (for tests and the benchmark).
int RunningCodePollers();

}  // namespace sms::receive
