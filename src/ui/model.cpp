#include "ui/model.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <set>
#include <utility>

#include "ui/pictures.h"

namespace {

struct SvHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <class V>
using NameMap = std::unordered_map<std::string, V, SvHash, std::equal_to<>>;

const std::string kEmpty;

std::string TimerKey(std::string_view w, std::string_view u) {
  std::string k(w);
  k += '/';
  k += u;
  return k;
}

std::string HandlerKey(std::string_view w, std::string_view u, EventKind kind) {
  std::string k(w);
  k += '\x1f';
  k += u;
  k += '\x1f';
  k += std::to_string(static_cast<int>(kind));
  return k;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rows of a list view.

const std::string& ListRow::Cell(int col) const {
  if (col < 0 || col >= static_cast<int>(cells.size())) return kEmpty;
  return cells[static_cast<std::size_t>(col)];
}

void ListRow::SetCell(int col, std::string_view text) {
  if (col < 0) return;
  if (col >= static_cast<int>(cells.size())) cells.resize(static_cast<std::size_t>(col) + 1);
  cells[static_cast<std::size_t>(col)].assign(text);
}

int ListData::Find(int col, std::string_view text) const {
  for (int i = 0; i < RowCount(); ++i) {
    if (rows[static_cast<std::size_t>(i)].Cell(col) == text) return i;
  }
  return -1;
}

int ListData::Insert(int index) {
  index = std::clamp(index, 0, RowCount());
  ListRow row;
  row.id = nextId++;
  row.cells.resize(columns.size());
  rows.insert(rows.begin() + index, std::move(row));
  if (current >= index) ++current;
  return index;
}

void ListData::Delete(int index) {
  if (index < 0 || index >= RowCount()) return;
  rows.erase(rows.begin() + index);
  if (current == index) {
    current = -1;
  } else if (current > index) {
    --current;
  }
}

void ListData::Clear() {
  rows.clear();
  current = -1;
}

std::uint64_t ListData::CurrentId() const {
  if (current < 0 || current >= RowCount()) return 0;
  return rows[static_cast<std::size_t>(current)].id;
}

// ---------------------------------------------------------------------------------------------
// The model's state.

struct FormCatalogue::Impl : std::enable_shared_from_this<FormCatalogue::Impl> {
  struct Win {
    const WindowDecl* decl = nullptr;
    std::string title;
    int w = 0, h = 0;
    bool open = false;
    std::string owner;
    std::uint64_t generation = 0;
    std::vector<UnitState> units;  // parallel to decl->units
    NameMap<std::size_t> index;
  };

  // Changes and events gathered under the mutex, delivered after it is released.
  struct Batch {
    std::vector<Change> changes;
    std::vector<Event> events;  // always posted to the window thread
  };

  FormCatalogue* self = nullptr;
  WindowThread* thread = nullptr;
  Services services;
  std::vector<WindowDecl> decls;

  mutable std::mutex mu;
  std::vector<Win> windows;
  NameMap<std::size_t> windowIndex;

  std::mutex pictureMu;
  std::function<std::string(std::string_view)> pictureSource;
  NameMap<std::string> pictureCache;

  std::mutex handlerMu;
  int nextHandlerId = 1;
  NameMap<std::vector<std::pair<int, std::shared_ptr<EventHandler>>>> handlers;
  NameMap<std::shared_ptr<std::function<bool()>>> closeQueries;

  std::mutex observerMu;
  int nextObserverId = 1;
  std::shared_ptr<const std::vector<std::pair<int, Observer>>> observers =
      std::make_shared<std::vector<std::pair<int, Observer>>>();

  mutable std::mutex reportMu;
  mutable std::set<std::string> reported;

  // -- lookup (mu held)

  void Report(std::string_view w, std::string_view u) const {
    std::string key(w);
    if (!u.empty()) key += "." + std::string(u);
    std::lock_guard lock(reportMu);
    if (reported.insert(key).second) {
      std::fprintf(stderr, "window model: no unit %s\n", key.c_str());
    }
  }

  Win* FindWin(std::string_view w) {
    auto it = windowIndex.find(w);
    if (it == windowIndex.end()) {
      Report(w, {});
      return nullptr;
    }
    return &windows[it->second];
  }
  const Win* FindWin(std::string_view w) const { return const_cast<Impl*>(this)->FindWin(w); }

  UnitState* Find(std::string_view w, std::string_view u) {
    Win* win = FindWin(w);
    if (!win) return nullptr;
    auto it = win->index.find(u);
    if (it == win->index.end()) {
      Report(w, u);
      return nullptr;
    }
    return &win->units[it->second];
  }
  const UnitState* Find(std::string_view w, std::string_view u) const {
    return const_cast<Impl*>(this)->Find(w, u);
  }
  const UnitDecl& DeclOf(const Win& win, const UnitState& s) const {
    return win.decl->units[static_cast<std::size_t>(&s - win.units.data())];
  }

  // -- changes

  Change UnitChange(std::string_view w, std::string_view u, ChangeKind kind, unsigned aspects = 0) {
    // Point at the design's names, which live as long as the model.
    const Win* win = FindWin(w);
    Change c;
    c.kind = kind;
    c.aspects = aspects;
    if (win) {
      c.window = win->decl->name;
      auto it = win->index.find(u);
      if (it != win->index.end()) c.unit = win->decl->units[it->second].name;
    }
    return c;
  }

  void Notify(const Change& c) {
    std::shared_ptr<const std::vector<std::pair<int, Observer>>> obs;
    {
      std::lock_guard lock(observerMu);
      obs = observers;
    }
    for (const auto& [id, fn] : *obs) fn(c);
  }

  void Deliver(Batch& b) {
    for (const auto& c : b.changes) Notify(c);
    for (auto& e : b.events) PostEvent(std::move(e));
  }

  // -- events

  void Dispatch(const Event& e) {
    std::vector<std::shared_ptr<EventHandler>> list;
    {
      std::lock_guard lock(handlerMu);
      auto it = handlers.find(HandlerKey(e.window, e.unit, e.kind));
      if (it == handlers.end()) return;
      for (auto& [id, h] : it->second) list.push_back(h);
    }
    for (auto& h : list) {
      try {
        (*h)(e);
      } catch (const std::exception& ex) {
        std::fprintf(stderr, "window model: handler of %s.%s failed: %s\n", e.window.c_str(),
                     e.unit.c_str(), ex.what());
      } catch (...) {
        std::fprintf(stderr, "window model: handler of %s.%s failed\n", e.window.c_str(),
                     e.unit.c_str());
      }
    }
  }

  void PostEvent(Event e) {
    std::weak_ptr<Impl> weak = weak_from_this();
    thread->Post([weak, e = std::move(e)] {
      if (auto impl = weak.lock()) impl->Dispatch(e);
    });
  }

  // -- windows (mu held)

  std::string PictureBytes(const std::string& name) {
    if (name.empty()) return {};
    std::lock_guard lock(pictureMu);
    auto it = pictureCache.find(name);
    if (it != pictureCache.end()) return it->second;
    std::string bytes = pictureSource ? pictureSource(name) : std::string();
    pictureCache.emplace(name, bytes);
    return bytes;
  }

  UnitState FromDesign(const UnitDecl& d) {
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
    s.selected =
        (d.selected >= 0 && d.selected < static_cast<int>(d.items.size())) ? d.selected : -1;
    s.checked = d.checked;
    s.dateValue = d.dateValue;
    s.dateFormat = d.dateFormat;
    s.timerPeriod = d.timerPeriod;
    s.pages = d.pages;
    s.pageSelectable.assign(d.pages.size(), true);
    s.selectedPage =
        d.pages.empty() ? -1 : std::clamp(d.selectedPage, 0, static_cast<int>(d.pages.size()) - 1);
    s.menuItems = d.menuItems;
    for (std::size_t i = 0; i < s.pictures.size(); ++i) {
      if (d.pictures.empty()) break;
      const std::string& name = i < d.pictures.size() ? d.pictures[i] : d.pictures[0];
      s.pictures[i].name = name;
      s.pictures[i].bytes = PictureBytes(name);
    }
    s.cursor = d.cursor;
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

  void ResetWindow(Win& win) {
    win.title = win.decl->title;
    win.w = win.decl->w;
    win.h = win.decl->h;
    for (std::size_t i = 0; i < win.units.size(); ++i)
      win.units[i] = FromDesign(win.decl->units[i]);
  }

  void ArmTimers(Win& win, bool run) {
    for (auto& s : win.units) {
      if (s.kind != UnitKind::Timer) continue;
      ArmTimer(win, s, run ? s.timerPeriod : 0);
    }
  }

  void ArmTimer(const Win& win, const UnitState& s, int period) {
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
    thread->SetTimer(TimerKey(win.decl->name, s.name), period, std::move(tick));
  }

  // Opens a window on the window thread; returns its generation, 0 when it was already open.
  std::uint64_t OpenOnThread(std::string_view w, std::string_view owner, bool modal) {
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
    Notify(c);
    Event e;
    e.kind = EventKind::Created;
    e.window = name;
    Dispatch(e);
    return gen;
  }

  bool StillOpen(std::string_view w, std::uint64_t gen) const {
    std::lock_guard lock(mu);
    const Win* win = FindWin(w);
    return win && win->open && win->generation == gen;
  }

  // Runs fn on the window thread and waits for it (at once when already there).
  template <class R>
  R CallOnThread(std::function<R()> fn, R fallback) {
    if (thread->IsCurrent()) return fn();
    struct Wait {
      std::mutex m;
      std::condition_variable cv;
      bool done = false;
      R value;
    };
    auto wait = std::make_shared<Wait>();
    wait->value = fallback;
    std::weak_ptr<Impl> weak = weak_from_this();
    thread->Post([weak, wait, fn = std::move(fn)] {
      R r = wait->value;
      if (auto impl = weak.lock()) r = fn();
      {
        std::lock_guard lock(wait->m);
        wait->value = r;
        wait->done = true;
      }
      wait->cv.notify_all();
    });
    std::unique_lock lock(wait->m);
    wait->cv.wait(lock, [&] { return wait->done; });
    return wait->value;
  }

  // -- generic unit access

  template <class F>
  void Write(std::string_view w, std::string_view u, unsigned aspects, F&& f) {
    Batch b;
    {
      std::lock_guard lock(mu);
      UnitState* s = Find(w, u);
      if (!s) return;
      if (!f(*s, b)) return;
      if (aspects) b.changes.push_back(UnitChange(w, u, ChangeKind::Unit, aspects));
    }
    Deliver(b);
  }

  template <class R, class F>
  R Read(std::string_view w, std::string_view u, R fallback, F&& f) const {
    std::lock_guard lock(mu);
    const UnitState* s = Find(w, u);
    if (!s) return fallback;
    return f(*s);
  }

  // -- grids (mu held)

  static void ClipRect(const GridData& g, int& r1, int& c1, int& r2, int& c2) {
    r1 = std::max(r1, 0);
    c1 = std::max(c1, 0);
    r2 = std::min(r2, g.RowCount() - 1);
    c2 = std::min(c2, g.ColumnCount() - 1);
  }

  static void ResizeRows(GridData& g, int rows) {
    rows = std::max(rows, 0);
    const std::size_t old = g.rows.size();
    g.rows.resize(static_cast<std::size_t>(rows));
    for (std::size_t r = old; r < g.rows.size(); ++r) {
      g.rows[r].resize(g.columns.size());
      if (r == 0) continue;
      for (std::size_t c = 0; c < g.columns.size(); ++c) g.rows[r][c].isTick = g.columns[c].tickBox;
    }
    if (g.currentRow >= rows) {
      g.currentRow = -1;
      g.currentCol = -1;
    }
  }

  static void ResizeColumns(GridData& g, int cols) {
    cols = std::max(cols, 0);
    g.columns.resize(static_cast<std::size_t>(cols));
    for (auto& row : g.rows) row.resize(g.columns.size());
    if (g.currentCol >= cols) {
      g.currentRow = -1;
      g.currentCol = -1;
    }
  }

  // -- list views (mu held)

  void ListCurrentChanged(std::string_view w, std::string_view u, const ListData& l,
                          std::uint64_t before, Batch& b) {
    if (l.CurrentId() == before) return;
    b.changes.push_back(UnitChange(w, u, ChangeKind::ListCurrent));
    Event e;
    e.kind = EventKind::CurrentRowChanged;
    e.window = std::string(w);
    e.unit = std::string(u);
    e.row = l.current;
    b.events.push_back(std::move(e));
  }

  template <class F>
  void WriteList(std::string_view w, std::string_view u, F&& f) {
    Batch b;
    {
      std::lock_guard lock(mu);
      UnitState* s = Find(w, u);
      if (!s || s->kind != UnitKind::ListView) return;
      const std::uint64_t before = s->list.CurrentId();
      f(s->list, b);
      ListCurrentChanged(w, u, s->list, before, b);
    }
    Deliver(b);
  }

  template <class F>
  void WriteGrid(std::string_view w, std::string_view u, F&& f) {
    Batch b;
    {
      std::lock_guard lock(mu);
      UnitState* s = Find(w, u);
      if (!s || s->kind != UnitKind::Grid) return;
      f(s->grid, b);
    }
    Deliver(b);
  }

  // The user can reach a unit when it is enabled and no modal dialog sits over its window.
  bool TakesInput(std::string_view w, std::string_view u) const {
    std::lock_guard lock(mu);
    const UnitState* s = Find(w, u);
    if (!s || !s->enabled) return false;
    for (const auto& other : windows) {
      if (other.open && other.owner == w) return false;
    }
    return true;
  }

  void LeaveLockedPage(std::string_view w, std::string_view u) {
    Batch b;
    {
      std::lock_guard lock(mu);
      UnitState* s = Find(w, u);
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
    Deliver(b);
  }

  void SelectPage(std::string_view w, std::string_view u, UnitState& s, int page, Batch& b) {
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
};

// ---------------------------------------------------------------------------------------------

FormCatalogue::FormCatalogue(std::vector<WindowDecl> windows, WindowThread& thread,
                             Services services)
    : impl_(std::make_shared<Impl>()), thread_(thread) {
  Impl& m = *impl_;
  m.self = this;
  m.thread = &thread;
  m.services = services;
  m.pictureSource = [](std::string_view name) { return std::string(BuiltinPicture(name)); };
  m.decls = std::move(windows);
  m.windows.resize(m.decls.size());
  for (std::size_t i = 0; i < m.decls.size(); ++i) {
    Impl::Win& win = m.windows[i];
    win.decl = &m.decls[i];
    if (!m.windowIndex.emplace(win.decl->name, i).second) {
      std::fprintf(stderr, "window model: window %s declared twice\n", win.decl->name.c_str());
    }
    win.units.resize(win.decl->units.size());
    for (std::size_t j = 0; j < win.decl->units.size(); ++j) {
      if (!win.index.emplace(win.decl->units[j].name, j).second) {
        std::fprintf(stderr, "window model: unit %s.%s declared twice\n", win.decl->name.c_str(),
                     win.decl->units[j].name.c_str());
      }
    }
    m.ResetWindow(win);
  }
}

FormCatalogue::~FormCatalogue() {
  // Stop the timers of open windows: their ticks would reach a model that is gone.
  std::lock_guard lock(impl_->mu);
  for (auto& win : impl_->windows) {
    if (win.open) impl_->ArmTimers(win, false);
  }
}

void FormCatalogue::SetPictureSource(std::function<std::string(std::string_view)> source) {
  std::lock_guard lock(impl_->pictureMu);
  impl_->pictureSource = std::move(source);
  impl_->pictureCache.clear();
}

std::string FormCatalogue::BuiltInPicture(std::string_view name) const {
  return impl_->PictureBytes(std::string(name));
}

// ---- catalogue

bool FormCatalogue::HasWindow(std::string_view w) const {
  return impl_->windowIndex.find(w) != impl_->windowIndex.end();
}

bool FormCatalogue::HasUnit(std::string_view w, std::string_view u) const {
  auto it = impl_->windowIndex.find(w);
  if (it == impl_->windowIndex.end()) return false;
  const auto& win = impl_->windows[it->second];
  return win.index.find(u) != win.index.end();
}

const WindowDecl* FormCatalogue::Design(std::string_view w) const {
  auto it = impl_->windowIndex.find(w);
  return it == impl_->windowIndex.end() ? nullptr : &impl_->decls[it->second];
}

const UnitDecl* FormCatalogue::Design(std::string_view w, std::string_view u) const {
  auto it = impl_->windowIndex.find(w);
  if (it == impl_->windowIndex.end()) return nullptr;
  const auto& win = impl_->windows[it->second];
  auto jt = win.index.find(u);
  return jt == win.index.end() ? nullptr : &win.decl->units[jt->second];
}

UnitKind FormCatalogue::Kind(std::string_view w, std::string_view u) const {
  const UnitDecl* d = Design(w, u);
  return d ? d->kind : UnitKind::Label;
}

std::vector<std::string> FormCatalogue::WindowNames() const {
  std::vector<std::string> names;
  for (const auto& d : impl_->decls) names.push_back(d.name);
  return names;
}

std::vector<std::string> FormCatalogue::UnitNames(std::string_view w) const {
  std::vector<std::string> names;
  if (const WindowDecl* d = Design(w)) {
    for (const auto& u : d->units) names.push_back(u.name);
  }
  return names;
}

// ---- every unit

bool FormCatalogue::Enabled(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, false, [](const UnitState& s) { return s.enabled; });
}
void FormCatalogue::SetEnabled(std::string_view w, std::string_view u, bool enabled) {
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
    if (s.kind == UnitKind::DropDown) {
      return s.selected >= 0 && s.selected < static_cast<int>(s.items.size())
                 ? s.items[static_cast<std::size_t>(s.selected)]
                 : std::string();
    }
    return s.text;
  });
}
void FormCatalogue::SetText(std::string_view w, std::string_view u, std::string_view text) {
  impl_->Write(w, u, aspect::kText | aspect::kSelection, [&](UnitState& s, auto&) {
    if (s.kind == UnitKind::DropDown) {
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

void FormCatalogue::SetPicture(std::string_view w, std::string_view u, std::string bytes) {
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
  if (state < 0 || state >= 3) return;
  impl_->Write(w, u, aspect::kPicture, [&](UnitState& s, auto&) {
    auto& p = s.pictures[static_cast<std::size_t>(state)];
    p.name.clear();
    p.bytes = std::move(bytes);
    return true;
  });
}
PictureSlot FormCatalogue::Picture(std::string_view w, std::string_view u, int state) const {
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
  Impl::Batch b;
  {
    std::lock_guard lock(impl_->mu);
    UnitState* s = impl_->Find(w, u);
    if (!s) return;
    s->checked = checked;
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::Unit, aspect::kChecked));
    if (checked && s->kind == UnitKind::RadioButton) {
      // One radio button of a group is ticked: the group is the buttons of the same container.
      Impl::Win* win = impl_->FindWin(w);
      for (auto& o : win->units) {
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
    if (!s || s->kind != UnitKind::Timer) return;
    s->timerPeriod = std::max(periodMs, 0);
    Impl::Win* win = impl_->FindWin(w);
    // Armed inside the lock so that two threads re-arming one timer leave it as the model says.
    if (win->open) impl_->ArmTimer(*win, *s, s->timerPeriod);
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::Unit, aspect::kTimer));
  }
  impl_->Deliver(b);
}

// ---- grid and list view

int FormCatalogue::RowCount(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, 0, [](const UnitState& s) {
    return s.kind == UnitKind::ListView ? s.list.RowCount() : s.grid.RowCount();
  });
}
int FormCatalogue::ColumnCount(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, 0, [](const UnitState& s) {
    return s.kind == UnitKind::ListView ? static_cast<int>(s.list.columns.size())
                                        : s.grid.ColumnCount();
  });
}
std::string FormCatalogue::CellText(std::string_view w, std::string_view u, int row,
                                    int col) const {
  return impl_->Read(w, u, std::string(), [&](const UnitState& s) {
    if (s.kind == UnitKind::ListView) {
      if (row < 0 || row >= s.list.RowCount()) return std::string();
      return s.list.rows[static_cast<std::size_t>(row)].Cell(col);
    }
    if (!s.grid.Has(row, col)) return std::string();
    return s.grid.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].text;
  });
}
void FormCatalogue::SetCellText(std::string_view w, std::string_view u, int row, int col,
                                std::string_view text) {
  if (Kind(w, u) == UnitKind::ListView) {
    impl_->WriteList(w, u, [&](ListData& l, Impl::Batch& b) {
      if (row < 0 || row >= l.RowCount() || col < 0) return;
      l.rows[static_cast<std::size_t>(row)].SetCell(col, text);
      Change c = impl_->UnitChange(w, u, ChangeKind::ListRowChanged);
      c.row = row;
      c.col = col;
      b.changes.push_back(c);
    });
    return;
  }
  SetCell(w, u, row, col, CellKind::Text, text);
}
int FormCatalogue::CurrentRow(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, -1, [](const UnitState& s) {
    return s.kind == UnitKind::ListView ? s.list.current : s.grid.currentRow;
  });
}

// ---- grid

void FormCatalogue::SetRowCount(std::string_view w, std::string_view u, int rows) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    Impl::ResizeRows(g, rows);
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::GridShape));
  });
}
void FormCatalogue::SetColumnCount(std::string_view w, std::string_view u, int cols) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    Impl::ResizeColumns(g, cols);
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::GridShape));
  });
}
void FormCatalogue::SetColumnWidth(std::string_view w, std::string_view u, int col, int width) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    if (col < 0 || col >= g.ColumnCount()) return;
    g.columns[static_cast<std::size_t>(col)].width = width;
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::GridShape));
  });
}
int FormCatalogue::ColumnWidth(std::string_view w, std::string_view u, int col) const {
  return impl_->Read(w, u, 0, [&](const UnitState& s) {
    if (s.kind == UnitKind::ListView) {
      return col >= 0 && col < static_cast<int>(s.list.columns.size())
                 ? s.list.columns[static_cast<std::size_t>(col)].width
                 : 0;
    }
    return col >= 0 && col < s.grid.ColumnCount()
               ? s.grid.columns[static_cast<std::size_t>(col)].width
               : 0;
  });
}
void FormCatalogue::SetTickColumn(std::string_view w, std::string_view u, int col, bool tickBox) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    if (col < 0 || col >= g.ColumnCount()) return;
    g.columns[static_cast<std::size_t>(col)].tickBox = tickBox;
    // The header row keeps its title; every data cell of the column shows a tick box.
    for (std::size_t r = 1; r < g.rows.size(); ++r) {
      g.rows[r][static_cast<std::size_t>(col)].isTick = tickBox;
    }
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::GridShape));
    if (g.RowCount() > 1) {
      Change c = impl_->UnitChange(w, u, ChangeKind::GridCells);
      c.row = 1;
      c.row2 = g.RowCount() - 1;
      c.col = c.col2 = col;
      b.changes.push_back(c);
    }
  });
}
bool FormCatalogue::IsTickColumn(std::string_view w, std::string_view u, int col) const {
  return impl_->Read(w, u, false, [&](const UnitState& s) {
    return col >= 0 && col < s.grid.ColumnCount() &&
           s.grid.columns[static_cast<std::size_t>(col)].tickBox;
  });
}
void FormCatalogue::SetCell(std::string_view w, std::string_view u, int row, int col, CellKind kind,
                            std::string_view text, bool tick) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    if (!g.Has(row, col)) return;
    GridCell& cell = g.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    cell.isTick = kind == CellKind::TickBox;
    if (cell.isTick) {
      cell.tick = tick;
    } else {
      cell.text.assign(text);
    }
    Change c = impl_->UnitChange(w, u, ChangeKind::GridCells);
    c.row = c.row2 = row;
    c.col = c.col2 = col;
    b.changes.push_back(c);
  });
}
void FormCatalogue::SetCellTick(std::string_view w, std::string_view u, int row, int col,
                                bool tick) {
  SetCell(w, u, row, col, CellKind::TickBox, {}, tick);
}
bool FormCatalogue::CellTick(std::string_view w, std::string_view u, int row, int col) const {
  return impl_->Read(w, u, false, [&](const UnitState& s) {
    return s.grid.Has(row, col) &&
           s.grid.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].tick;
  });
}
bool FormCatalogue::CellIsTick(std::string_view w, std::string_view u, int row, int col) const {
  return impl_->Read(w, u, false, [&](const UnitState& s) {
    return s.grid.Has(row, col) &&
           s.grid.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].isTick;
  });
}
Color FormCatalogue::CellBackColor(std::string_view w, std::string_view u, int row, int col) const {
  return impl_->Read(w, u, kDefaultColor, [&](const UnitState& s) {
    return s.grid.Has(row, col)
               ? s.grid.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].back
               : kDefaultColor;
  });
}
Color FormCatalogue::CellTextColor(std::string_view w, std::string_view u, int row, int col) const {
  return impl_->Read(w, u, kDefaultColor, [&](const UnitState& s) {
    return s.grid.Has(row, col)
               ? s.grid.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].fore
               : kDefaultColor;
  });
}
void FormCatalogue::SetRowTexts(std::string_view w, std::string_view u, int row,
                                const std::vector<std::string>& texts, std::optional<Color> back) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    if (row < 0 || row >= g.RowCount() || g.ColumnCount() == 0) return;
    auto& cells = g.rows[static_cast<std::size_t>(row)];
    const std::size_t n = std::min(texts.size(), cells.size());
    for (std::size_t c = 0; c < n; ++c) {
      if (row > 0 && g.columns[c].tickBox) continue;
      cells[c].text = texts[c];
      cells[c].isTick = false;
    }
    if (back) {
      for (auto& cell : cells) cell.back = *back;
    }
    Change c = impl_->UnitChange(w, u, ChangeKind::GridCells);
    c.row = c.row2 = row;
    c.col = 0;
    c.col2 = g.ColumnCount() - 1;
    b.changes.push_back(c);
  });
}
int FormCatalogue::CurrentColumn(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, -1, [](const UnitState& s) { return s.grid.currentCol; });
}
void FormCatalogue::SetCurrentCell(std::string_view w, std::string_view u, int row, int col) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    if (g.Has(row, col)) {
      g.currentRow = row;
      g.currentCol = col;
    } else {
      g.currentRow = g.currentCol = -1;
    }
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::GridCurrent));
  });
}
void FormCatalogue::PaintBackground(std::string_view w, std::string_view u, int row1, int col1,
                                    int row2, int col2, Color color) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    Impl::ClipRect(g, row1, col1, row2, col2);
    if (row1 > row2 || col1 > col2) return;
    for (int r = row1; r <= row2; ++r) {
      auto& cells = g.rows[static_cast<std::size_t>(r)];
      for (int c = col1; c <= col2; ++c) cells[static_cast<std::size_t>(c)].back = color;
    }
    Change c = impl_->UnitChange(w, u, ChangeKind::GridCells);
    c.row = row1;
    c.col = col1;
    c.row2 = row2;
    c.col2 = col2;
    b.changes.push_back(c);
  });
}
void FormCatalogue::PaintTextColor(std::string_view w, std::string_view u, int row1, int col1,
                                   int row2, int col2, Color color) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    Impl::ClipRect(g, row1, col1, row2, col2);
    if (row1 > row2 || col1 > col2) return;
    for (int r = row1; r <= row2; ++r) {
      auto& cells = g.rows[static_cast<std::size_t>(r)];
      for (int c = col1; c <= col2; ++c) cells[static_cast<std::size_t>(c)].fore = color;
    }
    Change c = impl_->UnitChange(w, u, ChangeKind::GridCells);
    c.row = row1;
    c.col = col1;
    c.row2 = row2;
    c.col2 = col2;
    b.changes.push_back(c);
  });
}

// ---- list view

int FormCatalogue::InsertRow(std::string_view w, std::string_view u, int index,
                             const std::vector<std::string>& cells) {
  int at = -1;
  impl_->WriteList(w, u, [&](ListData& l, Impl::Batch& b) {
    const int currentBefore = l.current;
    at = l.Insert(index);
    auto& row = l.rows[static_cast<std::size_t>(at)];
    for (std::size_t c = 0; c < cells.size(); ++c) row.SetCell(static_cast<int>(c), cells[c]);
    Change c = impl_->UnitChange(w, u, ChangeKind::ListInserted);
    c.row = at;
    b.changes.push_back(c);
    if (l.current != currentBefore)
      b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::ListCurrent));
  });
  return at;
}
void FormCatalogue::DeleteRow(std::string_view w, std::string_view u, int row) {
  impl_->WriteList(w, u, [&](ListData& l, Impl::Batch& b) {
    if (row < 0 || row >= l.RowCount()) return;
    const int currentBefore = l.current;
    l.Delete(row);
    Change c = impl_->UnitChange(w, u, ChangeKind::ListDeleted);
    c.row = row;
    b.changes.push_back(c);
    if (l.current != currentBefore && l.current >= 0) {
      b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::ListCurrent));
    }
  });
}
void FormCatalogue::ClearRows(std::string_view w, std::string_view u) {
  impl_->WriteList(w, u, [&](ListData& l, Impl::Batch& b) {
    l.Clear();
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::ListReset));
  });
}
int FormCatalogue::FindRow(std::string_view w, std::string_view u, int col,
                           std::string_view text) const {
  return impl_->Read(w, u, -1, [&](const UnitState& s) { return s.list.Find(col, text); });
}
void FormCatalogue::SetCurrentRow(std::string_view w, std::string_view u, int row) {
  if (Kind(w, u) == UnitKind::Grid) {
    impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
      g.currentRow = row >= 0 && row < g.RowCount() ? row : -1;
      if (g.currentRow < 0) g.currentCol = -1;
      b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::GridCurrent));
    });
    return;
  }
  impl_->WriteList(w, u, [&](ListData& l, Impl::Batch&) {
    l.current = row >= 0 && row < l.RowCount() ? row : -1;
  });
}
std::vector<std::string> FormCatalogue::RowCells(std::string_view w, std::string_view u,
                                                 int row) const {
  return impl_->Read(w, u, std::vector<std::string>(), [&](const UnitState& s) {
    if (row < 0 || row >= s.list.RowCount()) return std::vector<std::string>();
    return s.list.rows[static_cast<std::size_t>(row)].cells;
  });
}
int FormCatalogue::WithRow(std::string_view w, std::string_view u, int col, std::string_view key,
                           const std::function<void(ListRow&)>& fn) {
  int found = -1;
  impl_->WriteList(w, u, [&](ListData& l, Impl::Batch& b) {
    found = l.Find(col, key);
    if (found < 0) return;
    fn(l.rows[static_cast<std::size_t>(found)]);
    Change c = impl_->UnitChange(w, u, ChangeKind::ListRowChanged);
    c.row = found;
    b.changes.push_back(c);
  });
  return found;
}
void FormCatalogue::WithList(std::string_view w, std::string_view u,
                             const std::function<void(ListData&)>& fn) {
  impl_->WriteList(w, u, [&](ListData& l, Impl::Batch& b) {
    fn(l);
    if (l.current >= l.RowCount()) l.current = -1;
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::ListReset));
  });
}

// ---- menu

void FormCatalogue::ShowMenu(std::string_view w, std::string_view menu) {
  Change c;
  {
    std::lock_guard lock(impl_->mu);
    const UnitState* s = impl_->Find(w, menu);
    if (!s || s->kind != UnitKind::Menu) return;
    c = impl_->UnitChange(w, menu, ChangeKind::MenuPopup);
  }
  impl_->Notify(c);
}
std::vector<std::string> FormCatalogue::MenuItems(std::string_view w, std::string_view menu) const {
  return impl_->Read(w, menu, std::vector<std::string>(),
                     [](const UnitState& s) { return s.menuItems; });
}

// ---- windows

void FormCatalogue::OpenMain(std::string_view w) {
  std::string name(w);
  impl_->CallOnThread<bool>([this, name] { return impl_->OpenOnThread(name, {}, false) != 0; },
                            false);
}

bool FormCatalogue::OpenModal(std::string_view w, std::string_view owner) {
  std::string name(w), own(owner);
  return impl_->CallOnThread<bool>(
      [this, name, own] {
        const std::uint64_t gen = impl_->OpenOnThread(name, own, true);
        if (gen == 0) return false;
        thread_.RunNestedLoop([this, &name, gen] { return !impl_->StillOpen(name, gen); });
        return true;
      },
      false);
}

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

bool FormCatalogue::RequestClose(std::string_view w) {
  std::string name(w);
  return impl_->CallOnThread<bool>(
      [this, name] {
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

// ---- events

int FormCatalogue::On(std::string_view w, std::string_view u, EventKind kind,
                      EventHandler handler) {
  if (!HasWindow(w) || (!u.empty() && !HasUnit(w, u))) impl_->Report(w, u);
  std::lock_guard lock(impl_->handlerMu);
  const int id = impl_->nextHandlerId++;
  impl_->handlers[HandlerKey(w, u, kind)].emplace_back(
      id, std::make_shared<EventHandler>(std::move(handler)));
  return id;
}

void FormCatalogue::Off(int handlerId) {
  std::lock_guard lock(impl_->handlerMu);
  for (auto& [key, list] : impl_->handlers) {
    std::erase_if(list, [&](const auto& p) { return p.first == handlerId; });
  }
}

void FormCatalogue::SetCloseQuery(std::string_view w, std::function<bool()> query) {
  std::lock_guard lock(impl_->handlerMu);
  impl_->closeQueries[std::string(w)] = std::make_shared<std::function<bool()>>(std::move(query));
}

void FormCatalogue::Raise(Event e) {
  if (thread_.IsCurrent()) {
    impl_->Dispatch(e);
  } else {
    impl_->PostEvent(std::move(e));
  }
}

void FormCatalogue::UserClick(std::string_view w, std::string_view u) {
  if (!impl_->TakesInput(w, u)) return;
  const UnitKind kind = Kind(w, u);
  if (kind == UnitKind::CheckBox) SetChecked(w, u, !Checked(w, u));
  if (kind == UnitKind::RadioButton) SetChecked(w, u, true);
  Raise(Event{EventKind::Click, std::string(w), std::string(u)});
}

void FormCatalogue::UserSelect(std::string_view w, std::string_view u, int index) {
  if (!impl_->TakesInput(w, u)) return;
  SetSelected(w, u, index);
  Event e{EventKind::SelectionChanged, std::string(w), std::string(u)};
  e.index = Selected(w, u);
  Raise(std::move(e));
}

void FormCatalogue::UserFocus(std::string_view w, std::string_view u, bool gained) {
  if (!impl_->TakesInput(w, u)) return;
  Raise(Event{gained ? EventKind::FocusIn : EventKind::FocusOut, std::string(w), std::string(u)});
}

void FormCatalogue::UserSelectPage(std::string_view w, std::string_view u, int page) {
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

void FormCatalogue::UserChooseMenuItem(std::string_view w, std::string_view menu, int index) {
  Event e{EventKind::Click, std::string(w), std::string(menu)};
  e.index = index;
  Raise(std::move(e));
}

// ---- desktop services

bool FormCatalogue::MessageBox(const MessageBoxRequest& request) {
  return impl_->CallOnThread<bool>(
      [this, request] {
        if (!impl_->services.messages) {
          std::fprintf(stderr, "window model: no message box service: %s\n", request.text.c_str());
          return false;
        }
        return impl_->services.messages->Show(request);
      },
      false);
}

bool FormCatalogue::MessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                               MessageButtons buttons, std::string_view owner) {
  MessageBoxRequest r;
  r.text.assign(text);
  r.caption.assign(caption);
  r.icon = icon;
  r.buttons = buttons;
  r.owner.assign(owner);
  return MessageBox(r);
}

void FormCatalogue::SetClipboardText(std::string_view text) {
  std::string t(text);
  impl_->CallOnThread<bool>(
      [this, t] {
        if (impl_->services.clipboard) impl_->services.clipboard->SetText(t);
        return true;
      },
      false);
}

std::string FormCatalogue::ClipboardText() {
  return impl_->CallOnThread<std::string>(
      [this] {
        return impl_->services.clipboard ? impl_->services.clipboard->Text() : std::string();
      },
      std::string());
}

void FormCatalogue::OpenUrl(std::string_view url) {
  std::string u(url);
  impl_->CallOnThread<bool>(
      [this, u] {
        if (impl_->services.browser) impl_->services.browser->Open(u);
        return true;
      },
      false);
}

void FormCatalogue::PlaySound(std::string wavBytes) {
  auto play = [weak = std::weak_ptr<Impl>(impl_), bytes = std::move(wavBytes)] {
    if (auto impl = weak.lock()) {
      if (impl->services.sound) impl->services.sound->PlayWav(bytes);
    }
  };
  if (thread_.IsCurrent()) {
    play();
  } else {
    thread_.Post(std::move(play));
  }
}

void FormCatalogue::RunOnWindowThread(const std::function<void()>& fn) {
  impl_->CallOnThread<bool>(
      [&fn] {
        fn();
        return true;
      },
      false);
}

void FormCatalogue::YieldIfInputPending() {
  if (thread_.IsCurrent() && thread_.InputPending()) thread_.ProcessEvents();
}

// ---- observation

int FormCatalogue::Subscribe(Observer observer) {
  std::lock_guard lock(impl_->observerMu);
  auto next = std::make_shared<std::vector<std::pair<int, Observer>>>(*impl_->observers);
  const int id = impl_->nextObserverId++;
  next->emplace_back(id, std::move(observer));
  impl_->observers = std::move(next);
  return id;
}

void FormCatalogue::Unsubscribe(int id) {
  std::lock_guard lock(impl_->observerMu);
  auto next = std::make_shared<std::vector<std::pair<int, Observer>>>(*impl_->observers);
  std::erase_if(*next, [&](const auto& p) { return p.first == id; });
  impl_->observers = std::move(next);
}

bool FormCatalogue::VisitUnit(std::string_view w, std::string_view u,
                              const std::function<void(const UnitState&)>& fn) const {
  return impl_->Read(w, u, false, [&](const UnitState& s) {
    fn(s);
    return true;
  });
}
bool FormCatalogue::VisitGrid(std::string_view w, std::string_view u,
                              const std::function<void(const GridData&)>& fn) const {
  return impl_->Read(w, u, false, [&](const UnitState& s) {
    fn(s.grid);
    return true;
  });
}
bool FormCatalogue::VisitList(std::string_view w, std::string_view u,
                              const std::function<void(const ListData&)>& fn) const {
  return impl_->Read(w, u, false, [&](const UnitState& s) {
    fn(s.list);
    return true;
  });
}
UnitState FormCatalogue::Snapshot(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, UnitState{}, [](const UnitState& s) { return s; });
}
