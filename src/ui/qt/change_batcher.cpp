/*
 * Merges change notes from any thread into `notes_` under `mu_`, and each note wakes the condition
 * variable. The reader thread waits in WaitUntilDue, swaps the notes out with Take, and calls
 * Delivered after the hand-over, which moves `next_` one gap ahead. `next_` starts at construction
 * time, so the first note can go out at once. Due and WaitLeft give the same test to callers that
 * do not block.
 */
#include "ui/qt/change_batcher.h"

namespace sms::ui {

// `next_` reads `now_`, which is declared before it and so is initialised first.
ChangeBatcher::ChangeBatcher(Clock::duration minGap, Now now)
    : gap_(minGap), now_(std::move(now)), next_(now_()) {}

// The transparent comparators allow lookups by string_view; a string is allocated only the first
// time a window or unit is noted. Aspects accumulate: notes of 1 and then 4 leave 5.
void ChangeBatcher::MarkUnit(std::string_view window, std::string_view unit, unsigned aspects) {
  auto w = notes_.units.find(window);
  if (w == notes_.units.end()) {
    w = notes_.units.emplace(std::string(window), ChangeNotes::ByName<unsigned>()).first;
  }
  auto u = w->second.find(unit);
  if (u == w->second.end()) {
    w->second.emplace(std::string(unit), aspects);
  } else {
    u->second |= aspects;
  }
}

void ChangeBatcher::MarkTable(std::string_view window, std::string_view unit) {
  auto w = notes_.tables.find(window);
  if (w == notes_.tables.end()) {
    w = notes_.tables.emplace(std::string(window), std::set<std::string, std::less<>>()).first;
  }
  // A table is kept once however often it changes; the find avoids building a string for one
  // already noted.
  if (w->second.find(unit) == w->second.end()) w->second.emplace(unit);
}

void ChangeBatcher::Note(const Change& change) {
  const std::string_view window = change.window;
  {
    std::lock_guard<std::mutex> lock(mu_);
    switch (change.kind) {
      case ChangeKind::Unit:
        MarkUnit(window, change.unit, change.aspects);
        break;
      case ChangeKind::GridShape:
      case ChangeKind::GridCells:
      case ChangeKind::GridCurrent:
      case ChangeKind::ListInserted:
      case ChangeKind::ListDeleted:
      case ChangeKind::ListRowChanged:
      case ChangeKind::ListReset:
      case ChangeKind::ListCurrent:
        MarkTable(window, change.unit);
        break;
      case ChangeKind::WindowOpened:
        // Openings are kept in order, not merged, so an open followed by a close of the same
        // window in one batch is applied as both.
        notes_.openings.emplace_back(std::string(window), true);
        break;
      case ChangeKind::WindowClosed:
        notes_.openings.emplace_back(std::string(window), false);
        break;
      case ChangeKind::WindowChanged:
        // operator[] starts an unseen window at zero before the OR.
        notes_.windows[std::string(window)] |= change.aspects;
        break;
      case ChangeKind::MenuPopup:
        notes_.menus.emplace_back(std::string(window), std::string(change.unit));
        break;
      case ChangeKind::BusyChanged:
        return;  // no widget to redraw: the busy guard shows it
    }
  }
  // The notification comes after the lock is released, so the woken reader does not block at once
  // on `mu_`.
  wake_.notify_one();
}

void ChangeBatcher::NoteUnit(std::string_view window, std::string_view unit, unsigned aspects) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    MarkUnit(window, unit, aspects);
  }
  wake_.notify_one();
}

void ChangeBatcher::NoteOpening(std::string_view window, bool opened) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    notes_.openings.emplace_back(std::string(window), opened);
  }
  wake_.notify_one();
}

ChangeNotes ChangeBatcher::Take() {
  ChangeNotes taken;
  std::lock_guard<std::mutex> lock(mu_);
  // The swap leaves `notes_` empty and does not move `next_`; only Delivered does that.
  std::swap(taken, notes_);
  return taken;
}

bool ChangeBatcher::DueLocked() const {
  return !notes_.Empty() && WaitLeftLocked() == Clock::duration::zero();
}

ChangeBatcher::Clock::duration ChangeBatcher::WaitLeftLocked() const {
  // With `next_` at 100 ms and now at 90 ms, 10 ms are left; at 120 ms the negative result is
  // clamped to zero.
  const Clock::duration left = next_ - now_();
  return left > Clock::duration::zero() ? left : Clock::duration::zero();
}

bool ChangeBatcher::Due() const {
  std::lock_guard<std::mutex> lock(mu_);
  return DueLocked();
}

ChangeBatcher::Clock::duration ChangeBatcher::WaitLeft() const {
  std::lock_guard<std::mutex> lock(mu_);
  return WaitLeftLocked();
}

void ChangeBatcher::Delivered() {
  std::lock_guard<std::mutex> lock(mu_);
  // The gap counts from the hand-over: delivered at 200 ms with the 16 ms gap, no batch goes
  // before 216 ms.
  next_ = now_() + gap_;
}

bool ChangeBatcher::WaitUntilDue() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // The predicate copes with spurious wake-ups and returns at once if notes are already waiting.
    wake_.wait(lock, [&] { return stop_ || !notes_.Empty(); });
    if (stop_) return false;
    const Clock::duration left = WaitLeftLocked();
    if (left == Clock::duration::zero()) return true;
    // Notes that arrive meanwhile join this batch; only Stop() cuts the wait short.
    wake_.wait_for(lock, left, [&] { return stop_; });
    if (stop_) return false;
    // A flush may have taken the notes meanwhile: then wait for new ones.
    if (DueLocked()) return true;
  }
}

void ChangeBatcher::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
}

bool ChangeBatcher::Stopped() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stop_;
}

}  // namespace sms::ui
