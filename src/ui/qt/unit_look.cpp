/*
 * Copies what a unit shows out of the model into a UnitLook and writes a look into the unit's
 * widget, both governed by an aspect bitmask. ReadLook() copies the unit's fields inside a single
 * VisitUnit() call and resolves pictures and cursor bytes after that call returns. ApplyLook()
 * then works only from the copy: it handles geometry, visibility and enabled state for every
 * widget, and switches on the unit kind for the rest. The file also converts automation date
 * values to and from QDateTime and sets window titles.
 */
#include "ui/qt/unit_look.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QRadioButton>
#include <QTabWidget>
#include <cmath>

#include "ui/qt/accessible_names.h"
#include "ui/qt/widgets.h"

namespace sms::ui {

namespace {

// Run-time bytes take priority over a named built-in picture. A slot with neither yields empty
// bytes, which PixmapFromBytes turns into a null pixmap.
SharedBytes PictureBytes(const FormCatalogue& model, const PictureSlot& slot) {
  if (!slot.bytes.empty()) return slot.bytes;
  if (!slot.name.empty()) return SharedBytes(model.BuiltInPicture(slot.name));
  return {};
}

// Scalar fields are always copied. The item list is copied only for the items or selection aspect,
// and the page vectors only for the pages aspect.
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

// kDefaultColor restores the application palette's active colour for this widget's class. The
// colour is set for both the Active and Inactive groups, so it does not change when the window
// loses focus.
void SetRoleColour(QWidget* widget, QPalette::ColorRole role, Color colour) {
  QPalette pal = widget->palette();
  const QColor value = colour == kDefaultColor
                           ? QApplication::palette(widget).color(QPalette::Active, role)
                           : ColourFromBgr(colour);
  pal.setColor(QPalette::Active, role, value);
  pal.setColor(QPalette::Inactive, role, value);
  widget->setPalette(pal);
}

}  // namespace

UnitLook ReadLook(const FormCatalogue& model, std::string_view w, std::string_view u,
                  unsigned aspects, bool* found) {
  UnitLook look;
  // Only the slots are copied inside the visit. BuiltInPicture() lookups run after VisitUnit()
  // returns.
  std::array<PictureSlot, 3> picture_slots;
  *found = model.VisitUnit(w, u, [&](const UnitState& s) {
    look = LookOf(s, aspects);
    if (aspects & aspect::kPicture) picture_slots = s.pictures;
  });
  // look.pictures records that pictureBytes were filled, and ApplyLook keys picture updates on it.
  if (*found && (aspects & aspect::kPicture)) {
    look.pictures = true;
    for (std::size_t i = 0; i < 3; ++i)
      look.pictureBytes[i] = PictureBytes(model, picture_slots[i]);
  }
  if (*found && (aspects & aspect::kCursor) && !look.cursor.empty()) {
    look.cursorBytes = model.BuiltInPicture(look.cursor);
  }
  return look;
}

// Automation dates count days from 1899-12-30; the fraction is the time of day.
QDateTime DateTimeFromValue(double value) {
  // floor() keeps the fraction non-negative for values before the epoch. For example, 2.5 becomes
  // 1900-01-01 12:00, and -0.25 becomes days -1 with fraction 0.75, which is 1899-12-29 18:00.
  const double days = std::floor(value);
  const double fraction = value - days;
  const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
  const int ms = static_cast<int>(std::llround(fraction * 86400000.0));
  // A fraction just under 1 can round up to 86400000 ms, which would wrap to midnight of the same
  // day. The cap keeps it at 23:59:59.999.
  const QTime time = QTime(0, 0).addMSecs(std::min(ms, 86400000 - 1));
  return QDateTime(date, time);
}

double ValueFromDateTime(const QDateTime& dt) {
  // This inverts DateTimeFromValue: 1899-12-29 18:00 gives days -1 plus fraction 0.75, which is
  // -0.25.
  const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
  const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
  return double(days) + fraction;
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
        // Text is written only when it differs, so a refresh with the same value leaves the box's
        // cursor and edit state alone.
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
      // The static_cast relies on CreateUnitWidget making a ClickLabel for both label kinds.
      auto* label = static_cast<ClickLabel*>(widget);
      if (aspects & aspect::kText) {
        label->setText(CaptionText(look.text));
        label->setAccessibleName(SpokenCaption(look.text));
      }
      if (aspects & aspect::kTextColor) SetRoleColour(label, QPalette::WindowText, look.textColor);
      // Only a non-default colour is passed to the label. With kDefaultColor the label's
      // background is not touched here.
      if ((aspects & aspect::kBackColor) && look.backColor != kDefaultColor) {
        label->SetBackground(ColourFromBgr(look.backColor));
      }
      break;
    }
    case UnitKind::PictureBox: {
      auto* box = static_cast<PictureBox*>(widget);
      // The picture follows look.pictures, which ReadLook sets only when the picture aspect was
      // read.
      if (look.pictures) box->SetPicture(PixmapFromBytes(look.pictureBytes[0]));
      if ((aspects & aspect::kBackColor) && look.backColor != kDefaultColor) {
        SetRoleColour(box, QPalette::Window, look.backColor);
        box->setAutoFillBackground(true);
      }
      break;
    }
    case UnitKind::GroupBox:
      // A thin group box is a SeparatorLine, so the cast fails and the separator gets no title or
      // colour.
      if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (aspects & aspect::kText) {
          group->setTitle(CaptionText(look.text));
          group->setAccessibleName(SpokenCaption(look.text));
        }
        if (aspects & aspect::kTextColor)
          SetRoleColour(group, QPalette::WindowText, look.textColor);
      }
      break;
    case UnitKind::CheckBox:
    case UnitKind::RadioButton: {
      auto* button = static_cast<QAbstractButton*>(widget);
      if (aspects & aspect::kText) {
        button->setText(CaptionText(look.text));
        button->setAccessibleName(SpokenCaption(look.text));
      }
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
      // The list is rebuilt only when its texts differ from the combo's, so an unchanged list
      // keeps the combo as it is.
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
        // A selection outside the list clears the choice. For example, selected = 5 with three
        // items sets index -1.
        combo->setCurrentIndex(look.selected >= 0 && look.selected < combo->count() ? look.selected
                                                                                    : -1);
      }
      break;
    }
    case UnitKind::DatePicker: {
      auto* picker = static_cast<DatePicker*>(widget);
      if (aspects & aspect::kDate) {
        if (!look.dateFormat.empty()) picker->setDisplayFormat(ToQString(look.dateFormat));
        // A date value of 0 is treated as unset, and the picker keeps whatever it shows.
        if (look.dateValue != 0) picker->setDateTime(DateTimeFromValue(look.dateValue));
      }
      break;
    }
    case UnitKind::TabControl: {
      auto* tabs = static_cast<QTabWidget*>(widget);
      if (aspects & aspect::kPages) {
        // Tab texts are written only for tabs that exist on both sides; tabs are never added or
        // removed here.
        for (int i = 0; i < tabs->count() && i < int(look.pages.size()); ++i) {
          tabs->setTabText(i, CaptionText(look.pages[std::size_t(i)]));
        }
        if (look.selectedPage >= 0 && look.selectedPage < tabs->count()) {
          tabs->setCurrentIndex(look.selectedPage);
        }
        for (int i = 0; i < tabs->count() && i < int(look.pageSelectable.size()); ++i) {
          tabs->setTabEnabled(i, look.pageSelectable[std::size_t(i)]);
        }
        for (int i = 0; i < tabs->count() && i < int(look.pages.size()); ++i) {
          // A page beyond the pageSelectable list is named as selectable, matching the tabs left
          // enabled above.
          const bool selectable =
              i >= int(look.pageSelectable.size()) || look.pageSelectable[std::size_t(i)];
          NamePage(tabs, i, PageName(look.pages[std::size_t(i)], selectable));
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
      if (aspects & aspect::kText) {
        button->setText(CaptionText(look.text));
        button->setAccessibleName(SpokenCaption(look.text));
      }
      if (look.pictures) {
        // pictureBytes indices 0..2 are used directly as ImageButton::State values.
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
        // The hotspot is the picture's centre. Bytes that fail to load leave the current cursor in
        // place.
        widget->setCursor(QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2));
      }
    }
  }
}

void ApplyTitle(QWidget* top, const std::string& title) {
  // An empty title would make the window manager show the program's name instead.
  const QString text = ToQString(title);
  // A single space stands in for an empty title.
  top->setWindowTitle(text.isEmpty() ? QStringLiteral(" ") : text);
  top->setAccessibleName(SpokenCaption(title));
}

}  // namespace sms::ui
