// A small catalogue for the window model's own tests: one main window with a unit of every kind
// and two dialogs, so the model is tested without depending on the client's full catalogue.
#pragma once

#include <vector>

#include "ui/catalogue_decl.h"

using namespace sms::ui;

// Every unit gets the same fixed size of 80 by 24. Callers set only the fields a test needs.
inline UnitDecl MakeUnit(std::string name, UnitKind kind, std::string text = {}) {
  UnitDecl u;
  u.name = std::move(name);
  u.kind = kind;
  u.text = std::move(text);
  u.w = 80;
  u.h = 24;
  return u;
}

inline std::vector<WindowDecl> SmallCatalogue() {
  // The two dialogs give a title and name MainWindow where the main window leaves both fields
  // empty.
  WindowDecl main{"MainWindow", "", 859, 624, "", {}};
  auto& m = main.units;
  {
    // The four pages give page indexes 0 to 3. 编辑框2 sits on page 1 through its parent and page
    // fields.
    UnitDecl tabs = MakeUnit("高级选择夹1", UnitKind::TabControl);
    tabs.pages = {"项目列表", "收码", "发码", "登陆/注册"};
    m.push_back(tabs);
  }
  m.push_back(MakeUnit("标签6", UnitKind::Label, "本平台仅解决个人手机号使用的隐私问题"));
  {
    UnitDecl e = MakeUnit("编辑框2", UnitKind::EditBox, "1");
    e.inputMode = InputMode::Digits;
    e.parent = "高级选择夹1";
    e.page = 1;
    m.push_back(e);
  }
  {
    // A password box that starts disabled.
    UnitDecl e = MakeUnit("编辑框_api_name", UnitKind::EditBox, "******");
    e.inputMode = InputMode::Password;
    e.enabled = false;
    m.push_back(e);
  }
  {
    UnitDecl l = MakeUnit("透明标签_号码ID", UnitKind::TransparentLabel, "号码ID");
    l.visible = false;
    m.push_back(l);
  }
  {
    UnitDecl d = MakeUnit("组合框1", UnitKind::DropDown);
    d.items = {"全部", "支出", "收入"};
    // Index 1 selects the second item, 支出.
    d.selected = 1;
    m.push_back(d);
  }
  {
    UnitDecl d = MakeUnit("组合框4", UnitKind::DropDown);
    d.items = {"不限", "广东"};
    // The values run parallel to the items: 不限 maps to 0 and 广东 to 19.
    d.itemValues = {0, 19};
    m.push_back(d);
  }
  m.push_back(MakeUnit("选择框3", UnitKind::CheckBox, "启动回码语音提醒"));
  // Both radio buttons share one parent, while 单选框9 has a different parent and starts checked.
  for (const char* r : {"单选框1", "单选框2"}) {
    UnitDecl u = MakeUnit(r, UnitKind::RadioButton, r);
    u.parent = "分组框1";
    m.push_back(u);
  }
  {
    UnitDecl u = MakeUnit("单选框9", UnitKind::RadioButton, "other group");
    u.parent = "分组框2";
    u.checked = true;
    m.push_back(u);
  }
  {
    UnitDecl d = MakeUnit("日期框1", UnitKind::DatePicker);
    d.dateFormat = "yyyy-MM-dd HH:mm:ss";
    m.push_back(d);
  }
  {
    UnitDecl t = MakeUnit("时钟_启动", UnitKind::Timer);
    t.timerPeriod = 1000;
    m.push_back(t);
  }
  // This timer has no period set, unlike 时钟_启动 with 1000.
  m.push_back(MakeUnit("时钟_更新余额", UnitKind::Timer));
  m.push_back(MakeUnit("高级表格6", UnitKind::Grid));
  {
    UnitDecl l = MakeUnit("超级列表框1", UnitKind::ListView);
    for (const char* t :
         {"提取时间", "项目名称", "串口", "手机号", "运营商", "归属地", "验证码", "状态", "查"}) {
      l.columns.push_back({t, 60});
    }
    // Three untitled columns of zero width follow the nine titled ones, giving twelve in all.
    for (int i = 0; i < 3; ++i) l.columns.push_back({"", 0});
    m.push_back(l);
  }
  {
    UnitDecl b = MakeUnit("超级按钮_暂停开始对接", UnitKind::ImageButton, "暂停对接");
    b.pictures = {"pause"};
    m.push_back(b);
  }
  {
    UnitDecl menu = MakeUnit("发码菜单", UnitKind::Menu);
    // The empty entries and trailing spaces are kept exactly as given.
    menu.menuItems = {"复制手机号",  "",         "提取选中手机号 ", "",
                      "释放手机号 ", "一键加黑", "清除已回码"};
    m.push_back(menu);
  }
  m.push_back(MakeUnit("超级按钮14", UnitKind::ImageButton, "查看充值记录"));

  WindowDecl apply{"ApplyProjectWindow", "申请项目", 371, 264, "MainWindow", {}};
  apply.units.push_back(MakeUnit("编辑框1", UnitKind::EditBox));
  {
    UnitDecl d = MakeUnit("组合框1", UnitKind::DropDown);
    d.items = {"收码", "发码", "收发结合"};
    d.selected = 0;
    apply.units.push_back(d);
  }
  {
    // The group box starts hidden.
    UnitDecl g = MakeUnit("分组框1", UnitKind::GroupBox, "发码设置");
    g.visible = false;
    apply.units.push_back(g);
  }

  WindowDecl records{"RechargeRecordWindow", "", 775, 460, "MainWindow", {}};
  records.units.push_back(MakeUnit("高级表格1", UnitKind::Grid));
  {
    UnitDecl b = MakeUnit("超级按钮10", UnitKind::ImageButton, "上一页");
    // The first button starts disabled.
    b.enabled = false;
    records.units.push_back(b);
  }
  records.units.push_back(MakeUnit("超级按钮3", UnitKind::ImageButton, "关 闭"));

  // The main window comes first, then the two dialogs.
  return {main, apply, records};
}
