// Shows on the desktop that the window thread is waiting for a request (the model's Busy()):
// the busy cursor, and no keyboard or mouse input reaching any window meanwhile. Painting,
// timers and posted tasks go on as usual. Input made during the wait is dropped, not kept for
// later: the user sees the busy cursor and types again when it is gone.
#pragma once

#include <QObject>

#include "ui/model.h"

class QEvent;

namespace sms::ui {

class BusyGuard final : public QObject {
 public:
  // Construct on the GUI thread after the QApplication exists; `model` must outlive the guard.
  explicit BusyGuard(FormCatalogue& model, QObject* parent = nullptr);
  ~BusyGuard() override;

  // True while the busy cursor is shown and input is being dropped.
  bool Active() const { return active_; }

  // True for the events that carry the user's keyboard, mouse, wheel, touch or tablet input.
  static bool IsUserInput(const QEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Follow();

  FormCatalogue& model_;
  int subscription_ = 0;
  bool active_ = false;
};

}  // namespace sms::ui
