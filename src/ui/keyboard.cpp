#include "ui/keyboard.h"

#include <array>

namespace sms::ui {

namespace {

constexpr std::string_view kMain = "MainWindow";
constexpr std::string_view kMainTabs = "高级选择夹1";

// The two number lists and the buttons under them that the keys stand for.
struct NumberList {
  std::string_view list;
  std::string_view copyPhone;
  std::string_view copyCode;  // empty: the list has no code column
  std::string_view release;
};
constexpr std::array kNumberLists = {
    NumberList{"超级列表框1", "超级按钮_刷新对接8", "超级按钮_刷新对接9", "超级按钮_刷新对接11"},
    NumberList{"超级列表框2", "超级按钮_刷新对接26", "", "超级按钮_刷新对接23"},
};
constexpr int kCodeColumn = 6;

// F5 on a main-window page: the unit that reloads what the page lists, by page of the main tab
// control and, for pages with inner tabs, by inner page.
struct RefreshTarget {
  int page;
  std::string_view innerTabs;  // empty: the page has none
  int innerPage;
  std::string_view unit;
};
constexpr std::array kMainRefresh = {
    RefreshTarget{0, "高级选择夹4", 0, "超级按钮3"},     // favourites: 搜索
    RefreshTarget{0, "高级选择夹4", 1, "超级按钮5"},     // supply: 搜索
    RefreshTarget{1, "", -1, "图片框10"},                // receive: reload the project list
    RefreshTarget{2, "", -1, "图片框16"},                // send: reload the project list
    RefreshTarget{4, "高级选择夹3", 0, "超级按钮19"},    // number records: 查询数据
    RefreshTarget{4, "高级选择夹3", 1, "超级按钮18"},    // number statistics: 重新统计
    RefreshTarget{4, "高级选择夹3", 2, "超级按钮20"},    // funds records: 查询数据
    RefreshTarget{4, "高级选择夹3", 3, "超级按钮23"},    // funds statistics: 重新统计
    RefreshTarget{4, "高级选择夹3", 4, "超级按钮24"},    // blacklist: 查询数据
    RefreshTarget{5, "", -1, "超级按钮_刷新对接"},       // docking codes: 刷新
};

struct DialogKeys {
  std::string_view window;
  std::string_view enter;    // default button; empty: none
  std::string_view refresh;  // F5; empty: none
};
constexpr std::array kDialogs = {
    DialogKeys{"NoticeWindow", "超级按钮3", ""},
    DialogKeys{"IdentityCheckWindow", "超级按钮1", ""},
    DialogKeys{"ProfileWindow", "超级按钮2", ""},
    DialogKeys{"ChangePasswordWindow", "超级按钮2", ""},
    DialogKeys{"JoinDockingWindow", "超级按钮1", ""},
    DialogKeys{"PictureViewWindow", "", ""},
    DialogKeys{"RechargeRecordWindow", "超级按钮3", "超级按钮_刷新对接"},
    DialogKeys{"BlacklistWindow", "超级按钮1", ""},
    DialogKeys{"TempSendWindow", "超级按钮1", ""},
    DialogKeys{"QqSendHelpWindow", "超级按钮3", ""},
    DialogKeys{"ApplyProjectWindow", "超级按钮9", ""},
};

const DialogKeys* FindDialog(std::string_view window) {
  for (const DialogKeys& d : kDialogs) {
    if (d.window == window) return &d;
  }
  return nullptr;
}

bool Click(FormCatalogue& model, std::string_view window, std::string_view unit) {
  if (unit.empty()) return false;
  model.UserClick(window, unit);
  return true;
}

bool MainKey(FormCatalogue& model, std::string_view focus, Key key) {
  if (key == Key::Refresh) {
    const int page = model.SelectedPage(kMain, kMainTabs);
    for (const RefreshTarget& t : kMainRefresh) {
      if (t.page != page) continue;
      if (!t.innerTabs.empty() && model.SelectedPage(kMain, t.innerTabs) != t.innerPage) continue;
      return Click(model, kMain, t.unit);
    }
    return false;
  }
  for (const NumberList& n : kNumberLists) {
    if (focus != n.list) continue;
    if (key == Key::Delete) return Click(model, kMain, n.release);
    if (key != Key::Copy) return false;
    // Without a current row the phone button reports "no row selected" as a click would.
    const int row = model.CurrentRow(kMain, n.list);
    const bool hasCode =
        !n.copyCode.empty() && row >= 0 && !model.CellText(kMain, n.list, row, kCodeColumn).empty();
    return Click(model, kMain, hasCode ? n.copyCode : n.copyPhone);
  }
  return false;
}

bool DialogKey(FormCatalogue& model, const DialogKeys& dialog, std::string_view focus, Key key) {
  switch (key) {
    case Key::Escape:
      model.RequestClose(dialog.window);
      return true;
    case Key::Refresh:
      return Click(model, dialog.window, dialog.refresh);
    case Key::Enter: {
      if (!focus.empty()) {
        const UnitDecl* decl = model.Design(dialog.window, focus);
        if (decl != nullptr && decl->kind == UnitKind::ImageButton) {
          return Click(model, dialog.window, focus);
        }
        // A multi-line box the user can type into takes Enter as a new line.
        if (decl != nullptr && decl->kind == UnitKind::EditBox && decl->multiLine &&
            model.Mode(dialog.window, focus) != InputMode::ReadOnly) {
          return false;
        }
      }
      return Click(model, dialog.window, dialog.enter);
    }
    default:
      return false;
  }
}

struct MenuKey {
  std::string_view menu;
  int index;
  Key key;
};
// Only exact equivalents: the receive list's Ctrl+C may copy the phone, unlike 复制验证码.
constexpr std::array kMenuKeys = {
    MenuKey{"收码菜单", 7, Key::Delete},  // 释放手机号
    MenuKey{"发码菜单", 0, Key::Copy},    // 复制手机号
    MenuKey{"发码菜单", 4, Key::Delete},  // 释放手机号
};

}  // namespace

std::optional<Key> MenuItemKey(std::string_view window, std::string_view menu, int index) {
  if (window != kMain) return std::nullopt;
  for (const MenuKey& m : kMenuKeys) {
    if (m.menu == menu && m.index == index) return m.key;
  }
  return std::nullopt;
}

bool UserKey(FormCatalogue& model, std::string_view window, std::string_view focus, Key key) {
  if (!model.IsOpen(window)) return false;
  if (window == kMain) return MainKey(model, focus, key);
  if (const DialogKeys* dialog = FindDialog(window)) return DialogKey(model, *dialog, focus, key);
  return false;
}

std::string DefaultButton(std::string_view window) {
  const DialogKeys* dialog = FindDialog(window);
  return dialog != nullptr ? std::string(dialog->enter) : std::string();
}

}  // namespace sms::ui
