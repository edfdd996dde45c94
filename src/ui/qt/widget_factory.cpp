/*
 * Builds the Qt widget for each kind of unit in a window design. Grids and list views become a
 * configured QTableView that owns its item model. TopWindow turns a title-bar close into a call to
 * a handler unless closing_allowed is set. Each created widget carries the unit's name as its
 * object name and accessible description, plus any design font size.
 */
#include "ui/qt/widget_factory.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

#include "ui/qt/table_items.h"
#include "ui/qt/widgets.h"

namespace sms::ui {

namespace {

// This height is used as both the default and the minimum row height, so every row is the same
// height.
constexpr int kRowHeight = 22;

QTableView* MakeTableView(bool listView) {
  auto* view = new QTableView;
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(kRowHeight);
  view->verticalHeader()->setMinimumSectionSize(kRowHeight);
  view->horizontalHeader()->setStretchLastSection(false);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setSectionsMovable(false);
  // A minimum section size of 0 lets a column width of 0 hide the column.
  view->horizontalHeader()->setMinimumSectionSize(0);
  // No edit triggers matches CellTableModel::flags(), which never marks a cell editable.
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setWordWrap(false);
  // The Tab key moves focus out of the table instead of from cell to cell.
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

// While closing_allowed is false, the close is refused and only the handler runs. Code that really
// wants the window gone must set the flag before calling close().
void TopWindow::closeEvent(QCloseEvent* event) {
  if (closing_allowed) {
    event->accept();
    return;
  }
  event->ignore();
  if (on_close_) on_close_();
}

QWidget* CreateUnitWidget(FormCatalogue& model, const std::string& window, const UnitDecl& decl) {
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
      // A group box at most 2 pixels in either direction becomes a line. It is vertical when it is
      // thin in width and more than 2 tall, the same test ApplyLook uses for its geometry.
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
      // The item model is parented to the table, so it is destroyed together with the view.
      table->setModel(list ? MakeListItemModel(model, window, decl.name, table)
                           : MakeGridItemModel(model, window, decl.name, table));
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
      // This returns before the naming below, because there is no widget to name.
      return nullptr;  // nothing to draw
  }
  widget->setObjectName(ToQString(decl.name));
  // Code and tests find a widget by its unit name; people hear its caption (set with its look).
  widget->setAccessibleDescription(ToQString(decl.name));
  if (decl.fontPixels > 0) {
    QFont font = widget->font();
    font.setPixelSize(decl.fontPixels);
    widget->setFont(font);
  }
  return widget;
}

}  // namespace sms::ui
