/*
 * Implements the core of the window model: resolving names, delivering changes and events,
 * building the model from the design, catalogue queries and observer subscription. Names resolve
 * through windowIndex and each window's index to positions in decls and windows. Misses go through
 * Report, which prints or forwards each unknown name once per model. Changes reach observers
 * through Notify on the calling thread, while events are posted to the window thread by PostEvent
 * and run there by Dispatch. Observer and handler lists are copied under their own mutexes and
 * called after the lock is released, so a callback can subscribe or register handlers without
 * blocking on that mutex.
 */
#include "ui/model.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "ui/model_impl.h"
#include "ui/pictures.h"
#include "util/worker_thread.h"

namespace sms::ui {

// ---------------------------------------------------------------------------------------------
// Looking units up, gathering changes and delivering them.

namespace {

// Process-wide rather than per model, and guarded by its own mutex so SetUnknownNameHandler works
// from any thread.
std::mutex unknownNameMu;
UnknownNameHandler unknownNameHandler;

}  // namespace

UnknownNameHandler SetUnknownNameHandler(UnknownNameHandler handler) {
  std::lock_guard lock(unknownNameMu);
  // The swap installs the new handler and leaves the old one in the parameter, which is what is
  // returned; passing an empty handler restores the stderr default.
  std::swap(unknownNameHandler, handler);
  return handler;
}

// The key is "window" or "window.unit", for example "MainWindow.编辑框1"; reported belongs to this
// Impl, so each model reports a name once.
void FormCatalogue::Impl::Report(std::string_view w, std::string_view u) const {
  std::string key(w);
  if (!u.empty()) key += "." + std::string(u);
  {
    std::lock_guard lock(reportMu);
    // insert gives false in second when the key is already present, so a repeated miss returns
    // here silently.
    if (!reported.insert(key).second) return;
  }
  UnknownNameHandler handler;
  {
    std::lock_guard lock(unknownNameMu);
    // The handler is copied under the lock and called after it, so a concurrent replacement cannot
    // change it mid-call and it never runs holding unknownNameMu.
    handler = unknownNameHandler;
  }
  if (handler) {
    handler(key);
  } else {
    std::fprintf(stderr, "window model: no unit %s\n", key.c_str());
  }
}

FormCatalogue::Impl::Win* FormCatalogue::Impl::FindWin(std::string_view w) {
  auto it = windowIndex.find(w);
  if (it == windowIndex.end()) {
    Report(w, {});
    return nullptr;
  }
  return &windows[it->second];
}

UnitState* FormCatalogue::Impl::Find(std::string_view w, std::string_view u) {
  Win* win = FindWin(w);
  if (!win) return nullptr;
  auto it = win->index.find(u);
  if (it == win->index.end()) {
    Report(w, u);
    return nullptr;
  }
  return &win->units[it->second];
}

const UnitState* FormCatalogue::Impl::Find(std::string_view w, std::string_view u) const {
  // Reuses the non-const lookup so both overloads resolve and report misses the same way.
  return const_cast<Impl*>(this)->Find(w, u);
}

Change FormCatalogue::Impl::UnitChange(std::string_view w, std::string_view u, ChangeKind kind,
                                       unsigned aspects) {
  // Point at the design's names, which live as long as the model.
  const Win* win = FindWin(w);
  Change c;
  c.kind = kind;
  c.aspects = aspects;
  // An unknown window leaves both names empty; an unknown unit leaves only the unit empty and,
  // unlike Find, is not reported.
  if (win) {
    c.window = win->decl->name;
    auto it = win->index.find(u);
    if (it != win->index.end()) c.unit = win->decl->units[it->second].name;
  }
  return c;
}

void FormCatalogue::Impl::Notify(const Change& c) {
  // Subscribe and Unsubscribe replace the vector rather than edit it, so the copy taken here stays
  // unchanged while observers run, even if one of them unsubscribes.
  std::shared_ptr<const std::vector<std::pair<int, Observer>>> obs;
  {
    std::lock_guard lock(observerMu);
    obs = observers;
  }
  for (const auto& [id, fn] : *obs) fn(c);
}

void FormCatalogue::Impl::Deliver(Batch& b) {
  // All changes of the batch reach observers before any of its events is posted, and the events
  // run later on the window thread.
  for (const auto& c : b.changes) Notify(c);
  for (auto& e : b.events) PostEvent(std::move(e));
}

void FormCatalogue::Impl::Dispatch(const Event& e) {
  std::vector<std::shared_ptr<EventHandler>> list;
  {
    std::lock_guard lock(handlerMu);
    auto it = handlers.find(model_detail::HandlerKey(e.window, e.unit, e.kind));
    if (it == handlers.end()) return;
    // Copying the shared pointers keeps each handler alive if Off removes it during dispatch;
    // handlers added meanwhile do not see this event.
    for (auto& [id, h] : it->second) list.push_back(h);
  }
  for (auto& h : list) {
    // Each handler is caught on its own, so a throwing handler does not stop the later ones or
    // escape the posted task.
    try {
      (*h)(e);
    } catch (const std::exception& ex) {
      sms::util::NoteCaughtFailure();
      std::fprintf(stderr, "window model: handler of %s.%s failed: %s\n", e.window.c_str(),
                   e.unit.c_str(), ex.what());
    } catch (...) {
      sms::util::NoteCaughtFailure();
      std::fprintf(stderr, "window model: handler of %s.%s failed\n", e.window.c_str(),
                   e.unit.c_str());
    }
  }
}

void FormCatalogue::Impl::PostEvent(Event e) {
  // If the model is destroyed before the posted task runs, lock fails and the event is dropped
  // instead of reaching a freed Impl.
  std::weak_ptr<Impl> weak = weak_from_this();
  thread->Post([weak, e = std::move(e)] {
    if (auto impl = weak.lock()) impl->Dispatch(e);
  });
}

// ---------------------------------------------------------------------------------------------
// Construction and the catalogue.

FormCatalogue::FormCatalogue(std::vector<WindowDecl> windows, WindowThread& thread,
                             Services services)
    : impl_(std::make_shared<Impl>()), thread_(thread) {
  Impl& m = *impl_;
  m.self = this;
  m.thread = &thread;
  m.services = services;
  m.pictureSource = [](std::string_view name) { return std::string(BuiltinPicture(name)); };
  // decls is filled once and never resized afterwards, so win.decl and the names Change points at
  // stay valid for the model's lifetime.
  m.decls = std::move(windows);
  m.windows.resize(m.decls.size());
  for (std::size_t i = 0; i < m.decls.size(); ++i) {
    Impl::Win& win = m.windows[i];
    win.decl = &m.decls[i];
    // On a duplicate name the first index is kept and only a message is printed; the later window
    // or unit stays in the vectors but cannot be reached by name.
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
  // The cache is cleared so pictures already fetched from the old source are not served again.
  impl_->pictureCache.clear();
}

std::string FormCatalogue::BuiltInPicture(std::string_view name) const {
  return impl_->PictureBytes(std::string(name)).str();
}

// ---- catalogue

bool FormCatalogue::HasWindow(std::string_view w) const {
  // Catalogue queries read the indexes built in the constructor without the mutex and, unlike
  // Find, report no unknown names.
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
  // An unknown window or unit reads as a Label.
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

// ---- observation

int FormCatalogue::Subscribe(Observer observer) {
  std::lock_guard lock(impl_->observerMu);
  // Each subscription copies the whole list; ids come from a counter that only grows, so an id is
  // never reused.
  auto next = std::make_shared<std::vector<std::pair<int, Observer>>>(*impl_->observers);
  const int id = impl_->nextObserverId++;
  next->emplace_back(id, std::move(observer));
  impl_->observers = std::move(next);
  return id;
}

void FormCatalogue::Unsubscribe(int id) {
  std::lock_guard lock(impl_->observerMu);
  auto next = std::make_shared<std::vector<std::pair<int, Observer>>>(*impl_->observers);
  // An unknown id leaves the list as it was, apart from the fresh copy.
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
  // Copies the whole unit state, grid and list rows included, so the result stays usable after the
  // mutex is released.
  return impl_->Read(w, u, UnitState{}, [](const UnitState& s) { return s; });
}

}  // namespace sms::ui
