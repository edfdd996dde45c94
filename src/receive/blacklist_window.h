#pragma once
// BlacklistWindow ("加黑名单"): blacklisting the receive list's current number with a reason.
// The window keeps the number by its Phone_ID, since take workers keep inserting rows above it
// while the window is open.
namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::receive {

using sms::session::WorkflowContext;

inline constexpr const char* kBlacklistWindow = "BlacklistWindow";
// Caption of the sixth reason, the free-text one, and the hint of its box.
inline constexpr const char* kOtherReason = "其他";
inline constexpr const char* kReasonHint = "请输入加黑原因";

void InstallBlacklistWindow(WorkflowContext& context);

}  // namespace sms::receive
