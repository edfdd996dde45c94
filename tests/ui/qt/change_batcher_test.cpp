// The change batcher on a manual clock: what it coalesces, how often it lets a batch go, and that
// stopping wakes the reader.
#include "ui/qt/change_batcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace sms::ui;

namespace {

using namespace std::chrono_literals;
using Clock = ChangeBatcher::Clock;

struct ManualClock {
  Clock::time_point now{};
  ChangeBatcher::Now Fn() {
    return [this] { return now; };
  }
};

Change UnitChange(std::string_view window, std::string_view unit, unsigned aspects) {
  Change c;
  c.kind = ChangeKind::Unit;
  c.window = window;
  c.unit = unit;
  c.aspects = aspects;
  return c;
}

Change Of(ChangeKind kind, std::string_view window, std::string_view unit = {},
          unsigned aspects = 0) {
  Change c;
  c.kind = kind;
  c.window = window;
  c.unit = unit;
  c.aspects = aspects;
  return c;
}

}  // namespace

TEST(ChangeBatcher, CoalescesRepeatedChangesAndKeepsOrderOfOpenings) {
  ManualClock clock;
  ChangeBatcher batcher(16ms, clock.Fn());
  for (int i = 0; i < 1000; ++i) batcher.Note(UnitChange("W", "余额", aspect::kText));
  batcher.Note(UnitChange("W", "余额", aspect::kTextColor));
  batcher.NoteUnit("W", "余额", aspect::kVisible);
  batcher.Note(UnitChange("W", "按钮", aspect::kEnabled));
  batcher.Note(UnitChange("V", "按钮", aspect::kEnabled));
  for (ChangeKind k : {ChangeKind::GridCells, ChangeKind::GridShape, ChangeKind::GridCurrent}) {
    batcher.Note(Of(k, "W", "表格"));
  }
  for (ChangeKind k :
       {ChangeKind::ListInserted, ChangeKind::ListDeleted, ChangeKind::ListRowChanged,
        ChangeKind::ListReset, ChangeKind::ListCurrent}) {
    batcher.Note(Of(k, "W", "列表"));
  }
  batcher.Note(Of(ChangeKind::WindowChanged, "W", {}, aspect::kTitle));
  batcher.Note(Of(ChangeKind::WindowChanged, "W", {}, aspect::kSize));
  batcher.Note(Of(ChangeKind::WindowOpened, "D"));
  batcher.Note(Of(ChangeKind::WindowClosed, "D"));
  batcher.NoteOpening("D", true);
  batcher.Note(Of(ChangeKind::MenuPopup, "W", "菜单"));
  batcher.Note(Of(ChangeKind::MenuPopup, "W", "菜单"));

  ChangeNotes notes = batcher.Take();
  ASSERT_EQ(notes.units.size(), 2u);
  ASSERT_EQ(notes.units["W"].size(), 2u);
  EXPECT_EQ(notes.units["W"]["余额"], aspect::kText | aspect::kTextColor | aspect::kVisible);
  EXPECT_EQ(notes.units["W"]["按钮"], aspect::kEnabled);
  EXPECT_EQ(notes.units["V"]["按钮"], aspect::kEnabled);
  EXPECT_EQ(notes.tables["W"], (std::set<std::string, std::less<>>{"列表", "表格"}));
  EXPECT_EQ(notes.windows["W"], aspect::kTitle | aspect::kSize);
  // A window closed and reopened within one batch must be drawn afresh: nothing is merged.
  const std::vector<std::pair<std::string, bool>> openings = {
      {"D", true}, {"D", false}, {"D", true}};
  EXPECT_EQ(notes.openings, openings);
  // Each pop-up request is a pop-up of its own.
  EXPECT_EQ(notes.menus.size(), 2u);

  EXPECT_TRUE(batcher.Take().Empty());
}

TEST(ChangeBatcher, LetsAtMostOneBatchGoPerGap) {
  ManualClock clock;
  ChangeBatcher batcher(16ms, clock.Fn());
  EXPECT_FALSE(batcher.Due()) << "nothing noted";
  batcher.NoteUnit("W", "U", aspect::kText);
  EXPECT_TRUE(batcher.Due()) << "the first batch goes at once";
  batcher.Take();
  batcher.Delivered();

  batcher.NoteUnit("W", "U", aspect::kText);
  clock.now += 15ms;
  EXPECT_FALSE(batcher.Due());
  EXPECT_EQ(batcher.WaitLeft(), 1ms);
  clock.now += 1ms;
  EXPECT_TRUE(batcher.Due());

  // A writer that never pauses, over one second of the manual clock: the reader takes a batch
  // whenever one is due and hands it over at once.
  batcher.Take();
  batcher.Delivered();
  int batches = 0;
  for (int ms = 0; ms < 1000; ++ms) {
    clock.now += 1ms;
    batcher.NoteUnit("W", "U", aspect::kText);
    if (batcher.Due()) {
      ASSERT_FALSE(batcher.Take().Empty());
      batcher.Delivered();
      ++batches;
    }
  }
  EXPECT_LE(batches, 1000 / 16);
  EXPECT_GE(batches, 1000 / 16 - 1) << "a busy writer must not starve the batches either";
}

TEST(ChangeBatcher, GapCountsFromTheHandOverNotFromTheNote) {
  // A batch that took long to apply does not let the next one follow it at once.
  ManualClock clock;
  ChangeBatcher batcher(16ms, clock.Fn());
  batcher.NoteUnit("W", "U", aspect::kText);
  batcher.Take();
  clock.now += 100ms;  // the GUI thread was busy
  batcher.Delivered();
  batcher.NoteUnit("W", "U", aspect::kText);
  EXPECT_FALSE(batcher.Due());
  clock.now += 16ms;
  EXPECT_TRUE(batcher.Due());
}

TEST(ChangeBatcher, WaiterReturnsWhenDueAndStopWakesItForGood) {
  ChangeBatcher batcher;  // the real clock: the first batch is due at once
  auto first = std::async(std::launch::async, [&] { return batcher.WaitUntilDue(); });
  batcher.NoteUnit("W", "U", aspect::kText);
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(first.get());
  EXPECT_FALSE(batcher.Take().Empty());

  // Nothing noted: the waiter sleeps until Stop(), then returns false even with notes waiting.
  std::atomic<bool> entered{false};
  auto second = std::async(std::launch::async, [&] {
    entered = true;
    return batcher.WaitUntilDue();
  });
  while (!entered) std::this_thread::yield();
  batcher.Stop();
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(second.get());
  EXPECT_TRUE(batcher.Stopped());
  batcher.NoteUnit("W", "U", aspect::kText);
  EXPECT_FALSE(batcher.WaitUntilDue()) << "a stopped batcher never waits again";
}
