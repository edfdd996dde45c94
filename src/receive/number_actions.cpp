#include "receive/number_actions.h"

namespace sms::receive {

void InstallNumberActions(WorkflowContext&) {}

}  // namespace sms::receive
