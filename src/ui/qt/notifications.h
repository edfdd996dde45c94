// Desktop notifications and the tray icon over Qt. A notification goes to the desktop's
// notification service (org.freedesktop.Notifications on the session bus), which any desktop and
// the small daemons (dunst, notification-daemon) provide; without one, and with a tray, it is a
// balloon from the tray icon instead. The tray icon shows how many numbers are still waiting. A
// desktop with neither shows nothing, and the client runs as it would without them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <string>

#include "ui/services.h"

class QSystemTrayIcon;
class QWidget;

namespace sms::ui {

class QtNotifications final : public QObject, public NotificationService {
  Q_OBJECT
 public:
  QtNotifications();
  ~QtNotifications() override;

  // The window a click brings up; set it once the binding exists.
  std::function<QWidget*()> mainWindow;

  void Show(const Notification& notification) override;
  void SetWaitingCount(int count) override;
  void SetActivationHandler(std::function<void(const std::string& token)> handler) override;

  // The tooltip for a count of waiting numbers.
  static QString WaitingTip(int count);
  // Whether a session bus is there to ask (never starts one).
  static bool SessionBusConfigured();

 private slots:
  void OnActionInvoked(uint id, const QString& action);
  void OnNotificationClosed(uint id, uint reason);

 private:
  void ShowBalloon(const Notification& notification);
  // Creates the tray icon once the desktop has a tray; false while it has none.
  bool EnsureTray();
  void Activate(const std::string& token);

  std::function<void(const std::string&)> handler_;
  QPointer<QSystemTrayIcon> tray_;
  int waiting_ = 0;
  bool bus_ = false;
  // Notification ids the service gave us and the tokens they stand for, until closed.
  std::map<uint, std::string> tokens_;
  std::string balloonToken_;
};

}  // namespace sms::ui
