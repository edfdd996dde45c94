#include "receive/install.h"

#include "receive/kept_numbers.h"
#include "receive/number_actions.h"
#include "receive/take_numbers.h"

namespace sms::receive {

void InstallReceive(WorkflowContext& context) {
  InstallTakeNumbers(context);
  InstallNumberActions(context);
  InstallKeptNumbers(context);
}

}  // namespace sms::receive
