// Collects the model's change notifications for the binding and decides when the next batch of
// them may be drawn. It knows no widget: the binding's reader thread waits here, takes the notes
// and reads the model for them.
//
// Notes coalesce: a unit written a thousand times between two batches is one note whose aspects
// are the union of what changed, and a table is noted once however many rows changed. Batches
// are spaced by at least a minimum gap (16 ms: about sixty a second), counted from the moment
// the previous batch was handed over, so workers that write without pause cannot keep the window
// thread redrawing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/model.h"

namespace sms::ui {

// Changes noted since the last batch. Looked up by string_view, so a unit that is already marked
// costs no allocation however often workers write it.
struct ChangeNotes {
  template <class V>
  using ByName = std::map<std::string, V, std::less<>>;

  ByName<ByName<unsigned>> units;                      // window -> unit -> aspects
  ByName<std::set<std::string, std::less<>>> tables;   // window -> grids and list views
  std::map<std::string, unsigned> windows;             // title/size aspects
  std::vector<std::pair<std::string, bool>> openings;  // window, opened (true) or closed
  std::vector<std::pair<std::string, std::string>> menus;

  bool Empty() const {
    return units.empty() && tables.empty() && windows.empty() && openings.empty() && menus.empty();
  }
};

class ChangeBatcher {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  static constexpr std::chrono::milliseconds kDefaultGap{16};

  // `now` is the clock the gap is measured on; tests pass a manual one.
  explicit ChangeBatcher(Clock::duration minGap = kDefaultGap, Now now = &Clock::now);

  // Any thread. Notes a change of the model and wakes the waiter.
  void Note(const Change& change);
  // Any thread. Notes that a unit needs redrawing for `aspects` (input the model may have
  // refused, so the widget must show what the model kept).
  void NoteUnit(std::string_view window, std::string_view unit, unsigned aspects);
  // Any thread. Notes a window opening (true) or closing (false).
  void NoteOpening(std::string_view window, bool opened);

  // Takes every note at once, whatever the gap (a flush, or the reader once a batch is due).
  ChangeNotes Take();
  // True when notes wait and the gap since the last hand-over has passed.
  bool Due() const;
  // How long until a batch may go by the gap alone (zero when it may go now).
  Clock::duration WaitLeft() const;
  // The batch taken before has been handed over: the next waits the gap from now.
  void Delivered();

  // Blocks until a batch is due; false once Stop() was called (notes still waiting are dropped
  // by the caller, the windows are going away).
  bool WaitUntilDue();
  // Wakes a waiter for good.
  void Stop();
  bool Stopped() const;

 private:
  void MarkUnit(std::string_view window, std::string_view unit, unsigned aspects);
  void MarkTable(std::string_view window, std::string_view unit);
  bool DueLocked() const;
  Clock::duration WaitLeftLocked() const;

  const Clock::duration gap_;
  const Now now_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  ChangeNotes notes_;
  Clock::time_point next_{};  // earliest moment of the next batch
  bool stop_ = false;
};

}  // namespace sms::ui
