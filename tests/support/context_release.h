#pragma once
// A worker counts itself finished a moment before it lets go of its hold on the workflow
// context, so "no busy workers" does not yet mean the context can be the first to go. Tests
// that tear the window model down wait for this as well: if a worker dropped the last hold
// after the model was gone, the context's ending would reach into the freed model.
#include <chrono>

#include "session/workflow_context.h"
#include "support/wait_until.h"

// True once nothing but the owner that the caller knows of holds the context.
inline bool WaitForSoleOwner(const WorkflowContext& context,
                             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return WaitUntil([&] { return context.weak_from_this().use_count() <= 1; }, limit);
}
