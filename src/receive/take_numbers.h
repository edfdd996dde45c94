#pragma once
// Renting numbers on the receive and send pages with one take action parameterised by the
// page, and the filter boxes it reads (operators, provinces and cities, the specified number).
#include "receive/phone_entry.h"

class WorkflowContext;

namespace sms::receive {

void InstallTakeNumbers(WorkflowContext& context);

}  // namespace sms::receive
