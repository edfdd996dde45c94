/*
 * Installs one application-wide event filter for each watched button. The filter finds the button
 * by its object name and its window's object name, and treats a left press on it as the start of a
 * drag. During the drag it swallows mouse moves and shows a cross cursor. A left release outside
 * the button resets the button and runs the callback; a release inside passes on as an ordinary
 * click.
 */
#include "ui/qt/press_drag_release.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QObject>

#include "ui/model.h"

namespace sms::ui {

namespace {

class PressDragRelease final : public QObject {
 public:
  // The filter's parent is qApp, so it is destroyed with the application.
  PressDragRelease(std::string window, std::string unit, std::function<void()> onReleasedAway)
      : QObject(qApp),
        window_(QString::fromStdString(window)),
        unit_(QString::fromStdString(unit)),
        onReleasedAway_(std::move(onReleasedAway)) {}

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease) {
      return false;
    }
    auto* button = qobject_cast<QAbstractButton*>(target);
    // Names are compared on every mouse event, so buttons created after the watch begins match
    // too.
    if (!button || button->objectName() != unit_ || button->window()->objectName() != window_) {
      return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
      case QEvent::MouseButtonPress:
        // A press on a disabled button, or during a drag, starts nothing. The press itself always
        // goes on to the button.
        if (mouse->button() == Qt::LeftButton && button->isEnabled() && !dragging_) {
          dragging_ = true;
          QGuiApplication::setOverrideCursor(Qt::CrossCursor);
        }
        return false;
      case QEvent::MouseMove:
        // The button would count leaving it as a release; the drag is only starting.
        return dragging_;
      case QEvent::MouseButtonRelease: {
        if (!dragging_ || mouse->button() != Qt::LeftButton) return false;
        dragging_ = false;
        QGuiApplication::restoreOverrideCursor();
        // position() is in the button's coordinates, so rect() tells whether the release landed on
        // it.
        if (button->rect().contains(mouse->position().toPoint())) return false;  // a click
        // The button never sees this release, because it is swallowed, so its pressed look is
        // cleared here.
        button->setDown(false);
        if (onReleasedAway_) onReleasedAway_();
        return true;
      }
      default:
        return false;
    }
  }

 private:
  QString window_;
  QString unit_;
  std::function<void()> onReleasedAway_;
  bool dragging_ = false;
};

}  // namespace

void WatchPressDragRelease(std::string window, std::string unit,
                           std::function<void()> onReleasedAway) {
  if (!qApp) return;
  qApp->installEventFilter(
      new PressDragRelease(std::move(window), std::move(unit), std::move(onReleasedAway)));
}

void WatchPressDragRelease(FormCatalogue& model, std::string window, std::string unit) {
  Event up;
  up.kind = EventKind::ButtonUp;
  up.window = window;
  up.unit = unit;
  // The event is built once and copied into the callback. model is held by reference for as long
  // as the filter lives.
  WatchPressDragRelease(std::move(window), std::move(unit),
                        [&model, up] { model.Raise(up); });
}

}  // namespace sms::ui
