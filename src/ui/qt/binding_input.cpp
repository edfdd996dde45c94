// Connects the widgets' signals to the model's User* operations: what the user does on a widget
// goes into the model, which raises the events the handlers listen to.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

#include "ui/qt/binding.h"
#include "ui/qt/unit_look.h"
#include "ui/qt/widgets.h"

namespace sms::ui {

// Wires one unit's widget by its kind. Each lambda copies the window and unit names, so it does
// not depend on the caller's strings. `this` is the context object, so the connections end with
// the binding. Kinds not listed get no input wiring.
void QtBinding::ConnectInput(const std::string& w, const std::string& u, UnitKind kind,
                             QWidget* widget) {
  FormCatalogue* model = &model_;
  switch (kind) {
    case UnitKind::EditBox:
      if (auto* box = qobject_cast<EditBox*>(widget)) {
        // textEdited is emitted only for the user's typing, not for setText, so the binding's own
        // writes need no applying_ check here.
        connect(box, &QLineEdit::textEdited, this,
                [model, w, u](const QString& text) { model->SetText(w, u, FromQString(text)); });
        connect(box, &EditBox::FocusGained, this, [model, w, u] { model->UserFocus(w, u, true); });
        connect(box, &EditBox::FocusLost, this, [model, w, u] { model->UserFocus(w, u, false); });
      } else if (auto* multi = qobject_cast<MultiLineEditBox*>(widget)) {
        connect(multi, &QPlainTextEdit::textChanged, this, [this, model, multi, w, u] {
          // textChanged also fires when the binding writes the text during a batch; applying_
          // keeps that echo out of the model.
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
      // clicked is not emitted by setChecked, so redrawing the tick does not come back as a click.
      connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this,
              [this, model, w, u] {
                model->UserClick(w, u);
                // The model decides the tick; draw what it decided.
                batcher_.NoteUnit(w, u, aspect::kChecked);
              });
      break;
    case UnitKind::DropDown:
      // activated comes only from the user's choice, not from setCurrentIndex, so drawing the
      // selection raises nothing.
      connect(static_cast<QComboBox*>(widget), &QComboBox::activated, this,
              [model, w, u](int index) { model->UserSelect(w, u, index); });
      break;
    case UnitKind::DatePicker:
      connect(static_cast<DatePicker*>(widget), &QDateTimeEdit::dateTimeChanged, this,
              [this, model, w, u](const QDateTime& dt) {
                // dateTimeChanged fires for programmatic changes too, hence the applying_ check.
                if (!applying_) model->SetDateValue(w, u, ValueFromDateTime(dt));
              });
      break;
    case UnitKind::TabControl:
      connect(static_cast<QTabWidget*>(widget), &QTabWidget::currentChanged, this,
              [this, model, w, u](int page) {
                // currentChanged reports -1 when no page is current; that and the binding's own
                // page changes are not passed on.
                if (applying_ || page < 0) return;
                model->UserSelectPage(w, u, page);
                // A locked page is refused by the model: show whatever page it kept.
                batcher_.NoteUnit(w, u, aspect::kPages);
              });
      break;
    case UnitKind::ImageButton: {
      auto* button = static_cast<ImageButton*>(widget);
      connect(button, &QAbstractButton::clicked, this, [model, w, u] { model->UserClick(w, u); });
      // A press and release raise ButtonDown and ButtonUp directly through Raise. Qt then emits
      // clicked after released, so one click gives ButtonDown, ButtonUp, then UserClick.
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
        // Grid rows reach the model one-based and columns zero-based: the cell Qt calls (0, 2)
        // arrives as row 1, column 2.
        model->UserClickCell(w, u, index.row() + 1, index.column());
      });
      connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
              [this, model, w, u](const QModelIndex& current) {
                if (applying_) return;
                // An invalid index means nothing is current any more, and the model is told (-1,
                // -1).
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
                // List views pass the zero-based row unchanged, unlike the grid above, or -1 when
                // no row is current.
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
                // A right-click below the last row still raises the event, with row -1 and no
                // selection change.
                e.row = index.isValid() ? index.row() : -1;
                model->Raise(std::move(e));
              });
      break;
    }
    default:
      break;
  }
}

}  // namespace sms::ui
