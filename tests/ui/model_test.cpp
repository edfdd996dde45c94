/*
 * Checks the FormCatalogue model against a small catalogue and against the client's full
 * catalogue. Each test drives it through a ManualWindowThread, whose clock, event queue and modal
 * and wait loops the test advances by hand, and through ScriptedServices, whose queued answers and
 * recorded requests the test sets and reads. Each fixture declares FailOnUnknownNames first, so it
 * is built before the model and destroyed after it, and any name the model does not know fails the
 * test. OnWorker makes a call from another thread and keeps pumping the window thread, so work the
 * model hands to that thread can finish.
 */
#include "ui/model.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string_view>
#include <thread>

#include "small_catalogue.h"
#include "support/manual_window_thread.h"
#include "support/scripted_services.h"
#include "support/unknown_names.h"

using namespace sms::ui;

namespace {

// Both catalogues use this name for the main window, and every call on that window passes it.
constexpr const char* kMain = "MainWindow";

// Members are built in declaration order, so the thread and services exist before the model takes
// them, and the model is destroyed before them.
class ModelTest : public ::testing::Test {
 protected:
  FailOnUnknownNames failOnUnknownNames;  // first: outlives the model
  ManualWindowThread thread;
  ScriptedServices services;
  FormCatalogue model{SmallCatalogue(), thread, services.Get()};

  // Runs `fn` on a worker and pumps the window thread until it is done.
  void OnWorker(const std::function<void()>& fn) {
    std::atomic<bool> done{false};
    // The predicate below reads `done` on this thread while the worker writes it, so it must be
    // atomic.
    std::thread t([&] {
      fn();
      done = true;
    });
    // RunUntil pumps the window thread while the worker runs, because a worker call that passes
    // work to the window thread can only finish while that thread is pumped. Joining before
    // pumping would leave such a call waiting.
    EXPECT_TRUE(thread.RunUntil([&] { return done.load(); }));
    // The worker captures `done` and `fn` by reference, so it must be joined before they leave
    // scope.
    t.join();
  }
};

TEST_F(ModelTest, DesignStatesAtStart) {
  struct Case {
    const char* unit;
    std::string text;
    bool visible;
    bool enabled;
  };
  // Each row gives a unit and its expected text, visibility and enabled state right after the main
  // window opens.
  const Case cases[] = {
      {"标签6", "本平台仅解决个人手机号使用的隐私问题", true, true},
      {"编辑框2", "1", true, true},
      {"编辑框_api_name", "******", true, false},
      {"透明标签_号码ID", "号码ID", false, true},
      {"组合框1", "支出", true, true},  // a drop-down reads as its selected item
      {"组合框4", "", true, true},      // nothing selected
      {"超级按钮_暂停开始对接", "暂停对接", true, true},
  };
  model.OpenMain(kMain);
  for (const auto& c : cases) {
    // Tags any failure below with the unit being checked.
    SCOPED_TRACE(c.unit);
    EXPECT_EQ(model.Text(kMain, c.unit), c.text);
    EXPECT_EQ(model.Visible(kMain, c.unit), c.visible);
    EXPECT_EQ(model.Enabled(kMain, c.unit), c.enabled);
  }
  EXPECT_EQ(model.Mode(kMain, "编辑框2"), InputMode::Digits);
  EXPECT_EQ(model.Mode(kMain, "编辑框_api_name"), InputMode::Password);
  EXPECT_EQ(model.ItemCount(kMain, "组合框1"), 3);
  // Item 1 of 组合框4 carries the value 19, but the same item of 组合框1 carries none, which
  // ItemHasValue tells apart.
  EXPECT_EQ(model.ItemValue(kMain, "组合框4", 1), 19);
  EXPECT_TRUE(model.ItemHasValue(kMain, "组合框4", 1));
  EXPECT_FALSE(model.ItemHasValue(kMain, "组合框1", 1));
  EXPECT_EQ(model.DateFormat(kMain, "日期框1"), "yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(model.PageCount(kMain, "高级选择夹1"), 4);
  EXPECT_EQ(model.ColumnCount(kMain, "超级列表框1"), 12);
  // Column 11 is the last of the 12 columns, and its design width is 0.
  EXPECT_EQ(model.ColumnWidth(kMain, "超级列表框1", 11), 0);
  // Menu item text is compared exactly, including its trailing space.
  EXPECT_EQ(model.MenuItems(kMain, "发码菜单")[2], "提取选中手机号 ");
  // Picture states are indexed from 0, and state 2 of this button names "pause".
  EXPECT_EQ(model.Picture(kMain, "超级按钮_暂停开始对接", 2).name, "pause");
}

TEST_F(ModelTest, UnknownNamesReadZeroAndIgnoreWrites) {
  // The handler is also called from the worker started at the OnWorker call below, so `reported`
  // is guarded.
  std::mutex mu;
  std::vector<std::string> reported;
  // The call returns the handler it replaces, which is the fixture guard's handler, and that one
  // is put back at the end.
  const UnknownNameHandler failing = SetUnknownNameHandler([&](std::string_view name) {
    std::lock_guard lock(mu);
    reported.emplace_back(name);
  });
  // The first call names an unknown unit and the second an unknown window, and the model drops
  // both writes.
  model.SetText(kMain, "no such unit", "x");
  model.SetText("NoWindow", "编辑框2", "x");
  // An unknown unit reads as empty text and as selection -1.
  EXPECT_EQ(model.Text(kMain, "no such unit"), "");
  EXPECT_EQ(model.Selected(kMain, "no such unit"), -1);
  // The write addressed to "NoWindow" did not reach the main window's 编辑框2, which keeps its design
  // text "1".
  EXPECT_EQ(model.Text(kMain, "编辑框2"), "1");
  EXPECT_FALSE(model.HasUnit(kMain, "no such unit"));
  model.On(kMain, "超级按钮_typo", EventKind::Click, [](const Event&) {});
  // The same unknown button, used once from this thread and once from a worker, must still be
  // reported only once.
  OnWorker([&] { model.SetEnabled(kMain, "超级按钮_typo", false); });
  // "no such unit" was used four times but appears once below. An unknown unit is reported as
  // window.unit, and an unknown window by its name alone.
  SetUnknownNameHandler(failing);
  // Each name once per model, whichever thread used it and however often.
  EXPECT_EQ(reported, (std::vector<std::string>{"MainWindow.no such unit", "NoWindow",
                                                "MainWindow.超级按钮_typo"}));
}

TEST(UnknownNamesTest, FailTheRunningTestUnderTheGuard) {
  // EXPECT_NONFATAL_FAILURE passes only if the block records a nonfatal failure on this thread
  // whose message contains the given text. The _ON_ALL_THREADS form below also catches a failure
  // raised on the worker.
  EXPECT_NONFATAL_FAILURE(
      {
        ManualWindowThread thread;
        ScriptedServices services;
        FormCatalogue model(SmallCatalogue(), thread, services.Get());
        FailOnUnknownNames guard;
        model.SetText("MainWindow", "编辑框_typo", "x");
      },
      "MainWindow.编辑框_typo");
  // A handler on a worker that names a unit wrongly fails the test too.
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
      {
        ManualWindowThread thread;
        ScriptedServices services;
        FormCatalogue model(SmallCatalogue(), thread, services.Get());
        FailOnUnknownNames guard;
        std::thread([&] { model.Text("MainWindw", "编辑框2"); }).join();
      },
      "MainWindw");
}

TEST_F(ModelTest, WorkerWritesAreSeenByTheNextRead) {
  // Each write is checked by a read on the same worker and again on the window thread.
  std::vector<std::string> failures;
  // Each of 200 rounds writes the text and appends an item from the worker, then reads each back
  // at once.
  OnWorker([&] {
    for (int i = 0; i < 200; ++i) {
      const std::string v = std::to_string(i);
      model.SetText(kMain, "编辑框2", v);
      // `failures` is written only by the worker and read only after OnWorker has joined it, so it
      // needs no lock.
      if (model.Text(kMain, "编辑框2") != v) failures.push_back("text " + v);
      model.AddItem(kMain, "组合框4", v, i);
      if (model.ItemText(kMain, "组合框4", model.ItemCount(kMain, "组合框4") - 1) != v) {
        failures.push_back("item " + v);
      }
    }
    model.SetEnabled(kMain, "编辑框_api_name", true);
    model.SetTextColor(kMain, "编辑框2", 0x808080);
  });
  // gtest evaluates the streamed message only when the check fails, so front() is never called on
  // an empty vector.
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(model.Text(kMain, "编辑框2"), "199");
  EXPECT_TRUE(model.Enabled(kMain, "编辑框_api_name"));
  EXPECT_EQ(model.TextColor(kMain, "编辑框2"), 0x808080u);
  // The design's 2 items plus the 200 appended give 202.
  EXPECT_EQ(model.ItemCount(kMain, "组合框4"), 202);
}

TEST_F(ModelTest, FindAndWriteStaysOnItsRowWhileRowsAreInsertedAtTheTop) {
  constexpr const char* kList = "超级列表框1";
  // The tracked row holds key PID-1 in column 9 and a counter that starts at "0" in column 8.
  model.InsertRow(kMain, kList, 0,
                  {"t", "p", "", "13800000000", "", "", "", "等待验证码", "0", "PID-1"});
  constexpr int kRounds = 2000;
  std::atomic<bool> stop{false};
  // Inserting at index 0 without pause moves the tracked row down while the poller searches for it
  // and writes to it.
  std::thread inserter([&] {
    int n = 0;
    while (!stop) {
      model.InsertRow(kMain, kList, 0,
                      {"t", "p", "", std::to_string(n++), "", "", "", "等待验证码", "0", "other"});
    }
  });
  std::thread poller([&] {
    for (int i = 0; i < kRounds; ++i) {
      // WithRow finds the row whose column 9 matches and hands it to the callback. The read and
      // the write of cell 8 happen in one call, and the count must come out at exactly kRounds, so
      // each lookup and write must hit the same row even as inserts shift the indices.
      model.WithRow(kMain, kList, 9, "PID-1", [](ListRow& row) {
        row.SetCell(8, std::to_string(std::stoi(row.Cell(8)) + 1));
      });
    }
    // The inserter runs until the poller has made all its rounds.
    stop = true;
  });
  poller.join();
  inserter.join();
  const int row = model.FindRow(kMain, kList, 9, "PID-1");
  ASSERT_GE(row, 0);
  EXPECT_EQ(model.CellText(kMain, kList, row, 8), std::to_string(kRounds));
  // No other row received any of the writes.
  model.VisitList(kMain, kList, [](const ListData& l) {
    for (const auto& r : l.rows) {
      if (r.Cell(9) != "PID-1") {
        ASSERT_EQ(r.Cell(8), "0");
      }
    }
  });
  // With no matching row, WithRow returns -1 and never calls the callback.
  EXPECT_EQ(model.WithRow(kMain, kList, 9, "gone", [](ListRow&) { FAIL(); }), -1);
}

TEST_F(ModelTest, CurrentRowFollowsItsRowAndReportsChanges) {
  constexpr const char* kList = "超级列表框1";
  std::vector<int> changes;
  // Each CurrentRowChanged event carries the new current row, or -1 for none.
  model.On(kMain, kList, EventKind::CurrentRowChanged,
           [&](const Event& e) { changes.push_back(e.row); });
  model.InsertRow(kMain, kList, 0, {"a"});
  model.InsertRow(kMain, kList, 1, {"b"});
  model.SetCurrentRow(kMain, kList, 0);  // "a"
  // Change events are queued for the window thread and are delivered only when it processes
  // events.
  thread.ProcessEvents();
  model.InsertRow(kMain, kList, 0, {"c"});  // "a" moves to 1, still current: no event
  thread.ProcessEvents();
  EXPECT_EQ(model.CurrentRow(kMain, kList), 1);
  EXPECT_EQ(model.CellText(kMain, kList, model.CurrentRow(kMain, kList), 0), "a");
  model.SetCurrentRow(kMain, kList, 1);  // same row: no event
  model.SetCurrentRow(kMain, kList, 0);  // the new top row
  model.DeleteRow(kMain, kList, 0);      // the current row goes
  model.SetCurrentRow(kMain, kList, 7);  // out of range: none, already none
  thread.ProcessEvents();
  // Setting row 0 gives 0. The insert shifts "a" to 1 with no event, and setting 1 again gives
  // none. Setting the new top row gives 0, deleting it gives -1, and the out-of-range 7 leaves the
  // row at none with no event.
  EXPECT_EQ(changes, (std::vector<int>{0, 0, -1}));
  EXPECT_EQ(model.CurrentRow(kMain, kList), -1);
}

TEST_F(ModelTest, TimersTickPerPeriodAndStopAtZero) {
  int starts = 0, balance = 0;
  model.On(kMain, "时钟_启动", EventKind::TimerTick, [&](const Event&) { ++starts; });
  model.On(kMain, "时钟_更新余额", EventKind::TimerTick, [&](const Event&) {
    ++balance;
    model.SetTimerPeriod(kMain, "时钟_更新余额", 10000);  // re-armed from its own tick
  });
  // The window is not open yet, so 5000 ms pass with no tick.
  thread.Advance(5000);
  EXPECT_EQ(starts, 0) << "timers run only while their window is open";
  model.OpenMain(kMain);
  // A 1000 ms period ticks at 1000, 2000 and 3000 within 3500 ms, which makes 3.
  thread.Advance(3500);
  EXPECT_EQ(starts, 3);
  // With a period of 1, the timer ticks after 1 ms. The handler then re-arms it at 10000, so the
  // next tick is 10000 ms after that: 9999 ms give none, and 1 more gives the second.
  model.SetTimerPeriod(kMain, "时钟_更新余额", 1);
  thread.Advance(1);
  EXPECT_EQ(balance, 1);
  thread.Advance(9999);
  EXPECT_EQ(balance, 1);
  thread.Advance(1);
  EXPECT_EQ(balance, 2);
  // A period of 0 stops the timer, and it reads back as 0.
  model.SetTimerPeriod(kMain, "时钟_启动", 0);
  const int before = starts;
  thread.Advance(60000);
  EXPECT_EQ(starts, before);
  EXPECT_EQ(model.TimerPeriod(kMain, "时钟_启动"), 0);
  model.Close(kMain);
  const int balanceBefore = balance;
  thread.Advance(60000);
  EXPECT_EQ(balance, balanceBefore) << "closing a window stops its timers";
}

TEST_F(ModelTest, MessageBoxAskedByWorkerIsAnsweredOnTheWindowThread) {
  // The queued `false` is the answer the next box gets, and MessageBox returns it.
  services.messages.QueueAnswer(false);
  std::thread::id shownOn;
  services.messages.onShow = [&](const MessageBoxRequest&) {
    shownOn = std::this_thread::get_id();
  };
  bool answer = true;
  OnWorker([&] {
    answer =
        model.MessageBox("确定要释放吗？", "提示", MessageIcon::Question, MessageButtons::OkCancel);
  });
  EXPECT_FALSE(answer);
  // The box is shown on this test thread, which is the window thread that OnWorker pumps, and not
  // on the worker.
  EXPECT_EQ(shownOn, std::this_thread::get_id());
  ASSERT_EQ(services.messages.Count(), 1u);
  const auto r = services.messages.Shown()[0];
  EXPECT_EQ(r.text, "确定要释放吗？");
  EXPECT_EQ(r.caption, "提示");
  EXPECT_EQ(r.icon, MessageIcon::Question);
  EXPECT_EQ(r.buttons, MessageButtons::OkCancel);
  // The box's owner is recorded as the main window.
  EXPECT_EQ(r.owner, kMain);

  OnWorker([&] {
    // Clipboard and browser calls made from the worker also complete under OnWorker's pumping.
    model.SetClipboardText("13800000000");
    answer = model.ClipboardText() == "13800000000";
    model.OpenUrl("http://example.invalid/api");
  });
  EXPECT_TRUE(answer);
  EXPECT_EQ(services.browser.Opened(), std::vector<std::string>{"http://example.invalid/api"});
}

TEST_F(ModelTest, DialogIsCreatedAfreshAndBlocksUntilClosed) {
  constexpr const char* kApply = "ApplyProjectWindow";
  model.OpenMain(kMain);
  int created = 0;
  // An empty unit name attaches the handler to the window itself. Counting its Created events
  // shows whether each opening builds the dialog anew.
  model.On(kApply, "", EventKind::Created, [&](const Event&) { ++created; });
  model.On(kApply, "组合框1", EventKind::SelectionChanged, [&](const Event& e) {
    model.SetWindowHeight(kApply, e.index == 0 ? 264 : 375);
    model.SetVisible(kApply, "分组框1", e.index != 0);
  });
  bool sawInside = false;
  int ownerClicks = 0;
  model.On(kMain, "超级按钮14", EventKind::Click, [&](const Event&) { ++ownerClicks; });
  // Queued modal actions run inside the loop that the next OpenModal starts, and OpenModal returns
  // only once the dialog has closed.
  thread.QueueModalAction([&] {
    EXPECT_TRUE(model.IsOpen(kApply));
    EXPECT_EQ(model.Owner(kApply), kMain);
    // This click on the owner window is dropped while the dialog is open, which is why ownerClicks
    // is still 0 after OpenModal returns.
    model.UserClick(kMain, "超级按钮14");  // the owner takes no input meanwhile
    model.SetText(kApply, "编辑框1", "my project");
    // Index 2 is not 0, so the handler sets the height to 375 and shows 分组框1.
    model.UserSelect(kApply, "组合框1", 2);
    sawInside = model.WindowHeight(kApply) == 375 && model.Visible(kApply, "分组框1");
    model.RequestClose(kApply);
  });
  EXPECT_TRUE(model.OpenModal(kApply));
  EXPECT_TRUE(sawInside);
  EXPECT_FALSE(model.IsOpen(kApply));
  EXPECT_EQ(ownerClicks, 0);
  model.UserClick(kMain, "超级按钮14");
  EXPECT_EQ(ownerClicks, 1);

  // On the second opening the dialog shows its design again: empty text, 收码 selected, height 264
  // and 分组框1 hidden.
  thread.QueueModalAction([&] {
    EXPECT_EQ(model.Text(kApply, "编辑框1"), "");
    EXPECT_EQ(model.Text(kApply, "组合框1"), "收码");
    EXPECT_EQ(model.WindowHeight(kApply), 264);
    EXPECT_FALSE(model.Visible(kApply, "分组框1"));
    model.Close(kApply);
  });
  model.OpenModal(kApply);
  EXPECT_EQ(created, 2);
  // Each queued modal action is used by exactly one opening, so none remain.
  EXPECT_EQ(thread.PendingModalActions(), 0u);
}

TEST_F(ModelTest, ModalOpenedFromWorkerWaitsForClose) {
  constexpr const char* kRecords = "RechargeRecordWindow";
  // The click handler closes the dialog, and that ends the OpenModal call waiting on the worker.
  model.On(kRecords, "超级按钮3", EventKind::Click, [&](const Event&) { model.Close(kRecords); });
  thread.QueueModalAction([&] {
    EXPECT_EQ(model.Title(kRecords), "");
    EXPECT_FALSE(model.Enabled(kRecords, "超级按钮10"));
    model.UserClick(kRecords, "超级按钮3");
  });
  bool opened = false;
  // OpenModal on a worker blocks that worker until the dialog closes, while OnWorker pumps the
  // window thread that runs the modal action.
  OnWorker([&] { opened = model.OpenModal(kRecords); });
  EXPECT_TRUE(opened);
  EXPECT_FALSE(model.IsOpen(kRecords));
}

TEST_F(ModelTest, CloseQueryDecidesWhetherTheMainWindowCloses) {
  model.OpenMain(kMain);
  bool allow = false;
  // RequestClose asks this query and closes the window only when it returns true. It returns the
  // query's answer.
  model.SetCloseQuery(kMain, [&] { return allow; });
  EXPECT_FALSE(model.RequestClose(kMain));
  EXPECT_TRUE(model.IsOpen(kMain));
  allow = true;
  EXPECT_TRUE(model.RequestClose(kMain));
  EXPECT_FALSE(model.IsOpen(kMain));
}

TEST_F(ModelTest, EventsRaisedOnAWorkerRunOnTheWindowThread) {
  std::thread::id ranOn;
  model.On(kMain, "超级按钮14", EventKind::Click,
           [&](const Event&) { ranOn = std::this_thread::get_id(); });
  // Raise on a worker only queues the handler; nothing runs until the window thread pumps.
  std::thread([&] { model.Raise({EventKind::Click, kMain, "超级按钮14"}); }).join();
  EXPECT_EQ(ranOn, std::thread::id());
  // RunUntil processes the queued event on this thread, which is where the handler records its id.
  EXPECT_TRUE(thread.RunUntil([&] { return ranOn != std::thread::id(); }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(ModelTest, DisabledUnitsTakeNoInput) {
  int clicks = 0, focus = 0;
  model.On(kMain, "超级按钮14", EventKind::Click, [&](const Event&) { ++clicks; });
  // 编辑框_api_name starts disabled by design, so the focus is dropped until it is enabled.
  model.On(kMain, "编辑框_api_name", EventKind::FocusIn, [&](const Event&) { ++focus; });
  model.SetEnabled(kMain, "超级按钮14", false);
  model.UserClick(kMain, "超级按钮14");
  model.UserFocus(kMain, "编辑框_api_name", true);
  EXPECT_EQ(clicks + focus, 0);
  model.SetEnabled(kMain, "超级按钮14", true);
  model.SetEnabled(kMain, "编辑框_api_name", true);
  model.UserClick(kMain, "超级按钮14");
  model.UserFocus(kMain, "编辑框_api_name", true);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(focus, 1);
}

TEST_F(ModelTest, LockingTheSelectedPageMovesToAnOpenPage) {
  constexpr const char* kTabs = "高级选择夹1";
  std::vector<int> pages;
  model.On(kMain, kTabs, EventKind::PageChanged, [&](const Event& e) { pages.push_back(e.index); });
  // Logged out: only the last page is open.
  for (int p = 0; p < 3; ++p) model.SetPageSelectable(kMain, kTabs, p, false);
  thread.ProcessEvents();
  EXPECT_EQ(model.SelectedPage(kMain, kTabs), 3);
  model.UserSelectPage(kMain, kTabs, 1);  // locked: refused
  EXPECT_EQ(model.SelectedPage(kMain, kTabs), 3);
  // Logged in: the first pages open, the login page locks.
  for (int p = 0; p < 3; ++p) model.SetPageSelectable(kMain, kTabs, p, true);
  // Opening pages 0 to 2 and locking the selected page 3 moves the selection to page 0 and reports
  // 0. The user's selection of page 1 then reports 1.
  model.SetPageSelectable(kMain, kTabs, 3, false);
  thread.ProcessEvents();
  EXPECT_EQ(model.SelectedPage(kMain, kTabs), 0);
  model.UserSelectPage(kMain, kTabs, 1);
  thread.ProcessEvents();
  EXPECT_EQ(pages, (std::vector<int>{3, 0, 1}));
}

TEST_F(ModelTest, RadioButtonsOfOneContainerExcludeEachOther) {
  // Clicking 单选框2 clears 单选框1 because they share a container. 单选框9 starts checked and keeps its
  // state.
  model.UserClick(kMain, "单选框1");
  model.UserClick(kMain, "单选框2");
  EXPECT_FALSE(model.Checked(kMain, "单选框1"));
  EXPECT_TRUE(model.Checked(kMain, "单选框2"));
  EXPECT_TRUE(model.Checked(kMain, "单选框9"));  // another container
  // A check box toggles on each click.
  model.UserClick(kMain, "选择框3");
  EXPECT_TRUE(model.Checked(kMain, "选择框3"));
  model.UserClick(kMain, "选择框3");
  EXPECT_FALSE(model.Checked(kMain, "选择框3"));
}

TEST_F(ModelTest, GridShapeCellsAndClippedPaint) {
  constexpr const char* kGrid = "高级表格6";
  model.SetColumnCount(kMain, kGrid, 3);
  model.SetRowCount(kMain, kGrid, 3);
  // Row 0 is the header. Its text is set before column 1 becomes a tick column, and it keeps that
  // text afterwards.
  model.SetCellText(kMain, kGrid, 0, 1, "收藏");
  model.SetTickColumn(kMain, kGrid, 1);
  model.SetCellText(kMain, kGrid, 1, 0, "keep");
  model.SetCellTick(kMain, kGrid, 2, 1, true);
  model.SetColumnWidth(kMain, kGrid, 2, 120);
  // Columns are indexed 0 to 2, so index 3 is out of range.
  model.SetColumnWidth(kMain, kGrid, 3, 999);  // beyond the columns: ignored
  EXPECT_EQ(model.ColumnWidth(kMain, kGrid, 2), 120);
  EXPECT_EQ(model.ColumnCount(kMain, kGrid), 3);
  EXPECT_EQ(model.CellText(kMain, kGrid, 0, 1), "收藏");
  EXPECT_FALSE(model.CellIsTick(kMain, kGrid, 0, 1)) << "the header keeps its title";
  EXPECT_TRUE(model.CellIsTick(kMain, kGrid, 1, 1));
  EXPECT_TRUE(model.CellTick(kMain, kGrid, 2, 1));
  // A click on a tick box changes nothing by itself.
  model.UserClickCell(kMain, kGrid, 2, 1);
  EXPECT_TRUE(model.CellTick(kMain, kGrid, 2, 1));
  EXPECT_EQ(model.CurrentRow(kMain, kGrid), 2);
  EXPECT_EQ(model.CurrentColumn(kMain, kGrid), 1);

  // The rectangle starts at (1,1) and reaches past the grid, so it is clipped to rows 1 to 2 and
  // columns 1 to 2. The cases below check cells inside and outside it.
  model.PaintBackground(kMain, kGrid, 1, 1, 100, 100, 0x0000FF);
  struct Case {
    int row, col;
    Color back;
  };
  for (const Case& c : {Case{0, 0, kDefaultColor}, Case{0, 2, kDefaultColor},
                        Case{1, 0, kDefaultColor}, Case{1, 1, 0x0000FF}, Case{2, 2, 0x0000FF}}) {
    EXPECT_EQ(model.CellBackColor(kMain, kGrid, c.row, c.col), c.back) << c.row << "," << c.col;
  }
  // The negative start is clipped to the grid, so only cell (0,0) is painted.
  model.PaintTextColor(kMain, kGrid, -5, -5, 0, 0, 0x00FF00);
  EXPECT_EQ(model.CellTextColor(kMain, kGrid, 0, 0), 0x00FF00u);

  model.SetRowCount(kMain, kGrid, 5);  // grows, keeping cells
  EXPECT_EQ(model.CellText(kMain, kGrid, 1, 0), "keep");
  // Rows 3 and 4 are new, and because they lie in tick column 1 they are tick cells.
  EXPECT_TRUE(model.CellIsTick(kMain, kGrid, 4, 1)) << "new rows of a tick column show ticks";
  model.SetRowCount(kMain, kGrid, 1);
  EXPECT_EQ(model.RowCount(kMain, kGrid), 1);
  // Shrinking to one row removes the current row 2, so there is no current row any more.
  EXPECT_EQ(model.CurrentRow(kMain, kGrid), -1);
  model.SetCellText(kMain, kGrid, 3, 0, "gone");  // beyond the rows: ignored
  EXPECT_EQ(model.CellText(kMain, kGrid, 3, 0), "");
}

TEST_F(ModelTest, ObserversAreCalledOutsideTheLockAndMenusPopUp) {
  std::vector<ChangeKind> kinds;
  std::string lastMenu;
  // The observer sees every change. The expected list shows that SetText gives Unit, ShowMenu
  // gives MenuPopup, and choosing a menu item gives no change.
  model.Subscribe([&](const Change& c) {
    kinds.push_back(c.kind);
    if (c.kind == ChangeKind::MenuPopup) lastMenu = std::string(c.unit);
    // Reading back from an observer must not deadlock.
    if (c.kind == ChangeKind::Unit) {
      // This reads the model from inside an observer call, which would block if the model still
      // held its lock while calling observers.
      EXPECT_EQ(model.Text(c.window, c.unit), "x");
    }
  });
  model.SetText(kMain, "编辑框2", "x");
  model.ShowMenu(kMain, "发码菜单");
  EXPECT_EQ(lastMenu, "发码菜单");
  int chosen = -1;
  model.On(kMain, "发码菜单", EventKind::Click, [&](const Event& e) { chosen = e.index; });
  // Choosing item 4 raises the menu's Click with index 4.
  model.UserChooseMenuItem(kMain, "发码菜单", 4);
  EXPECT_EQ(chosen, 4);
  EXPECT_EQ(kinds, (std::vector<ChangeKind>{ChangeKind::Unit, ChangeKind::MenuPopup}));
}

TEST_F(ModelTest, PicturesFromTheSourceAndFromBytes) {
  // The source is set before the window opens, so the design's pictures are loaded through it when
  // it opens.
  model.SetPictureSource([](std::string_view name) { return "PNG:" + std::string(name); });
  model.OpenMain(kMain);
  EXPECT_EQ(model.Picture(kMain, "超级按钮_暂停开始对接", 1).bytes, "PNG:pause");
  // SetPicture without a state index sets all three states.
  model.SetPicture(kMain, "超级按钮_暂停开始对接", model.BuiltInPicture("start"));
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(model.Picture(kMain, "超级按钮_暂停开始对接", s).bytes, "PNG:start");
  }
}

TEST_F(ModelTest, APictureIsHeldOnceByEveryStateAndReader) {
  model.OpenMain(kMain);
  const char* button = "超级按钮_暂停开始对接";
  // A large picture, as a payment picture may be: its three states and every read share it.
  model.SetPicture(kMain, button, std::string(300 * 1024, 'p'));
  const SharedBytes held = model.Picture(kMain, button, 0).bytes;
  ASSERT_EQ(held.size(), 300u * 1024);
  // SameAs compares the storage held, not the contents.
  for (int s = 0; s < 3; ++s) EXPECT_TRUE(model.Picture(kMain, button, s).bytes.SameAs(held)) << s;
  // Shown elsewhere by handing on what the model holds: still no second copy.
  model.SetPicture(kMain, "超级按钮14", held);
  EXPECT_TRUE(model.Picture(kMain, "超级按钮14", 2).bytes.SameAs(held));
  // One state replaced leaves the others alone.
  model.SetPicture(kMain, button, 1, "other");
  EXPECT_EQ(model.Picture(kMain, button, 1).bytes, "other");
  EXPECT_TRUE(model.Picture(kMain, button, 2).bytes.SameAs(held));
}

}  // namespace

namespace {

// A sample of the client's own catalogue, seen through the model.
class ClientCatalogueTest : public ::testing::Test {
 protected:
  FailOnUnknownNames failOnUnknownNames;  // first: outlives the model
  ManualWindowThread thread;
  ScriptedServices services;
  // The same setup as ModelTest, but built from the client's full catalogue.
  FormCatalogue model{BuildCatalogue(), thread, services.Get()};
};

TEST_F(ClientCatalogueTest, MainWindowStartsWithItsHiddenAndDisabledUnits) {
  model.OpenMain(kMain);
  EXPECT_FALSE(model.Visible(kMain, "透明标签_号码ID"));
  for (const char* u : {"超级按钮15", "超级按钮16", "超级按钮21", "超级按钮22", "超级按钮25",
                        "超级按钮26", "超级按钮10", "超级按钮11", "编辑框_api_name", "编辑框7",
                        "编辑框8", "编辑框9", "编辑框10"}) {
    EXPECT_FALSE(model.Enabled(kMain, u)) << u;
  }
  EXPECT_TRUE(model.Enabled(kMain, "超级按钮19"));
  EXPECT_EQ(model.Text(kMain, "组合框1"), "支出");
  EXPECT_EQ(model.Text(kMain, "编辑框_api_name"), "******");
  EXPECT_EQ(model.Mode(kMain, "编辑框_api_name"), InputMode::Password);
  EXPECT_EQ(model.TimerPeriod(kMain, "时钟_启动"), 1000);
  // The window thread keys its timers by "window/unit", and a period of 0 means the timer is not
  // armed.
  EXPECT_EQ(thread.TimerPeriod("MainWindow/时钟_启动"), 1000);
  EXPECT_EQ(thread.TimerPeriod("MainWindow/时钟_公告"), 0);
  EXPECT_EQ(model.PageCount(kMain, "高级选择夹1"), 8);
  EXPECT_FALSE(model.Picture(kMain, "超级按钮_暂停开始对接", 0).bytes.empty())
      << "built-in pictures reach the units";
}

TEST_F(ClientCatalogueTest, DialogsOpenWithTheirDesignEveryTime) {
  struct Case {
    const char* window;
    std::string title;
    int height;
    std::vector<const char*> hidden, disabled;
  };
  const Case cases[] = {
      {"RechargeRecordWindow", "", 460, {}, {"超级按钮10", "超级按钮11"}},
      {"ProfileWindow", "", 380, {}, {}},
      {"ApplyProjectWindow", "申请项目", 264, {"分组框1"}, {}},
      {"BlacklistWindow", "加黑名单", 260, {}, {"编辑框1", "编辑框2", "编辑框3"}},
      {"TempSendWindow", "临时发码", 242, {}, {"编辑框2", "编辑框3"}},
  };
  model.OpenMain(kMain);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    for (int round = 0; round < 2; ++round) {
      // The action captures `c` by reference, which is safe because it runs during the OpenModal
      // below, while `c` is still alive.
      thread.QueueModalAction([&] {
        EXPECT_EQ(model.Title(c.window), c.title);
        EXPECT_EQ(model.WindowHeight(c.window), c.height);
        for (const char* u : c.hidden) EXPECT_FALSE(model.Visible(c.window, u)) << u;
        for (const char* u : c.disabled) EXPECT_FALSE(model.Enabled(c.window, u)) << u;
        // Spoil the dialog; the next opening must not show any of it.
        for (const auto& u : model.UnitNames(c.window)) {
          model.SetVisible(c.window, u, true);
          model.SetEnabled(c.window, u, true);
        }
        model.SetWindowHeight(c.window, 999);
        model.SetTitle(c.window, "changed");
        model.RequestClose(c.window);
      });
      EXPECT_TRUE(model.OpenModal(c.window));
    }
  }
  // With the dialog not open, no owner is reported. While it is open, its owner is ProfileWindow,
  // even though ProfileWindow is closed when OpenModal is called here.
  EXPECT_EQ(model.Owner("ChangePasswordWindow"), "");
  thread.QueueModalAction([&] {
    EXPECT_EQ(model.Owner("ChangePasswordWindow"), "ProfileWindow");
    model.Close("ChangePasswordWindow");
  });
  model.OpenModal("ChangePasswordWindow");
}

}  // namespace
