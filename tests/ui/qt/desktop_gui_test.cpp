// The window thread over Qt's event loop and the real desktop services.
#include "gui_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// An empty fixture: each test gets a whole client and an open main window from GuiTest.
class DesktopTest : public GuiTest {};

// Stands in for the default browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // The addresses handed to the handler, in order. The browser test expects exactly one, so the
  // empty address must never reach it.
  QList<QUrl> opened;
 public slots:
  // This must be a slot, because QDesktopServices::setUrlHandler calls it by its name, "Open",
  // with the address.
  void Open(const QUrl& url) { opened << url; }
};

// The test body runs on the GUI thread, so `gui` is that thread's id. The worker is joined before
// waiting, so all 100 tasks are already queued. WaitFor then processes events here to run them.
// Only GUI-thread tasks touch `order`, so it needs no lock.
TEST_F(DesktopTest, PostsFromWorkersRunOnTheGuiThreadInOrder) {
  QtWindowThread& thread = client_->thread;
  const std::thread::id gui = std::this_thread::get_id();
  EXPECT_TRUE(thread.IsCurrent());
  std::vector<int> order;
  std::atomic<bool> off_gui{false};
  std::thread worker([&] {
    EXPECT_FALSE(thread.IsCurrent());
    for (int i = 0; i < 100; ++i) {
      // `i` is captured by value so that each task keeps its own index once the loop moves on.
      thread.Post([&, i] {
        if (std::this_thread::get_id() != gui) off_gui = true;
        order.push_back(i);
      });
    }
  });
  worker.join();
  ASSERT_TRUE(WaitFor([&] { return order.size() == 100; }));
  EXPECT_FALSE(off_gui);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[std::size_t(i)], i);
}

TEST_F(DesktopTest, NestedLoopEndsWhenAPostedTaskMeetsItsCondition) {
  QtWindowThread& thread = client_->thread;
  bool done = false;
  int later = 0;
  std::thread worker([&] {
    thread.Post([&] { done = true; });
    thread.Post([&] { ++later; });
  });
  // The nested loop spins the event loop until the predicate holds. It does not matter whether the
  // worker posts before or after the loop starts.
  thread.RunNestedLoop([&] { return done; });
  worker.join();
  EXPECT_TRUE(done);
  // Tasks posted behind the one that ended the loop still run.
  EXPECT_TRUE(WaitFor([&] { return later == 1; }));
  // A depth of zero shows that the nested loop has unwound completely.
  EXPECT_EQ(thread.NestedDepth(), 0);
}

TEST_F(DesktopTest, TimersTickUntilStoppedAndCanBeRearmedFromWorkers) {
  QtWindowThread& thread = client_->thread;
  std::atomic<int> ticks{0};
  std::atomic<bool> on_gui{true};
  const std::thread::id gui = std::this_thread::get_id();
  std::thread worker([&] {
    // The timer is armed from a worker thread, but every tick must run on the GUI thread, which
    // `on_gui` checks.
    thread.SetTimer("时钟_测试", 5, [&] {
      if (std::this_thread::get_id() != gui) on_gui = false;
      ++ticks;
    });
  });
  worker.join();
  ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }));
  EXPECT_TRUE(on_gui);
  // A period of 0 with an empty routine stops the named timer.
  thread.SetTimer("时钟_测试", 0, {});
  const int stopped_at = ticks;
  // After a stop no tick arrives, while a second timer of the same period ticks five times.
  std::atomic<int> witness{0};
  // The witness timer gives stray ticks of the stopped timer time to show up. Five ticks at 5 ms
  // is at least about 25 ms.
  thread.SetTimer("时钟_对照", 5, [&] { ++witness; });
  ASSERT_TRUE(WaitFor([&] { return witness >= 5; }));
  thread.SetTimer("时钟_对照", 0, {});
  EXPECT_EQ(ticks, stopped_at);
  // Re-arming replaces the old tick routine.
  std::atomic<int> other{0};
  // The timer is re-armed under the same name with a new routine, so only `other` may count from
  // here on.
  thread.SetTimer("时钟_测试", 5, [&] { ++other; });
  ASSERT_TRUE(WaitFor([&] { return other >= 1; }));
  EXPECT_EQ(ticks, stopped_at);
}

TEST_F(DesktopTest, ModelTimerUnitTicksThroughTheQtThread) {
  std::atomic<int> ticks{0};
  model().On("MainWindow", "时钟_公告", EventKind::TimerTick, [&](const Event&) { ++ticks; });
  model().SetTimerPeriod("MainWindow", "时钟_公告", 10);
  ASSERT_TRUE(WaitFor([&] { return ticks >= 2; }));
  // The period is set back to 0 so the unit stops ticking before the client is torn down.
  model().SetTimerPeriod("MainWindow", "时钟_公告", 0);
}

// Each case pairs the model's icon and buttons with the Qt icon expected and the button to press.
// The answer is true whenever Ok is pressed.
TEST_F(DesktopTest, MessageBoxesShowIconButtonsOwnerAndReturnTheAnswer) {
  struct Case {
    MessageIcon icon;
    MessageButtons buttons;
    QMessageBox::StandardButton press;
    QMessageBox::Icon shown_icon;
    bool answer;
  };
  const std::vector<Case> cases = {
      {MessageIcon::Information, MessageButtons::Ok, QMessageBox::Ok, QMessageBox::Information,
       true},
      {MessageIcon::Error, MessageButtons::Ok, QMessageBox::Ok, QMessageBox::Critical, true},
      {MessageIcon::Question, MessageButtons::OkCancel, QMessageBox::Cancel, QMessageBox::Question,
       false},
      {MessageIcon::Question, MessageButtons::OkCancel, QMessageBox::Ok, QMessageBox::Question,
       true},
  };
  for (const Case& c : cases) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString title;
    QWidget* parent = nullptr;
    int buttons = 0;
    QTimer answerer;
    answerer.setInterval(5);
    // MessageBox blocks in a modal loop, and this timer ticks inside that loop. It polls every 5
    // ms, returning until a modal QMessageBox is active, then records the box and clicks the
    // chosen button, which ends the call.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      icon = box->icon();
      text = box->text();
      title = box->windowTitle();
      parent = box->parentWidget();
      buttons = int(box->buttons().size());
      box->button(c.press)->click();
    });
    answerer.start();
    MessageBoxRequest request;
    request.text = "确定退出\r\n[用户端]ABC？";
    request.icon = c.icon;
    request.buttons = c.buttons;
    const bool answer = model().MessageBox(request);
    answerer.stop();
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(icon, c.shown_icon);
    // The CR-LF in the request shows as a single line feed.
    EXPECT_EQ(text, QStringLiteral("确定退出\n[用户端]ABC？"));
    // The request sets no title, so the box must carry this fixed one.
    EXPECT_EQ(title, QStringLiteral("提示"));
    EXPECT_EQ(parent, Main());
    EXPECT_EQ(buttons, c.buttons == MessageButtons::OkCancel ? 2 : 1);
  }
}

TEST_F(DesktopTest, ClipboardRoundTripsChineseText) {
  // The worker's call waits for the window thread. Joining it here would block the very thread it
  // waits on, so a second thread joins it while WaitFor keeps processing events.
  std::thread worker([&] { model().SetClipboardText("验证码 1234"); });
  // The worker waits for the window thread, which this test's event processing provides.
  std::atomic<bool> joined{false};
  std::thread joiner([&] {
    worker.join();
    joined = true;
  });
  ASSERT_TRUE(WaitFor([&] { return joined.load(); }));
  joiner.join();
  EXPECT_EQ(model().ClipboardText(), "验证码 1234");
}

TEST_F(DesktopTest, SoundWithoutADeviceIsSilentAndHarmless) {
  // A minimal 8 kHz mono 16-bit PCM WAV with a few samples.
  std::string wav = std::string("RIFF") + std::string("\x2c\x00\x00\x00", 4) + "WAVEfmt " +
                    std::string("\x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00"
                                "\x02\x00\x10\x00",
                                20) +
                    "data" + std::string("\x08\x00\x00\x00", 4) + std::string(8, '\0');
  model().PlaySound(wav);
  model().PlaySound(wav);    // a second sound replaces the first
  model().PlaySound("");     // nothing to play
  // Flush delivers the pending changes to the widgets before the caption change is checked.
  binding().Flush();
  // The program goes on: the window still answers.
  model().SetCaption("MainWindow", "透明标签_余额", "1");
  EXPECT_TRUE(WaitFor([&] {
    return qobject_cast<QLabel*>(binding().Unit("MainWindow", "透明标签_余额"))->text() == "1";
  }));
}

TEST_F(DesktopTest, BrowserOpensTheAddressAndIgnoresAnEmptyOne) {
  UrlCatcher catcher;
  // The QDesktopServices handler is global. It sends http addresses to the catcher instead of a
  // browser and is removed right after, so no other test sees it.
  QDesktopServices::setUrlHandler("http", &catcher, "Open");
  model().OpenUrl("http://127.0.0.1/help?a=1&b=中文");
  model().OpenUrl("");
  QDesktopServices::unsetUrlHandler("http");
  ASSERT_EQ(catcher.opened.size(), 1);
  EXPECT_EQ(catcher.opened[0].host(), "127.0.0.1");
  // FullyDecoded compares the Chinese query as text rather than percent-escapes.
  EXPECT_EQ(catcher.opened[0].query(QUrl::FullyDecoded), QStringLiteral("a=1&b=中文"));
}

#include "desktop_gui_test.moc"
