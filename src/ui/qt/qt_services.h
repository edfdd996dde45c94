// The desktop services over Qt: message boxes, the clipboard, the default browser, the sound and
// the notifications with the tray icon.
// The model calls them on the window thread only.
#pragma once

#include "ui/qt/notifications.h"
#include "ui/services.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace sms::ui {

class WavPlayer;

class QtMessageBoxes final : public MessageBoxService {
 public:
  // `owner` maps a window name to the widget the box is modal over (null: no owner). Set it once
  // the binding exists.
  std::function<QWidget*(const std::string&)> owner;
  bool Show(const MessageBoxRequest& request) override;
};

class QtClipboard final : public ClipboardService {
 public:
  void SetText(const std::string& text) override;
  std::string Text() override;
};

class QtBrowser final : public BrowserService {
 public:
  bool Open(const std::string& url) override;
};

class QtSound final : public SoundService {
 public:
  QtSound();
  ~QtSound() override;
  void PlayWav(const std::string& wavBytes) override;

 private:
  std::unique_ptr<WavPlayer> player_;
};

// The real services in one object.
struct QtServices {
  QtMessageBoxes messages;
  QtClipboard clipboard;
  QtBrowser browser;
  QtSound sound;
  QtNotifications notifications;
  Services Get() { return Services{&messages, &clipboard, &browser, &sound, &notifications}; }
};

}  // namespace sms::ui
