// What the window layer asks of the desktop besides drawing: message boxes, the clipboard, the
// default browser and the alert sound. The Qt binding supplies the real ones; tests use the
// scripted versions below, which record every call and answer from a queue.
// The model calls every service on the window thread only.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

enum class MessageIcon { Information, Error, Question };
enum class MessageButtons { Ok, OkCancel };

struct MessageBoxRequest {
  std::string text;
  std::string caption = "提示";
  MessageIcon icon = MessageIcon::Information;
  MessageButtons buttons = MessageButtons::Ok;
  std::string owner = "MainWindow";  // the window the box is modal over
};

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Shows the box modal and returns true when the user chose OK.
  virtual bool Show(const MessageBoxRequest& request) = 0;
};

class ClipboardService {
 public:
  virtual ~ClipboardService() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual std::string Text() = 0;
};

class BrowserService {
 public:
  virtual ~BrowserService() = default;
  virtual void Open(const std::string& url) = 0;
};

class SoundService {
 public:
  virtual ~SoundService() = default;
  // Plays an in-memory PCM WAV once, without waiting for it to end; silent without a device.
  virtual void PlayWav(const std::string& wavBytes) = 0;
};

// The services a model uses; none may be null.
struct Services {
  MessageBoxService* messages = nullptr;
  ClipboardService* clipboard = nullptr;
  BrowserService* browser = nullptr;
  SoundService* sound = nullptr;
};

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
  void Open(const std::string& url) override;
  std::vector<std::string> Opened() const;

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
