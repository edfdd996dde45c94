// What the window layer asks of the desktop besides drawing: message boxes, the clipboard, the
// default browser, the alert sound, and desktop notifications with the tray icon. The Qt binding supplies the real ones; tests use scripted
// ones (the test support library) that record every call and answer from a queue.
// The model calls every service on the window thread only.
#pragma once

#include <functional>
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

struct Notification {
  std::string title;
  std::string body;
  // Names what the notification is about (a row, say); handed back when the user clicks it.
  std::string token;
};

// Desktop notifications and the tray icon. A desktop without a notification service or a tray
// shows nothing and loses nothing: every call still returns at once.
class NotificationService {
 public:
  virtual ~NotificationService() = default;
  virtual void Show(const Notification& notification) = 0;
  // The tray icon's tooltip tells how many numbers are still waiting for their result.
  virtual void SetWaitingCount(int count) = 0;
  // Called on the window thread with the token of a notification the user clicked, after the
  // main window has been brought up. Empty: clicks only bring the window up.
  virtual void SetActivationHandler(std::function<void(const std::string& token)> handler) = 0;
};

// The services a model uses; none may be null but `notifications` (null: a desktop without
// notifications).
struct Services {
  MessageBoxService* messages = nullptr;
  ClipboardService* clipboard = nullptr;
  BrowserService* browser = nullptr;
  SoundService* sound = nullptr;
  NotificationService* notifications = nullptr;
};

}  // namespace sms::ui
