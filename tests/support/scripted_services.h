// Desktop services for headless tests: they record every call and answer from a queue.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ui/services.h"

using namespace sms::ui;

// Records every box and answers from a queue; with the queue empty it answers OK. `onShow` runs
// while the box is "open" (on the window thread), before the answer is taken.
class ScriptedMessageBoxes final : public MessageBoxService {
 public:
  bool Show(const MessageBoxRequest& request) override;

  void QueueAnswer(bool ok);
  std::vector<MessageBoxRequest> Shown() const;
  std::size_t Count() const;
  // Texts of the boxes shown so far, in order.
  std::vector<std::string> Texts() const;

  std::function<void(const MessageBoxRequest&)> onShow;

 private:
  mutable std::mutex mu_;
  std::deque<bool> answers_;
  std::vector<MessageBoxRequest> shown_;
};

class ScriptedClipboard final : public ClipboardService {
 public:
  void SetText(const std::string& text) override;
  std::string Text() override;
  std::vector<std::string> Writes() const;

 private:
  mutable std::mutex mu_;
  std::string text_;
  std::vector<std::string> writes_;
};

class ScriptedBrowser final : public BrowserService {
 public:
  bool Open(const std::string& url) override;
  std::vector<std::string> Opened() const;
  // What Open answers: false plays a desktop without a browser.
  bool available = true;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> opened_;
};

class ScriptedSound final : public SoundService {
 public:
  void PlayWav(const std::string& wavBytes) override;
  std::vector<std::string> Played() const;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> played_;
};

// Records notifications and tray counts; Click plays the user clicking a notification.
class ScriptedNotifications final : public NotificationService {
 public:
  void Show(const Notification& notification) override;
  void SetWaitingCount(int count) override;
  void SetActivationHandler(std::function<void(const std::string& token)> handler) override;

  std::vector<Notification> Shown() const;
  // Every count the tray was told, in order.
  std::vector<int> Counts() const;
  // The last count told; -1 before the first.
  int Count() const;
  // Runs the activation handler as a click on the notification with `token` would (call it on
  // the window thread). False when no handler is set.
  bool Click(const std::string& token);

 private:
  mutable std::mutex mu_;
  std::vector<Notification> shown_;
  std::vector<int> counts_;
  std::function<void(const std::string&)> handler_;
};

// All scripted services in one object, for tests.
struct ScriptedServices {
  ScriptedMessageBoxes messages;
  ScriptedClipboard clipboard;
  ScriptedBrowser browser;
  ScriptedSound sound;
  ScriptedNotifications notifications;
  Services Get() { return Services{&messages, &clipboard, &browser, &sound, &notifications}; }
};
