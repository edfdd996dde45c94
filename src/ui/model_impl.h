// The window model's private state, shared by the files that implement FormCatalogue: the
// state of every window and unit behind one mutex, the handler and observer tables, and the
// helpers that look units up, gather changes under the mutex and deliver them after it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/model.h"

namespace sms::ui {

namespace model_detail {

struct SvHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <class V>
using NameMap = std::unordered_map<std::string, V, SvHash, std::equal_to<>>;

inline std::string TimerKey(std::string_view w, std::string_view u) {
  std::string k(w);
  k += '/';
  k += u;
  return k;
}

inline std::string HandlerKey(std::string_view w, std::string_view u, EventKind kind) {
  std::string k(w);
  k += '\x1f';
  k += u;
  k += '\x1f';
  k += std::to_string(static_cast<int>(kind));
  return k;
}

}  // namespace model_detail

struct FormCatalogue::Impl : std::enable_shared_from_this<FormCatalogue::Impl> {
  struct Win {
    const WindowDecl* decl = nullptr;
    std::string title;
    int w = 0, h = 0;
    bool open = false;
    std::string owner;
    std::uint64_t generation = 0;
    std::vector<UnitState> units;  // parallel to decl->units
    model_detail::NameMap<std::size_t> index;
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
  model_detail::NameMap<std::size_t> windowIndex;
  std::mutex pictureMu;
  std::function<std::string(std::string_view)> pictureSource;
  model_detail::NameMap<SharedBytes> pictureCache;
  std::mutex handlerMu;
  int nextHandlerId = 1;
  model_detail::NameMap<std::vector<std::pair<int, std::shared_ptr<EventHandler>>>> handlers;
  model_detail::NameMap<std::shared_ptr<std::function<bool()>>> closeQueries;
  std::mutex observerMu;
  int nextObserverId = 1;
  std::shared_ptr<const std::vector<std::pair<int, Observer>>> observers =
      std::make_shared<std::vector<std::pair<int, Observer>>>();

  mutable std::mutex reportMu;
  mutable std::set<std::string> reported;

  // The loops the window thread is inside, innermost last: true for a wait on work off the
  // thread, false for a modal window or message box shown meanwhile, which takes the user's
  // input as usual while it is open. Busy means the innermost loop is a wait.
  mutable std::mutex loopMu;
  std::vector<bool> loops;

  // Enters a loop for its scope and tells the observers when Busy() changes.
  class LoopScope {
   public:
    LoopScope(Impl& impl, bool busy);
    ~LoopScope();
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

   private:
    Impl& impl_;
  };
  bool Busy() const;
  void PushLoop(bool busy);
  void PopLoop();

  // -- lookup (mu held)

  void Report(std::string_view w, std::string_view u) const;
  Win* FindWin(std::string_view w);
  const Win* FindWin(std::string_view w) const { return const_cast<Impl*>(this)->FindWin(w); }

  UnitState* Find(std::string_view w, std::string_view u);
  const UnitState* Find(std::string_view w, std::string_view u) const;
  const UnitDecl& DeclOf(const Win& win, const UnitState& s) const {
    return win.decl->units[static_cast<std::size_t>(&s - win.units.data())];
  }

  // -- changes

  Change UnitChange(std::string_view w, std::string_view u, ChangeKind kind, unsigned aspects = 0);
  void Notify(const Change& c);
  void Deliver(Batch& b);

  // -- events

  void Dispatch(const Event& e);
  void PostEvent(Event e);

  // -- windows (mu held)

  SharedBytes PictureBytes(const std::string& name);
  UnitState FromDesign(const UnitDecl& d);
  void ResetWindow(Win& win);
  void ArmTimers(Win& win, bool run);
  void ArmTimer(const Win& win, const UnitState& s, int period);

  // Opens a window on the window thread; returns its generation, 0 when it was already open.
  std::uint64_t OpenOnThread(std::string_view w, std::string_view owner, bool modal);
  bool StillOpen(std::string_view w, std::uint64_t gen) const;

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

  static void ClipRect(const GridData& g, int& r1, int& c1, int& r2, int& c2);
  static void ResizeRows(GridData& g, int rows);
  static void ResizeColumns(GridData& g, int cols);

  // -- list views (mu held)

  void ListCurrentChanged(std::string_view w, std::string_view u, const ListData& l,
                          std::uint64_t before, Batch& b);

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

  // Sets one colour (`which`: back or fore) of every cell in the rectangle, clipped to the grid.
  void PaintCells(std::string_view w, std::string_view u, int row1, int col1, int row2, int col2,
                  Color GridCell::*which, Color color) {
    WriteGrid(w, u, [&](GridData& g, Batch& b) {
      ClipRect(g, row1, col1, row2, col2);
      if (row1 > row2 || col1 > col2) return;
      for (int r = row1; r <= row2; ++r) {
        auto& cells = g.rows[static_cast<std::size_t>(r)];
        for (int c = col1; c <= col2; ++c) cells[static_cast<std::size_t>(c)].*which = color;
      }
      Change c = UnitChange(w, u, ChangeKind::GridCells);
      c.row = row1;
      c.col = col1;
      c.row2 = row2;
      c.col2 = col2;
      b.changes.push_back(c);
    });
  }

  // The user can reach a unit when it is enabled and no modal dialog sits over its window.
  bool TakesInput(std::string_view w, std::string_view u) const;
  void LeaveLockedPage(std::string_view w, std::string_view u);
  void SelectPage(std::string_view w, std::string_view u, UnitState& s, int page, Batch& b);
};

}  // namespace sms::ui
