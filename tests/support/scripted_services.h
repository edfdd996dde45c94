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

// All four scripted services in one object, for tests.
struct ScriptedServices {
  ScriptedMessageBoxes messages;
  ScriptedClipboard clipboard;
  ScriptedBrowser browser;
  ScriptedSound sound;
  Services Get() { return Services{&messages, &clipboard, &browser, &sound}; }
};
