/*
 * Sends each notification to the session bus's notification service by an asynchronous Notify
 * call, and falls back to a tray balloon when there is no bus or the call fails. The id in the
 * reply is kept in tokens_ with the notification's token, so that a later ActionInvoked with
 * action "default" can bring up the main window and pass the token to the activation handler.
 * NotificationClosed drops the id. The tray icon is made on first need, by a balloon or a waiting
 * count, and a click on it or on a balloon activates too.
 */
#include "ui/qt/notifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

#include "ui/qt/widgets.h"

namespace sms::ui {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Ids of notifications not yet closed; a service that never reports closing cannot grow it
// without end.
constexpr std::size_t kRememberedIds = 256;

// Most services read the body as simple markup: a "<" or "&" in a project name must show as
// itself.
QString MarkupText(const QString& text) {
  QString out;
  out.reserve(text.size());
  // Escapes only &, < and >, and passes quotes unchanged; for example "A<B & C" becomes "A&lt;B
  // &amp; C".
  for (const QChar ch : text) {
    if (ch == u'&') {
      out += QStringLiteral("&amp;");
    } else if (ch == u'<') {
      out += QStringLiteral("&lt;");
    } else if (ch == u'>') {
      out += QStringLiteral("&gt;");
    } else {
      out += ch;
    }
  }
  return out;
}

// A 32 by 32 icon: a rounded square inset by one pixel with corner radius 6, and one bold 20-pixel
// glyph in white centred over the whole pixmap. The transparent fill lets the tray show through at
// the corners.
QIcon TrayPicture() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0x1e, 0x88, 0xe5));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(20);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("码"));
  // The painting is ended before the pixmap is turned into an icon.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace

QtNotifications::QtNotifications() {
  // bus_ decides for the object's whole life whether Show tries D-Bus. The short-circuit asks
  // sessionBus() only when an address or a runtime socket is present.
  bus_ = SessionBusConfigured() && QDBusConnection::sessionBus().isConnected();
  if (!bus_) return;
  // Any sender: the service may start (and so get its bus name) only with our first call.
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The old SLOT string syntax needs these signatures to match the signal arguments, (uint,
  // QString) and (uint, uint).
  bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
              SLOT(OnActionInvoked(uint, QString)));
  bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
              SLOT(OnNotificationClosed(uint, uint)));
}

QtNotifications::~QtNotifications() {
  // The tray icon is made without a parent, so it is deleted here. The QPointer is null if it was
  // never made, and deleting null does nothing.
  delete tray_.data();
}

bool QtNotifications::SessionBusConfigured() {
  // Either a bus address in the environment or a socket named bus under XDG_RUNTIME_DIR counts.
  // Nothing is connected here.
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  // The bus a systemd user session puts in the runtime folder needs no variable.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

QString QtNotifications::WaitingTip(int count) {
  // The count fills %1 on the tooltip's second line.
  return QStringLiteral("短信验证码客户端\n等待中的号码：%1").arg(count);
}

void QtNotifications::Show(const Notification& notification) {
  // Without a bus, the balloon is the only path.
  if (!bus_) return ShowBalloon(notification);
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // Notify arguments in order: application name, replaces-id 0 (a new notification), no icon,
  // summary, the body with markup escaped, one action with id "default" and its label, no hints,
  // and expire timeout -1 for the server's default.
  call << QCoreApplication::applicationName() << uint(0) << QString()
       << ToQString(notification.title) << MarkupText(ToQString(notification.body))
       << QStringList{QStringLiteral("default"), QStringLiteral("查看")} << QVariantMap()
       << int(-1);
  // Show returns at once. The watcher belongs to this object and is deleted later, once the reply
  // has arrived.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, notification](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            // No service on the bus: the tray's balloon, if there is a tray.
            if (reply.isError()) return ShowBalloon(notification);
            // Once 256 ids are held, the entry with the smallest id is dropped before the new one
            // goes in.
            if (tokens_.size() >= kRememberedIds) tokens_.erase(tokens_.begin());
            tokens_[reply.value()] = notification.token;
          });
}

void QtNotifications::ShowBalloon(const Notification& notification) {
  // With no tray, or a tray without messages, the notification is dropped silently.
  if (!EnsureTray() || !QSystemTrayIcon::supportsMessages()) return;
  // Only the token of the latest balloon is kept; a balloon click always activates with it.
  balloonToken_ = notification.token;
  tray_->showMessage(ToQString(notification.title), ToQString(notification.body),
                     QSystemTrayIcon::Information, 10000);
}

void QtNotifications::SetWaitingCount(int count) {
  // The count is stored even without a tray, so that a tray made later by EnsureTray starts with
  // the right tooltip.
  waiting_ = count;
  if (EnsureTray()) tray_->setToolTip(WaitingTip(count));
}

void QtNotifications::SetActivationHandler(std::function<void(const std::string&)> handler) {
  handler_ = std::move(handler);
}

bool QtNotifications::EnsureTray() {
  // tray_ is a QPointer: if the icon has been destroyed, it reads null and a new one is made.
  if (tray_) return true;
  // Nothing is created while the desktop has no tray, and the next call checks again.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  tray_ = new QSystemTrayIcon(TrayPicture());
  tray_->setToolTip(WaitingTip(waiting_));
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    // A single or double click activates with an empty token, which raises the window but skips
    // the handler.
    if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) Activate({});
  });
  connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] { Activate(balloonToken_); });
  tray_->show();
  return true;
}

void QtNotifications::OnActionInvoked(uint id, const QString& action) {
  const auto it = tokens_.find(id);
  if (it == tokens_.end()) return;  // another program's notification
  const std::string token = it->second;
  // The id is erased before the handler runs, so each notification is acted on at most once. An
  // action other than "default" only forgets it.
  tokens_.erase(it);
  if (action == QLatin1String("default")) Activate(token);
}

void QtNotifications::OnNotificationClosed(uint id, uint /*reason*/) {
  // The reason is ignored; erasing an unknown id does nothing.
  tokens_.erase(id);
}

void QtNotifications::Activate(const std::string& token) {
  // mainWindow may be unset or may return null, and then no window is touched. A minimized window
  // is restored before it is raised and activated.
  if (QWidget* window = mainWindow ? mainWindow() : nullptr) {
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
  }
  // An empty token, as from a tray click, never reaches the handler.
  if (handler_ && !token.empty()) handler_(token);
}

}  // namespace sms::ui
