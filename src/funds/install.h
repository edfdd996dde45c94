#pragma once
// The recharge page: the transfer remark, recharging by transaction number, the payment
// picture, the step pictures and the recharge records window.
namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::funds {

using sms::session::WorkflowContext;

void InstallFunds(WorkflowContext& context);

}  // namespace sms::funds
