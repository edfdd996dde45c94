#include "ui/hints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/manual_window_thread.h"
#include "support/scripted_services.h"
#include "support/unknown_names.h"
#include "ui/model.h"

using namespace sms::ui;

namespace {

// A catalogue holding exactly the hint boxes, written with empty design texts so that the hint
// design is what ApplyHintDesign gives them.
std::vector<WindowDecl> HintCatalogue() {
  std::vector<WindowDecl> windows;
  for (const auto& b : HintBoxes()) {
    auto it = std::find_if(windows.begin(), windows.end(),
                           [&](const WindowDecl& w) { return w.name == b.window; });
    if (it == windows.end()) {
      windows.push_back(WindowDecl{std::string(b.window), "", 400, 300, "", {}});
      it = windows.end() - 1;
    }
    UnitDecl u;
    u.name = std::string(b.unit);
    u.kind = UnitKind::EditBox;
    it->units.push_back(u);
  }
  ApplyHintDesign(windows);
  return windows;
}

class HintsTest : public ::testing::Test {
 protected:
  HintsTest() { InstallHints(model); }
  FailOnUnknownNames failOnUnknownNames;  // first: outlives the model
  ManualWindowThread thread;
  ScriptedServices services;
  FormCatalogue model{HintCatalogue(), thread, services.Get()};
};

TEST_F(HintsTest, TableCoversTheTwentyEightBoxesOnce) {
  std::set<std::pair<std::string_view, std::string_view>> seen;
  for (const auto& b : HintBoxes()) {
    EXPECT_TRUE(seen.emplace(b.window, b.unit).second) << b.unit;
    EXPECT_FALSE(b.hint.empty());
  }
  EXPECT_EQ(seen.size(), 28u);
  // Each box uses its own wording: the password window says 再, the registration boxes 在.
  EXPECT_EQ(HintText("ChangePasswordWindow", "编辑框2"), "长度必须再3-30之间");
  EXPECT_EQ(HintText("MainWindow", "编辑框_zc密码"), "长度必须在3-30之间");
  EXPECT_EQ(HintText("MainWindow", "编辑框7"), "");  // grey text without hint behaviour
}

TEST_F(HintsTest, EnteringAndLeavingEveryBoxWithoutTyping) {
  for (const auto& b : HintBoxes()) {
    SCOPED_TRACE(std::string(b.window) + "." + std::string(b.unit));
    model.OpenMain(b.window);
    EXPECT_EQ(model.Text(b.window, b.unit), b.hint);
    EXPECT_EQ(model.TextColor(b.window, b.unit), b.loadColor);
    EXPECT_EQ(model.Mode(b.window, b.unit), InputMode::Normal) << "the hint is readable";

    model.UserFocus(b.window, b.unit, true);
    EXPECT_EQ(model.Text(b.window, b.unit), "");
    EXPECT_EQ(model.TextColor(b.window, b.unit), 0x000000u);
    EXPECT_EQ(model.Mode(b.window, b.unit), b.focusedMode);

    model.UserFocus(b.window, b.unit, false);
    EXPECT_EQ(model.Text(b.window, b.unit), b.hint);
    EXPECT_EQ(model.TextColor(b.window, b.unit), b.restoreColor);
    // A password box shows its hint in clear; a digits box keeps refusing letters.
    const InputMode after =
        b.focusedMode == InputMode::Password ? InputMode::Normal : b.focusedMode;
    EXPECT_EQ(model.Mode(b.window, b.unit), after);
  }
}

TEST_F(HintsTest, WhatTheUserTypedStaysInBlack) {
  constexpr const char* w = "MainWindow";
  struct Case {
    const char* unit;
    std::string typed;
    InputMode modeAfter;
  };
  const Case cases[] = {
      {"编辑框_项目ID统计4", "138", InputMode::Digits},
      {"编辑框_zc密码", "secret", InputMode::Password},  // typed text stays masked
      {"编辑框_关键字", "   ", InputMode::Normal},       // blanks are not empty
      {"编辑框_关键字", "关键字", InputMode::Normal},    // the hint itself, typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " [" + c.typed + "]");
    RestoreHint(model, w, c.unit);
    model.UserFocus(w, c.unit, true);
    model.SetText(w, c.unit, c.typed);
    model.UserFocus(w, c.unit, false);
    EXPECT_EQ(model.Text(w, c.unit), c.typed);
    EXPECT_EQ(model.TextColor(w, c.unit), 0x000000u);
    EXPECT_EQ(model.Mode(w, c.unit), c.modeAfter);
  }
  // The typed hint equals the hint, so the next entry clears it.
  model.UserFocus(w, "编辑框_关键字", true);
  EXPECT_EQ(model.Text(w, "编辑框_关键字"), "");
}

TEST_F(HintsTest, ReadingAndRestoringHintBoxes) {
  constexpr const char* w = "MainWindow";
  struct Case {
    const char* unit;
    std::string content;
    std::string withoutHint;
    std::string hintAsEmpty;
  };
  const Case cases[] = {
      {"编辑框_项目ID统计4", "按手机号过滤", "", ""},
      {"编辑框_项目ID统计4", "138按手机号过滤00按手机号过滤", "13800",
       "138按手机号过滤00按手机号过滤"},
      {"编辑框_交易号", "此处可输入交易号或卡商兑换码进行手动充值", "", ""},
      {"编辑框_交易号", "2024 ", "2024 ", "2024 "},
      {"编辑框3", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " [" + c.content + "]");
    model.SetText(w, c.unit, c.content);
    EXPECT_EQ(TextWithoutHint(model, w, c.unit), c.withoutHint);
    EXPECT_EQ(TextHintAsEmpty(model, w, c.unit), c.hintAsEmpty);
  }
  // The reset button of the specified-number box puts the hint back as leaving the box would.
  model.SetText(w, "编辑框3", "13800000000");
  model.SetTextColor(w, "编辑框3", 0);
  RestoreHint(model, w, "编辑框3");
  EXPECT_EQ(model.Text(w, "编辑框3"), "指定取号：输入手机号可指定取号");
  EXPECT_EQ(model.TextColor(w, "编辑框3"), 0x808080u);
}

TEST(HintsCatalogueTest, TheClientCatalogueShowsEveryHintAtLoad) {
  const auto windows = BuildCatalogue();
  for (const auto& b : HintBoxes()) {
    SCOPED_TRACE(std::string(b.window) + "." + std::string(b.unit));
    const UnitDecl* found = nullptr;
    for (const auto& w : windows) {
      if (w.name != b.window) continue;
      for (const auto& u : w.units) {
        if (u.name == b.unit) found = &u;
      }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, UnitKind::EditBox);
    EXPECT_EQ(found->text, b.hint);
    EXPECT_EQ(found->textColor, b.loadColor);
    EXPECT_EQ(found->inputMode, InputMode::Normal);
  }
}

}  // namespace
