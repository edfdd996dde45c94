// Windows: created afresh from their design, shown main or modal, closed; and popup menus.
#include <algorithm>
#include <utility>

#include "ui/model.h"
#include "ui/model_impl.h"

namespace sms::ui {

// Caches by name under pictureMu: the first request asks pictureSource, or uses an empty string
// when no source is set, and later requests return the cached SharedBytes. A name whose source
// gave nothing therefore stays cached as empty. An empty name returns empty bytes and is never
// cached.
SharedBytes FormCatalogue::Impl::PictureBytes(const std::string& name) {
  if (name.empty()) return {};
  std::lock_guard lock(pictureMu);
  auto it = pictureCache.find(name);
  if (it != pictureCache.end()) return it->second;
  SharedBytes bytes(pictureSource ? pictureSource(name) : std::string());
  pictureCache.emplace(name, bytes);
  return bytes;
}

// Copies the declaration and normalises it. itemValues gets one slot per item: extra declared
// values are dropped and missing ones become nullopt. An out-of-range selected becomes -1.
// selectedPage is clamped, so with 3 pages 7 gives 2 and -1 gives 0; with no pages it is -1. Every
// page starts selectable.
UnitState FormCatalogue::Impl::FromDesign(const UnitDecl& d) {
  UnitState s;
  s.name = d.name;
  s.kind = d.kind;
  s.parent = d.parent;
  s.page = d.page;
  s.x = d.x;
  s.y = d.y;
  s.w = d.w;
  s.h = d.h;
  s.visible = d.visible;
  s.enabled = d.enabled;
  s.text = d.text;
  s.textColor = d.textColor;
  s.backColor = d.backColor;
  s.fontPixels = d.fontPixels;
  s.border = d.border;
  s.inputMode = d.inputMode;
  s.multiLine = d.multiLine;
  s.items = d.items;
  s.itemValues.assign(d.items.size(), std::nullopt);
  for (std::size_t i = 0; i < d.items.size() && i < d.itemValues.size(); ++i) {
    s.itemValues[i] = d.itemValues[i];
  }
  s.selected = (d.selected >= 0 && d.selected < static_cast<int>(d.items.size())) ? d.selected : -1;
  s.checked = d.checked;
  s.dateValue = d.dateValue;
  s.dateFormat = d.dateFormat;
  s.timerPeriod = d.timerPeriod;
  s.pages = d.pages;
  s.pageSelectable.assign(d.pages.size(), true);
  s.selectedPage =
      d.pages.empty() ? -1 : std::clamp(d.selectedPage, 0, static_cast<int>(d.pages.size()) - 1);
  s.menuItems = d.menuItems;
  // A design with fewer picture names than slots fills the rest with its first name. One name
  // therefore fills every slot, and no names leaves every slot untouched.
  for (std::size_t i = 0; i < s.pictures.size(); ++i) {
    if (d.pictures.empty()) break;
    const std::string& name = i < d.pictures.size() ? d.pictures[i] : d.pictures[0];
    s.pictures[i].name = name;
    s.pictures[i].bytes = PictureBytes(name);
  }
  s.cursor = d.cursor;
  // A grid's declared columns become widths plus a single row whose cells hold the column titles.
  // A list view keeps the columns as declared.
  if (d.kind == UnitKind::Grid && !d.columns.empty()) {
    s.grid.columns.resize(d.columns.size());
    s.grid.rows.assign(1, std::vector<GridCell>(d.columns.size()));
    for (std::size_t c = 0; c < d.columns.size(); ++c) {
      s.grid.columns[c].width = d.columns[c].width;
      s.grid.rows[0][c].text = d.columns[c].title;
    }
  }
  if (d.kind == UnitKind::ListView) s.list.columns = d.columns;
  return s;
}

// win.units is indexed in step with decl->units, so both must hold the same number of entries.
void FormCatalogue::Impl::ResetWindow(Win& win) {
  win.title = win.decl->title;
  win.w = win.decl->w;
  win.h = win.decl->h;
  for (std::size_t i = 0; i < win.units.size(); ++i) win.units[i] = FromDesign(win.decl->units[i]);
}

// run false arms each timer unit with period 0, which hands ArmTimer no tick function.
void FormCatalogue::Impl::ArmTimers(Win& win, bool run) {
  for (auto& s : win.units) {
    if (s.kind != UnitKind::Timer) continue;
    ArmTimer(win, s, run ? s.timerPeriod : 0);
  }
}

// The timer key is built from the window and unit names, so arming again addresses the same timer.
// The tick holds only a weak pointer, so a tick that fires after Impl is gone dispatches nothing.
void FormCatalogue::Impl::ArmTimer(const Win& win, const UnitState& s, int period) {
  std::weak_ptr<Impl> weak = weak_from_this();
  Event e;
  e.kind = EventKind::TimerTick;
  e.window = win.decl->name;
  e.unit = s.name;
  std::function<void()> tick;
  if (period > 0) {
    tick = [weak, e] {
      if (auto impl = weak.lock()) impl->Dispatch(e);
    };
  }
  thread->SetTimer(model_detail::TimerKey(win.decl->name, s.name), period, std::move(tick));
}

// Comparing generations makes a window that was closed and reopened count as closed for a waiter
// holding the older generation.
bool FormCatalogue::Impl::StillOpen(std::string_view w, std::uint64_t gen) const {
  std::lock_guard lock(mu);
  const Win* win = FindWin(w);
  return win && win->open && win->generation == gen;
}

// Returns 0 when the window is unknown or already open, otherwise the new generation, which is 1
// or more after the increment. A modal window takes the given owner, or the design's owner when
// none is given; a main window gets none.
std::uint64_t FormCatalogue::Impl::OpenOnThread(std::string_view w, std::string_view owner,
                                                bool modal) {
  Change c;
  std::uint64_t gen = 0;
  std::string name;
  {
    std::lock_guard lock(mu);
    Win* win = FindWin(w);
    if (!win || win->open) return 0;
    ResetWindow(*win);
    win->open = true;
    win->owner = modal ? std::string(owner.empty() ? std::string_view(win->decl->owner) : owner)
                       : std::string();
    gen = ++win->generation;
    ArmTimers(*win, true);
    c.kind = ChangeKind::WindowOpened;
    c.window = win->decl->name;
    name = win->decl->name;
  }
  // Notify and Dispatch run after mu is released, so handlers can call back into the catalogue.
  Notify(c);
  Event e;
  e.kind = EventKind::Created;
  e.window = name;
  Dispatch(e);
  return gen;
}

// ---- menu

void FormCatalogue::ShowMenu(std::string_view w, std::string_view menu) {
  // The Menu kind is checked under mu, but the popup notice is sent unlocked.
  Change c;
  {
    std::lock_guard lock(impl_->mu);
    const UnitState* s = impl_->Find(w, menu);
    if (!s || s->kind != UnitKind::Menu) return;
    c = impl_->UnitChange(w, menu, ChangeKind::MenuPopup);
  }
  impl_->Notify(c);
}
// The empty vector is the default that Read is given alongside the unit's menu items.
std::vector<std::string> FormCatalogue::MenuItems(std::string_view w, std::string_view menu) const {
  return impl_->Read(w, menu, std::vector<std::string>(),
                     [](const UnitState& s) { return s.menuItems; });
}

// ---- windows

void FormCatalogue::OpenMain(std::string_view w) {
  // The name is copied into an owned string for the lambda; whether the window opened is
  // discarded.
  std::string name(w);
  impl_->CallOnThread<bool>([this, name] { return impl_->OpenOnThread(name, {}, false) != 0; },
                            false);
}

// Returns false when the window could not open. Otherwise it blocks in a nested loop until
// StillOpen fails for this generation.
bool FormCatalogue::OpenModal(std::string_view w, std::string_view owner) {
  std::string name(w), own(owner);
  return impl_->CallOnThread<bool>(
      [this, name, own] {
        const std::uint64_t gen = impl_->OpenOnThread(name, own, true);
        if (gen == 0) return false;
        // A dialog opened during a wait takes the user's input while it is open.
        Impl::LoopScope dialog(*impl_, false);
        thread_.RunNestedLoop([this, &name, gen] { return !impl_->StillOpen(name, gen); });
        return true;
      },
      false);
}

// Closing an unknown or already closed window does nothing. Timers are stopped by rearming them
// with period 0.
void FormCatalogue::Close(std::string_view w) {
  Change c;
  {
    std::lock_guard lock(impl_->mu);
    Impl::Win* win = impl_->FindWin(w);
    if (!win || !win->open) return;
    win->open = false;
    impl_->ArmTimers(*win, false);
    c.kind = ChangeKind::WindowClosed;
    c.window = win->decl->name;
  }
  impl_->Notify(c);
  // Wakes a nested loop waiting for this window, wherever the close came from.
  thread_.Post([] {});
}

// The close is refused while a wait is running or when the window's close query returns false. The
// query is copied out under handlerMu and called unlocked.
bool FormCatalogue::RequestClose(std::string_view w) {
  std::string name(w);
  return impl_->CallOnThread<bool>(
      [this, name] {
        if (impl_->Busy()) return false;
        std::shared_ptr<std::function<bool()>> query;
        {
          std::lock_guard lock(impl_->handlerMu);
          auto it = impl_->closeQueries.find(name);
          if (it != impl_->closeQueries.end()) query = it->second;
        }
        if (query && *query && !(*query)()) return false;
        Close(name);
        return true;
      },
      false);
}

// These readers return false, an empty string or 0 for unknown windows.
bool FormCatalogue::IsOpen(std::string_view w) const {
  std::lock_guard lock(impl_->mu);
  const Impl::Win* win = impl_->FindWin(w);
  return win && win->open;
}
std::string FormCatalogue::Owner(std::string_view w) const {
  std::lock_guard lock(impl_->mu);
  const Impl::Win* win = impl_->FindWin(w);
  return win ? win->owner : std::string();
}
std::string FormCatalogue::Title(std::string_view w) const {
  std::lock_guard lock(impl_->mu);
  const Impl::Win* win = impl_->FindWin(w);
  return win ? win->title : std::string();
}
// The title is stored and announced whether or not the window is open.
void FormCatalogue::SetTitle(std::string_view w, std::string_view title) {
  Change c;
  {
    std::lock_guard lock(impl_->mu);
    Impl::Win* win = impl_->FindWin(w);
    if (!win) return;
    win->title.assign(title);
    c.kind = ChangeKind::WindowChanged;
    c.window = win->decl->name;
    c.aspects = aspect::kTitle;
  }
  impl_->Notify(c);
}
int FormCatalogue::WindowWidth(std::string_view w) const {
  std::lock_guard lock(impl_->mu);
  const Impl::Win* win = impl_->FindWin(w);
  return win ? win->w : 0;
}
int FormCatalogue::WindowHeight(std::string_view w) const {
  std::lock_guard lock(impl_->mu);
  const Impl::Win* win = impl_->FindWin(w);
  return win ? win->h : 0;
}
// The height is stored as given, without clamping, and the width is left as it is.
void FormCatalogue::SetWindowHeight(std::string_view w, int height) {
  Change c;
  {
    std::lock_guard lock(impl_->mu);
    Impl::Win* win = impl_->FindWin(w);
    if (!win) return;
    win->h = height;
    c.kind = ChangeKind::WindowChanged;
    c.window = win->decl->name;
    c.aspects = aspect::kSize;
  }
  impl_->Notify(c);
}

}  // namespace sms::ui
