// Which click or close each key stands for, in the main window's pages and in the dialogs, on
// the real catalogue with a recorder in place of the workflows.
#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/manual_window_thread.h"
#include "support/scripted_services.h"
#include "support/unknown_names.h"

using namespace sms::ui;

namespace {

constexpr const char* kMain = "MainWindow";
constexpr const char* kReceiveList = "超级列表框1";
constexpr const char* kSendList = "超级列表框2";

class KeyboardTest : public ::testing::Test {
 protected:
  FailOnUnknownNames failOnUnknownNames;  // first: a misnamed unit fails the test
  ManualWindowThread thread;
  ScriptedServices services;
  FormCatalogue model{BuildCatalogue(), thread, services.Get()};
  std::vector<std::string> clicks;

  void SetUp() override {
    // Every click on any unit of any window is noted as "window.unit".
    for (const std::string& w : model.WindowNames()) {
      for (const std::string& u : model.UnitNames(w)) {
        model.On(w, u, EventKind::Click, [this, w, u](const Event&) { clicks.push_back(w + "." + u); });
      }
    }
    model.OpenMain(kMain);
    for (int page = 0; page < model.PageCount(kMain, "高级选择夹1"); ++page) {
      model.SetPageSelectable(kMain, "高级选择夹1", page, true);
    }
    thread.ProcessEvents();
  }

  // Presses `key` and returns what it clicked ("" for nothing) and whether it was taken.
  std::pair<std::string, bool> Press(const std::string& window, const std::string& focus, Key key) {
    clicks.clear();
    const bool taken = UserKey(model, window, focus, key);
    thread.ProcessEvents();
    EXPECT_LE(clicks.size(), 1u);
    return {clicks.empty() ? "" : clicks.front(), taken};
  }
};

TEST_F(KeyboardTest, MainWindowKeysStandForTheButtonsOfThePageShown) {
  // Receive list: row 0 has its code, row 1 is still waiting. Send list: one row.
  model.InsertRow(kMain, kReceiveList, 0, {"", "项目", "", "13800000001", "", "", "5566"});
  model.InsertRow(kMain, kReceiveList, 1, {"", "项目", "", "13800000002", "", "", ""});
  model.InsertRow(kMain, kSendList, 0, {"", "项目", "", "13900000003"});
  struct Case {
    int page;
    const char* inner;  // inner tab control, or nullptr
    int innerPage;
    int receiveRow;
    const char* focus;
    Key key;
    const char* clicked;  // "" when nothing is clicked
    bool taken;
  } cases[] = {
      {1, nullptr, 0, 0, kReceiveList, Key::Copy, "MainWindow.超级按钮_刷新对接9", true},
      {1, nullptr, 0, 1, kReceiveList, Key::Copy, "MainWindow.超级按钮_刷新对接8", true},
      // No row selected: the phone button's own "no row" hint answers.
      {1, nullptr, 0, -1, kReceiveList, Key::Copy, "MainWindow.超级按钮_刷新对接8", true},
      {2, nullptr, 0, 0, kSendList, Key::Copy, "MainWindow.超级按钮_刷新对接26", true},
      {1, nullptr, 0, 0, kReceiveList, Key::Delete, "MainWindow.超级按钮_刷新对接11", true},
      {2, nullptr, 0, 0, kSendList, Key::Delete, "MainWindow.超级按钮_刷新对接23", true},
      // Elsewhere Ctrl+C and Delete belong to the box being edited.
      {1, nullptr, 0, 0, "编辑框4", Key::Copy, "", false},
      {1, nullptr, 0, 0, "", Key::Delete, "", false},
      {0, "高级选择夹4", 0, 0, "", Key::Refresh, "MainWindow.超级按钮3", true},
      {0, "高级选择夹4", 1, 0, "编辑框_项目ID1", Key::Refresh, "MainWindow.超级按钮5", true},
      {1, nullptr, 0, 0, kReceiveList, Key::Refresh, "MainWindow.图片框10", true},
      {2, nullptr, 0, 0, "", Key::Refresh, "MainWindow.图片框16", true},
      {4, "高级选择夹3", 0, 0, "", Key::Refresh, "MainWindow.超级按钮19", true},
      {4, "高级选择夹3", 1, 0, "", Key::Refresh, "MainWindow.超级按钮18", true},
      {4, "高级选择夹3", 2, 0, "", Key::Refresh, "MainWindow.超级按钮20", true},
      {4, "高级选择夹3", 3, 0, "", Key::Refresh, "MainWindow.超级按钮23", true},
      {4, "高级选择夹3", 4, 0, "", Key::Refresh, "MainWindow.超级按钮24", true},
      {5, nullptr, 0, 0, "", Key::Refresh, "MainWindow.超级按钮_刷新对接", true},
      {3, nullptr, 0, 0, "", Key::Refresh, "", false},  // recharging lists nothing
      {7, nullptr, 0, 0, "", Key::Refresh, "", false},
      // The main window is no dialog: Escape does not close it, Enter presses nothing.
      {7, nullptr, 0, 0, "", Key::Escape, "", false},
      {7, nullptr, 0, 0, "编辑框_登陆验证码", Key::Enter, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + c.focus + " " + std::to_string(int(c.key)));
    model.SetSelectedPage(kMain, "高级选择夹1", c.page);
    if (c.inner != nullptr) model.SetSelectedPage(kMain, c.inner, c.innerPage);
    model.SetCurrentRow(kMain, kReceiveList, c.receiveRow);
    model.SetCurrentRow(kMain, kSendList, 0);
    thread.ProcessEvents();
    const auto [clicked, taken] = Press(kMain, c.focus, c.key);
    EXPECT_EQ(clicked, c.clicked);
    EXPECT_EQ(taken, c.taken);
    EXPECT_TRUE(model.IsOpen(kMain));
  }
}

TEST_F(KeyboardTest, MainWindowKeysAreRefusedWhileADialogIsOpenOverIt) {
  model.SetSelectedPage(kMain, "高级选择夹1", 5);
  thread.QueueModalAction([&] {
    EXPECT_EQ(Press(kMain, "", Key::Refresh).first, "");
    model.Close("JoinDockingWindow");
  });
  model.OpenModal("JoinDockingWindow");
  EXPECT_EQ(Press(kMain, "", Key::Refresh).first, "MainWindow.超级按钮_刷新对接");
}

TEST_F(KeyboardTest, EveryDialogClosesWithEscape) {
  for (const std::string& w : model.WindowNames()) {
    if (w == kMain) continue;
    SCOPED_TRACE(w);
    bool taken = false;
    bool closed = false;
    thread.QueueModalAction([&] {
      taken = UserKey(model, w, "", Key::Escape);
      closed = !model.IsOpen(w);
      if (!closed) model.Close(w);
    });
    model.OpenModal(w);
    EXPECT_TRUE(taken);
    EXPECT_TRUE(closed);
  }
}

TEST_F(KeyboardTest, EnterPressesTheFocusedOrTheDefaultButton) {
  struct Case {
    const char* window;
    const char* focus;
    Key key;
    const char* clicked;
    bool taken;
  } cases[] = {
      {"BlacklistWindow", "", Key::Enter, "BlacklistWindow.超级按钮1", true},
      {"BlacklistWindow", "编辑框3", Key::Enter, "BlacklistWindow.超级按钮1", true},
      {"BlacklistWindow", "超级按钮2", Key::Enter, "BlacklistWindow.超级按钮2", true},
      {"IdentityCheckWindow", "编辑框_问题答案", Key::Enter, "IdentityCheckWindow.超级按钮1", true},
      {"ProfileWindow", "编辑框2", Key::Enter, "ProfileWindow.超级按钮2", true},
      {"ChangePasswordWindow", "编辑框2", Key::Enter, "ChangePasswordWindow.超级按钮2", true},
      {"JoinDockingWindow", "编辑框1", Key::Enter, "JoinDockingWindow.超级按钮1", true},
      {"TempSendWindow", "组合框1", Key::Enter, "TempSendWindow.超级按钮1", true},
      {"ApplyProjectWindow", "编辑框1", Key::Enter, "ApplyProjectWindow.超级按钮9", true},
      // A multi-line box takes Enter as a new line, unless nothing can be typed into it.
      {"ApplyProjectWindow", "编辑框5", Key::Enter, "", false},
      {"NoticeWindow", "编辑框1", Key::Enter, "NoticeWindow.超级按钮3", true},
      {"QqSendHelpWindow", "", Key::Enter, "QqSendHelpWindow.超级按钮3", true},
      {"RechargeRecordWindow", "高级表格1", Key::Enter, "RechargeRecordWindow.超级按钮3", true},
      {"PictureViewWindow", "", Key::Enter, "", false},
      {"RechargeRecordWindow", "", Key::Refresh, "RechargeRecordWindow.超级按钮_刷新对接", true},
      {"BlacklistWindow", "", Key::Refresh, "", false},
      // Keys of the number lists mean nothing in a dialog.
      {"BlacklistWindow", "编辑框1", Key::Copy, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.focus + " " + std::to_string(int(c.key)));
    std::pair<std::string, bool> got;
    thread.QueueModalAction([&] {
      got = Press(c.window, c.focus, c.key);
      model.Close(c.window);
    });
    model.OpenModal(c.window);
    EXPECT_EQ(got.first, c.clicked);
    EXPECT_EQ(got.second, c.taken);
  }
}

TEST_F(KeyboardTest, EnterOnADisabledDefaultButtonClicksNothing) {
  std::string clicked = "unset";
  thread.QueueModalAction([&] {
    model.SetEnabled("JoinDockingWindow", "超级按钮1", false);
    clicked = Press("JoinDockingWindow", "编辑框1", Key::Enter).first;
    model.Close("JoinDockingWindow");
  });
  model.OpenModal("JoinDockingWindow");
  EXPECT_EQ(clicked, "");
}

}  // namespace
