#include "ui/qt/binding.h"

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
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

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
  std::array<PictureSlot, 3> pictures;
  std::string cursor;
};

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
  if (aspects & aspect::kPicture) look.pictures = s.pictures;
  look.cursor = s.cursor;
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

class GridItemModel final : public CellTableModel {
 public:
  GridItemModel(FormCatalogue& model, std::string window, std::string unit, QObject* parent)
      : CellTableModel(parent), model_(model), window_(std::move(window)), unit_(std::move(unit)) {}

 protected:
  // Row 0 of the grid is its header: view row r is grid row r + 1.
  int SourceRows() const override {
    int rows = 0;
    model_.VisitGrid(window_, unit_, [&](const GridData& g) { rows = g.RowCount() - 1; });
    return rows;
  }
  int SourceColumns() const override {
    int cols = 0;
    model_.VisitGrid(window_, unit_, [&](const GridData& g) { cols = g.ColumnCount(); });
    return cols;
  }
  Cell SourceCell(int row, int column) const override {
    Cell cell;
    model_.VisitGrid(window_, unit_, [&](const GridData& g) {
      if (!g.Has(row + 1, column)) return;
      const GridCell& c = g.rows[std::size_t(row + 1)][std::size_t(column)];
      if (c.isTick || g.columns[std::size_t(column)].tickBox) {
        cell.tick = c.tick;
      } else {
        cell.text = c.text;
      }
      if (c.back != kDefaultColor) cell.background = ColourFromBgr(c.back);
      if (c.fore != kDefaultColor) cell.foreground = ColourFromBgr(c.fore);
    });
    return cell;
  }
  std::string SourceHeader(int column) const override {
    std::string text;
    model_.VisitGrid(window_, unit_, [&](const GridData& g) {
      if (g.Has(0, column)) text = g.rows[0][std::size_t(column)].text;
    });
    return text;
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
  int SourceRows() const override {
    int rows = 0;
    model_.VisitList(window_, unit_, [&](const ListData& l) { rows = l.RowCount(); });
    return rows;
  }
  int SourceColumns() const override {
    int cols = 0;
    model_.VisitList(window_, unit_, [&](const ListData& l) { cols = int(l.columns.size()); });
    return cols;
  }
  Cell SourceCell(int row, int column) const override {
    Cell cell;
    model_.VisitList(window_, unit_, [&](const ListData& l) {
      if (row >= 0 && row < l.RowCount()) cell.text = l.rows[std::size_t(row)].Cell(column);
    });
    return cell;
  }
  std::string SourceHeader(int column) const override {
    std::string text;
    model_.VisitList(window_, unit_, [&](const ListData& l) {
      if (column >= 0 && column < int(l.columns.size())) text = l.columns[std::size_t(column)].title;
    });
    return text;
  }

 private:
  FormCatalogue& model_;
  std::string window_;
  std::string unit_;
};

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

}  // namespace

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

// ---------------------------------------------------------------------------------------------

QtBinding::QtBinding(FormCatalogue& model) : model_(model) {
  subscription_ = model_.Subscribe([this](const Change& change) { OnChange(change); });
  for (const std::string& window : model_.WindowNames()) {
    if (model_.IsOpen(window)) OpenWindow(window);
  }
}

QtBinding::~QtBinding() {
  model_.Unsubscribe(subscription_);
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
// Change notes: any thread.

void QtBinding::OnChange(const Change& change) {
  const std::string window(change.window);
  std::lock_guard<std::mutex> lock(pending_mu_);
  switch (change.kind) {
    case ChangeKind::Unit:
      pending_.units[{window, std::string(change.unit)}] |= change.aspects;
      break;
    case ChangeKind::GridShape:
    case ChangeKind::GridCells:
    case ChangeKind::GridCurrent:
    case ChangeKind::ListInserted:
    case ChangeKind::ListDeleted:
    case ChangeKind::ListRowChanged:
    case ChangeKind::ListReset:
    case ChangeKind::ListCurrent:
      pending_.tables.insert({window, std::string(change.unit)});
      break;
    case ChangeKind::WindowOpened:
      pending_.openings.emplace_back(window, true);
      break;
    case ChangeKind::WindowClosed:
      pending_.openings.emplace_back(window, false);
      break;
    case ChangeKind::WindowChanged:
      pending_.windows[window] |= change.aspects;
      break;
    case ChangeKind::MenuPopup:
      pending_.menus.emplace_back(window, std::string(change.unit));
      break;
  }
  ScheduleFlush();
}

void QtBinding::ScheduleFlush() {
  // Called with pending_mu_ held.
  if (flush_scheduled_) return;
  flush_scheduled_ = true;
  QMetaObject::invokeMethod(this, &QtBinding::Flush, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Applying the notes: GUI thread.

void QtBinding::Flush() {
  Pending p;
  {
    std::lock_guard<std::mutex> lock(pending_mu_);
    std::swap(p, pending_);
    flush_scheduled_ = false;
  }
  if (p.Empty()) return;
  for (const auto& [window, opened] : p.openings) {
    if (opened) {
      OpenWindow(window);
    } else {
      CloseWindow(window);
    }
  }
  for (const auto& [window, aspects] : p.windows) ApplyWindow(window, aspects);
  for (const auto& [key, aspects] : p.units) {
    WindowView* window = FindWindow(key.first);
    if (window == nullptr) continue;
    auto it = window->units.find(key.second);
    if (it != window->units.end()) ApplyUnit(*window, *it->second, aspects);
  }
  for (const auto& key : p.tables) {
    WindowView* window = FindWindow(key.first);
    if (window == nullptr) continue;
    auto it = window->units.find(key.second);
    if (it != window->units.end()) ApplyTable(*window, *it->second);
  }
  // A menu pops up after the units it refers to are drawn; it does not block this batch.
  for (const auto& [window, menu] : p.menus) ShowMenu(window, menu);
  emit Flushed();
}

void QtBinding::OpenWindow(const std::string& window) {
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
  if (!model_.IsOpen(window)) return;

  const std::string owner_name = model_.Owner(window);
  QWidget* owner = owner_name.empty() ? nullptr : Window(owner_name);
  const bool dialog = !design->owner.empty() || !owner_name.empty();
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
  ApplyWindow(window, aspect::kAll);
  for (const std::string& unit : ref.order) {
    UnitView& u = *ref.units[unit];
    ApplyUnit(ref, u, aspect::kAll);
    if (u.table != nullptr) ApplyTable(ref, u);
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

void QtBinding::ApplyWindow(const std::string& window, unsigned aspects) {
  WindowView* view = FindWindow(window);
  if (view == nullptr) return;
  if (aspects & aspect::kTitle) {
    const QString title = ToQString(model_.Title(window));
    // An empty title would make the window manager show the program's name instead.
    view->top->setWindowTitle(title.isEmpty() ? QStringLiteral(" ") : title);
  }
  if (aspects & aspect::kSize) {
    const QSize size = ClientSize(model_.WindowWidth(window), model_.WindowHeight(window));
    view->top->setFixedSize(size);
  }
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
      widget->setFocusPolicy(Qt::TabFocus);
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
                pending_.units[{w, u}] |= aspect::kChecked;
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
                pending_.units[{w, u}] |= aspect::kPages;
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

void QtBinding::ApplyUnit(WindowView& view, UnitView& unit, unsigned aspects) {
  QWidget* widget = unit.widget;
  if (widget == nullptr) return;
  UnitLook look;
  if (!model_.VisitUnit(view.name, unit.name,
                        [&](const UnitState& s) { look = LookOf(s, aspects); })) {
    return;
  }
  const bool was_applying = applying_;
  applying_ = true;

  if (aspects & aspect::kGeometry) {
    if (unit.separator) {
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

  switch (unit.kind) {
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
      if (aspects & aspect::kPicture) box->SetPicture(PixmapFromBytes(PictureBytes(look.pictures[0])));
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
      if (aspects & aspect::kPicture) {
        for (int i = 0; i < 3; ++i) {
          button->SetStatePicture(static_cast<ImageButton::State>(i),
                                  PixmapFromBytes(PictureBytes(look.pictures[std::size_t(i)])));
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
      const QPixmap pixmap = PixmapFromBytes(model_.BuiltInPicture(look.cursor));
      if (!pixmap.isNull()) {
        widget->setCursor(QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2));
      }
    }
  }
  applying_ = was_applying;
}

void QtBinding::ApplyTable(WindowView& view, UnitView& unit) {
  auto* table = qobject_cast<QTableView*>(unit.widget.data());
  if (table == nullptr || unit.table == nullptr) return;
  const bool was_applying = applying_;
  applying_ = true;
  unit.table->Refresh();
  std::vector<int> widths;
  int current_row = -1;
  int current_col = -1;
  if (unit.kind == UnitKind::Grid) {
    model_.VisitGrid(view.name, unit.name, [&](const GridData& g) {
      for (const GridColumn& c : g.columns) widths.push_back(c.width);
      current_row = g.currentRow - 1;  // view rows skip the header row
      current_col = g.currentCol;
    });
  } else {
    model_.VisitList(view.name, unit.name, [&](const ListData& l) {
      for (const ColumnDecl& c : l.columns) widths.push_back(c.width);
      current_row = l.current;
      current_col = 0;
    });
  }
  QHeaderView* header = table->horizontalHeader();
  for (int i = 0; i < int(widths.size()) && i < header->count(); ++i) {
    // Zero-width columns carry data the user does not see.
    if (widths[std::size_t(i)] <= 0) {
      table->setColumnHidden(i, true);
    } else {
      table->setColumnHidden(i, false);
      if (header->sectionSize(i) != widths[std::size_t(i)]) {
        table->setColumnWidth(i, widths[std::size_t(i)]);
      }
    }
  }
  const QModelIndex target = unit.table->index(current_row, std::max(current_col, 0));
  if (target.isValid()) {
    if (table->currentIndex() != target) table->setCurrentIndex(target);
  } else if (table->currentIndex().isValid()) {
    table->selectionModel()->clearCurrentIndex();
    table->clearSelection();
  }
  applying_ = was_applying;
}

void QtBinding::ShowMenu(const std::string& window, const std::string& menu) {
  WindowView* view = FindWindow(window);
  if (view == nullptr) return;
  const std::vector<std::string> items = model_.MenuItems(window, menu);
  if (items.empty()) return;
  auto* popup = new QMenu(view->top);
  popup->setObjectName(ToQString(menu));
  popup->setAccessibleName(ToQString(menu));
  popup->setAttribute(Qt::WA_DeleteOnClose);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Separators keep their place in the numbering: the handlers count them.
    if (items[i].empty() || items[i] == "-") {
      popup->addSeparator();
      continue;
    }
    QAction* action = popup->addAction(ToQString(items[i]));
    action->setData(int(i));
  }
  FormCatalogue* model = &model_;
  connect(popup, &QMenu::triggered, this, [model, window, menu](QAction* action) {
    model->UserChooseMenuItem(window, menu, action->data().toInt());
  });
  last_menu_ = popup;
  popup->popup(QCursor::pos());
}

std::string QtBinding::PictureBytes(const PictureSlot& slot) const {
  if (!slot.bytes.empty()) return slot.bytes;
  if (!slot.name.empty()) return model_.BuiltInPicture(slot.name);
  return {};
}
