#pragma once
// The recharge page: the transfer remark, recharging by transaction number, the payment
// picture, the step pictures and the recharge records window.
class WorkflowContext;

namespace sms::funds {

void InstallFunds(WorkflowContext& context);

}  // namespace sms::funds
