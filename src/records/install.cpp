#include "records/install.h"

namespace sms::records {

void InstallRecords(WorkflowContext&) {}

}  // namespace sms::records
