#include "ui/qt/qt_window_thread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "util/window_thread_hooks.h"

using namespace sms::util;

namespace sms::ui {

namespace {
// Longer than this without an event-loop turn and a long fill lets the window catch up.
constexpr qint64 kFrameMs = 16;
}  // namespace

QtWindowThread::QtWindowThread() : gui_thread_(std::this_thread::get_id()) {
  since_events_.start();
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
    connect(dispatcher, &QAbstractEventDispatcher::awake, this,
            [this] { since_events_.restart(); });
  }
  WindowThreadHooks hooks;
  hooks.isWindowThread = [this] { return IsCurrent(); };
  hooks.processEvents = [this] { ProcessEvents(); };
  hooks.inputPending = [this] { return InputPending(); };
  SetWindowThreadHooks(std::move(hooks));
}

QtWindowThread::~QtWindowThread() {
  SetWindowThreadHooks({});
  for (auto& [key, timer] : timers_) delete timer;
}

bool QtWindowThread::IsCurrent() const {
  return std::this_thread::get_id() == gui_thread_;
}

void QtWindowThread::Post(std::function<void()> task) {
  if (!task) return;
  // One queued call per task: Qt's posted-event queue keeps the order, and keeps delivering
  // while an earlier task sits in a nested loop.
  QMetaObject::invokeMethod(
      this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QtWindowThread::RunNestedLoop(const std::function<bool()>& done) {
  if (!IsCurrent()) return;
  ++depth_;
  Loop(done);
  --depth_;
}

void QtWindowThread::RunBusyLoop(const std::function<bool()>& done) {
  if (!IsCurrent()) return;
  Loop(done);
}

void QtWindowThread::Loop(const std::function<bool()>& done) {
  // Whatever changes the condition arrives as an event (a posted task, a click, a timer), so
  // checking after every batch of events is enough; the slow poll covers a condition that
  // another thread changes without posting anything.
  QTimer poll;
  poll.setInterval(50);
  poll.start();
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

void QtWindowThread::ProcessEvents() {
  if (!IsCurrent()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  since_events_.restart();
}

bool QtWindowThread::InputPending() {
  if (!IsCurrent()) return false;
  return since_events_.elapsed() > kFrameMs;
}

void QtWindowThread::SetTimer(const std::string& key, int periodMs, std::function<void()> tick) {
  if (IsCurrent()) {
    SetTimerHere(key, periodMs, std::move(tick));
    return;
  }
  Post([this, key, periodMs, tick = std::move(tick)]() mutable {
    SetTimerHere(key, periodMs, std::move(tick));
  });
}

void QtWindowThread::SetTimerHere(const std::string& key, int periodMs,
                                  std::function<void()> tick) {
  auto it = timers_.find(key);
  if (periodMs <= 0) {
    if (it != timers_.end()) it->second->stop();
    return;
  }
  QTimer* timer = nullptr;
  if (it == timers_.end()) {
    timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timers_.emplace(key, timer);
  } else {
    timer = it->second;
    timer->stop();
    disconnect(timer, &QTimer::timeout, nullptr, nullptr);
  }
  connect(timer, &QTimer::timeout, this, std::move(tick));
  timer->start(periodMs);
}

}  // namespace sms::ui
