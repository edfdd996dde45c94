#include "docking/install.h"

namespace sms::docking {

void InstallDocking(WorkflowContext&) {}

}  // namespace sms::docking
