// Draws the window model with Qt widgets and feeds the user's input back into it.
//
// Model changes may come from any thread. The binding only notes what changed (ChangeBatcher
// coalesces repeated changes of the same unit or table); a reader thread of its own then reads the
// model's current state for everything noted and hands the copy to the GUI thread, which applies
// it without touching the model. So fifty workers rewriting a list cost one redraw per batch,
// and the window thread never queues behind them for the model's lock while it redraws. Batches
// are at most about sixty a second. User input is written into the model on the GUI thread
// through its User* operations, which raise the model's events.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/model.h"
#include "ui/qt/change_batcher.h"
#include "ui/qt/unit_look.h"

namespace sms::ui {

class QtBinding : public QObject {
  Q_OBJECT
 public:
  // Construct on the GUI thread. Windows the model has open already are drawn at once.
  explicit QtBinding(FormCatalogue& model);
  ~QtBinding() override;

  FormCatalogue& Model() { return model_; }

  // The top-level widget of an open window, null when the window is not open.
  QWidget* Window(const std::string& window) const;
  // The widget of a unit of an open window (for a tab control: the QTabWidget), null if none.
  QWidget* Unit(const std::string& window, const std::string& unit) const;

  // Applies every pending model change now, reading the model on this thread. GUI thread; tests
  // and the screenshot tool call it instead of waiting for the next batch.
  void Flush();

  // The client size of a window for its outer design size: the design sizes include a title
  // bar and borders that the window manager draws.
  static QSize ClientSize(int outerWidth, int outerHeight);

  // The last menu the binding popped up (for tests: its captions); null before any.
  QMenu* LastMenu() const { return last_menu_; }

 signals:
  // A window was closed by the model (the main window closing ends the program).
  void WindowClosed(const QString& window);
  // Emitted after each batch of changes has been applied.
  void Flushed();

 private:
  struct WindowView;
  struct UnitView;
  struct Batch;

  void OnChange(const Change& change);
  void ReaderLoop();
  void ApplyReady();

  // Reads the model for every noted change; any thread.
  std::unique_ptr<Batch> Collect(ChangeNotes& notes);
  // Applies a batch to the widgets; GUI thread, no model access.
  void Apply(Batch& batch);

  void OpenWindow(Batch& batch, std::size_t opening);
  // Draws a unit's look and keeps the names of the boxes a label names current.
  void ApplyUnit(WindowView& view, UnitView& unit, const UnitLook& look, unsigned aspects);
  void CloseWindow(const std::string& window);
  void BuildUnits(WindowView& view);
  // Input wiring (binding_input.cpp).
  void ConnectInput(const std::string& window, const std::string& unit, UnitKind kind,
                    QWidget* widget);
  // The rows of a table in sight, for the next snapshot.
  void NoteRange(const std::string& window, const std::string& unit, QWidget* view);
  std::pair<int, int> RangeOf(std::string_view window, std::string_view unit);

  WindowView* FindWindow(const std::string& window) const;
  UnitView* FindUnit(const std::string& window, const std::string& unit) const;

  FormCatalogue& model_;
  ChangeBatcher batcher_;
  int subscription_ = 0;
  // A worker may be inside the model's notification when the binding goes away; the gate makes
  // the destructor wait for such a call and turns later ones away.
  struct Gate {
    std::shared_mutex mu;
    QtBinding* target = nullptr;
  };
  std::shared_ptr<Gate> gate_;

  // One batch at a time travels from the reader to the GUI thread.
  std::mutex collect_mu_;  // held while a batch is read and handed over
  std::mutex ready_mu_;
  std::condition_variable ready_taken_;
  std::unique_ptr<Batch> ready_;
  std::thread reader_;

  std::mutex ranges_mu_;
  std::map<std::string, std::pair<int, int>, std::less<>> ranges_;

  std::map<std::string, std::unique_ptr<WindowView>> windows_;
  QPointer<QMenu> last_menu_;
  bool applying_ = false;  // widget signals caused by our own writes are not user input
};

}  // namespace sms::ui
