// The window thread over Qt's GUI thread: posted tasks, nested loops for modal dialogs, timers
// and the "input is waiting" test that long fills use to keep the window alive.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <map>
#include <string>
#include <thread>

#include "ui/window_thread.h"

class QTimer;

namespace sms::ui {

class QtWindowThread final : public QObject, public WindowThread {
  Q_OBJECT
 public:
  // Construct on the GUI thread, after the QApplication exists. Also installs the util layer's
  // window-thread hooks (cooperative delay, input yield) for the lifetime of this object.
  QtWindowThread();
  ~QtWindowThread() override;

  bool IsCurrent() const override;
  void Post(std::function<void()> task) override;
  void RunNestedLoop(const std::function<bool()>& done) override;
  // The same loop, but not a modal one: it does not count in NestedDepth.
  void RunBusyLoop(const std::function<bool()>& done) override;
  void ProcessEvents() override;
  // Qt cannot peek at waiting input without dispatching it, so "input waits" means the event
  // loop has not had a turn for longer than a frame: a long fill then lets the window catch up
  // about sixty times a second and is otherwise left alone.
  bool InputPending() override;
  void SetTimer(const std::string& key, int periodMs, std::function<void()> tick) override;

  // Nesting depth of RunNestedLoop (0 outside any modal loop).
  int NestedDepth() const { return depth_; }

 private:
  void Loop(const std::function<bool()>& done);
  void SetTimerHere(const std::string& key, int periodMs, std::function<void()> tick);

  std::thread::id gui_thread_;
  std::map<std::string, QTimer*> timers_;
  QElapsedTimer since_events_;
  int depth_ = 0;
};

}  // namespace sms::ui
