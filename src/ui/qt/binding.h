// Draws the window model with Qt widgets and feeds the user's input back into it.
//
// Model changes may come from any thread. The binding only notes what changed (coalescing
// repeated changes of the same unit or table) and applies the notes on the GUI thread in one
// batch, reading the model's current state; so fifty workers rewriting a list cost one redraw
// per batch, not one per write. User input is written into the model on the GUI thread through
// its User* operations, which raise the model's events.
#pragma once

#include "ui/model.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class QtWindowThread;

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

  // Applies every pending model change now. GUI thread. Tests call it to avoid waiting.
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

  void OnChange(const Change& change);
  void ScheduleFlush();

  void OpenWindow(const std::string& window);
  void CloseWindow(const std::string& window);
  void ApplyWindow(const std::string& window, unsigned aspects);
  void BuildUnits(WindowView& view);
  QWidget* CreateUnitWidget(WindowView& view, const UnitDecl& decl);
  void ConnectInput(WindowView& view, UnitView& unit);
  void ApplyUnit(WindowView& view, UnitView& unit, unsigned aspects);
  void ApplyTable(WindowView& view, UnitView& unit);
  void ShowMenu(const std::string& window, const std::string& menu);
  std::string PictureBytes(const PictureSlot& slot) const;

  WindowView* FindWindow(const std::string& window) const;
  UnitView* FindUnit(const std::string& window, const std::string& unit) const;

  FormCatalogue& model_;
  int subscription_ = 0;

  // Pending changes, written by any thread.
  struct Pending {
    std::map<std::pair<std::string, std::string>, unsigned> units;
    std::set<std::pair<std::string, std::string>> tables;
    std::map<std::string, unsigned> windows;  // aspects of title/size changes
    std::vector<std::pair<std::string, bool>> openings;  // window, opened (true) or closed
    std::vector<std::pair<std::string, std::string>> menus;
    bool Empty() const {
      return units.empty() && tables.empty() && windows.empty() && openings.empty() &&
             menus.empty();
    }
  };
  std::mutex pending_mu_;
  Pending pending_;
  bool flush_scheduled_ = false;

  std::map<std::string, std::unique_ptr<WindowView>> windows_;
  QPointer<QMenu> last_menu_;
  bool applying_ = false;  // widget signals caused by our own writes are not user input
};
