#include "send/chat_forwarder.h"

#include <limits>
#include <optional>

namespace sms::send {

unsigned long WindowIdFromText(std::string_view text) {
  if (text.empty() || text.size() > 20) return 0;
  unsigned long id = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    const unsigned long digit = static_cast<unsigned long>(c - '0');
    if (id > (std::numeric_limits<unsigned long>::max() - digit) / 10) return 0;
    id = id * 10 + digit;
  }
  return id;
}

std::shared_ptr<ChatForwarder> ChatForwarder::Create(Hooks hooks) {
  return std::shared_ptr<ChatForwarder>(new ChatForwarder(std::move(hooks)));
}

void ChatForwarder::Forward(std::string text) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(std::move(text));
    if (draining_) return;  // the running worker takes it after the texts before it
    draining_ = true;
  }
  std::shared_ptr<ChatForwarder> self = shared_from_this();
  if (!hooks_.spawn([self] { self->Drain(); })) {
    // No worker: nothing will type these texts, and the next Forward may try again.
    std::lock_guard<std::mutex> hold(lock_);
    queue_.clear();
    draining_ = false;
  }
}

std::shared_ptr<ChatDesktop> ChatForwarder::Desktop() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!desktopAsked_) {
    desktopAsked_ = true;
    if (hooks_.desktop) desktop_ = hooks_.desktop();
  }
  return desktop_;
}

void ChatForwarder::Drain() {
  bool rested = true;  // nothing typed yet by this worker
  for (;;) {
    std::optional<std::string> text;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (queue_.empty() && rested) {
        draining_ = false;
        return;
      }
      if (!queue_.empty()) {
        text = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    std::shared_ptr<ChatDesktop> desktop = Desktop();
    if (!text) {
      // The queue ran dry: let the desktop tidy up, then look once more before leaving.
      if (desktop) desktop->Rest();
      rested = true;
      continue;
    }
    if (!desktop) continue;  // no desktop to type on: the text is dropped, as the user expects
    const unsigned long window = WindowIdFromText(hooks_.readTarget ? hooks_.readTarget() : "");
    if (window == 0) continue;  // nothing captured: type nowhere
    desktop->TypeLine(window, *text);
    rested = false;
  }
}

}  // namespace sms::send
