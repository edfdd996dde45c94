#include "funds/install.h"

namespace sms::funds {

void InstallFunds(WorkflowContext&) {}

}  // namespace sms::funds
