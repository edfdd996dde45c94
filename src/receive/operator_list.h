#pragma once
// The operator boxes of both number pages, filled from PagOperator whenever either page is
// shown.
namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::receive {

using sms::session::WorkflowContext;

// Each load refills both boxes: "不限" first, then the platform's operators. Of overlapping
// loads only the one started last adds the operators.
void InstallOperatorList(WorkflowContext& context);

}  // namespace sms::receive
