/*
 * Implements scripted desktop services. Each one guards its records with its own mutex, and its
 * getters return copies taken under that lock. Callbacks, meaning the message-box hook and the
 * notification activation handler, are copied under the lock and run without it. This lets them
 * call back into the same object, for example to queue an answer or read Count.
 */
#include "support/scripted_services.h"

bool ScriptedMessageBoxes::Show(const MessageBoxRequest& request) {
  std::function<void(const MessageBoxRequest&)> hook;
  {
    std::lock_guard lock(mu_);
    shown_.push_back(request);
    hook = onShow;
  }
  // The answer is taken only after the hook returns, so an answer the hook queues applies to this
  // same box.
  if (hook) hook(request);
  std::lock_guard lock(mu_);
  if (answers_.empty()) return true;
  bool ok = answers_.front();
  answers_.pop_front();
  return ok;
}

void ScriptedMessageBoxes::QueueAnswer(bool ok) {
  std::lock_guard lock(mu_);
  answers_.push_back(ok);
}

std::vector<MessageBoxRequest> ScriptedMessageBoxes::Shown() const {
  std::lock_guard lock(mu_);
  return shown_;
}

std::size_t ScriptedMessageBoxes::Count() const {
  std::lock_guard lock(mu_);
  return shown_.size();
}

std::vector<std::string> ScriptedMessageBoxes::Texts() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> texts;
  for (const auto& r : shown_) texts.push_back(r.text);
  return texts;
}

void ScriptedClipboard::SetText(const std::string& text) {
  std::lock_guard lock(mu_);
  text_ = text;
  // Every write is kept, repeats included, while Text gives only the latest.
  writes_.push_back(text);
}

std::string ScriptedClipboard::Text() {
  std::lock_guard lock(mu_);
  return text_;
}

std::vector<std::string> ScriptedClipboard::Writes() const {
  std::lock_guard lock(mu_);
  return writes_;
}

bool ScriptedBrowser::Open(const std::string& url) {
  std::lock_guard lock(mu_);
  // A refused open is not recorded in Opened.
  if (!available) return false;
  opened_.push_back(url);
  return true;
}

std::vector<std::string> ScriptedBrowser::Opened() const {
  std::lock_guard lock(mu_);
  return opened_;
}

void ScriptedSound::PlayWav(const std::string& wavBytes) {
  std::lock_guard lock(mu_);
  played_.push_back(wavBytes);
}

std::vector<std::string> ScriptedSound::Played() const {
  std::lock_guard lock(mu_);
  return played_;
}

void ScriptedNotifications::Show(const Notification& notification) {
  std::lock_guard lock(mu_);
  shown_.push_back(notification);
}

void ScriptedNotifications::SetWaitingCount(int count) {
  std::lock_guard lock(mu_);
  counts_.push_back(count);
}

void ScriptedNotifications::SetActivationHandler(
    std::function<void(const std::string& token)> handler) {
  std::lock_guard lock(mu_);
  handler_ = std::move(handler);
}

std::vector<Notification> ScriptedNotifications::Shown() const {
  std::lock_guard lock(mu_);
  return shown_;
}

std::vector<int> ScriptedNotifications::Counts() const {
  std::lock_guard lock(mu_);
  return counts_;
}

int ScriptedNotifications::Count() const {
  std::lock_guard lock(mu_);
  return counts_.empty() ? -1 : counts_.back();
}

bool ScriptedNotifications::Click(const std::string& token) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(mu_);
    handler = handler_;
  }
  if (!handler) return false;
  // The handler runs on the caller's thread, outside the lock, so it may set a new handler.
  handler(token);
  return true;
}
