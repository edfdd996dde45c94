/*
 * Follows the model's Busy() flag. When it turns true the guard pushes the busy cursor and
 * installs itself as an event filter on the whole application, so user-input events are swallowed;
 * when it turns false, both are undone. The constructor subscribes to change notifications and
 * calls Follow once for the current state. The destructor unsubscribes and undoes a state that is
 * still active. `active_` keeps each cursor push paired with one restore.
 */
#include "ui/qt/busy_guard.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>

namespace sms::ui {

BusyGuard::BusyGuard(FormCatalogue& model, QObject* parent) : QObject(parent), model_(model) {
  // Busy() changes only on the window thread, which is this (the GUI) thread, and the guard is
  // destroyed here too, so a notification never races with the destructor.
  subscription_ = model_.Subscribe([this](const Change& change) {
    if (change.kind != ChangeKind::BusyChanged) return;
    // A BusyChanged raised on another thread is ignored here, so the cursor and the application
    // filter are only touched from the guard's own thread.
    if (QThread::currentThread() != thread()) return;
    Follow();
  });
  // Picks up a model that is already busy when the guard is built; otherwise the cursor would wait
  // for the next change.
  Follow();
}

BusyGuard::~BusyGuard() {
  model_.Unsubscribe(subscription_);
  // Only an active guard has a cursor pushed and a filter installed, so only then is anything
  // undone.
  if (active_) {
    QCoreApplication::instance()->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
  }
}

void BusyGuard::Follow() {
  const bool busy = model_.Busy();
  // Override cursors stack in Qt, so a second push would need a second restore; the early return
  // keeps one push per busy period.
  if (busy == active_) return;
  active_ = busy;
  if (busy) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    QCoreApplication::instance()->installEventFilter(this);
  } else {
    QCoreApplication::instance()->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
  }
}

bool BusyGuard::IsUserInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

bool BusyGuard::eventFilter(QObject* watched, QEvent* event) {
  // Returning true drops the event before any widget sees it; all other events take QObject's
  // default, which does not filter.
  if (active_ && event != nullptr && IsUserInput(*event)) return true;
  return QObject::eventFilter(watched, event);
}

}  // namespace sms::ui
