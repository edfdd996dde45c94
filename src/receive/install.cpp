/*
 * Installs the number pages' workflows in order: taking numbers, the row actions, the arrival
 * notice, then the kept numbers.
 */
#include "receive/install.h"

#include "receive/arrival_notice.h"
#include "receive/kept_numbers.h"
#include "receive/number_actions.h"
#include "receive/take_numbers.h"

namespace sms::receive {

void InstallReceive(WorkflowContext& context) {
  InstallTakeNumbers(context);
  InstallNumberActions(context);
  InstallArrivalNotice(context);
  InstallKeptNumbers(context);
}

}  // namespace sms::receive
