#pragma once
// Where a received result leaves for the chat window the user picked on the receive page. The
// typing into that window is built with the sending workflow; until then this does nothing, so
// the pollers already hand over exactly what will be typed.
#include <string>

class WorkflowContext;

namespace sms::receive {

// Called by a poller on success when "启动/停止" (选择框2) is ticked, with "[" phone "]" SMS.
void ForwardToChat(WorkflowContext& context, const std::string& text);

}  // namespace sms::receive
