// What the window layer asks of the desktop besides drawing: message boxes, the clipboard, the
// default browser and the alert sound. The Qt binding supplies the real ones; tests use scripted
// ones (the test support library) that record every call and answer from a queue.
// The model calls every service on the window thread only.
#pragma once

#include <string>

namespace sms::ui {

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
  // False when no browser could be asked to open it.
  virtual bool Open(const std::string& url) = 0;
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

}  // namespace sms::ui
