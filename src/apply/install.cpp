#include "apply/install.h"

namespace sms::apply {

void InstallApply(WorkflowContext&) {}

}  // namespace sms::apply
