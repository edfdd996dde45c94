#pragma once
// One CodePoller per rented number: it asks the platform every five seconds whether the
// number's SMS (receive list) or its send receipt (send list) has arrived, and writes what it
// learns into the number's row, found by its Phone_ID, until a result, a final error, or the
// row's removal ends it.
#include <string>

#include "receive/phone_entry.h"

class WorkflowContext;

namespace sms::receive {

// Starts polling for the number of `record` (a NumberRecord text: "1|Phone_ID|time|port|phone
// [|operator]") on `list`. A record with fewer than 5 fields starts nothing.
void StartCodePoller(WorkflowContext& context, NumberList list, const std::string& record);

}  // namespace sms::receive
