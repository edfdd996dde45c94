#pragma once
// What the user does with rented numbers: copy, release, blacklist, clear, and the context
// menus of both lists.
#include "receive/phone_entry.h"

class WorkflowContext;

namespace sms::receive {

void InstallNumberActions(WorkflowContext& context);

}  // namespace sms::receive
