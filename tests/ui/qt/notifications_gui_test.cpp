// Desktop notifications over the session bus: a private bus with a stand-in notification
// service, the way dunst or a desktop's own service answer.
#include "gui_fixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

#include <string>
#include <vector>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

// Answers Notify as a notification service does and records what it was asked to show.
class FakeNotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Shown {
    uint id;
    QString summary;
    QString body;
    QStringList actions;
  };
  std::vector<Shown> shown;

 public slots:
  uint Notify(const QString& /*app*/, uint /*replaces*/, const QString& /*icon*/,
              const QString& summary, const QString& body, const QStringList& actions,
              const QVariantMap& /*hints*/, int /*timeout*/) {
    const uint id = 40 + static_cast<uint>(shown.size());
    shown.push_back({id, summary, body, actions});
    return id;
  }
  QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }
};

class NotificationsTest : public GuiTest {
 protected:
  // The bus must be known before the client's first look at it, which is when it is made.
  static void SetUpTestSuite() {
    GuiTest::SetUpTestSuite();
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) return;
    bus_ = new QProcess;
    bus_->start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--print-address=1")});
    if (!bus_->waitForStarted(5000) || !WaitFor([] { return bus_->canReadLine(); })) return;
    address_ = QString::fromUtf8(bus_->readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
  }
  static void TearDownTestSuite() {
    if (bus_ == nullptr) return;
    bus_->kill();
    bus_->waitForFinished(5000);
    delete bus_;
    bus_ = nullptr;
  }

  void SetUp() override {
    if (address_.isEmpty()) GTEST_SKIP() << "no dbus-daemon to run a private session bus";
    GuiTest::SetUp();
  }

  static inline QProcess* bus_ = nullptr;
  static inline QString address_;
};

TEST_F(NotificationsTest, ShowsThroughTheServiceAndAClickBringsTheTokenBack) {
  QDBusConnection service = QDBusConnection::connectToBus(address_, QStringLiteral("service"));
  ASSERT_TRUE(service.isConnected());
  FakeNotificationService fake;
  ASSERT_TRUE(service.registerObject(kPath, &fake, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service.registerService(kInterface));

  std::vector<std::string> clicked;
  model().SetNotificationHandler([&](const std::string& token) { clicked.push_back(token); });
  model().Notify({"收到验证码", "手机号：13800000001\n项目：[7]<A&B>", "收码|7"});
  model().Notify({"发信息完成", "回执", "发码|8"});
  ASSERT_TRUE(WaitFor([&] { return fake.shown.size() == 2; }));
  EXPECT_EQ(fake.shown[0].summary, QStringLiteral("收到验证码"));
  // Markup characters of the platform's texts show as themselves.
  EXPECT_EQ(fake.shown[0].body, QStringLiteral("手机号：13800000001\n项目：[7]&lt;A&amp;B&gt;"));
  EXPECT_TRUE(fake.shown[0].actions.contains(QStringLiteral("default")));

  auto invoke = [&](uint id, const QString& action) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
    signal << id << action;
    service.send(signal);
  };
  invoke(999, QStringLiteral("default"));  // another program's notification
  invoke(fake.shown[1].id, QStringLiteral("default"));
  ASSERT_TRUE(WaitFor([&] { return !clicked.empty(); }));
  invoke(fake.shown[0].id, QStringLiteral("default"));
  ASSERT_TRUE(WaitFor([&] { return clicked.size() == 2; }));
  EXPECT_EQ(clicked, (std::vector<std::string>{"发码|8", "收码|7"}));

  service.unregisterService(kInterface);
  QDBusConnection::disconnectFromBus(QStringLiteral("service"));
}

#include "notifications_gui_test.moc"
