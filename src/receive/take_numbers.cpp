#include "receive/take_numbers.h"

namespace sms::receive {

void InstallTakeNumbers(WorkflowContext&) {}

}  // namespace sms::receive
