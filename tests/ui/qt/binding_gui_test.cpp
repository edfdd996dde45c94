// The binding seen from the user's side: writes from workers show up in the widgets, input on the
// widgets reaches the model's handlers on the window thread.
#include "gui_fixture.h"

#include "ui/grid_setup.h"
#include "ui/qt/table_model.h"
#include "ui/qt/widgets.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace sms::ui;

namespace {

// Window name shared by the model calls and the binding lookups; the `unit` helper below also uses
// it as its default window.
constexpr const char* kMain = "MainWindow";

// Reads through the view's own item model, so the check sees what Qt hands the view and not the
// model's storage. An index outside the table is invalid, its data is an empty QVariant, and the
// result is then an empty string.
QString Cell(QTableView* view, int row, int col, int role = Qt::DisplayRole) {
  return view->model()->index(row, col).data(role).toString();
}

// One case pairs a write made off the GUI thread with a predicate polled on the GUI thread; `what`
// only labels the case in the trace.
struct WorkerWrite {
  const char* what;
  std::function<void(FormCatalogue&)> write;  // runs on a worker thread
  std::function<bool(QtBinding&)> shown;      // checked on the GUI thread
};

}  // namespace

class BindingTest : public GuiTest {};

TEST_F(BindingTest, WorkerWritesShowInWidgets) {
  // Casts in the cases below trust the kind each unit has; the window defaults to the main window.
  auto unit = [](QtBinding& b, const char* name, const char* window = kMain) {
    return b.Unit(window, name);
  };
  const std::vector<WorkerWrite> cases = {
      {"label caption",
       [](FormCatalogue& m) { m.SetCaption(kMain, "透明标签_余额", "12.50"); },
       [&](QtBinding& b) {
         return static_cast<QLabel*>(unit(b, "透明标签_余额"))->text() == "12.50";
       }},
      {"edit content and blue text (0xBBGGRR)",
       [](FormCatalogue& m) {
         m.SetText(kMain, "编辑框4", "您的验证码是1234");
         // The colour is given as 0xBBGGRR, so 0xFF0000 has blue FF and red and green 00, which
         // the check below expects as QColor(0, 0, 255).
         m.SetTextColor(kMain, "编辑框4", 0xFF0000);
       },
       [&](QtBinding& b) {
         auto* box = static_cast<QLineEdit*>(unit(b, "编辑框4"));
         return box->text() == QStringLiteral("您的验证码是1234") &&
                box->palette().color(QPalette::Text) == QColor(0, 0, 255);
       }},
      {"list view rows and cells",
       [](FormCatalogue& m) {
         m.InsertRow(kMain, "超级列表框1", 0, {"10:00:00", "项目A"});
         // Inserting at row 0 again pushes the first row down: row 0 holds 项目B and row 1 holds
         // 项目A, whose column 3 the next write sets.
         m.InsertRow(kMain, "超级列表框1", 0, {"10:00:01", "项目B"});
         m.SetCellText(kMain, "超级列表框1", 1, 3, "13800000000");
       },
       [&](QtBinding& b) {
         auto* view = static_cast<QTableView*>(unit(b, "超级列表框1"));
         return view->model()->rowCount() == 2 && Cell(view, 0, 1) == QStringLiteral("项目B") &&
                Cell(view, 1, 3) == "13800000000";
       }},
      {"grid cells and painted background",
       [](FormCatalogue& m) {
         m.SetColumnCount(kMain, "高级表格6", 3);
         m.SetRowCount(kMain, "高级表格6", 3);
         m.SetCell(kMain, "高级表格6", 0, 1, CellKind::Text, "项目");
         m.SetCell(kMain, "高级表格6", 2, 1, CellKind::Text, "x");
         m.PaintBackground(kMain, "高级表格6", 1, 0, 9, 9, 0x0000FF);
       },
       [&](QtBinding& b) {
         auto* view = static_cast<QTableView*>(unit(b, "高级表格6"));
         // The grid has 3 rows but the view shows 2: grid row 0 becomes the horizontal header
         // ("项目" in column 1), and grid row 2 appears as view row 1. The painted colour 0x0000FF
         // is red in 0xBBGGRR order, hence QColor(255, 0, 0) at view cell (1, 2).
         return view->model()->rowCount() == 2 && Cell(view, 1, 1) == "x" &&
                view->model()->headerData(1, Qt::Horizontal).toString() == QStringLiteral("项目") &&
                view->model()->index(1, 2).data(Qt::BackgroundRole).value<QColor>() ==
                    QColor(255, 0, 0);
       }},
      {"check box tick",
       [](FormCatalogue& m) { m.SetChecked(kMain, "选择框3", true); },
       [&](QtBinding& b) { return static_cast<QCheckBox*>(unit(b, "选择框3"))->isChecked(); }},
      {"drop-down items and selection",
       [](FormCatalogue& m) {
         // Clearing first makes the count exactly the two items added; selection index 1 is
         // zero-based, so the second item, 乙, is current.
         m.ClearItems(kMain, "组合框2");
         m.AddItem(kMain, "组合框2", "甲", 1);
         m.AddItem(kMain, "组合框2", "乙", 2);
         m.SetSelected(kMain, "组合框2", 1);
       },
       [&](QtBinding& b) {
         auto* combo = static_cast<QComboBox*>(unit(b, "组合框2"));
         return combo->count() == 2 && combo->currentText() == QStringLiteral("乙");
       }},
      {"image button caption and disabled state",
       [](FormCatalogue& m) {
         m.SetCaption(kMain, "超级按钮2", "注册功能已关闭");
         m.SetEnabled(kMain, "超级按钮2", false);
       },
       [&](QtBinding& b) {
         auto* button = static_cast<QPushButton*>(unit(b, "超级按钮2"));
         return button->text() == QStringLiteral("注册功能已关闭") && !button->isEnabled();
       }},
      {"hidden unit made visible",
       [](FormCatalogue& m) { m.SetVisible(kMain, "透明标签_号码ID", true); },
       [&](QtBinding& b) { return !unit(b, "透明标签_号码ID")->isHidden(); }},
      {"locked tab page",
       [](FormCatalogue& m) { m.SetPageSelectable(kMain, "高级选择夹1", 3, false); },
       [&](QtBinding& b) {
         return !static_cast<QTabWidget*>(unit(b, "高级选择夹1"))->isTabEnabled(3);
       }},
      {"date picker format and value",
       [](FormCatalogue& m) {
         m.SetDateFormat(kMain, "日期框1", "yyyy-MM-dd HH:mm:ss");
         m.SetDateValue(kMain, "日期框1", 45000.5);  // 2023-03-15 noon
       },
       [&](QtBinding& b) {
         return static_cast<QDateTimeEdit*>(unit(b, "日期框1"))->text() ==
                "2023-03-15 12:00:00";
       }},
      {"window title",
       [](FormCatalogue& m) { m.SetTitle(kMain, "[用户端]ABC"); },
       [&](QtBinding& b) { return b.Window(kMain)->windowTitle() == QStringLiteral("[用户端]ABC"); }},
      {"unit geometry",
       [](FormCatalogue& m) { m.SetGeometry(kMain, "透明标签_用户名", Rect{40, 2, 120, 18}); },
       [&](QtBinding& b) { return unit(b, "透明标签_用户名")->geometry() == QRect(40, 2, 120, 18); }},
  };
  // Each write runs on a fresh thread that is joined before polling, so the write has finished in
  // the model; the widget change arrives later on the GUI thread, which is why WaitFor polls
  // instead of checking at once.
  for (const WorkerWrite& c : cases) {
    SCOPED_TRACE(c.what);
    std::thread worker([&] { c.write(model()); });
    worker.join();
    EXPECT_TRUE(WaitFor([&] { return c.shown(binding()); }));
  }
}

TEST_F(BindingTest, InputRaisesModelEventsOnTheWindowThread) {
  // The test body runs on the GUI thread, so its id is the one every handler must see.
  const std::thread::id gui = std::this_thread::get_id();
  struct Click {
    const char* unit;
    EventKind kind;
  };
  const std::vector<Click> clicks = {
      {"超级按钮1", EventKind::Click},          // image button
      {"透明标签_修改密码", EventKind::Click},  // transparent label: left press
      {"图片框2", EventKind::Click},            // picture box: left press
      {"选择框1", EventKind::Click},            // check box
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.unit);
    ShowPageOf(c.unit);
    // Both flags are atomic because the handler's thread is what is being tested. on_gui is stored
    // before raised, so once WaitFor sees raised the value of on_gui is already set.
    std::atomic<bool> raised{false};
    std::atomic<bool> on_gui{false};
    model().On(kMain, c.unit, c.kind, [&](const Event&) {
      on_gui = std::this_thread::get_id() == gui;
      raised = true;
    });
    QWidget* widget = binding().Unit(kMain, c.unit);
    ASSERT_NE(widget, nullptr);
    // A point 4 px in from the left edge at half the widget's height lies inside every kind of
    // unit listed, including a check box's indicator.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() / 2));
    EXPECT_TRUE(WaitFor([&] { return raised.load(); }));
    EXPECT_TRUE(on_gui);
  }
  // The check box's tick is the model's: the click toggled it there and the widget shows it.
  EXPECT_TRUE(model().Checked(kMain, "选择框1"));
  EXPECT_TRUE(WaitFor([&] { return Widget<QCheckBox>("选择框1")->isChecked(); }));
}

TEST_F(BindingTest, DropDownPickAndTabChoiceWriteTheModel) {
  ShowPageOf("组合框_项目类型");
  auto* combo = Widget<QComboBox>("组合框_项目类型");
  ASSERT_NE(combo, nullptr);
  int picked = -1;
  model().On(kMain, "组合框_项目类型", EventKind::SelectionChanged,
             [&](const Event& e) { picked = e.index; });
  // The signal is emitted directly; the model's selection and the handler's index are checked
  // right after, so both are updated synchronously on this thread.
  combo->activated(2);  // what the popup emits when the user picks the third item
  EXPECT_EQ(model().Selected(kMain, "组合框_项目类型"), 2);
  EXPECT_EQ(picked, 2);

  // Locked pages cannot be chosen by clicking their tab; open pages can.
  auto* tabs = Widget<QTabWidget>("高级选择夹1");
  // Pages 0 to 6 are locked and 7 is opened before it is selected, so the start page is one that
  // may be current; then page 2 is opened. The tab widget must therefore have at least eight
  // pages.
  for (int page = 0; page < 7; ++page) model().SetPageSelectable(kMain, "高级选择夹1", page, false);
  model().SetPageSelectable(kMain, "高级选择夹1", 7, true);
  model().SetSelectedPage(kMain, "高级选择夹1", 7);
  model().SetPageSelectable(kMain, "高级选择夹1", 2, true);
  // Applies the queued model writes to the widgets so the tab bar has its enabled states before
  // the clicks.
  binding().Flush();
  QTabBar* bar = tabs->tabBar();
  // Tab 1 is locked, so clicking it leaves both the model and the widget on page 7; tab 2 is open
  // and the click below moves both to it.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  binding().Flush();
  EXPECT_EQ(model().SelectedPage(kMain, "高级选择夹1"), 7);
  EXPECT_EQ(tabs->currentIndex(), 7);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
  binding().Flush();
  EXPECT_EQ(model().SelectedPage(kMain, "高级选择夹1"), 2);
  EXPECT_EQ(tabs->currentIndex(), 2);
}

TEST_F(BindingTest, HintBoxesShowHintsInBothColoursThroughFocus) {
  ShowPageOf("编辑框_项目ID统计4");
  auto* box = Widget<EditBox>("编辑框_项目ID统计4");
  auto* other = Widget<EditBox>("编辑框_项目ID统计5");
  ASSERT_NE(box, nullptr);
  // Focus changes only produce focus events in the active window, so the hint logic would never
  // see focus in or out without this.
  QApplication::setActiveWindow(Main());
  const QString hint = QStringLiteral("按手机号过滤");
  EXPECT_EQ(box->text(), hint);
  // The hint starts in the lighter grey; 0xC0C0C0 reads the same in either byte order.
  EXPECT_EQ(box->palette().color(QPalette::Text), ColourFromBgr(0xC0C0C0));

  struct Step {
    const char* what;
    QWidget* focus;
    const char* typed;
    QString text;
    std::uint32_t colour;
  };
  const std::vector<Step> steps = {
      {"entering clears the hint", box, "", QString(), 0x000000},
      {"leaving it empty restores the hint in the darker grey", other, "", hint, 0x808080},
      {"typed digits stay in black", box, "139", QStringLiteral("139"), 0x000000},
      {"what was typed survives leaving", other, "", QStringLiteral("139"), 0x000000},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // MouseFocusReason makes each move count as the user entering or leaving, unlike the
    // PopupFocusReason used further down.
    s.focus->setFocus(Qt::MouseFocusReason);
    binding().Flush();
    if (*s.typed != '\0') QTest::keyClicks(box, QString::fromUtf8(s.typed));
    binding().Flush();
    EXPECT_EQ(box->text(), s.text);
    EXPECT_EQ(box->palette().color(QPalette::Text), ColourFromBgr(s.colour));
    // The model's text matches the box at every step, hint included: while the hint shows, the
    // model holds the hint text, and after entering it holds "".
    EXPECT_EQ(model().Text(kMain, "编辑框_项目ID统计4"), FromQString(s.text));
  }
  // A pop-up borrowing the focus (a menu, a calendar) is not the user leaving the box.
  other->setFocus(Qt::MouseFocusReason);
  binding().Flush();
  ASSERT_EQ(other->text(), QString());
  QFocusEvent borrowed(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(other, &borrowed);
  binding().Flush();
  EXPECT_EQ(other->text(), QString());
  EXPECT_EQ(model().Text(kMain, "编辑框_项目ID统计5"), "");
}

TEST_F(BindingTest, PasswordHintShowsClearHintAndMasksTyping) {
  ShowPageOf("编辑框_zc密码");
  QApplication::setActiveWindow(Main());
  auto* box = Widget<EditBox>("编辑框_zc密码");
  ASSERT_NE(box, nullptr);
  // displayText is what is painted: the hint shows unmasked, while typed characters show as '*'
  // and the model keeps them in plain text.
  EXPECT_EQ(box->displayText(), QStringLiteral("长度必须在3-30之间"));
  box->setFocus(Qt::MouseFocusReason);
  binding().Flush();
  QTest::keyClicks(box, "abc");
  binding().Flush();
  EXPECT_EQ(box->displayText(), "***");
  EXPECT_EQ(model().Text(kMain, "编辑框_zc密码"), "abc");
}

TEST_F(BindingTest, DigitsOnlyBoxRefusesLetters) {
  ShowPageOf("编辑框2");
  QApplication::setActiveWindow(Main());
  auto* box = Widget<EditBox>("编辑框2");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(model().Mode(kMain, "编辑框2"), InputMode::Digits);
  box->setFocus(Qt::MouseFocusReason);
  // Moves the cursor to the end without selecting, so typed digits are appended to what the box
  // holds.
  box->end(false);
  // The letters a and b are dropped and 3 and 7 are appended, so the expected "137" is the box's
  // prior content followed by those two digits.
  QTest::keyClicks(box, "3a7b");
  EXPECT_EQ(box->text(), "137");
  EXPECT_EQ(model().Text(kMain, "编辑框2"), "137");
  // Pasted text with letters is refused whole.
  QGuiApplication::clipboard()->setText("9x");
  // "9x" is refused whole rather than filtered down to "9".
  box->paste();
  EXPECT_EQ(box->text(), "137");
  // Switching the box to normal input takes letters again.
  model().SetInputMode(kMain, "编辑框2", InputMode::Normal);
  binding().Flush();
  QTest::keyClicks(box, "z");
  // After the mode change is flushed, "z" is appended at the cursor, which is still at the end.
  EXPECT_EQ(box->text(), "137z");
}

TEST_F(BindingTest, TickBoxCellsShowTicksAndOnlyReportClicks) {
  ShowPageOf("高级表格1");
  // Sets up the first grid of the main window; its column 1 is a tick-box column and its column 3
  // is 400 px wide, as the checks below expect.
  SetUpGrid(model(), MainWindowGrids().front());  // 高级表格1: "收藏" is a tick-box column
  model().SetRowCount(kMain, "高级表格1", 3);
  model().SetCell(kMain, "高级表格1", 1, 1, CellKind::TickBox, "", true);
  // Grid row 0 is the header, so rows 1 and 2 show as view rows 0 and 1. The empty text in
  // tick-box column 1 leaves view row 1 unticked, and column 2 carries no check state at all.
  model().SetRowTexts(kMain, "高级表格1", 2, {"2", "", "1001", "项目"});
  binding().Flush();
  auto* view = Widget<QTableView>("高级表格1");
  ASSERT_NE(view, nullptr);
  QAbstractItemModel* items = view->model();
  EXPECT_EQ(items->headerData(1, Qt::Horizontal).toString(), QStringLiteral("收藏"));
  EXPECT_EQ(items->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(items->index(1, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_FALSE(items->index(1, 2).data(Qt::CheckStateRole).isValid());
  EXPECT_EQ(view->columnWidth(3), 400);

  Event clicked;
  model().On(kMain, "高级表格1", EventKind::CellClick, [&](const Event& e) { clicked = e; });
  const QRect cell = view->visualRect(items->index(1, 1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  // View row 1 is reported as grid row 2 because the header row is counted.
  EXPECT_EQ(clicked.row, 2);
  EXPECT_EQ(clicked.col, 1);
  EXPECT_EQ(model().CurrentRow(kMain, "高级表格1"), 2);
  // Nobody inverted it, so the tick stays as the program wrote it.
  binding().Flush();
  // The click is only reported: the tick is inverted only if a handler does it, so both the model
  // and the view still show it unticked.
  EXPECT_FALSE(model().CellTick(kMain, "高级表格1", 2, 1));
  EXPECT_EQ(items->index(1, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(BindingTest, ListViewHidesZeroWidthColumnsAndReportsRows) {
  ShowPageOf("超级列表框1");
  auto* view = Widget<QTableView>("超级列表框1");
  ASSERT_NE(view, nullptr);
  // Columns 9 to 11 are hidden because they are zero width, while column 3 stays shown.
  for (int col : {9, 10, 11}) EXPECT_TRUE(view->isColumnHidden(col)) << col;
  EXPECT_FALSE(view->isColumnHidden(3));
  EXPECT_EQ(view->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("状态"));

  model().InsertRow(kMain, "超级列表框1", 0, {"a"});
  model().InsertRow(kMain, "超级列表框1", 0, {"b"});
  // After inserting "a" and then "b" at row 0, row 1 holds "a". Inserting "c" above it moves "a"
  // to row 2, and the current index moves with it.
  model().SetCurrentRow(kMain, "超级列表框1", 1);
  binding().Flush();
  EXPECT_EQ(view->currentIndex().row(), 1);
  // A row inserted above the current one: the selection follows its row.
  model().InsertRow(kMain, "超级列表框1", 0, {"c"});
  binding().Flush();
  EXPECT_EQ(view->currentIndex().row(), 2);

  // Clicking a row makes it current in the model.
  int changed_to = -2;
  model().On(kMain, "超级列表框1", EventKind::CurrentRowChanged,
             [&](const Event& e) { changed_to = e.row; });
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualRect(view->model()->index(0, 0)).center());
  // The model's current row changes as soon as the click is handled; the change event is polled.
  EXPECT_EQ(model().CurrentRow(kMain, "超级列表框1"), 0);
  EXPECT_TRUE(WaitFor([&] { return changed_to == 0; }));

  // Rows scrolled into sight after a batch are read on demand and show their own cells.
  for (int i = 0; i < 100; ++i) {
    // Row 1000 is past the end, so each row is appended. The three rows c, b, a plus 100 new ones
    // make 103 rows, the last at index 102 holding 项目99, and "a" stays at row 2.
    model().InsertRow(kMain, "超级列表框1", 1000, {"t", "项目" + std::to_string(i)});
  }
  binding().Flush();
  view->scrollToBottom();
  const int last = view->model()->rowCount() - 1;
  EXPECT_EQ(last, 102);
  EXPECT_EQ(Cell(view, last, 1), QStringLiteral("项目99"));
  EXPECT_EQ(Cell(view, last - 1, 1), QStringLiteral("项目98"));
  EXPECT_EQ(Cell(view, 2, 0), QStringLiteral("a"));

  // A right-click selects the row under the pointer, then reports it.
  Event right;
  model().On(kMain, "超级列表框1", EventKind::RightClick, [&](const Event& e) { right = e; });
  const QPoint at = view->visualRect(view->model()->index(1, 2)).center();
  // The event is sent straight to the viewport at cell (1, 2). List rows have no header row, so
  // the reported row is 1, unlike a grid.
  QContextMenuEvent menu_event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &menu_event);
  EXPECT_EQ(right.kind, EventKind::RightClick);
  EXPECT_EQ(right.row, 1);
  EXPECT_EQ(model().CurrentRow(kMain, "超级列表框1"), 1);
}

TEST_F(BindingTest, ContextMenusShowTheirCaptionsAndReportTheChoice) {
  for (const char* menu : {"收码菜单", "发码菜单"}) {
    SCOPED_TRACE(menu);
    // An empty caption stands for a separator, and each entry maps to one action in order.
    const std::vector<std::string> items = model().MenuItems(kMain, menu);
    ASSERT_FALSE(items.empty());
    QMenu* before = binding().LastMenu();
    model().ShowMenu(kMain, menu);
    // Comparing with the menu shown before detects the new one, since the previous loop's menu may
    // still be recorded.
    ASSERT_TRUE(WaitFor([&] { return binding().LastMenu() != before && binding().LastMenu(); }));
    QMenu* shown = binding().LastMenu();
    const QList<QAction*> actions = shown->actions();
    ASSERT_EQ(actions.size(), qsizetype(items.size()));
    int chosen_index = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].empty()) {
        EXPECT_TRUE(actions[qsizetype(i)]->isSeparator()) << i;
      } else {
        EXPECT_EQ(actions[qsizetype(i)]->text(), ToQString(items[i])) << i;
        // The chosen index counts separators as well, so the reported event index is the action's
        // position in the menu.
        chosen_index = int(i);  // the last real item
      }
    }
    Event chosen;
    model().On(kMain, menu, EventKind::Click, [&](const Event& e) { chosen = e; });
    actions[chosen_index]->trigger();
    shown->close();
    EXPECT_EQ(chosen.index, chosen_index);
  }
  // The trailing blanks of two send-menu captions survive into the widget.
  const QList<QAction*> send = binding().LastMenu() ? binding().LastMenu()->actions()
                                                     : QList<QAction*>();
  QStringList texts;
  for (QAction* a : send) texts << a->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("提取选中手机号 ")));
  EXPECT_TRUE(texts.contains(QStringLiteral("释放手机号 ")));
}

TEST_F(BindingTest, ItemModelsStayConsistentWhileTablesChange) {
  auto* grid = Widget<QTableView>("高级表格2");
  auto* list = Widget<QTableView>("超级列表框2");
  // The testers are attached before the grid is set up, so every reset, insert and removal that
  // follows is checked, and any inconsistency fails fatally.
  QAbstractItemModelTester grid_tester(grid->model(),
                                       QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester list_tester(list->model(),
                                       QAbstractItemModelTester::FailureReportingMode::Fatal);
  SetUpGrid(model(), MainWindowGrids()[3]);
  binding().Flush();
  // Grow, shrink, reshape and empty the grid; insert and delete list rows on both ends.
  for (int rows : {6, 2, 40, 1, 9}) {
    model().SetRowCount(kMain, "高级表格2", rows);
    // With one row, the view has no rows and this write lands on the header row, an edge case the
    // tester watches.
    model().SetCell(kMain, "高级表格2", rows - 1, 0, CellKind::Text, std::to_string(rows));
    binding().Flush();
    EXPECT_EQ(grid->model()->rowCount(), rows - 1);
  }
  model().SetColumnCount(kMain, "高级表格2", 2);
  binding().Flush();
  EXPECT_EQ(grid->model()->columnCount(), 2);
  // Even iterations insert at the top and odd ones at position 99, past the end; the expected 3
  // later is five inserts less two deletes.
  for (int i = 0; i < 5; ++i) model().InsertRow(kMain, "超级列表框2", i % 2 == 0 ? 0 : 99);
  binding().Flush();
  model().DeleteRow(kMain, "超级列表框2", 0);
  model().DeleteRow(kMain, "超级列表框2", 3);
  binding().Flush();
  EXPECT_EQ(list->model()->rowCount(), 3);
  model().ClearRows(kMain, "超级列表框2");
  binding().Flush();
  EXPECT_EQ(list->model()->rowCount(), 0);
}

TEST_F(BindingTest, SeparatorGroupBoxesAreLines) {
  // A group box one or two pixels thick is drawn as a line, a real one as a captioned frame.
  int lines = 0;
  for (const std::string& unit : model().UnitNames(kMain)) {
    if (model().Kind(kMain, unit) != UnitKind::GroupBox) continue;
    const Rect r = model().Geometry(kMain, unit);
    QWidget* widget = binding().Unit(kMain, unit);
    ASSERT_NE(widget, nullptr) << unit;
    // A design one or two pixels thin in either direction gives a SeparatorLine; anything larger
    // gives a QGroupBox.
    if (r.h <= 2 || r.w <= 2) {
      EXPECT_NE(qobject_cast<SeparatorLine*>(widget), nullptr) << unit;
      ++lines;
    } else {
      EXPECT_NE(qobject_cast<QGroupBox*>(widget), nullptr) << unit;
    }
  }
  EXPECT_GT(lines, 0);
}

TEST_F(BindingTest, EveryUnitWidgetCarriesItsUnitName) {
  for (const std::string& window : {std::string(kMain)}) {
    for (const std::string& unit : model().UnitNames(window)) {
      const UnitKind kind = model().Kind(window, unit);
      QWidget* widget = binding().Unit(window, unit);
      // Timers and menus have no widget of their own.
      if (kind == UnitKind::Timer || kind == UnitKind::Menu) {
        EXPECT_EQ(widget, nullptr) << unit;
        continue;
      }
      ASSERT_NE(widget, nullptr) << unit;
      EXPECT_EQ(widget->objectName(), ToQString(unit));
      EXPECT_EQ(widget->accessibleDescription(), ToQString(unit));
      // findChild returns the first match, so this also requires each unit name to be unique among
      // the main window's descendants.
      EXPECT_EQ(Main()->findChild<QWidget*>(ToQString(unit)), widget) << unit;
    }
  }
}

TEST_F(BindingTest, ModalDialogFromAWorkerIsOwnedAndClosesThroughTheModel) {
  std::atomic<bool> returned{false};
  // OpenModal blocks the worker until the dialog closes; `returned` becomes true only after that.
  std::thread worker([&] {
    model().OpenModal("JoinDockingWindow");
    returned = true;
  });
  // The dialog's modal loop runs on this thread, so the user's part is played from a timer
  // inside that loop.
  bool seen = false;
  bool visible = false;
  bool returned_while_open = true;
  Qt::WindowModality modality = Qt::NonModal;
  QWidget* parent = nullptr;
  QString title;
  QSize size;
  QTimer user;
  user.setInterval(5);
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* dialog = binding().Window("JoinDockingWindow");
    // The `seen` guard makes the timer act once, on the first tick that finds the dialog.
    if (dialog == nullptr || seen) return;
    seen = true;
    visible = dialog->isVisible();
    modality = dialog->windowModality();
    parent = dialog->parentWidget();
    title = dialog->windowTitle();
    size = dialog->size();
    returned_while_open = returned;
    dialog->close();  // the title bar's close button
  });
  user.start();
  // WaitFor keeps this thread's events running, so the timer fires inside the dialog's modal loop.
  EXPECT_TRUE(WaitFor([&] { return returned.load(); }));
  user.stop();
  worker.join();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(visible);
  EXPECT_EQ(modality, Qt::WindowModal);
  EXPECT_EQ(parent, Main());
  EXPECT_EQ(title, QStringLiteral("加入专属对接"));
  EXPECT_EQ(size, QtBinding::ClientSize(380, 270));
  // false shows that OpenModal was still blocking while the dialog was visible.
  EXPECT_FALSE(returned_while_open);
  EXPECT_FALSE(model().IsOpen("JoinDockingWindow"));
  // The model already counts the dialog as closed; the flush lets the binding drop its window.
  binding().Flush();
  EXPECT_EQ(binding().Window("JoinDockingWindow"), nullptr);
}

TEST_F(BindingTest, DialogHeightFollowsTheModel) {
  QSize before;
  QSize after;
  bool empty_title_bar = false;
  // The posted task closes the dialog, so OpenModal below returns only after every value here has
  // been read.
  model().Thread().Post([&] {
    binding().Flush();
    QWidget* dialog = binding().Window("ApplyProjectWindow");
    before = dialog->size();
    model().SetWindowHeight("ApplyProjectWindow", 375);
    binding().Flush();
    after = dialog->size();
    model().Close("ApplyProjectWindow");
  });
  model().OpenModal("ApplyProjectWindow");
  EXPECT_EQ(before, QtBinding::ClientSize(371, 264));
  // Only the height follows the model, from 264 to 375; the width stays 371.
  EXPECT_EQ(after, QtBinding::ClientSize(371, 375));

  model().Thread().Post([&] {
    binding().Flush();
    // The window manager would show the program's name in an empty title bar.
    empty_title_bar = binding().Window("RechargeRecordWindow")->windowTitle().trimmed().isEmpty();
    model().Close("RechargeRecordWindow");
  });
  model().OpenModal("RechargeRecordWindow");
  EXPECT_TRUE(empty_title_bar);
}

TEST_F(BindingTest, MainWindowCloseAsksTheCloseQuery) {
  int asked = 0;
  bool allow = false;
  model().SetCloseQuery(kMain, [&] {
    ++asked;
    // The first close is refused: the window stays open and visible and no WindowClosed is
    // emitted. The second is allowed, and the signal then carries the window's name.
    return allow;
  });
  QSignalSpy closed(&binding(), &QtBinding::WindowClosed);
  Main()->close();
  binding().Flush();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(model().IsOpen(kMain));
  ASSERT_NE(Main(), nullptr);
  EXPECT_TRUE(Main()->isVisible());
  EXPECT_EQ(closed.count(), 0);

  allow = true;
  Main()->close();
  binding().Flush();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(model().IsOpen(kMain));
  ASSERT_EQ(closed.count(), 1);
  EXPECT_EQ(closed.at(0).at(0).toString(), QLatin1String(kMain));
}

TEST_F(BindingTest, PicturesComeFromBytesOrBuiltIns) {
  auto* button = Widget<ImageButton>("超级按钮_暂停开始对接");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->HasPictures());
  // The built-in size is kept so that the switch to the 7x5 picture can be seen; the check below
  // requires it to differ.
  const QSize built_in = button->StatePicture(ImageButton::Normal).size();
  // Bytes written at run time replace the built-in picture in all three states.
  QImage image(7, 5, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  std::thread worker([&] {
    // Both writes come from a worker thread; the pressed state is polled because all three states
    // are replaced together.
    model().SetPicture(kMain, "超级按钮_暂停开始对接", std::string(png.constData(), png.size()));
    model().SetPicture(kMain, "图片框4", std::string(png.constData(), png.size()));
  });
  worker.join();
  ASSERT_TRUE(WaitFor([&] {
    return button->StatePicture(ImageButton::Pressed).size() == QSize(7, 5) &&
           Widget<PictureBox>("图片框4")->Picture().size() == QSize(7, 5);
  }));
  EXPECT_NE(built_in, QSize(7, 5));
  EXPECT_EQ(button->StatePicture(ImageButton::Normal).size(), QSize(7, 5));
  EXPECT_EQ(Widget<PictureBox>("图片框4")->Picture().size(), QSize(7, 5));
  // Unreadable bytes give an empty picture, not a crash.
  model().SetPicture(kMain, "图片框4", std::string("not a picture"));
  binding().Flush();
  // Undecodable bytes leave a null picture in the picture box.
  EXPECT_TRUE(Widget<PictureBox>("图片框4")->Picture().isNull());
}

TEST_F(BindingTest, DialogsOpenWithTheirDesignStates) {
  struct Case {
    const char* window;
    const char* unit;
    std::function<bool(QWidget*)> shows;
  };
  const std::vector<Case> cases = {
      {"NoticeWindow", "编辑框1",
       [](QWidget* w) {
         auto* box = qobject_cast<MultiLineEditBox*>(w);
         return box != nullptr && box->isReadOnly() &&
                box->palette().color(QPalette::Text) == QColor(0x00, 0x78, 0xD7);
       }},
      {"RechargeRecordWindow", "超级按钮10", [](QWidget* w) { return !w->isEnabled(); }},
      {"RechargeRecordWindow", "超级按钮_刷新对接", [](QWidget* w) { return w->isEnabled(); }},
      {"ApplyProjectWindow", "分组框1", [](QWidget* w) { return w->isHidden(); }},
      {"BlacklistWindow", "编辑框3",
       [](QWidget* w) {
         auto* box = qobject_cast<EditBox*>(w);
         return box != nullptr && box->text() == QStringLiteral("请输入加黑原因");
       }},
      {"ProfileWindow", "编辑框1", [](QWidget* w) { return qobject_cast<EditBox*>(w) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.unit);
    bool shown = false;
    bool modal = false;
    // The checks run inside the posted task because the dialog's widgets exist only while it is
    // open; the task also closes it, letting OpenModal return.
    model().Thread().Post([&] {
      binding().Flush();
      QWidget* top = binding().Window(c.window);
      QWidget* unit = binding().Unit(c.window, c.unit);
      // modal requires the dialog to be visible and window-modal at that moment.
      modal = top != nullptr && top->isVisible() && top->windowModality() == Qt::WindowModal;
      shown = unit != nullptr && c.shows(unit);
      model().Close(c.window);
    });
    model().OpenModal(c.window);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(shown);
  }
}

TEST_F(BindingTest, MultiLineTextKeepsItsLineBreaks) {
  model().Thread().Post([&] {
    model().SetText("NoticeWindow", "编辑框1", "第一行\r\n第二行");
    binding().Flush();
    auto* box = qobject_cast<MultiLineEditBox*>(binding().Unit("NoticeWindow", "编辑框1"));
    // The CRLF pair becomes a single '\n', so the text is two blocks and not three.
    EXPECT_EQ(box->toPlainText(), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(box->document()->blockCount(), 2);
    model().Close("NoticeWindow");
  });
  model().OpenModal("NoticeWindow");
}
