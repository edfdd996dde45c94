#include "ui/qt/binding.h"

#include "ui/qt/busy_guard.h"
#include "ui/qt/table_model.h"
#include "ui/qt/widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <chrono>
#include <cmath>
#include <functional>

namespace {

// Title bar and borders the design sizes include.
constexpr int kFrameWidth = 6;
constexpr int kFrameHeight = 30;
constexpr int kRowHeight = 22;

// The fields of a unit the widgets show, copied out under the model's lock (grids and lists are
// read through their own item models, never copied whole).
struct UnitLook {
  UnitKind kind = UnitKind::Label;
  int x = 0, y = 0, w = 0, h = 0;
  bool visible = true;
  bool enabled = true;
  std::string text;
  Color textColor = kDefaultColor;
  Color backColor = kDefaultColor;
  int fontPixels = 0;
  bool border = true;
  InputMode inputMode = InputMode::Normal;
  bool multiLine = false;
  std::vector<std::string> items;
  int selected = -1;
  bool checked = false;
  double dateValue = 0;
  std::string dateFormat;
  std::vector<std::string> pages;
  std::vector<bool> pageSelectable;
  int selectedPage = 0;
  bool pictures = false;                   // pictureBytes were read
  std::array<std::string, 3> pictureBytes;  // resolved: run-time bytes or the built-in picture
  std::string cursor;
  std::string cursorBytes;
};

std::string PictureBytes(const FormCatalogue& model, const PictureSlot& slot) {
  if (!slot.bytes.empty()) return slot.bytes;
  if (!slot.name.empty()) return model.BuiltInPicture(slot.name);
  return {};
}

UnitLook LookOf(const UnitState& s, unsigned aspects) {
  UnitLook look;
  look.kind = s.kind;
  look.x = s.x;
  look.y = s.y;
  look.w = s.w;
  look.h = s.h;
  look.visible = s.visible;
  look.enabled = s.enabled;
  look.text = s.text;
  look.textColor = s.textColor;
  look.backColor = s.backColor;
  look.fontPixels = s.fontPixels;
  look.border = s.border;
  look.inputMode = s.inputMode;
  look.multiLine = s.multiLine;
  if (aspects & (aspect::kItems | aspect::kSelection)) look.items = s.items;
  look.selected = s.selected;
  look.checked = s.checked;
  look.dateValue = s.dateValue;
  look.dateFormat = s.dateFormat;
  if (aspects & aspect::kPages) {
    look.pages = s.pages;
    look.pageSelectable = s.pageSelectable;
  }
  look.selectedPage = s.selectedPage;
  look.cursor = s.cursor;
  return look;
}

// Copies what the widgets show of a unit; the pictures are resolved outside the model's lock.
UnitLook ReadLook(const FormCatalogue& model, std::string_view w, std::string_view u,
                  unsigned aspects, bool* found) {
  UnitLook look;
  std::array<PictureSlot, 3> picture_slots;
  *found = model.VisitUnit(w, u, [&](const UnitState& s) {
    look = LookOf(s, aspects);
    if (aspects & aspect::kPicture) picture_slots = s.pictures;
  });
  if (*found && (aspects & aspect::kPicture)) {
    look.pictures = true;
    for (std::size_t i = 0; i < 3; ++i) look.pictureBytes[i] = PictureBytes(model, picture_slots[i]);
  }
  if (*found && (aspects & aspect::kCursor) && !look.cursor.empty()) {
    look.cursorBytes = model.BuiltInPicture(look.cursor);
  }
  return look;
}

// Automation dates count days from 1899-12-30; the fraction is the time of day.
QDateTime DateTimeFromValue(double value) {
  const double days = std::floor(value);
  const double fraction = value - days;
  const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
  const int ms = static_cast<int>(std::llround(fraction * 86400000.0));
  const QTime time = QTime(0, 0).addMSecs(std::min(ms, 86400000 - 1));
  return QDateTime(date, time);
}

double ValueFromDateTime(const QDateTime& dt) {
  const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
  const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
  return double(days) + fraction;
}

void SetRoleColour(QWidget* widget, QPalette::ColorRole role, Color colour) {
  QPalette pal = widget->palette();
  const QColor value = colour == kDefaultColor
                           ? QApplication::palette(widget).color(QPalette::Active, role)
                           : ColourFromBgr(colour);
  pal.setColor(QPalette::Active, role, value);
  pal.setColor(QPalette::Inactive, role, value);
  widget->setPalette(pal);
}

// A window's top-level widget: the title-bar close button asks the model instead of closing.
class TopWindow : public QWidget {
 public:
  TopWindow(QWidget* owner, Qt::WindowFlags flags, std::function<void()> onClose)
      : QWidget(owner, flags), on_close_(std::move(onClose)) {}
  bool closing_allowed = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (closing_allowed) {
      event->accept();
      return;
    }
    event->ignore();
    if (on_close_) on_close_();
  }

 private:
  std::function<void()> on_close_;
};

// Row 0 of a grid is its header: view row r is grid row r + 1.
CellTableModel::Cell CellOf(const GridData& g, const GridCell& c, std::size_t col) {
  CellTableModel::Cell cell;
  if (c.isTick || (col < g.columns.size() && g.columns[col].tickBox)) {
    cell.tick = c.tick;
  } else {
    cell.text = c.text;
  }
  if (c.back != kDefaultColor) cell.background = ColourFromBgr(c.back);
  if (c.fore != kDefaultColor) cell.foreground = ColourFromBgr(c.fore);
  return cell;
}

class GridItemModel final : public CellTableModel {
 public:
  GridItemModel(FormCatalogue& model, std::string window, std::string unit, QObject* parent)
      : CellTableModel(parent), model_(model), window_(std::move(window)), unit_(std::move(unit)) {}

 protected:
  void SourceRow(int row, std::vector<Cell>& cells) const override {
    model_.VisitGrid(window_, unit_, [&](const GridData& g) {
      if (row < 0 || row + 1 >= g.RowCount()) return;
      const std::vector<GridCell>& source = g.rows[std::size_t(row + 1)];
      for (std::size_t col = 0; col < cells.size() && col < source.size(); ++col) {
        cells[col] = CellOf(g, source[col], col);
      }
    });
  }

 private:
  FormCatalogue& model_;
  std::string window_;
  std::string unit_;
};

class ListItemModel final : public CellTableModel {
 public:
  ListItemModel(FormCatalogue& model, std::string window, std::string unit, QObject* parent)
      : CellTableModel(parent), model_(model), window_(std::move(window)), unit_(std::move(unit)) {}

 protected:
  void SourceRow(int row, std::vector<Cell>& cells) const override {
    model_.VisitList(window_, unit_, [&](const ListData& l) {
      if (row < 0 || row >= l.RowCount()) return;
      const ListRow& source = l.rows[std::size_t(row)];
      for (std::size_t col = 0; col < cells.size(); ++col) cells[col].text = source.Cell(int(col));
    });
  }

 private:
  FormCatalogue& model_;
  std::string window_;
  std::string unit_;
};

// Shape, headers, widths, current cell and the rows [first, last] of a table, in one visit of
// the model.
void SnapshotGrid(const FormCatalogue& model, std::string_view window, std::string_view unit,
                  int first, int last, CellTableModel::Snapshot& out) {
  using Cell = CellTableModel::Cell;
  model.VisitGrid(window, unit, [&](const GridData& g) {
    out.rows = std::max(0, g.RowCount() - 1);
    out.columns = g.ColumnCount();
    for (std::size_t col = 0; col < g.columns.size(); ++col) {
      out.widths.push_back(g.columns[col].width);
      out.headers.push_back(g.RowCount() > 0 ? g.rows[0][col].text : std::string());
    }
    out.currentRow = g.currentRow >= 1 ? g.currentRow - 1 : -1;
    out.currentColumn = g.currentCol;
    out.first = first;
    for (int row = first; row <= last && row < out.rows; ++row) {
      const std::vector<GridCell>& source = g.rows[std::size_t(row + 1)];
      std::vector<Cell>& cells = out.cells.emplace_back();
      for (std::size_t col = 0; col < source.size(); ++col) {
        cells.push_back(CellOf(g, source[col], col));
      }
    }
  });
}

void SnapshotList(const FormCatalogue& model, std::string_view window, std::string_view unit,
                  int first, int last, CellTableModel::Snapshot& out) {
  using Cell = CellTableModel::Cell;
  model.VisitList(window, unit, [&](const ListData& l) {
    out.rows = l.RowCount();
    out.columns = int(l.columns.size());
    for (const ColumnDecl& c : l.columns) {
      out.widths.push_back(c.width);
      out.headers.push_back(c.title);
    }
    out.currentRow = l.current;
    out.currentColumn = 0;
    out.first = first;
    for (int row = first; row <= last && row < out.rows; ++row) {
      const ListRow& source = l.rows[std::size_t(row)];
      std::vector<Cell>& cells = out.cells.emplace_back(l.columns.size());
      for (std::size_t col = 0; col < cells.size(); ++col) cells[col].text = source.Cell(int(col));
    }
  });
}

QTableView* MakeTableView(bool listView) {
  auto* view = new QTableView;
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(kRowHeight);
  view->verticalHeader()->setMinimumSectionSize(kRowHeight);
  view->horizontalHeader()->setStretchLastSection(false);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setSectionsMovable(false);
  view->horizontalHeader()->setMinimumSectionSize(0);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setWordWrap(false);
  view->setTabKeyNavigation(false);
  if (listView) {
    // Report mode: whole rows selected, no cell grid.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
  } else {
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
  }
  return view;
}


void ApplyLook(QWidget* widget, UnitKind kind, bool separator, const UnitLook& look,
               unsigned aspects) {
  if (widget == nullptr) return;

  if (aspects & aspect::kGeometry) {
    if (separator) {
      // Keep a visible line even for a 1-pixel design height.
      const bool vertical = look.w <= 2 && look.h > 2;
      widget->setGeometry(look.x, look.y, vertical ? std::max(look.w, 2) : look.w,
                          vertical ? look.h : std::max(look.h, 2));
    } else {
      widget->setGeometry(look.x, look.y, look.w, look.h);
    }
  }
  if (aspects & aspect::kVisible) widget->setHidden(!look.visible);
  if (aspects & aspect::kEnabled) widget->setEnabled(look.enabled);

  switch (kind) {
    case UnitKind::EditBox:
      if (auto* box = qobject_cast<EditBox*>(widget)) {
        if (aspects & aspect::kInputMode) box->SetMode(static_cast<EditMode>(look.inputMode));
        if ((aspects & aspect::kText) && box->text() != ToQString(look.text)) {
          box->setText(ToQString(look.text));
        }
        if (aspects & aspect::kTextColor) SetRoleColour(box, QPalette::Text, look.textColor);
        if (aspects & aspect::kBackColor) SetRoleColour(box, QPalette::Base, look.backColor);
      } else if (auto* multi = qobject_cast<MultiLineEditBox*>(widget)) {
        if (aspects & aspect::kInputMode) multi->SetMode(static_cast<EditMode>(look.inputMode));
        const QString text = CaptionText(look.text);
        if ((aspects & aspect::kText) && multi->toPlainText() != text) multi->setPlainText(text);
        if (aspects & aspect::kTextColor) SetRoleColour(multi, QPalette::Text, look.textColor);
        if (aspects & aspect::kBackColor) SetRoleColour(multi, QPalette::Base, look.backColor);
      }
      break;
    case UnitKind::Label:
    case UnitKind::TransparentLabel: {
      auto* label = static_cast<ClickLabel*>(widget);
      if (aspects & aspect::kText) label->setText(CaptionText(look.text));
      if (aspects & aspect::kTextColor) SetRoleColour(label, QPalette::WindowText, look.textColor);
      if ((aspects & aspect::kBackColor) && look.backColor != kDefaultColor) {
        label->SetBackground(ColourFromBgr(look.backColor));
      }
      break;
    }
    case UnitKind::PictureBox: {
      auto* box = static_cast<PictureBox*>(widget);
      if (look.pictures) box->SetPicture(PixmapFromBytes(look.pictureBytes[0]));
      if ((aspects & aspect::kBackColor) && look.backColor != kDefaultColor) {
        SetRoleColour(box, QPalette::Window, look.backColor);
        box->setAutoFillBackground(true);
      }
      break;
    }
    case UnitKind::GroupBox:
      if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (aspects & aspect::kText) group->setTitle(CaptionText(look.text));
        if (aspects & aspect::kTextColor) SetRoleColour(group, QPalette::WindowText, look.textColor);
      }
      break;
    case UnitKind::CheckBox:
    case UnitKind::RadioButton: {
      auto* button = static_cast<QAbstractButton*>(widget);
      if (aspects & aspect::kText) button->setText(CaptionText(look.text));
      if (aspects & aspect::kChecked) {
        if (auto* radio = qobject_cast<QRadioButton*>(button); radio && !look.checked) {
          // Qt refuses to untick the last ticked radio button of a group by itself.
          radio->setAutoExclusive(false);
          radio->setChecked(false);
          radio->setAutoExclusive(true);
        } else {
          button->setChecked(look.checked);
        }
      }
      if (aspects & aspect::kTextColor) SetRoleColour(button, QPalette::WindowText, look.textColor);
      break;
    }
    case UnitKind::DropDown: {
      auto* combo = static_cast<QComboBox*>(widget);
      if (aspects & aspect::kItems) {
        QStringList items;
        for (const std::string& item : look.items) items << ToQString(item);
        QStringList current;
        for (int i = 0; i < combo->count(); ++i) current << combo->itemText(i);
        if (items != current) {
          combo->clear();
          combo->addItems(items);
        }
      }
      if (aspects & (aspect::kSelection | aspect::kItems)) {
        combo->setCurrentIndex(look.selected >= 0 && look.selected < combo->count() ? look.selected
                                                                                    : -1);
      }
      break;
    }
    case UnitKind::DatePicker: {
      auto* picker = static_cast<DatePicker*>(widget);
      if (aspects & aspect::kDate) {
        if (!look.dateFormat.empty()) picker->setDisplayFormat(ToQString(look.dateFormat));
        if (look.dateValue != 0) picker->setDateTime(DateTimeFromValue(look.dateValue));
      }
      break;
    }
    case UnitKind::TabControl: {
      auto* tabs = static_cast<QTabWidget*>(widget);
      if (aspects & aspect::kPages) {
        for (int i = 0; i < tabs->count() && i < int(look.pages.size()); ++i) {
          tabs->setTabText(i, CaptionText(look.pages[std::size_t(i)]));
        }
        if (look.selectedPage >= 0 && look.selectedPage < tabs->count()) {
          tabs->setCurrentIndex(look.selectedPage);
        }
        for (int i = 0; i < tabs->count() && i < int(look.pageSelectable.size()); ++i) {
          tabs->setTabEnabled(i, look.pageSelectable[std::size_t(i)]);
        }
        // Disabling the current tab makes Qt move to another; the model's choice stands.
        if (look.selectedPage >= 0 && look.selectedPage < tabs->count()) {
          tabs->setCurrentIndex(look.selectedPage);
        }
      }
      break;
    }
    case UnitKind::ImageButton: {
      auto* button = static_cast<ImageButton*>(widget);
      if (aspects & aspect::kText) button->setText(CaptionText(look.text));
      if (look.pictures) {
        for (int i = 0; i < 3; ++i) {
          button->SetStatePicture(static_cast<ImageButton::State>(i),
                                  PixmapFromBytes(look.pictureBytes[std::size_t(i)]));
        }
      }
      if (aspects & aspect::kTextColor) SetRoleColour(button, QPalette::ButtonText, look.textColor);
      break;
    }
    default:
      break;
  }
  if ((aspects & aspect::kCursor)) {
    if (look.cursor.empty()) {
      widget->unsetCursor();
    } else {
      const QPixmap pixmap = PixmapFromBytes(look.cursorBytes);
      if (!pixmap.isNull()) {
        widget->setCursor(QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2));
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct QtBinding::UnitView {
  std::string name;
  UnitKind kind = UnitKind::Label;
  QPointer<QWidget> widget;
  std::vector<QPointer<QWidget>> pages;  // tab control pages
  CellTableModel* table = nullptr;       // owned by the view widget
  bool separator = false;
};

struct QtBinding::WindowView {
  std::string name;
  QPointer<TopWindow> top;
  std::unordered_map<std::string, std::unique_ptr<UnitView>> units;
  std::vector<std::string> order;
};

// What the reader copied out of the model for one batch.
struct QtBinding::Batch {
  struct UnitRead {
    std::string window;
    std::string unit;
    unsigned aspects = 0;
    UnitLook look;
  };
  struct TableRead {
    std::string window;
    std::string unit;
    CellTableModel::Snapshot snap;
  };
  struct WindowRead {
    std::string window;
    unsigned aspects = 0;
    bool open = false;
    std::string owner;
    std::string title;
    int w = 0, h = 0;
  };
  struct Opening {
    std::string window;
    bool opened = false;
    WindowRead state;
    std::vector<UnitRead> units;
    std::vector<TableRead> tables;
  };
  struct Menu {
    std::string window;
    std::string menu;
    std::vector<std::string> items;
  };
  std::vector<Opening> openings;
  std::vector<WindowRead> windows;
  std::vector<UnitRead> units;
  std::vector<TableRead> tables;
  std::vector<Menu> menus;
};

// ---------------------------------------------------------------------------------------------

QtBinding::QtBinding(FormCatalogue& model) : model_(model) {
  gate_ = std::make_shared<Gate>();
  gate_->target = this;
  // The busy cursor and dropped input while the window thread waits for a request.
  new BusyGuard(model_, this);
  subscription_ = model_.Subscribe([gate = gate_](const Change& change) {
    std::shared_lock<std::shared_mutex> lock(gate->mu);
    if (gate->target != nullptr) gate->target->OnChange(change);
  });
  {
    std::lock_guard<std::mutex> lock(pending_mu_);
    for (const std::string& window : model_.WindowNames()) {
      if (model_.IsOpen(window)) pending_.openings.emplace_back(window, true);
    }
  }
  Flush();
  reader_ = std::thread([this] { ReaderLoop(); });
}

QtBinding::~QtBinding() {
  model_.Unsubscribe(subscription_);
  {
    std::unique_lock<std::shared_mutex> lock(gate_->mu);
    gate_->target = nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(pending_mu_);
    stop_ = true;
  }
  wake_.notify_all();
  {
    std::lock_guard<std::mutex> lock(ready_mu_);
  }
  ready_taken_.notify_all();
  if (reader_.joinable()) reader_.join();
  for (auto& [name, view] : windows_) {
    if (view->top) {
      view->top->closing_allowed = true;
      delete view->top.data();
    }
  }
}

QSize QtBinding::ClientSize(int outerWidth, int outerHeight) {
  return QSize(std::max(1, outerWidth - kFrameWidth), std::max(1, outerHeight - kFrameHeight));
}

QWidget* QtBinding::Window(const std::string& window) const {
  WindowView* view = FindWindow(window);
  return view != nullptr ? view->top.data() : nullptr;
}

QWidget* QtBinding::Unit(const std::string& window, const std::string& unit) const {
  UnitView* view = FindUnit(window, unit);
  return view != nullptr ? view->widget.data() : nullptr;
}

QtBinding::WindowView* QtBinding::FindWindow(const std::string& window) const {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second->top) return nullptr;
  return it->second.get();
}

QtBinding::UnitView* QtBinding::FindUnit(const std::string& window,
                                         const std::string& unit) const {
  WindowView* view = FindWindow(window);
  if (view == nullptr) return nullptr;
  auto it = view->units.find(unit);
  return it == view->units.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------
// Noting changes: any thread.

void QtBinding::MarkUnit(std::string_view window, std::string_view unit, unsigned aspects) {
  auto w = pending_.units.find(window);
  if (w == pending_.units.end()) {
    w = pending_.units.emplace(std::string(window), ByName<unsigned>()).first;
  }
  auto u = w->second.find(unit);
  if (u == w->second.end()) {
    w->second.emplace(std::string(unit), aspects);
  } else {
    u->second |= aspects;
  }
}

void QtBinding::MarkTable(std::string_view window, std::string_view unit) {
  auto w = pending_.tables.find(window);
  if (w == pending_.tables.end()) {
    w = pending_.tables.emplace(std::string(window), std::set<std::string, std::less<>>()).first;
  }
  if (w->second.find(unit) == w->second.end()) w->second.emplace(unit);
}

void QtBinding::OnChange(const Change& change) {
  const std::string_view window = change.window;
  std::lock_guard<std::mutex> lock(pending_mu_);
  switch (change.kind) {
    case ChangeKind::Unit:
      MarkUnit(window, change.unit, change.aspects);
      break;
    case ChangeKind::GridShape:
    case ChangeKind::GridCells:
    case ChangeKind::GridCurrent:
    case ChangeKind::ListInserted:
    case ChangeKind::ListDeleted:
    case ChangeKind::ListRowChanged:
    case ChangeKind::ListReset:
    case ChangeKind::ListCurrent:
      MarkTable(window, change.unit);
      break;
    case ChangeKind::WindowOpened:
      pending_.openings.emplace_back(std::string(window), true);
      break;
    case ChangeKind::WindowClosed:
      pending_.openings.emplace_back(std::string(window), false);
      break;
    case ChangeKind::WindowChanged:
      pending_.windows[std::string(window)] |= change.aspects;
      break;
    case ChangeKind::MenuPopup:
      pending_.menus.emplace_back(std::string(window), std::string(change.unit));
      break;
    case ChangeKind::BusyChanged:
      return;  // no widget to redraw: the busy guard shows it
  }
  ScheduleFlush();
}

void QtBinding::ScheduleFlush() {
  wake_.notify_one();
}

// ---------------------------------------------------------------------------------------------
// The reader thread: reads the model for each batch and hands the copy to the GUI thread.

void QtBinding::ReaderLoop() {
  // Batches at most about sixty times a second: workers that write without pause would
  // otherwise keep the window thread busy redrawing.
  constexpr auto kMinGap = std::chrono::milliseconds(16);
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(pending_mu_);
      wake_.wait(lock, [&] { return stop_.load() || !pending_.Empty(); });
      if (stop_) return;
      wake_.wait_until(lock, next, [&] { return stop_.load(); });
      if (stop_) return;
    }
    {
      // Taking the notes and handing the batch over happen under collect_mu_, so a Flush() on
      // the GUI thread finds every note either still pending or in the ready batch.
      std::lock_guard<std::mutex> collect(collect_mu_);
      Pending pending;
      {
        std::lock_guard<std::mutex> lock(pending_mu_);
        std::swap(pending, pending_);
      }
      if (pending.Empty()) continue;  // a Flush() on the GUI thread took it meanwhile
      std::unique_ptr<Batch> batch = Collect(pending);
      std::lock_guard<std::mutex> lock(ready_mu_);
      ready_ = std::move(batch);
    }
    QMetaObject::invokeMethod(this, &QtBinding::ApplyReady, Qt::QueuedConnection);
    {
      std::unique_lock<std::mutex> lock(ready_mu_);
      ready_taken_.wait(lock, [&] { return stop_.load() || !ready_; });
      if (stop_) return;
    }
    next = std::chrono::steady_clock::now() + kMinGap;
  }
}

void QtBinding::ApplyReady() {
  std::unique_ptr<Batch> batch;
  {
    std::lock_guard<std::mutex> lock(ready_mu_);
    batch = std::move(ready_);
  }
  if (batch) Apply(*batch);
  ready_taken_.notify_all();
}

void QtBinding::Flush() {
  std::unique_ptr<Batch> earlier;
  std::unique_ptr<Batch> batch;
  {
    // Serialised with the reader, so batches are applied in the order they were read. The lock
    // is let go before applying: a handler run by the widgets may open a modal window, whose
    // loop needs the reader.
    std::lock_guard<std::mutex> collect(collect_mu_);
    {
      std::lock_guard<std::mutex> lock(ready_mu_);
      earlier = std::move(ready_);
    }
    Pending pending;
    {
      std::lock_guard<std::mutex> lock(pending_mu_);
      std::swap(pending, pending_);
    }
    if (!pending.Empty()) batch = Collect(pending);
  }
  if (earlier) Apply(*earlier);
  ready_taken_.notify_all();
  if (batch) Apply(*batch);
}

std::unique_ptr<QtBinding::Batch> QtBinding::Collect(Pending& p) {
  auto batch = std::make_unique<Batch>();
  auto read_window = [&](const std::string& window, unsigned aspects) {
    Batch::WindowRead r;
    r.window = window;
    r.aspects = aspects;
    r.open = model_.IsOpen(window);
    r.owner = model_.Owner(window);
    r.title = model_.Title(window);
    r.w = model_.WindowWidth(window);
    r.h = model_.WindowHeight(window);
    return r;
  };
  auto read_table = [&](const std::string& window, const std::string& unit, UnitKind kind) {
    Batch::TableRead t;
    t.window = window;
    t.unit = unit;
    const auto [first, last] = RangeOf(window, unit);
    if (kind == UnitKind::Grid) {
      SnapshotGrid(model_, window, unit, first, last, t.snap);
    } else {
      SnapshotList(model_, window, unit, first, last, t.snap);
    }
    return t;
  };
  for (const auto& [window, opened] : p.openings) {
    Batch::Opening o;
    o.window = window;
    o.opened = opened;
    if (opened) {
      o.state = read_window(window, aspect::kAll);
      if (const WindowDecl* design = model_.Design(window); design != nullptr && o.state.open) {
        for (const UnitDecl& decl : design->units) {
          if (decl.kind == UnitKind::Timer || decl.kind == UnitKind::Menu) continue;
          bool found = false;
          UnitLook look = ReadLook(model_, window, decl.name, aspect::kAll, &found);
          if (found) o.units.push_back({window, decl.name, aspect::kAll, std::move(look)});
          if (decl.kind == UnitKind::Grid || decl.kind == UnitKind::ListView) {
            o.tables.push_back(read_table(window, decl.name, decl.kind));
          }
        }
      }
    }
    batch->openings.push_back(std::move(o));
  }
  for (const auto& [window, aspects] : p.windows) {
    batch->windows.push_back(read_window(window, aspects));
  }
  for (const auto& [window, units] : p.units) {
    for (const auto& [unit, aspects] : units) {
      bool found = false;
      UnitLook look = ReadLook(model_, window, unit, aspects, &found);
      if (found) batch->units.push_back({window, unit, aspects, std::move(look)});
    }
  }
  for (const auto& [window, tables] : p.tables) {
    for (const std::string& unit : tables) {
      batch->tables.push_back(read_table(window, unit, model_.Kind(window, unit)));
    }
  }
  for (const auto& [window, menu] : p.menus) {
    batch->menus.push_back({window, menu, model_.MenuItems(window, menu)});
  }
  return batch;
}

// ---------------------------------------------------------------------------------------------
// Applying a batch: GUI thread, widgets only.

namespace {

void ApplyTitle(QWidget* top, const std::string& title) {
  // An empty title would make the window manager show the program's name instead.
  const QString text = ToQString(title);
  top->setWindowTitle(text.isEmpty() ? QStringLiteral(" ") : text);
}

}  // namespace

void QtBinding::Apply(Batch& batch) {
  const bool was_applying = applying_;
  applying_ = true;
  for (std::size_t i = 0; i < batch.openings.size(); ++i) {
    if (batch.openings[i].opened) {
      OpenWindow(batch, i);
    } else {
      CloseWindow(batch.openings[i].window);
    }
  }
  for (const Batch::WindowRead& w : batch.windows) {
    WindowView* view = FindWindow(w.window);
    if (view == nullptr) continue;
    if (w.aspects & aspect::kTitle) ApplyTitle(view->top, w.title);
    if (w.aspects & aspect::kSize) view->top->setFixedSize(ClientSize(w.w, w.h));
  }
  auto apply_table = [&](Batch::TableRead& t) {
    UnitView* unit = FindUnit(t.window, t.unit);
    if (unit == nullptr || unit->table == nullptr) return;
    auto* table = qobject_cast<QTableView*>(unit->widget.data());
    if (table == nullptr) return;
    unit->table->Refresh(std::move(t.snap));
    const CellTableModel::Snapshot& snap = unit->table->Last();
    QHeaderView* header = table->horizontalHeader();
    for (int i = 0; i < int(snap.widths.size()) && i < header->count(); ++i) {
      const int width = snap.widths[std::size_t(i)];
      // Zero-width columns carry data the user does not see.
      if (width <= 0) {
        if (!table->isColumnHidden(i)) table->setColumnHidden(i, true);
      } else {
        if (table->isColumnHidden(i)) table->setColumnHidden(i, false);
        if (header->sectionSize(i) != width) table->setColumnWidth(i, width);
      }
    }
    const QModelIndex target =
        unit->table->index(snap.currentRow, std::max(snap.currentColumn, 0));
    if (target.isValid()) {
      if (table->currentIndex() != target) table->setCurrentIndex(target);
    } else if (table->currentIndex().isValid()) {
      table->selectionModel()->clearCurrentIndex();
      table->clearSelection();
    }
    NoteRange(t.window, t.unit, table);
  };
  for (Batch::UnitRead& u : batch.units) {
    UnitView* unit = FindUnit(u.window, u.unit);
    if (unit != nullptr) ApplyLook(unit->widget, unit->kind, unit->separator, u.look, u.aspects);
  }
  for (Batch::TableRead& t : batch.tables) apply_table(t);
  for (std::size_t i = 0; i < batch.openings.size(); ++i) {
    for (Batch::TableRead& t : batch.openings[i].tables) apply_table(t);
  }
  applying_ = was_applying;
  // A menu pops up after the units it refers to are drawn; it does not block this batch.
  for (const Batch::Menu& m : batch.menus) {
    WindowView* view = FindWindow(m.window);
    if (view == nullptr || m.items.empty()) continue;
    auto* popup = new QMenu(view->top);
    popup->setObjectName(ToQString(m.menu));
    popup->setAccessibleName(ToQString(m.menu));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    for (std::size_t i = 0; i < m.items.size(); ++i) {
      // Separators keep their place in the numbering: the handlers count them.
      if (m.items[i].empty() || m.items[i] == "-") {
        popup->addSeparator();
        continue;
      }
      QAction* action = popup->addAction(ToQString(m.items[i]));
      action->setData(int(i));
    }
    FormCatalogue* model = &model_;
    connect(popup, &QMenu::triggered, this, [model, window = m.window, menu = m.menu](QAction* a) {
      model->UserChooseMenuItem(window, menu, a->data().toInt());
    });
    last_menu_ = popup;
    popup->popup(QCursor::pos());
  }
  emit Flushed();
}

void QtBinding::OpenWindow(Batch& batch, std::size_t index) {
  Batch::Opening& opening = batch.openings[index];
  const std::string& window = opening.window;
  const WindowDecl* design = model_.Design(window);
  if (design == nullptr) return;
  // Opening creates the window afresh; an old widget of the same window goes first.
  if (auto it = windows_.find(window); it != windows_.end()) {
    if (it->second->top) {
      it->second->top->closing_allowed = true;
      it->second->top->hide();
      it->second->top->deleteLater();
    }
    windows_.erase(it);
  }
  if (!opening.state.open) return;

  QWidget* owner = opening.state.owner.empty() ? nullptr : Window(opening.state.owner);
  const bool dialog = !design->owner.empty() || !opening.state.owner.empty();
  Qt::WindowFlags flags = dialog ? Qt::Dialog : Qt::Window;
  if (dialog) flags |= Qt::WindowCloseButtonHint | Qt::WindowTitleHint;

  auto view = std::make_unique<WindowView>();
  view->name = window;
  auto* top = new TopWindow(owner, flags, [this, window] { model_.RequestClose(window); });
  view->top = top;
  top->setObjectName(ToQString(window));
  top->setAccessibleName(ToQString(window));
  if (dialog) top->setWindowModality(Qt::WindowModal);
  top->setAutoFillBackground(true);

  WindowView& ref = *view;
  windows_[window] = std::move(view);
  BuildUnits(ref);
  ApplyTitle(top, opening.state.title);
  top->setFixedSize(ClientSize(opening.state.w, opening.state.h));
  for (const Batch::UnitRead& u : opening.units) {
    auto it = ref.units.find(u.unit);
    if (it != ref.units.end()) {
      ApplyLook(it->second->widget, it->second->kind, it->second->separator, u.look, u.aspects);
    }
  }
  if (owner != nullptr) {
    const QRect area = owner->frameGeometry();
    top->move(area.center() - QPoint(top->width() / 2, top->height() / 2));
  }
  top->show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) top->raise();
  top->activateWindow();
}

void QtBinding::CloseWindow(const std::string& window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  std::unique_ptr<WindowView> view = std::move(it->second);
  windows_.erase(it);
  if (view->top) {
    view->top->closing_allowed = true;
    view->top->hide();
    // Deleted later: the close may come from a handler of one of this window's own widgets.
    view->top->deleteLater();
  }
  emit WindowClosed(ToQString(window));
}

void QtBinding::NoteRange(const std::string& window, const std::string& unit, QWidget* widget) {
  auto* table = qobject_cast<QTableView*>(widget);
  if (table == nullptr) return;
  const int row_height = std::max(1, table->verticalHeader()->defaultSectionSize());
  const int first = std::max(0, table->rowAt(0));
  const int last = first + std::max(table->viewport()->height(), 0) / row_height + 1;
  std::lock_guard<std::mutex> lock(ranges_mu_);
  ranges_[window + '\n' + unit] = {first, last};
}

std::pair<int, int> QtBinding::RangeOf(std::string_view window, std::string_view unit) {
  std::string key;
  key.reserve(window.size() + unit.size() + 1);
  key.append(window).append(1, '\n').append(unit);
  std::lock_guard<std::mutex> lock(ranges_mu_);
  auto it = ranges_.find(key);
  // Before the view has been laid out: enough rows for the tallest grid.
  return it != ranges_.end() ? it->second : std::pair<int, int>(0, 40);
}

void QtBinding::BuildUnits(WindowView& view) {
  const WindowDecl* design = model_.Design(view.name);
  // First every widget, then the parents: a unit may be declared before its container.
  for (const UnitDecl& decl : design->units) {
    auto unit = std::make_unique<UnitView>();
    unit->name = decl.name;
    unit->kind = decl.kind;
    view.order.push_back(decl.name);
    UnitView& ref = *unit;
    view.units[decl.name] = std::move(unit);
    ref.widget = CreateUnitWidget(view, decl);
    if (decl.kind == UnitKind::TabControl) {
      auto* tabs = static_cast<QTabWidget*>(ref.widget.data());
      for (std::size_t i = 0; i < decl.pages.size(); ++i) {
        auto* page = new QWidget;
        page->setObjectName(ToQString(decl.name + "#" + std::to_string(i)));
        page->setAccessibleName(CaptionText(decl.pages[i]));
        tabs->addTab(page, CaptionText(decl.pages[i]));
        ref.pages.emplace_back(page);
      }
    }
  }
  for (const UnitDecl& decl : design->units) {
    UnitView& unit = *view.units[decl.name];
    if (!unit.widget) continue;
    QWidget* parent = view.top;
    if (!decl.parent.empty()) {
      auto it = view.units.find(decl.parent);
      if (it != view.units.end() && it->second->widget) {
        UnitView& container = *it->second;
        if (container.kind == UnitKind::TabControl) {
          if (decl.page >= 0 && std::size_t(decl.page) < container.pages.size()) {
            parent = container.pages[std::size_t(decl.page)];
          }
        } else {
          parent = container.widget;
        }
      }
    }
    unit.widget->setParent(parent);
    ConnectInput(view, unit);
    if (auto* table = qobject_cast<QTableView*>(unit.widget.data())) {
      // Rows scrolled into sight are read on demand; later snapshots copy them up front.
      const std::string w = view.name;
      const std::string u = unit.name;
      connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this,
              [this, w, u, table] { NoteRange(w, u, table); });
    }
  }
}

QWidget* QtBinding::CreateUnitWidget(WindowView& view, const UnitDecl& decl) {
  (void)view;
  QWidget* widget = nullptr;
  switch (decl.kind) {
    case UnitKind::EditBox:
      if (decl.multiLine) {
        auto* box = new MultiLineEditBox;
        if (!decl.border) box->setFrameShape(QFrame::NoFrame);
        widget = box;
      } else {
        auto* box = new EditBox;
        box->setFrame(decl.border);
        widget = box;
      }
      break;
    case UnitKind::Label:
    case UnitKind::TransparentLabel: {
      auto* label = new ClickLabel(decl.kind == UnitKind::TransparentLabel);
      // Tall labels carry paragraphs: wrap them and start at the top.
      if (decl.h >= 30 || decl.text.find('\n') != std::string::npos) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      }
      widget = label;
      break;
    }
    case UnitKind::PictureBox:
      widget = new PictureBox;
      break;
    case UnitKind::GroupBox:
      if (decl.h <= 2 || decl.w <= 2) {
        widget = new SeparatorLine(decl.w <= 2 && decl.h > 2);
      } else {
        widget = new QGroupBox;
      }
      break;
    case UnitKind::CheckBox:
      widget = new QCheckBox;
      break;
    case UnitKind::RadioButton:
      widget = new QRadioButton;
      break;
    case UnitKind::DropDown:
      widget = new QComboBox;
      break;
    case UnitKind::DatePicker:
      widget = new DatePicker;
      break;
    case UnitKind::Grid:
    case UnitKind::ListView: {
      const bool list = decl.kind == UnitKind::ListView;
      QTableView* table = MakeTableView(list);
      CellTableModel* model =
          list ? static_cast<CellTableModel*>(new ListItemModel(model_, view.name, decl.name, table))
               : static_cast<CellTableModel*>(new GridItemModel(model_, view.name, decl.name, table));
      table->setModel(model);
      widget = table;
      break;
    }
    case UnitKind::TabControl:
      widget = new QTabWidget;
      break;
    case UnitKind::ImageButton:
      widget = new ImageButton;
      break;
    case UnitKind::Timer:
    case UnitKind::Menu:
      return nullptr;  // nothing to draw
  }
  widget->setObjectName(ToQString(decl.name));
  widget->setAccessibleName(ToQString(decl.name));
  if (decl.fontPixels > 0) {
    QFont font = widget->font();
    font.setPixelSize(decl.fontPixels);
    widget->setFont(font);
  }
  if (auto* table = qobject_cast<QTableView*>(widget)) {
    UnitView& unit = *view.units[decl.name];
    unit.table = static_cast<CellTableModel*>(table->model());
  }
  if (decl.kind == UnitKind::GroupBox) view.units[decl.name]->separator = qobject_cast<SeparatorLine*>(widget) != nullptr;
  return widget;
}

void QtBinding::ConnectInput(WindowView& view, UnitView& unit) {
  const std::string w = view.name;
  const std::string u = unit.name;
  QWidget* widget = unit.widget;
  FormCatalogue* model = &model_;
  switch (unit.kind) {
    case UnitKind::EditBox:
      if (auto* box = qobject_cast<EditBox*>(widget)) {
        connect(box, &QLineEdit::textEdited, this,
                [model, w, u](const QString& text) { model->SetText(w, u, FromQString(text)); });
        connect(box, &EditBox::FocusGained, this, [model, w, u] { model->UserFocus(w, u, true); });
        connect(box, &EditBox::FocusLost, this, [model, w, u] { model->UserFocus(w, u, false); });
      } else if (auto* multi = qobject_cast<MultiLineEditBox*>(widget)) {
        connect(multi, &QPlainTextEdit::textChanged, this, [this, model, multi, w, u] {
          if (!applying_) model->SetText(w, u, FromQString(multi->toPlainText()));
        });
        connect(multi, &MultiLineEditBox::FocusGained, this,
                [model, w, u] { model->UserFocus(w, u, true); });
        connect(multi, &MultiLineEditBox::FocusLost, this,
                [model, w, u] { model->UserFocus(w, u, false); });
      }
      break;
    case UnitKind::Label:
    case UnitKind::TransparentLabel:
      connect(static_cast<ClickLabel*>(widget), &ClickLabel::Pressed, this,
              [model, w, u] { model->UserClick(w, u); });
      break;
    case UnitKind::PictureBox:
      connect(static_cast<PictureBox*>(widget), &PictureBox::Pressed, this,
              [model, w, u] { model->UserClick(w, u); });
      break;
    case UnitKind::CheckBox:
    case UnitKind::RadioButton:
      connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this,
              [this, model, w, u] {
                model->UserClick(w, u);
                // The model decides the tick; draw what it decided.
                std::lock_guard<std::mutex> lock(pending_mu_);
                MarkUnit(w, u, aspect::kChecked);
                ScheduleFlush();
              });
      break;
    case UnitKind::DropDown:
      connect(static_cast<QComboBox*>(widget), &QComboBox::activated, this,
              [model, w, u](int index) { model->UserSelect(w, u, index); });
      break;
    case UnitKind::DatePicker:
      connect(static_cast<DatePicker*>(widget), &QDateTimeEdit::dateTimeChanged, this,
              [this, model, w, u](const QDateTime& dt) {
                if (!applying_) model->SetDateValue(w, u, ValueFromDateTime(dt));
              });
      break;
    case UnitKind::TabControl:
      connect(static_cast<QTabWidget*>(widget), &QTabWidget::currentChanged, this,
              [this, model, w, u](int page) {
                if (applying_ || page < 0) return;
                model->UserSelectPage(w, u, page);
                // A locked page is refused by the model: show whatever page it kept.
                std::lock_guard<std::mutex> lock(pending_mu_);
                MarkUnit(w, u, aspect::kPages);
                ScheduleFlush();
              });
      break;
    case UnitKind::ImageButton: {
      auto* button = static_cast<ImageButton*>(widget);
      connect(button, &QAbstractButton::clicked, this, [model, w, u] { model->UserClick(w, u); });
      connect(button, &QAbstractButton::pressed, this, [model, w, u] {
        Event e;
        e.kind = EventKind::ButtonDown;
        e.window = w;
        e.unit = u;
        model->Raise(std::move(e));
      });
      connect(button, &QAbstractButton::released, this, [model, w, u] {
        Event e;
        e.kind = EventKind::ButtonUp;
        e.window = w;
        e.unit = u;
        model->Raise(std::move(e));
      });
      break;
    }
    case UnitKind::Grid: {
      auto* table = static_cast<QTableView*>(widget);
      connect(table, &QAbstractItemView::clicked, this, [model, w, u](const QModelIndex& index) {
        model->UserClickCell(w, u, index.row() + 1, index.column());
      });
      connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
              [this, model, w, u](const QModelIndex& current) {
                if (applying_) return;
                if (current.isValid()) {
                  model->SetCurrentCell(w, u, current.row() + 1, current.column());
                } else {
                  model->SetCurrentCell(w, u, -1, -1);
                }
              });
      break;
    }
    case UnitKind::ListView: {
      auto* table = static_cast<QTableView*>(widget);
      connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
              [this, model, w, u](const QModelIndex& current) {
                if (applying_) return;
                model->UserSetCurrentRow(w, u, current.isValid() ? current.row() : -1);
              });
      connect(table, &QWidget::customContextMenuRequested, this,
              [this, model, table, w, u](const QPoint& pos) {
                const QModelIndex index = table->indexAt(pos);
                if (index.isValid()) {
                  // A right-click selects the row under the pointer first, as list views do.
                  applying_ = true;
                  table->setCurrentIndex(index);
                  applying_ = false;
                  model->UserSetCurrentRow(w, u, index.row());
                }
                Event e;
                e.kind = EventKind::RightClick;
                e.window = w;
                e.unit = u;
                e.row = index.isValid() ? index.row() : -1;
                model->Raise(std::move(e));
              });
      break;
    }
    default:
      break;
  }
}

