// While the window thread waits for a request the desktop shows the busy cursor, keeps painting
// and running timers, and drops the user's keys and clicks.
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <condition_variable>
#include <mutex>

#include "gui_fixture.h"
#include "ui/qt/widgets.h"

using namespace sms::ui;

namespace {

constexpr const char* kMain = "MainWindow";
constexpr const char* kBox = "编辑框_登陆账号";
constexpr const char* kButton = "超级按钮1";

// Counts the paint events one widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

bool BusyCursorShown() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::BusyCursor;
}

}  // namespace

class BusyGuardTest : public GuiTest {};

TEST_F(BusyGuardTest, BusyCursorAndNoInputWhileARequestRuns) {
  ShowPageOf(kBox);
  QApplication::setActiveWindow(Main());
  auto* box = Widget<EditBox>(kBox);
  QWidget* button = binding().Unit(kMain, kButton);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(button, nullptr);
  box->setFocus(Qt::MouseFocusReason);
  int clicks = 0;
  model().On(kMain, kButton, EventKind::Click, [&](const Event&) { ++clicks; });
  PaintCounter painted;
  box->installEventFilter(&painted);

  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  bool busyCursor = false;
  bool busyAfter = true;
  QString textDuringWait;
  int timerTicks = 0;
  int paintsBefore = 0;
  QTimer timer;  // a timer of the window thread, started before the wait
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (++timerTicks == 1) {
      // First turn inside the wait: try the user's input, ask for a repaint.
      busyCursor = BusyCursorShown();
      QTest::keyClicks(box, "abc");
      QTest::mouseClick(button, Qt::LeftButton);
      textDuringWait = box->text();
      paintsBefore = painted.paints;
      box->update();
      return;
    }
    if (timerTicks >= 3 && painted.paints > paintsBefore) {
      timer.stop();
      std::lock_guard lock(mu);
      released = true;
      cv.notify_all();
    }
  });
  timer.start();

  model().AwaitOffWindowThread([&] {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return released; });
  });
  busyAfter = model().Busy();

  EXPECT_TRUE(busyCursor);
  EXPECT_EQ(textDuringWait, "") << "keys typed during the wait are dropped";
  EXPECT_EQ(clicks, 0);
  EXPECT_GE(timerTicks, 3);
  EXPECT_FALSE(busyAfter);
  EXPECT_FALSE(BusyCursorShown()) << "the cursor is back once the request returned";
  // Nothing typed during the wait turns up later, and typing works again.
  QCoreApplication::processEvents();
  EXPECT_EQ(box->text(), "");
  QTest::keyClicks(box, "abc");
  EXPECT_EQ(box->text(), "abc");
  EXPECT_EQ(model().Text(kMain, kBox), "abc");
}
