#include "ui/qt/binding.h"
#include "ui/qt/key_routing.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>

#include "ui/hints.h"
#include "ui/qt/accessible_names.h"
#include "ui/qt/busy_guard.h"
#include "ui/qt/table_items.h"
#include "ui/qt/unit_look.h"
#include "ui/qt/widget_factory.h"
#include "ui/qt/widgets.h"

namespace sms::ui {

namespace {

// Title bar and borders the design sizes include.
constexpr int kFrameWidth = 6;
constexpr int kFrameHeight = 30;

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
  // Label -> the boxes it names for a screen reader.
  std::map<std::string, std::vector<std::string>> labelled;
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
  for (const std::string& window : model_.WindowNames()) {
    if (model_.IsOpen(window)) batcher_.NoteOpening(window, true);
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
  batcher_.Stop();
  { std::lock_guard<std::mutex> lock(ready_mu_); }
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

QtBinding::UnitView* QtBinding::FindUnit(const std::string& window, const std::string& unit) const {
  WindowView* view = FindWindow(window);
  if (view == nullptr) return nullptr;
  auto it = view->units.find(unit);
  return it == view->units.end() ? nullptr : it->second.get();
}

void QtBinding::OnChange(const Change& change) {
  batcher_.Note(change);
}

// ---------------------------------------------------------------------------------------------
// The reader thread: reads the model for each batch and hands the copy to the GUI thread.

void QtBinding::ReaderLoop() {
  while (batcher_.WaitUntilDue()) {
    {
      // Taking the notes and handing the batch over happen under collect_mu_, so a Flush() on
      // the GUI thread finds every note either still noted or in the ready batch.
      std::lock_guard<std::mutex> collect(collect_mu_);
      ChangeNotes notes = batcher_.Take();
      if (notes.Empty()) continue;  // a Flush() on the GUI thread took them meanwhile
      std::unique_ptr<Batch> batch = Collect(notes);
      std::lock_guard<std::mutex> lock(ready_mu_);
      ready_ = std::move(batch);
    }
    QMetaObject::invokeMethod(this, &QtBinding::ApplyReady, Qt::QueuedConnection);
    {
      std::unique_lock<std::mutex> lock(ready_mu_);
      ready_taken_.wait(lock, [&] { return batcher_.Stopped() || !ready_; });
      if (batcher_.Stopped()) return;
    }
    batcher_.Delivered();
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
    ChangeNotes notes = batcher_.Take();
    if (!notes.Empty()) batch = Collect(notes);
  }
  if (earlier) Apply(*earlier);
  ready_taken_.notify_all();
  if (batch) Apply(*batch);
}

std::unique_ptr<QtBinding::Batch> QtBinding::Collect(ChangeNotes& p) {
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
    const QModelIndex target = unit->table->index(snap.currentRow, std::max(snap.currentColumn, 0));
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
    if (unit != nullptr) ApplyUnit(*FindWindow(u.window), *unit, u.look, u.aspects);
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
    popup->setAccessibleDescription(ToQString(m.menu));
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
    ShowMenuKeys(popup, m.window, m.menu);
    FormCatalogue* model = &model_;
    connect(popup, &QMenu::triggered, this,
            [model, popup, window = m.window, menu = m.menu](QAction* a) {
              // A key chooses an item without closing the menu as a click does; the item's
              // handler may open a message box, which the menu must not stand over.
              popup->close();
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
  top->setAccessibleDescription(ToQString(window));
  if (dialog) top->setWindowModality(Qt::WindowModal);
  top->setAutoFillBackground(true);

  WindowView& ref = *view;
  windows_[window] = std::move(view);
  BuildUnits(ref);
  RouteKeys(model_, window, top);
  ApplyTitle(top, opening.state.title);
  top->setFixedSize(ClientSize(opening.state.w, opening.state.h));
  for (const Batch::UnitRead& u : opening.units) {
    auto it = ref.units.find(u.unit);
    if (it != ref.units.end()) ApplyUnit(ref, *it->second, u.look, u.aspects);
  }
  if (owner != nullptr) {
    const QRect area = owner->frameGeometry();
    top->move(area.center() - QPoint(top->width() / 2, top->height() / 2));
  }
  top->show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) top->raise();
  top->activateWindow();
}

void QtBinding::ApplyUnit(WindowView& view, UnitView& unit, const UnitLook& look,
                          unsigned aspects) {
  ApplyLook(unit.widget, unit.kind, unit.separator, look, aspects);
  if (!(aspects & aspect::kText) || !unit.widget) return;
  // The boxes this label names are read with its current caption.
  auto it = view.labelled.find(unit.name);
  if (it == view.labelled.end()) return;
  for (const std::string& box : it->second) {
    auto named = view.units.find(box);
    if (named != view.units.end() && named->second->widget) {
      named->second->widget->setAccessibleName(unit.widget->accessibleName());
    }
  }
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
  view.labelled = CaptionLabels(*design);
  // First every widget, then the parents: a unit may be declared before its container.
  for (const UnitDecl& decl : design->units) {
    auto unit = std::make_unique<UnitView>();
    unit->name = decl.name;
    unit->kind = decl.kind;
    view.order.push_back(decl.name);
    UnitView& ref = *unit;
    view.units[decl.name] = std::move(unit);
    ref.widget = CreateUnitWidget(model_, view.name, decl);
    if (auto* table = qobject_cast<QTableView*>(ref.widget.data())) {
      ref.table = static_cast<CellTableModel*>(table->model());
    }
    ref.separator = qobject_cast<SeparatorLine*>(ref.widget.data()) != nullptr;
    // A box with no label beside it is named by its hint; a label, once drawn, takes over.
    if (const HintBox* hint = FindHintBox(view.name, decl.name); hint && ref.widget) {
      ref.widget->setAccessibleName(SpokenCaption(std::string(hint->hint)));
    }
    if (decl.kind == UnitKind::TabControl) {
      auto* tabs = static_cast<QTabWidget*>(ref.widget.data());
      for (std::size_t i = 0; i < decl.pages.size(); ++i) {
        auto* page = new QWidget;
        page->setObjectName(ToQString(decl.name + "#" + std::to_string(i)));
        page->setAccessibleDescription(page->objectName());
        tabs->addTab(page, CaptionText(decl.pages[i]));
        NamePage(tabs, int(i), PageName(decl.pages[i], true));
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
    ConnectInput(view.name, unit.name, unit.kind, unit.widget);
    if (auto* table = qobject_cast<QTableView*>(unit.widget.data())) {
      // Rows scrolled into sight are read on demand; later snapshots copy them up front.
      const std::string w = view.name;
      const std::string u = unit.name;
      connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this,
              [this, w, u, table] { NoteRange(w, u, table); });
    }
  }
  // Screen readers on Linux take a box's caption from the label that names it (a drop-down
  // reports its current item as its name), so the label also points at its box. Captions
  // beside boxes carry no '&', so the mnemonic handling this brings changes nothing shown.
  for (const auto& [label, boxes] : view.labelled) {
    auto* caption = qobject_cast<QLabel*>(view.units[label]->widget.data());
    QWidget* box = view.units[boxes.front()]->widget;
    if (caption != nullptr && box != nullptr) caption->setBuddy(box);
  }
}

}  // namespace sms::ui
