// Properties of single units: geometry, texts, pictures, drop-downs, dates, check boxes, tab
// controls and timers.
#include <algorithm>
#include <ostream>
#include <utility>

#include "ui/model.h"
#include "ui/model_impl.h"

namespace sms::ui {

// Runs later from a posted task. If the selected page is selectable again by then, nothing
// happens; otherwise the lowest-numbered selectable page is chosen, and if none is selectable the
// selection stays.
void FormCatalogue::Impl::LeaveLockedPage(std::string_view w, std::string_view u) {
  Batch b;
  {
    std::lock_guard lock(mu);
    UnitState* s = Find(w, u);
    // The unit may be gone by the time the task runs.
    if (!s) return;
    const int sel = s->selectedPage;
    if (sel >= 0 && sel < static_cast<int>(s->pageSelectable.size()) &&
        s->pageSelectable[static_cast<std::size_t>(sel)]) {
      return;
    }
    for (int p = 0; p < static_cast<int>(s->pageSelectable.size()); ++p) {
      if (s->pageSelectable[static_cast<std::size_t>(p)]) {
        SelectPage(w, u, *s, p, b);
        break;
      }
    }
  }
  // The batch is handed on only after the mutex has been released.
  Deliver(b);
}

// The caller must hold the lock and deliver the batch. Choosing an out-of-range page or the page
// already selected records nothing, so no PageChanged event fires for a reselect.
void FormCatalogue::Impl::SelectPage(std::string_view w, std::string_view u, UnitState& s, int page,
                                     Batch& b) {
  if (page < 0 || page >= static_cast<int>(s.pages.size()) || page == s.selectedPage) return;
  s.selectedPage = page;
  b.changes.push_back(UnitChange(w, u, ChangeKind::Unit, aspect::kPages));
  Event e;
  e.kind = EventKind::PageChanged;
  e.window = std::string(w);
  e.unit = std::string(u);
  e.index = page;
  b.events.push_back(std::move(e));
}

// ---- every unit

bool FormCatalogue::Enabled(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, false, [](const UnitState& s) { return s.enabled; });
}
void FormCatalogue::SetEnabled(std::string_view w, std::string_view u, bool enabled) {
  // The aspect names what changed. The callback returns whether anything was written, as SetText
  // shows by returning false for an unknown drop-down item.
  impl_->Write(w, u, aspect::kEnabled, [&](UnitState& s, auto&) {
    s.enabled = enabled;
    return true;
  });
}
bool FormCatalogue::Visible(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, false, [](const UnitState& s) { return s.visible; });
}
void FormCatalogue::SetVisible(std::string_view w, std::string_view u, bool visible) {
  impl_->Write(w, u, aspect::kVisible, [&](UnitState& s, auto&) {
    s.visible = visible;
    return true;
  });
}
Rect FormCatalogue::Geometry(std::string_view w, std::string_view u) const {
  // Geometry is read from four separate fields; each setter below moves one of them and reports
  // kGeometry.
  return impl_->Read(w, u, Rect{}, [](const UnitState& s) { return Rect{s.x, s.y, s.w, s.h}; });
}
void FormCatalogue::SetLeft(std::string_view w, std::string_view u, int x) {
  impl_->Write(w, u, aspect::kGeometry, [&](UnitState& s, auto&) {
    s.x = x;
    return true;
  });
}
void FormCatalogue::SetTop(std::string_view w, std::string_view u, int y) {
  impl_->Write(w, u, aspect::kGeometry, [&](UnitState& s, auto&) {
    s.y = y;
    return true;
  });
}
void FormCatalogue::SetWidth(std::string_view w, std::string_view u, int width) {
  impl_->Write(w, u, aspect::kGeometry, [&](UnitState& s, auto&) {
    s.w = width;
    return true;
  });
}
void FormCatalogue::SetHeight(std::string_view w, std::string_view u, int height) {
  impl_->Write(w, u, aspect::kGeometry, [&](UnitState& s, auto&) {
    s.h = height;
    return true;
  });
}
void FormCatalogue::SetGeometry(std::string_view w, std::string_view u, Rect r) {
  impl_->Write(w, u, aspect::kGeometry, [&](UnitState& s, auto&) {
    s.x = r.x;
    s.y = r.y;
    s.w = r.w;
    s.h = r.h;
    return true;
  });
}

// ---- texts

std::string FormCatalogue::Text(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, std::string(), [](const UnitState& s) {
    // A drop-down's text is its selected item, empty when nothing is selected.
    if (s.kind == UnitKind::DropDown) {
      return s.selected >= 0 && s.selected < static_cast<int>(s.items.size())
                 ? s.items[static_cast<std::size_t>(s.selected)]
                 : std::string();
    }
    return s.text;
  });
}
void FormCatalogue::SetText(std::string_view w, std::string_view u, std::string_view text) {
  // Both aspects are passed because a drop-down changes its selection while other units change
  // their text.
  impl_->Write(w, u, aspect::kText | aspect::kSelection, [&](UnitState& s, auto&) {
    if (s.kind == UnitKind::DropDown) {
      // A drop-down never takes free text: the first item equal to it is selected, and an unknown
      // text leaves the selection as it was.
      auto it = std::find(s.items.begin(), s.items.end(), text);
      if (it == s.items.end()) return false;
      s.selected = static_cast<int>(it - s.items.begin());
      return true;
    }
    s.text.assign(text);
    return true;
  });
}
Color FormCatalogue::TextColor(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, kDefaultColor, [](const UnitState& s) { return s.textColor; });
}
void FormCatalogue::SetTextColor(std::string_view w, std::string_view u, Color c) {
  impl_->Write(w, u, aspect::kTextColor, [&](UnitState& s, auto&) {
    s.textColor = c;
    return true;
  });
}
Color FormCatalogue::BackColor(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, kDefaultColor, [](const UnitState& s) { return s.backColor; });
}
void FormCatalogue::SetBackColor(std::string_view w, std::string_view u, Color c) {
  impl_->Write(w, u, aspect::kBackColor, [&](UnitState& s, auto&) {
    s.backColor = c;
    return true;
  });
}
InputMode FormCatalogue::Mode(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, InputMode::Normal, [](const UnitState& s) { return s.inputMode; });
}
void FormCatalogue::SetInputMode(std::string_view w, std::string_view u, InputMode mode) {
  impl_->Write(w, u, aspect::kInputMode, [&](UnitState& s, auto&) {
    s.inputMode = mode;
    return true;
  });
}

// ---- pictures

const std::string& SharedBytes::Empty() {
  static const std::string empty;
  return empty;
}

// Prints at most the first 200 bytes; a 500-byte picture prints 200 bytes, an ellipsis after the
// closing quote, then (500 bytes).
void PrintTo(const SharedBytes& bytes, std::ostream* out) {
  // Test failures show the bytes; a large picture is cut short.
  const std::string& b = bytes.str();
  *out << '"' << b.substr(0, 200) << (b.size() > 200 ? "\"..." : "\"") << " (" << b.size()
       << " bytes)";
}

void FormCatalogue::SetPicture(std::string_view w, std::string_view u, std::string bytes) {
  SetPicture(w, u, SharedBytes(std::move(bytes)));
}
// The name of each slot is cleared so the slot holds only the given bytes.
void FormCatalogue::SetPicture(std::string_view w, std::string_view u, SharedBytes bytes) {
  // The states of an image button share one copy of the picture.
  impl_->Write(w, u, aspect::kPicture, [&](UnitState& s, auto&) {
    for (auto& p : s.pictures) {
      p.name.clear();
      p.bytes = bytes;
    }
    return true;
  });
}
void FormCatalogue::SetPicture(std::string_view w, std::string_view u, int state,
                               std::string bytes) {
  // Three picture slots, states 0 to 2; other states are dropped before the lock is taken.
  if (state < 0 || state >= 3) return;
  SharedBytes shared(std::move(bytes));
  impl_->Write(w, u, aspect::kPicture, [&](UnitState& s, auto&) {
    auto& p = s.pictures[static_cast<std::size_t>(state)];
    p.name.clear();
    p.bytes = shared;
    return true;
  });
}
PictureSlot FormCatalogue::Picture(std::string_view w, std::string_view u, int state) const {
  // An out-of-range state gives an empty slot.
  if (state < 0 || state >= 3) return {};
  return impl_->Read(w, u, PictureSlot{}, [&](const UnitState& s) {
    return s.pictures[static_cast<std::size_t>(state)];
  });
}
void FormCatalogue::SetCursor(std::string_view w, std::string_view u, std::string_view name) {
  impl_->Write(w, u, aspect::kCursor, [&](UnitState& s, auto&) {
    s.cursor.assign(name);
    return true;
  });
}

// ---- drop-down

void FormCatalogue::ClearItems(std::string_view w, std::string_view u) {
  // Items and their values are cleared together, and the selection goes with them because its
  // index no longer names an item.
  impl_->Write(w, u, aspect::kItems | aspect::kSelection, [&](UnitState& s, auto&) {
    s.items.clear();
    s.itemValues.clear();
    s.selected = -1;
    return true;
  });
}
int FormCatalogue::AddItem(std::string_view w, std::string_view u, std::string_view text,
                           std::optional<int> value) {
  int index = -1;
  // Items and itemValues are appended in step so an item's index also indexes its value; -1 is
  // returned if the callback does not run.
  impl_->Write(w, u, aspect::kItems, [&](UnitState& s, auto&) {
    s.items.emplace_back(text);
    s.itemValues.push_back(value);
    index = static_cast<int>(s.items.size()) - 1;
    return true;
  });
  return index;
}
int FormCatalogue::ItemCount(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, 0, [](const UnitState& s) { return static_cast<int>(s.items.size()); });
}
std::string FormCatalogue::ItemText(std::string_view w, std::string_view u, int index) const {
  return impl_->Read(w, u, std::string(), [&](const UnitState& s) {
    return index >= 0 && index < static_cast<int>(s.items.size())
               ? s.items[static_cast<std::size_t>(index)]
               : std::string();
  });
}
// 0 both for an item without a value and for a bad index; ItemHasValue tells these apart from a
// stored 0.
int FormCatalogue::ItemValue(std::string_view w, std::string_view u, int index) const {
  return impl_->Read(w, u, 0, [&](const UnitState& s) {
    if (index < 0 || index >= static_cast<int>(s.itemValues.size())) return 0;
    return s.itemValues[static_cast<std::size_t>(index)].value_or(0);
  });
}
bool FormCatalogue::ItemHasValue(std::string_view w, std::string_view u, int index) const {
  return impl_->Read(w, u, false, [&](const UnitState& s) {
    if (index < 0 || index >= static_cast<int>(s.itemValues.size())) return false;
    return s.itemValues[static_cast<std::size_t>(index)].has_value();
  });
}
int FormCatalogue::Selected(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, -1, [](const UnitState& s) { return s.selected; });
}
void FormCatalogue::SetSelected(std::string_view w, std::string_view u, int index) {
  impl_->Write(w, u, aspect::kSelection, [&](UnitState& s, auto&) {
    // An out-of-range index clears the selection rather than being ignored.
    s.selected = index >= 0 && index < static_cast<int>(s.items.size()) ? index : -1;
    return true;
  });
}

// ---- date-time picker

double FormCatalogue::DateValue(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, 0.0, [](const UnitState& s) { return s.dateValue; });
}
void FormCatalogue::SetDateValue(std::string_view w, std::string_view u, double value) {
  impl_->Write(w, u, aspect::kDate, [&](UnitState& s, auto&) {
    s.dateValue = value;
    return true;
  });
}
std::string FormCatalogue::DateFormat(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, std::string(), [](const UnitState& s) { return s.dateFormat; });
}
void FormCatalogue::SetDateFormat(std::string_view w, std::string_view u, std::string_view format) {
  impl_->Write(w, u, aspect::kDate, [&](UnitState& s, auto&) {
    s.dateFormat.assign(format);
    return true;
  });
}

// ---- check box, radio button

bool FormCatalogue::Checked(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, false, [](const UnitState& s) { return s.checked; });
}
void FormCatalogue::SetChecked(std::string_view w, std::string_view u, bool checked) {
  // Takes the lock itself instead of using Write because ticking a radio button also changes other
  // units, all of whose changes go into one batch.
  Impl::Batch b;
  {
    std::lock_guard lock(impl_->mu);
    UnitState* s = impl_->Find(w, u);
    if (!s) return;
    // The change is recorded even if the value did not change; unticking, or any other kind of
    // unit, affects only this unit.
    s->checked = checked;
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::Unit, aspect::kChecked));
    if (checked && s->kind == UnitKind::RadioButton) {
      // One radio button of a group is ticked: the group is the buttons of the same container.
      Impl::Win* win = impl_->FindWin(w);
      for (auto& o : win->units) {
        // Skips this button, other kinds and buttons already unticked; only those found ticked get
        // a change.
        if (&o == s || o.kind != UnitKind::RadioButton || !o.checked) continue;
        if (o.parent != s->parent || o.page != s->page) continue;
        o.checked = false;
        b.changes.push_back(impl_->UnitChange(w, o.name, ChangeKind::Unit, aspect::kChecked));
      }
    }
  }
  impl_->Deliver(b);
}

// ---- tab control

int FormCatalogue::SelectedPage(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, -1, [](const UnitState& s) { return s.selectedPage; });
}
void FormCatalogue::SetSelectedPage(std::string_view w, std::string_view u, int page) {
  // Aspect 0: SelectPage records its own change and event, and only when the page actually
  // changes.
  impl_->Write(w, u, 0, [&](UnitState& s, Impl::Batch& b) {
    impl_->SelectPage(w, u, s, page, b);
    return true;
  });
}
int FormCatalogue::PageCount(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, 0, [](const UnitState& s) { return static_cast<int>(s.pages.size()); });
}
bool FormCatalogue::PageSelectable(std::string_view w, std::string_view u, int page) const {
  return impl_->Read(w, u, false, [&](const UnitState& s) {
    return page >= 0 && page < static_cast<int>(s.pageSelectable.size()) &&
           s.pageSelectable[static_cast<std::size_t>(page)];
  });
}
void FormCatalogue::SetPageSelectable(std::string_view w, std::string_view u, int page,
                                      bool selectable) {
  impl_->Write(w, u, aspect::kPages, [&](UnitState& s, Impl::Batch&) {
    // A page outside the list returns false.
    if (page < 0 || page >= static_cast<int>(s.pageSelectable.size())) return false;
    s.pageSelectable[static_cast<std::size_t>(page)] = selectable;
    if (!selectable && s.selectedPage == page) {
      // The user must not be left on a locked page. Pages are locked and unlocked in runs
      // (all but the login page at start, the reverse after login), so the move waits until
      // the run is over: moving at once would pass through pages that are about to be locked
      // and raise page changes for them.
      std::weak_ptr<Impl> weak = impl_;
      thread_.Post([weak, w = std::string(w), u = std::string(u)] {
        if (auto impl = weak.lock()) impl->LeaveLockedPage(w, u);
      });
    }
    return true;
  });
}

// ---- timer

int FormCatalogue::TimerPeriod(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, 0, [](const UnitState& s) { return s.timerPeriod; });
}
void FormCatalogue::SetTimerPeriod(std::string_view w, std::string_view u, int periodMs) {
  Impl::Batch b;
  {
    std::lock_guard lock(impl_->mu);
    UnitState* s = impl_->Find(w, u);
    // Units that are not timers are left untouched.
    if (!s || s->kind != UnitKind::Timer) return;
    // Negative periods become 0, e.g. -50 is stored as 0.
    s->timerPeriod = std::max(periodMs, 0);
    Impl::Win* win = impl_->FindWin(w);
    // Armed inside the lock so that two threads re-arming one timer leave it as the model says.
    if (win->open) impl_->ArmTimer(*win, *s, s->timerPeriod);
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::Unit, aspect::kTimer));
  }
  impl_->Deliver(b);
}

}  // namespace sms::ui
