#include "receive/alert_chat.h"

namespace sms::receive {

void ForwardToChat(WorkflowContext&, const std::string&) {}

}  // namespace sms::receive
