/*
 * Holds one process-wide chat forwarder behind a mutex. ForwardToChat copies it under the lock and
 * calls the copy after releasing it, so a replacement made during a call does not affect that
 * call.
 */
#include "receive/alert_chat.h"

#include <mutex>

namespace sms::receive {
namespace {

std::mutex forwarderLock;
ChatForwarder& Forwarder() {
  static ChatForwarder forwarder;
  return forwarder;
}

}  // namespace

void SetChatForwarder(ChatForwarder forwarder) {
  std::lock_guard hold(forwarderLock);
  Forwarder() = std::move(forwarder);
}

void ForwardToChat(WorkflowContext&, const std::string& text) {
  ChatForwarder forwarder;
  {
    std::lock_guard hold(forwarderLock);
    forwarder = Forwarder();
  }
  if (forwarder) forwarder(text);  // outside the lock: typing may take a while
}

}  // namespace sms::receive
