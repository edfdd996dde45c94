// Real key presses on the widgets reach the model as the clicks and closes the keys stand for:
// Ctrl+C and Delete from a number list, F5 from anywhere in the window, Escape and Enter in a
// dialog, where Enter takes the focus from the box being typed in first, as a click would.
#include "gui_fixture.h"
#include "ui/qt/widgets.h"

#include <QMenu>
#include <QTableView>

#include <string>
#include <vector>

namespace {

constexpr const char* kMain = "MainWindow";

class KeyRoutingTest : public GuiTest {
 protected:
  std::vector<std::string> seen;

  void Record(const char* window, const char* unit, EventKind kind, const char* what) {
    model().On(window, unit, kind,
               [this, what, unit](const Event&) { seen.push_back(std::string(what) + unit); });
  }
};

TEST_F(KeyRoutingTest, NumberListKeysAndF5ReachTheirButtons) {
  for (const char* unit : {"超级按钮_刷新对接8", "超级按钮_刷新对接9", "超级按钮_刷新对接11",
                           "图片框10"}) {
    Record(kMain, unit, EventKind::Click, "click ");
  }
  ShowPageOf("超级列表框1");
  model().InsertRow(kMain, "超级列表框1", 0, {"", "项目", "", "13800000001", "", "", "5566"});
  model().SetCurrentRow(kMain, "超级列表框1", 0);
  binding().Flush();
  QApplication::setActiveWindow(Main());
  auto* list = Widget<QTableView>("超级列表框1");
  auto* box = Widget<EditBox>("编辑框4");
  ASSERT_NE(list, nullptr);
  ASSERT_NE(box, nullptr);
  struct Case {
    QWidget* target;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* expected;  // "" for no click
  } cases[] = {
      {list, Qt::Key_C, Qt::ControlModifier, "click 超级按钮_刷新对接9"},
      {list, Qt::Key_Delete, Qt::NoModifier, "click 超级按钮_刷新对接11"},
      {list, Qt::Key_F5, Qt::NoModifier, "click 图片框10"},
      {box, Qt::Key_F5, Qt::NoModifier, "click 图片框10"},
      // The edit box keeps Ctrl+C and Delete for its own text.
      {box, Qt::Key_C, Qt::ControlModifier, ""},
      {box, Qt::Key_Delete, Qt::NoModifier, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expected) + " key " + std::to_string(c.key));
    seen.clear();
    c.target->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(c.target, c.key, c.mods);
    binding().Flush();
    EXPECT_EQ(seen, *c.expected ? std::vector<std::string>{c.expected}
                                : std::vector<std::string>{});
  }
}

TEST_F(KeyRoutingTest, DialogEnterLeavesTheBoxThenSubmitsAndEscapeCloses) {
  const char* dialog = "JoinDockingWindow";
  Record(dialog, "编辑框1", EventKind::FocusOut, "leave ");
  Record(dialog, "超级按钮1", EventKind::Click, "click ");
  std::vector<std::string> afterEnter;
  bool openAfterEnter = false;
  bool keyedWhileOpen = false;
  bool closedByEscape = false;
  model().Thread().Post([&] {
    binding().Flush();
    QWidget* top = binding().Window(dialog);
    QWidget* box = binding().Unit(dialog, "编辑框1");
    if (top == nullptr || box == nullptr) {
      model().Close(dialog);
      return;
    }
    QApplication::setActiveWindow(top);
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_Return);
    afterEnter = seen;
    openAfterEnter = model().IsOpen(dialog);
    keyedWhileOpen = true;
    QTest::keyClick(box, Qt::Key_Escape);
    closedByEscape = !model().IsOpen(dialog);
    // Should Escape not close it, end the test's modal loop anyway.
    if (!closedByEscape) model().Close(dialog);
  });
  model().OpenModal(dialog);
  EXPECT_TRUE(keyedWhileOpen);
  EXPECT_EQ(afterEnter, (std::vector<std::string>{"leave 编辑框1", "click 超级按钮1"}));
  EXPECT_TRUE(openAfterEnter);
  EXPECT_TRUE(closedByEscape);
}

}  // namespace

namespace {

TEST_F(KeyRoutingTest, MenuItemsShowTheirKeyAndTakeItWhileOpen) {
  const struct {
    const char* menu;
    int item;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  } cases[] = {
      {"收码菜单", 7, Qt::Key_Delete, Qt::NoModifier},
      {"发码菜单", 4, Qt::Key_Delete, Qt::NoModifier},
      {"发码菜单", 0, Qt::Key_C, Qt::ControlModifier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + " " + std::to_string(c.item));
    QMenu* before = binding().LastMenu();
    model().ShowMenu(kMain, c.menu);
    ASSERT_TRUE(WaitFor([&] { return binding().LastMenu() != before && binding().LastMenu(); }));
    QMenu* shown = binding().LastMenu();
    const QList<QAction*> actions = shown->actions();
    EXPECT_EQ(actions[c.item]->shortcut(), QKeySequence(c.key | c.mods));
    // Only exact equivalents show a key: 复制验证码 does not, as Ctrl+C may copy the phone.
    EXPECT_TRUE(actions[2]->shortcut().isEmpty());
    int chosen = -1;
    const int id =
        model().On(kMain, c.menu, EventKind::Click, [&](const Event& e) { chosen = e.index; });
    QTest::keyClick(shown, c.key, c.mods);
    model().Off(id);
    EXPECT_EQ(chosen, c.item);
    EXPECT_TRUE(WaitFor([&] { return binding().LastMenu() == nullptr || !shown->isVisible(); }));
  }
}

}  // namespace
