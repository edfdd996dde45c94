#pragma once
// Where a received result leaves for the chat window the user picked on the receive page. The
// typing into that window comes with the sending workflow, which installs its forwarder here;
// until one is installed, forwarding does nothing, and the pollers already hand over exactly
// what will be typed.
#include <functional>
#include <string>

namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::receive {

using sms::session::WorkflowContext;

using ChatForwarder = std::function<void(const std::string& text)>;

// Replaces the process's forwarder (empty: forward nothing). Thread-safe.
void SetChatForwarder(ChatForwarder forwarder);

// Called by a poller on success when "启动/停止" (选择框2) is ticked, with "[" phone "]" SMS.
void ForwardToChat(WorkflowContext& context, const std::string& text);

}  // namespace sms::receive
