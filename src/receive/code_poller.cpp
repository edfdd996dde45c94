#include "receive/code_poller.h"

namespace sms::receive {

// Polling arrives with the receiving workflow; until then a rented number is only shown.
void StartCodePoller(WorkflowContext&, NumberList, const std::string&) {}

}  // namespace sms::receive
