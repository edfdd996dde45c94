#pragma once
// What the user does with rented numbers: copy, release, blacklist, clear, and the context
// menus of both lists; the receive list's row change shows the row's SMS and decides whether
// "临时发码" can be used.
#include "receive/phone_entry.h"

namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::receive {

using sms::session::WorkflowContext;

// The remark of the one-click blacklist, already in the JSON escape form the platform reads as
// 一键加黑: the envelope carries the backslashes through unchanged.
inline constexpr const char* kOneClickRemark = "\\u4E00\\u952E\\u52A0\\u9ED1";

void InstallNumberActions(WorkflowContext& context);

}  // namespace sms::receive
