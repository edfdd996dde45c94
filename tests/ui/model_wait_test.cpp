// Requests off the window thread: while a handler waits for one, the window keeps ticking and
// running posted tasks, the user's input is turned away, and the handler continues afterwards
// with the request's result.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "small_catalogue.h"
#include "support/manual_window_thread.h"
#include "support/scripted_services.h"
#include "support/unknown_names.h"
#include "ui/model.h"

using namespace sms::ui;

namespace {

constexpr const char* kMain = "MainWindow";
constexpr const char* kApply = "ApplyProjectWindow";
constexpr const char* kButton = "超级按钮14";

// Holds a request "in flight" until the test lets it go.
class Gate {
 public:
  // The predicate makes a Wait that comes after Open return at once, and it guards against
  // spurious wake-ups.
  void Wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return open_; });
  }
  // The flag is set under the lock and the waiters are notified after the lock is released, so a
  // waiter cannot miss the change.
  void Open() {
    {
      std::lock_guard lock(mu_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

class ModelWaitTest : public ::testing::Test {
 protected:
  // Each test starts with the main window open. The observer records Busy() at every BusyChanged,
  // so the tests can check the order of busy transitions.
  void SetUp() override {
    model.OpenMain(kMain);
    model.Subscribe([this](const Change& c) {
      if (c.kind == ChangeKind::BusyChanged) busySeen.push_back(model.Busy());
    });
  }

  FailOnUnknownNames failOnUnknownNames;  // first: outlives the model
  ManualWindowThread thread;
  ScriptedServices services;
  FormCatalogue model{SmallCatalogue(), thread, services.Get()};
  std::vector<bool> busySeen;  // Busy() at each BusyChanged
};

TEST_F(ModelWaitTest, WindowTicksAndDropsInputUntilTheRequestReturns) {
  // The user's input that must go nowhere during the wait, and how to see that it went nowhere.
  struct Input {
    const char* what;
    std::function<void()> act;
    std::function<bool()> untouched;
  };
  int clicks = 0, focus = 0, selections = 0, cells = 0, menus = 0;
  model.On(kMain, kButton, EventKind::Click, [&](const Event&) { ++clicks; });
  model.On(kMain, "编辑框2", EventKind::FocusIn, [&](const Event&) { ++focus; });
  model.On(kMain, "组合框1", EventKind::SelectionChanged, [&](const Event&) { ++selections; });
  model.On(kMain, "高级表格6", EventKind::CellClick, [&](const Event&) { ++cells; });
  model.On(kMain, "发码菜单", EventKind::Click, [&](const Event&) { ++menus; });
  model.SetColumnCount(kMain, "高级表格6", 2);
  model.SetRowCount(kMain, "高级表格6", 3);
  model.InsertRow(kMain, "超级列表框1", 0, {"a"});
  bool closeAsked = false;
  model.SetCloseQuery(kMain, [&] {
    closeAsked = true;
    return true;
  });
  // Each check compares against the design state: 编辑框2 reads "1", 组合框1 has item 1 selected, page 0
  // is selected and neither list has a current row.
  const std::vector<Input> inputs = {
      {"click", [&] { model.UserClick(kMain, kButton); }, [&] { return clicks == 0; }},
      {"tick a check box", [&] { model.UserClick(kMain, "选择框3"); },
       [&] { return !model.Checked(kMain, "选择框3"); }},
      {"typing", [&] { model.UserType(kMain, "编辑框2", "99"); },
       [&] { return model.Text(kMain, "编辑框2") == "1"; }},
      {"focus", [&] { model.UserFocus(kMain, "编辑框2", true); }, [&] { return focus == 0; }},
      {"drop-down", [&] { model.UserSelect(kMain, "组合框1", 2); },
       [&] { return selections == 0 && model.Selected(kMain, "组合框1") == 1; }},
      {"tab page", [&] { model.UserSelectPage(kMain, "高级选择夹1", 1); },
       [&] { return model.SelectedPage(kMain, "高级选择夹1") == 0; }},
      {"grid cell", [&] { model.UserClickCell(kMain, "高级表格6", 1, 1); },
       [&] { return cells == 0 && model.CurrentRow(kMain, "高级表格6") == -1; }},
      {"list row", [&] { model.UserSetCurrentRow(kMain, "超级列表框1", 0); },
       [&] { return model.CurrentRow(kMain, "超级列表框1") == -1; }},
      {"menu item", [&] { model.UserChooseMenuItem(kMain, "发码菜单", 2); },
       [&] { return menus == 0; }},
      {"close the window", [&] { EXPECT_FALSE(model.RequestClose(kMain)); },
       [&] { return !closeAsked && model.IsOpen(kMain); }},
  };

  int ticks = 0;
  model.On(kMain, "时钟_启动", EventKind::TimerTick, [&](const Event&) { ++ticks; });
  Gate reply;
  std::thread::id requestThread;
  std::vector<std::string> steps;
  // AwaitOffWindowThread runs the work on another thread. This handler resumes only after that
  // work ends, and the window thread keeps processing in the meantime.
  model.On(kMain, "超级按钮_暂停开始对接", EventKind::Click, [&](const Event&) {
    steps.push_back("before");
    std::string result;
    model.AwaitOffWindowThread([&] {
      requestThread = std::this_thread::get_id();
      reply.Wait();
      result = "reply";
    });
    // By the time the handler resumes, Busy is already false, so the expected step has no "(busy)"
    // suffix.
    steps.push_back("after: " + result + (model.Busy() ? " (busy)" : ""));
  });

  bool postedRan = false;
  // Wait actions run on the window thread while it waits for the request.
  thread.QueueWaitAction([&] {
    EXPECT_TRUE(model.Busy());
    EXPECT_EQ(steps, std::vector<std::string>{"before"});
    // The start timer ticks every 1000 ms, so 3000 ms give 3 ticks.
    thread.Advance(3000);
    EXPECT_EQ(ticks, 3) << "timers keep running during the wait";
    thread.Post([&] { postedRan = true; });
    thread.ProcessEvents();
    EXPECT_TRUE(postedRan) << "posted tasks keep running during the wait";
    for (const auto& in : inputs) {
      SCOPED_TRACE(in.what);
      in.act();
      thread.ProcessEvents();
      EXPECT_TRUE(in.untouched());
    }
    // Releasing the gate lets the request finish, which ends the wait.
    reply.Open();
  });
  // UserClick returns only after the handler, including its wait, has finished.
  model.UserClick(kMain, "超级按钮_暂停开始对接");

  EXPECT_EQ(steps, (std::vector<std::string>{"before", "after: reply"}));
  EXPECT_NE(requestThread, std::this_thread::get_id());
  EXPECT_FALSE(model.Busy());
  // One wait produces exactly one busy and one idle transition.
  EXPECT_EQ(busySeen, (std::vector<bool>{true, false}));
  thread.ProcessEvents();
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.what);
    EXPECT_TRUE(in.untouched()) << "input made during the wait is not replayed";
  }
  // The same input after the wait is taken again.
  model.UserClick(kMain, kButton);
  model.UserType(kMain, "编辑框2", "99");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(model.Text(kMain, "编辑框2"), "99");
  // The close query is asked now and allows the close.
  EXPECT_TRUE(model.RequestClose(kMain));
}

TEST_F(ModelWaitTest, DialogsOpenedAfterTheWaitStillGetTheirModalActions) {
  model.On(kApply, "组合框1", EventKind::SelectionChanged,
           [&](const Event& e) { model.SetText(kApply, "编辑框1", std::to_string(e.index)); });
  std::string typed;
  // The action is queued before the wait starts. It must be used by the dialog opened afterwards
  // and not by the wait loop.
  thread.QueueModalAction([&] {
    EXPECT_FALSE(model.Busy());
    model.UserSelect(kApply, "组合框1", 2);
    typed = model.Text(kApply, "编辑框1");
    model.RequestClose(kApply);
  });
  bool opened = false;
  model.On(kMain, kButton, EventKind::Click, [&](const Event&) {
    model.AwaitOffWindowThread([] {});
    opened = model.OpenModal(kApply);
  });
  model.UserClick(kMain, kButton);
  EXPECT_TRUE(opened);
  EXPECT_EQ(typed, "2");
  EXPECT_EQ(thread.PendingModalActions(), 0u);
}

TEST_F(ModelWaitTest, WaitsNestAndBoxesShownMeanwhileTakeInput) {
  Gate outer;
  std::vector<std::string> order;
  thread.QueueWaitAction([&] {
    // A task run during the wait starts a wait of its own (a timer's handler, say).
    thread.QueueWaitAction([&] {
      EXPECT_TRUE(model.Busy());
      outer.Open();  // the outer request finishes first, but its handler resumes only later
    });
    // This inner wait must end before the outer handler, which is still on the stack below it, can
    // resume.
    model.AwaitOffWindowThread([&] { outer.Wait(); });
    order.push_back("inner done");
    EXPECT_TRUE(model.Busy()) << "still inside the outer wait";
    // A worker's question shown during the wait is answered by the user.
    services.messages.onShow = [&](const MessageBoxRequest&) {
      EXPECT_FALSE(model.Busy());
      order.push_back("box");
    };
    std::thread asker([&] { model.MessageBox("要继续吗？"); });
    // Pumping continues until both "inner done" and "box" are in `order`, which shows that the
    // worker's box was shown and answered.
    EXPECT_TRUE(thread.RunUntil([&] { return order.size() == 2; }));
    asker.join();
    EXPECT_TRUE(model.Busy());
  });
  model.AwaitOffWindowThread([] {});
  order.push_back("outer done");

  EXPECT_EQ(order, (std::vector<std::string>{"inner done", "box", "outer done"}));
  EXPECT_FALSE(model.Busy());
  // Busy from the outer wait to its end, apart from while the box was open.
  EXPECT_EQ(busySeen, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(thread.PendingWaitActions(), 0u);
}

TEST_F(ModelWaitTest, HandlerInADialogWaitsWhileTheDialogTakesNoInput) {
  bool waited = false;
  model.On(kApply, "组合框1", EventKind::SelectionChanged, [&](const Event&) {
    // The handler waits, and while it waits the dialog drops input.
    model.AwaitOffWindowThread([] {});
    model.Close(kApply);
  });
  thread.QueueModalAction([&] {
    thread.QueueWaitAction([&] {
      // The selection stays at 2, so this dropped selection does not start a second wait.
      model.UserSelect(kApply, "组合框1", 1);  // dropped, so no second wait starts
      EXPECT_EQ(model.Selected(kApply, "组合框1"), 2);
      waited = true;
    });
    // Selecting 2 starts the handler and its wait. The queued wait action runs during that wait.
    model.UserSelect(kApply, "组合框1", 2);
  });
  model.OpenModal(kApply);
  EXPECT_FALSE(model.IsOpen(kApply));
  EXPECT_TRUE(waited);
  EXPECT_EQ(thread.PendingWaitActions(), 0u);
  EXPECT_FALSE(model.Busy());
}

TEST_F(ModelWaitTest, OffTheWindowThreadTheWorkRunsInline) {
  std::thread::id caller, ranOn;
  bool busyInside = true;
  std::thread worker([&] {
    caller = std::this_thread::get_id();
    // Called off the window thread, the work runs inline on the caller and raises no busy state.
    model.AwaitOffWindowThread([&] {
      ranOn = std::this_thread::get_id();
      busyInside = model.Busy();
    });
  });
  worker.join();
  EXPECT_EQ(ranOn, caller);
  EXPECT_FALSE(busyInside);
  EXPECT_TRUE(busySeen.empty());
}

TEST_F(ModelWaitTest, FailureOfTheWorkReachesTheCallerAfterTheWait) {
  bool busyAtCatch = true;
  try {
    // The exception thrown by the work is rethrown to the caller once the wait has ended and Busy
    // has gone back to false.
    model.AwaitOffWindowThread([] { throw std::runtime_error("no reply"); });
    ADD_FAILURE() << "the failure was swallowed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no reply");
    busyAtCatch = model.Busy();
  }
  EXPECT_FALSE(busyAtCatch);
  EXPECT_EQ(busySeen, (std::vector<bool>{true, false}));
}

}  // namespace
