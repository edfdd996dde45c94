// Event handlers and the user's input: the User* operations write the state and raise the event
// a user's action raises.
#include <utility>

#include "ui/model.h"
#include "ui/model_impl.h"

namespace sms::ui {

// The user can reach a unit when it is enabled, no modal dialog sits over its window and the
// window thread is not waiting for a request.
bool FormCatalogue::Impl::TakesInput(std::string_view w, std::string_view u) const {
  // A wait loop blocks all input before the mutex is even taken.
  if (Busy()) return false;
  std::lock_guard lock(mu);
  const UnitState* s = Find(w, u);
  if (!s || !s->enabled) return false;
  // Any open window whose owner is w keeps every unit of w from taking input.
  for (const auto& other : windows) {
    if (other.open && other.owner == w) return false;
  }
  return true;
}

// ---- events

int FormCatalogue::On(std::string_view w, std::string_view u, EventKind kind,
                      EventHandler handler) {
  // Unknown names are reported but the handler is still stored; an empty u skips the unit check.
  if (!HasWindow(w) || (!u.empty() && !HasUnit(w, u))) impl_->Report(w, u);
  std::lock_guard lock(impl_->handlerMu);
  // Ids start at 1 and only grow, so Off can find a handler by id whatever key it sits under.
  const int id = impl_->nextHandlerId++;
  impl_->handlers[model_detail::HandlerKey(w, u, kind)].emplace_back(
      id, std::make_shared<EventHandler>(std::move(handler)));
  return id;
}

void FormCatalogue::Off(int handlerId) {
  std::lock_guard lock(impl_->handlerMu);
  for (auto& [key, list] : impl_->handlers) {
    // Every key's list is scanned; an unknown id removes nothing.
    std::erase_if(list, [&](const auto& p) { return p.first == handlerId; });
  }
}

void FormCatalogue::SetCloseQuery(std::string_view w, std::function<bool()> query) {
  std::lock_guard lock(impl_->handlerMu);
  // A second query for the same window replaces the first.
  impl_->closeQueries[std::string(w)] = std::make_shared<std::function<bool()>>(std::move(query));
}

void FormCatalogue::Raise(Event e) {
  if (thread_.IsCurrent()) {
    // On the window thread handlers run now; elsewhere the event is posted and Raise returns
    // before they run.
    impl_->Dispatch(e);
  } else {
    impl_->PostEvent(std::move(e));
  }
}

void FormCatalogue::UserClick(std::string_view w, std::string_view u) {
  // Input the unit cannot take is dropped without any event.
  if (!impl_->TakesInput(w, u)) return;
  const UnitKind kind = Kind(w, u);
  // Check boxes toggle and radio buttons are set before Click is raised, so handlers see the new
  // state.
  if (kind == UnitKind::CheckBox) SetChecked(w, u, !Checked(w, u));
  if (kind == UnitKind::RadioButton) SetChecked(w, u, true);
  Raise(Event{EventKind::Click, std::string(w), std::string(u)});
}

void FormCatalogue::UserSelect(std::string_view w, std::string_view u, int index) {
  if (!impl_->TakesInput(w, u)) return;
  SetSelected(w, u, index);
  Event e{EventKind::SelectionChanged, std::string(w), std::string(u)};
  // The index is read back from the state rather than taken from the argument.
  e.index = Selected(w, u);
  Raise(std::move(e));
}

void FormCatalogue::UserFocus(std::string_view w, std::string_view u, bool gained) {
  if (!impl_->TakesInput(w, u)) return;
  Raise(Event{gained ? EventKind::FocusIn : EventKind::FocusOut, std::string(w), std::string(u)});
}

void FormCatalogue::UserType(std::string_view w, std::string_view u, std::string_view text) {
  if (!impl_->TakesInput(w, u)) return;
  // Typing only sets the text; this method raises no event itself.
  SetText(w, u, text);
}

void FormCatalogue::UserSelectPage(std::string_view w, std::string_view u, int page) {
  // A page that PageSelectable refuses is ignored.
  if (!impl_->TakesInput(w, u) || !PageSelectable(w, u, page)) return;
  SetSelectedPage(w, u, page);
}

void FormCatalogue::UserClickCell(std::string_view w, std::string_view u, int row, int col) {
  if (!impl_->TakesInput(w, u)) return;
  SetCurrentCell(w, u, row, col);
  Event e{EventKind::CellClick, std::string(w), std::string(u)};
  e.row = row;
  e.col = col;
  Raise(std::move(e));
}

void FormCatalogue::UserSetCurrentRow(std::string_view w, std::string_view u, int row) {
  // Only Busy is checked here, so a disabled unit or one under an owned open window still takes
  // the row.
  if (impl_->Busy()) return;
  SetCurrentRow(w, u, row);
}

void FormCatalogue::UserChooseMenuItem(std::string_view w, std::string_view menu, int index) {
  if (impl_->Busy()) return;
  // A menu choice arrives as a Click whose unit is the menu name and whose index is the chosen
  // item.
  Event e{EventKind::Click, std::string(w), std::string(menu)};
  e.index = index;
  Raise(std::move(e));
}

}  // namespace sms::ui
