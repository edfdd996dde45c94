// The window catalogue: windows, sampled units, start states, hints, menus, layout sanity and
// the built-in pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/catalogue_decl.h"
#include "ui/pictures.h"
#include "util/date_time.h"

using namespace sms::util;

using namespace sms::ui;

namespace {

// Page areas start below the tab bar; the catalogue lays pages out for a bar of this height.
constexpr int kTabBar = 26;
// Window sizes are outer sizes; the units keep clear of a title bar of this height.
constexpr int kTitleBar = 25;

// Builds the catalogue once, on the first call, and keeps it for the rest of the run. The pointers
// that FindWindow and FindUnit return point into this vector, so they stay valid for every test. A
// test that needs a fresh build, such as the date picker test, calls BuildCatalogue itself.
const std::vector<WindowDecl>& Catalogue() {
  static const std::vector<WindowDecl> windows = BuildCatalogue();
  return windows;
}

// Linear search by exact name that returns the first match, or nullptr when no window has that
// name. Some tests dereference the result without a check, so they rely on that window being
// present.
const WindowDecl* FindWindow(const std::string& name) {
  for (const WindowDecl& w : Catalogue()) {
    if (w.name == name) return &w;
  }
  return nullptr;
}

// Returns the first unit of `w` with this exact name, or nullptr.
// UnitNamesAreUniqueWithinTheirWindow makes sure that the first match is also the only one.
const UnitDecl* FindUnit(const WindowDecl& w, const std::string& name) {
  for (const UnitDecl& u : w.units) {
    if (u.name == name) return &u;
  }
  return nullptr;
}

// Returns nullptr when either the window or the unit is missing, so one ASSERT_NE at the call site
// covers both cases.
const UnitDecl* FindUnit(const std::string& window, const std::string& unit) {
  const WindowDecl* w = FindWindow(window);
  return w ? FindUnit(*w, unit) : nullptr;
}

// MainWindow is the only window without an owner. ChangePasswordWindow belongs to ProfileWindow,
// not to the main window. MainWindow, ProfileWindow and RechargeRecordWindow have an empty title.
TEST(Catalogue, TwelveWindowsWithTitlesSizesAndOwners) {
  struct Case {
    const char* name;
    const char* title;
    int w, h;
    const char* owner;
  };
  const Case cases[] = {
      {"MainWindow", "", 859, 624, ""},
      {"NoticeWindow", "公告", 615, 492, "MainWindow"},
      {"IdentityCheckWindow", "身份验证", 380, 193, "MainWindow"},
      {"ProfileWindow", "", 285, 380, "MainWindow"},
      {"ChangePasswordWindow", "修改密码", 424, 241, "ProfileWindow"},
      {"JoinDockingWindow", "加入专属对接", 380, 270, "MainWindow"},
      {"PictureViewWindow", "图片查看", 482, 465, "MainWindow"},
      {"RechargeRecordWindow", "", 775, 460, "MainWindow"},
      {"BlacklistWindow", "加黑名单", 396, 260, "MainWindow"},
      {"TempSendWindow", "临时发码", 325, 242, "MainWindow"},
      {"QqSendHelpWindow", "QQ发码设置帮助", 523, 215, "MainWindow"},
      {"ApplyProjectWindow", "申请项目", 371, 264, "MainWindow"},
  };
  // The count check and the lookup loop work together. All twelve distinct names must be found in
  // a catalogue of exactly twelve windows, so there is no room for an extra window or for a window
  // named twice.
  ASSERT_EQ(Catalogue().size(), std::size(cases));
  for (const Case& c : cases) {
    // Labels every failure inside this iteration with the window's name, so a wrong size points at
    // its window.
    SCOPED_TRACE(c.name);
    const WindowDecl* w = FindWindow(c.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, c.title);
    EXPECT_EQ(w->w, c.w);
    EXPECT_EQ(w->h, c.h);
    EXPECT_EQ(w->owner, c.owner);
  }
}

// Checks a sample of units, not all of them. Texts are compared byte for byte, including the
// embedded "\r\n" line breaks, so a change to a label's wording or line breaks fails here.
TEST(Catalogue, SampledUnitsHaveTheirKindTextAndSize) {
  struct Case {
    const char* window;
    const char* unit;
    UnitKind kind;
    const char* text;
    int w, h;  // 0: the size is the layout's choice
  };
  using K = UnitKind;
  const Case cases[] = {
      {"MainWindow", "标签6", K::Label,
       "本平台仅解决个人手机号使用的隐私问题，仅限法律允许范围内使用。禁止用户使用过程进行违法操"
       "作，否则后果自负。",
       859, 26},
      {"MainWindow", "高级选择夹1", K::TabControl, "", 852, 544},
      {"MainWindow", "高级选择夹4", K::TabControl, "", 852, 514},
      {"MainWindow", "高级选择夹3", K::TabControl, "", 852, 512},
      {"MainWindow", "高级表格1", K::Grid, "", 839, 434},
      {"MainWindow", "高级表格10", K::Grid, "", 839, 434},
      {"MainWindow", "超级按钮27", K::ImageButton, "向平台申请项目", 0, 0},
      {"MainWindow", "图片框9", K::PictureBox, "", 840, 144},
      {"MainWindow", "图片框13", K::PictureBox, "", 840, 144},
      {"MainWindow", "超级按钮_刷新对接5", K::ImageButton, "×", 21, 21},
      {"MainWindow", "超级按钮_刷新对接6", K::ImageButton, "×", 21, 21},
      {"MainWindow", "编辑框2", K::EditBox, "1", 0, 0},
      {"MainWindow", "编辑框5", K::EditBox, "1", 0, 0},
      {"MainWindow", "超级按钮_刷新对接4", K::ImageButton, "提取手机号码", 137, 34},
      {"MainWindow", "超级按钮_刷新对接7", K::ImageButton, "提取手机号码", 137, 34},
      {"MainWindow", "分组框5", K::GroupBox, "注：在下面列表区右键可实现更多功能", 0, 0},
      {"MainWindow", "分组框10", K::GroupBox, "注：在下面列表区右键可实现更多功能", 0, 0},
      {"MainWindow", "超级列表框1", K::ListView, "", 845, 272},
      {"MainWindow", "超级列表框2", K::ListView, "", 845, 272},
      {"MainWindow", "超级按钮_刷新对接15", K::ImageButton, "详", 23, 24},
      {"MainWindow", "超级按钮_刷新对接19", K::ImageButton, "详", 23, 24},
      {"MainWindow", "超级按钮_刷新对接14", K::ImageButton, "临时发码", 0, 0},
      {"MainWindow", "编辑框4", K::EditBox, "短信内容展示...", 844, 24},
      {"MainWindow", "透明标签_提示", K::TransparentLabel, "提示：", 712, 24},
      {"MainWindow", "透明标签_提示1", K::TransparentLabel, "提示：", 712, 24},
      {"MainWindow", "选择框3", K::CheckBox, "启动回码语音提醒", 0, 0},
      {"MainWindow", "选择框4", K::CheckBox, "启动回码语音提醒", 0, 0},
      {"MainWindow", "分组框9", K::GroupBox, "QQ群转码设置", 0, 0},
      {"MainWindow", "编辑框7", K::EditBox, "QQ群窗体句柄", 0, 0},
      {"MainWindow", "编辑框8", K::EditBox, "QQ群窗体标题", 0, 0},
      {"MainWindow", "超级按钮_刷新对接16", K::ImageButton, "+", 0, 0},
      {"MainWindow", "超级按钮_刷新对接17", K::ImageButton, "?", 0, 0},
      {"MainWindow", "超级按钮_刷新对接18", K::ImageButton, "测试发送", 0, 0},
      {"MainWindow", "选择框2", K::CheckBox, "启动/停止", 0, 0},
      {"MainWindow", "分组框11", K::GroupBox, "短信发送区", 0, 0},
      {"MainWindow", "组合框10", K::DropDown, "", 0, 0},
      {"MainWindow", "透明标签_号码ID", K::TransparentLabel, "号码ID", 0, 0},
      {"MainWindow", "超级按钮_刷新对接20", K::ImageButton, "提交短信", 0, 0},
      {"MainWindow", "编辑框_交易号", K::EditBox, "此处可输入交易号或卡商兑换码进行手动充值", 312,
       24},
      {"MainWindow", "分组框6", K::GroupBox, "支付宝扫二维码", 224, 360},
      {"MainWindow", "图片框4", K::PictureBox, "", 208, 320},
      {"MainWindow", "标签_支付宝name", K::Label, "", 194, 22},
      {"MainWindow", "编辑框_自动到账备注", K::EditBox, "", 72, 32},
      {"MainWindow", "超级按钮_刷新对接2", K::ImageButton, "刷新备注", 96, 34},
      {"MainWindow", "透明标签18", K::TransparentLabel, "请看下“注意”中的“b”点", 0, 0},
      {"MainWindow", "分组框7", K::GroupBox, "自动到账充值步骤", 576, 424},
      {"MainWindow", "透明标签22", K::TransparentLabel,
       "1、打开手机支付宝，点击APP首页扫二维码按钮。\r\n\r\n2、对准左边充值二维码区域进行扫码。\r\n"
       "\r\n3、在手机弹出的界面输入充值金额（转账金额不得低于0.1元）。\r\n\r\n",
       0, 0},
      {"MainWindow", "透明标签24", K::TransparentLabel,
       "5、转账后点击按钮            等待充值自动到账。【正常2分钟内到账】", 0, 0},
      {"MainWindow", "超级按钮_刷新对接3", K::ImageButton, "我已转账", 88, 24},
      {"MainWindow", "图片框5", K::PictureBox, "", 70, 80},
      {"MainWindow", "图片框8", K::PictureBox, "", 70, 80},
      {"MainWindow", "透明标签49", K::TransparentLabel, "步骤1图", 0, 0},
      {"MainWindow", "透明标签52", K::TransparentLabel, "步骤4图", 0, 0},
      {"MainWindow", "透明标签53", K::TransparentLabel, "点击图片放大", 0, 0},
      {"MainWindow", "标签8", K::Label,
       "注意：\r\na、如果第4点输入错误或未输入，充值不会自动到账，请手动复制交易号在顶部“确认充值”"
       "。\r\nb、如果当前显示的转账备注之前已使用，请点击“刷新备注”按钮重新获取备注。\r\nc、每个账"
       "号每天最多刷新备注1000次，请谨慎操作。\r\nd、点击1，2，3，4图可放大查看示例图。\r\ne、在充值"
       "过程中10分钟内未到账请立即联系客服。",
       572, 86},
      {"MainWindow", "日期框1", K::DatePicker, "", 0, 0},
      {"MainWindow", "高级表格6", K::Grid, "", 839, 401},
      {"MainWindow", "高级表格7", K::Grid, "", 839, 448},
      {"MainWindow", "高级表格8", K::Grid, "", 839, 403},
      {"MainWindow", "高级表格9", K::Grid, "", 839, 458},
      {"MainWindow", "高级表格2", K::Grid, "", 839, 416},
      {"MainWindow", "透明标签41", K::TransparentLabel, "  类型：", 0, 0},
      {"MainWindow", "透明标签42", K::TransparentLabel, "日期：                 至", 0, 0},
      {"MainWindow", "超级按钮17", K::ImageButton, "导出数据", 0, 0},
      {"MainWindow", "高级表格4", K::Grid, "", 839, 478},
      {"MainWindow", "超级按钮_暂停开始对接", K::ImageButton, "暂停对接", 96, 27},
      {"MainWindow", "超级按钮_刷新对接", K::ImageButton, "刷新", 0, 0},
      {"MainWindow", "编辑框_api_name", K::EditBox, "******", 280, 24},
      {"MainWindow", "超级按钮8", K::ImageButton, "显示我的API_Name", 0, 0},
      {"MainWindow", "透明标签_用户端标题", K::TransparentLabel, "用户端", 295, 43},
      {"MainWindow", "图片框2", K::PictureBox, "", 104, 26},
      {"MainWindow", "超级按钮1", K::ImageButton, "登       陆", 191, 27},
      {"MainWindow", "透明标签5", K::TransparentLabel, "  验证码：", 0, 0},
      {"MainWindow", "透明标签45", K::TransparentLabel, "可一号多台电脑使用，win10系统效果更佳", 0,
       0},
      {"MainWindow", "超级按钮2", K::ImageButton, "注       册", 191, 27},
      {"MainWindow", "透明标签15", K::TransparentLabel,
       "为了保证账号安全\r\n\r\n请将密码设置与其他平台密码不同", 0, 0},
      {"MainWindow", "标签7", K::Label, "*", 0, 0},
      {"MainWindow", "分组框8", K::GroupBox, "", 0, 0},
      {"MainWindow", "透明标签_修改密码", K::TransparentLabel, "[个人资料]", 0, 0},
      {"MainWindow", "透明标签_余额", K::TransparentLabel, "-", 0, 0},
      {"MainWindow", "透明标签_运行时间", K::TransparentLabel, "-", 0, 0},
      {"MainWindow", "分组框_底部4", K::GroupBox, "", 0, 0},
      {"MainWindow", "透明标签_平台状态", K::TransparentLabel, "", 7, 16},
      {"NoticeWindow", "编辑框1", K::EditBox, "", 590, 408},
      {"NoticeWindow", "超级按钮3", K::ImageButton, "关 闭", 0, 0},
      {"IdentityCheckWindow", "透明标签1", K::TransparentLabel,
       "为了账户安全,本次操作需要验证身份,请回答您设置的安全问题答案", 0, 0},
      {"IdentityCheckWindow", "透明标签4", K::TransparentLabel, "忘记安全问题答案？点击找回", 0, 0},
      {"IdentityCheckWindow", "图片框1", K::PictureBox, "", 0, 0},
      {"ProfileWindow", "超级按钮1", K::ImageButton, "修 改 密 码", 0, 0},
      {"ProfileWindow", "标签2", K::Label, "*", 0, 0},
      {"ChangePasswordWindow", "透明标签4", K::TransparentLabel,
       "密码修改后将重新登录，同时token将变更\r\n\r\n如脚本绑定固定的token，修改后请更改脚本", 0, 0},
      {"JoinDockingWindow", "编辑框1", K::EditBox, "", 325, 22},
      {"JoinDockingWindow", "透明标签2", K::TransparentLabel,
       "1、此处输入卡商或平台创建的邀请对接码。\r\n\r\n2、对接后显示接入用户0人，表示暂无用户使用。"
       "\r\n\r\n3、对接后已禁用为勾选状态，表示此对接码暂时不可用。\r\n\r\n4、加入对接后用户单价以对"
       "接码的单价为准。",
       0, 0},
      {"PictureViewWindow", "图片框1", K::PictureBox, "", 480, 440},
      {"RechargeRecordWindow", "高级表格1", K::Grid, "", 768, 392},
      {"RechargeRecordWindow", "超级按钮_刷新对接", K::ImageButton, "刷新", 0, 0},
      {"BlacklistWindow", "单选框3", K::RadioButton, "验证码错误", 0, 0},
      {"BlacklistWindow", "单选框6", K::RadioButton, "其他", 0, 0},
      {"BlacklistWindow", "分组框1", K::GroupBox, "", 0, 0},
      {"TempSendWindow", "标签1", K::Label, "\r\n提交成功会自动关闭窗体\r\n", 0, 0},
      {"TempSendWindow", "组合框1", K::DropDown, "", 0, 0},
      {"QqSendHelpWindow", "透明标签1", K::TransparentLabel,
       "第一步：打开QQ群界面，将QQ消息发送模式改成按Enter发送。\r\n\r\n第二部：鼠标移入“+”按钮，一直"
       "按住左键，拖动鼠标至QQ群标题，松开鼠标左键。\r\n\r\n第三部：当QQ群标题正确出现在框内，表示抓"
       "取成功。单击“测试发送”按钮。\r\n\r\n第四部：如果QQ群出现“测试”字样，表示配置成功。勾选“启动/"
       "停止”即配置完成。",
       0, 0},
      {"ApplyProjectWindow", "编辑框5", K::EditBox, "", 288, 72},
      {"ApplyProjectWindow", "分组框1", K::GroupBox, "发码设置", 0, 0},
      {"ApplyProjectWindow", "超级按钮9", K::ImageButton, "申  请", 0, 0},
  };
  // A window or unit that cannot be found stops this test through the ASSERT, since the checks
  // that follow would dereference null.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + "/" + c.unit);
    const UnitDecl* u = FindUnit(c.window, c.unit);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->kind, c.kind);
    EXPECT_EQ(u->text, c.text);
    // Width and height are checked together and only when the case gives a non-zero width, so a
    // case cannot check a height on its own.
    if (c.w) {
      EXPECT_EQ(u->w, c.w);
      EXPECT_EQ(u->h, c.h);
    }
  }
}

// Each case fixes the full edit-box style at once: input mode, multi-line, text and back colour,
// font size and border. A change to any one of them shows up here.
TEST(Catalogue, InputModesColoursAndFonts) {
  struct Case {
    const char* window;
    const char* unit;
    InputMode mode;
    bool multiLine;
    Color text, back;
    int font;
    bool border;
  };
  // `none` is kDefaultColor, meaning the unit sets no colour of its own. Cases use it for
  // whichever of text or back colour stays unset.
  const Color none = kDefaultColor;
  const Case cases[] = {
      {"MainWindow", "编辑框2", InputMode::Digits, false, none, none, 0, true},
      {"MainWindow", "编辑框5", InputMode::Digits, false, none, none, 0, true},
      {"MainWindow", "编辑框_登陆密码", InputMode::Password, false, none, none, 0, true},
      {"MainWindow", "编辑框_api_name", InputMode::Password, false, none, none, 0, true},
      {"MainWindow", "编辑框_自动到账备注", InputMode::ReadOnly, false, 0xFF0000, none, 19, true},
      // Password hint boxes show their hint in clear text until focused.
      {"MainWindow", "编辑框_zc密码", InputMode::Normal, false, 0x808080, none, 0, true},
      {"MainWindow", "编辑框7", InputMode::Normal, false, 0x808080, none, 0, true},
      {"NoticeWindow", "编辑框1", InputMode::ReadOnly, true, 0xD77800, none, 0, false},
      {"ChangePasswordWindow", "编辑框1", InputMode::ReadOnly, false, none, 0xECECEC, 0, true},
      {"ChangePasswordWindow", "编辑框2", InputMode::Normal, false, 0xC0C0C0, none, 0, true},
      {"JoinDockingWindow", "编辑框1", InputMode::Normal, false, 0x808080, none, 0, true},
      {"BlacklistWindow", "编辑框1", InputMode::ReadOnly, false, none, none, 0, true},
      {"BlacklistWindow", "编辑框2", InputMode::ReadOnly, false, none, none, 0, true},
      {"ApplyProjectWindow", "编辑框2", InputMode::Digits, false, none, none, 0, true},
      {"ApplyProjectWindow", "编辑框5", InputMode::Normal, true, none, none, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + "/" + c.unit);
    const UnitDecl* u = FindUnit(c.window, c.unit);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->inputMode, c.mode);
    EXPECT_EQ(u->multiLine, c.multiLine);
    EXPECT_EQ(u->textColor, c.text);
    EXPECT_EQ(u->backColor, c.back);
    EXPECT_EQ(u->fontPixels, c.font);
    EXPECT_EQ(u->border, c.border);
  }
}

// Exactly these units start hidden or disabled; every other unit of every window starts
// visible and enabled.
TEST(Catalogue, HiddenAndDisabledAtStart) {
  // Keys have the form "Window/unit". The loop below visits every unit of every window, so any
  // unit that is not listed must be visible and enabled.
  const std::set<std::string> hidden = {"MainWindow/透明标签_号码ID",
                                        "ApplyProjectWindow/分组框1"};
  const std::set<std::string> disabled = {
      "MainWindow/超级按钮15",          "MainWindow/超级按钮16",  "MainWindow/超级按钮21",
      "MainWindow/超级按钮22",          "MainWindow/超级按钮25",  "MainWindow/超级按钮26",
      "MainWindow/超级按钮10",          "MainWindow/超级按钮11",  "MainWindow/编辑框_api_name",
      "MainWindow/编辑框7",             "MainWindow/编辑框8",     "MainWindow/编辑框9",
      "MainWindow/编辑框10",            "RechargeRecordWindow/超级按钮10",
      "RechargeRecordWindow/超级按钮11", "BlacklistWindow/编辑框1", "BlacklistWindow/编辑框2",
      "BlacklistWindow/编辑框3",        "TempSendWindow/编辑框2", "TempSendWindow/编辑框3"};
  // Collects every key that was met, so the second loop can check that each listed key names a
  // real unit.
  std::set<std::string> seen;
  for (const WindowDecl& w : Catalogue()) {
    for (const UnitDecl& u : w.units) {
      const std::string key = w.name + "/" + u.name;
      SCOPED_TRACE(key);
      EXPECT_EQ(u.visible, hidden.count(key) == 0);
      EXPECT_EQ(u.enabled, disabled.count(key) == 0);
      seen.insert(key);
    }
  }
  // Without this check, a renamed or removed unit would leave a stale entry in a set that the
  // first loop never matches. The test would then pass while no longer checking that unit.
  for (const auto* set : {&hidden, &disabled}) {
    for (const std::string& key : *set) EXPECT_EQ(seen.count(key), 1u) << key << " is missing";
  }
}

// Items are compared in order and must match exactly. A drop-down with no items at load has its
// selection at -1, not 0.
TEST(Catalogue, DropDownsStartWithTheirItemsAndSelection) {
  const std::vector<std::string> questions = {"<请选择一个问题答案>", "您的父亲姓名是？",
                                              "您的母亲姓名是？",     "您的爱人生日是？",
                                              "您的梦想是？",         "您最重要的日子是？"};
  struct Case {
    const char* window;
    const char* unit;
    std::vector<std::string> items;
    int selected;
  };
  // The same six questions fill the security-question drop-down in both MainWindow and
  // IdentityCheckWindow.
  const Case cases[] = {
      {"MainWindow", "组合框1", {"全部", "支出", "收入"}, 1},  // funds records: "支出"
      {"MainWindow", "组合框_项目列表", {"所有状态", "已收藏", "未收藏"}, 0},
      {"MainWindow", "组合框_项目类型", {"所有类型", "收码", "发码", "收发结合"}, 0},
      {"MainWindow", "组合框_问题", questions, 0},
      {"IdentityCheckWindow", "组合框_问题", questions, 0},
      {"ApplyProjectWindow", "组合框1", {"收码", "发码", "收发结合"}, 0},
      // Filled by the workflows after login.
      {"MainWindow", "组合框2", {}, -1},
      {"MainWindow", "组合框10", {}, -1},
      {"TempSendWindow", "组合框1", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + "/" + c.unit);
    const UnitDecl* u = FindUnit(c.window, c.unit);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->kind, UnitKind::DropDown);
    EXPECT_EQ(u->items, c.items);
    EXPECT_EQ(u->selected, c.selected);
  }
}

// Captions are compared exactly. Empty entries keep their place in the list, and the trailing
// spaces in two of the send menu's captions must survive. Trimming either would fail the test.
TEST(Catalogue, PopUpMenusKeepTheirCaptionsAndTrailingBlanks) {
  const UnitDecl* receive = FindUnit("MainWindow", "收码菜单");
  const UnitDecl* send = FindUnit("MainWindow", "发码菜单");
  ASSERT_NE(receive, nullptr);
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(receive->kind, UnitKind::Menu);
  EXPECT_EQ(send->kind, UnitKind::Menu);
  EXPECT_EQ(receive->menuItems,
            (std::vector<std::string>{"复制手机号", "复制手机号(全部)", "复制验证码", "复制短信", "",
                                      "提取选中手机号", "", "释放手机号", "一键加黑",
                                      "清除已回码"}));
  EXPECT_EQ(send->menuItems,
            (std::vector<std::string>{"复制手机号", "", "提取选中手机号 ", "", "释放手机号 ",
                                      "一键加黑", "清除已回码"}));
}

// Only MainWindow's timers are checked. 时钟_启动 is the only one with a non-zero period at load,
// 1000; the other four start at 0.
TEST(Catalogue, TimersAndTheirPeriodsAtLoad) {
  const std::map<std::string, int> timers = {{"时钟_启动", 1000},  {"时钟_公告", 0},
                                             {"时钟_更新余额", 0}, {"时钟_心跳", 0},
                                             {"时钟_检测辅助", 0}};
  // The ASSERT rejects a timer the map does not name. The final count check rejects a missing
  // timer. Together they pin the set to exactly these five.
  int count = 0;
  for (const UnitDecl& u : FindWindow("MainWindow")->units) {
    if (u.kind != UnitKind::Timer) continue;
    ++count;
    ASSERT_EQ(timers.count(u.name), 1u) << u.name;
    EXPECT_EQ(u.timerPeriod, timers.at(u.name)) << u.name;
  }
  EXPECT_EQ(count, static_cast<int>(timers.size()));
}

// The pickers open on the current day; their display formats are left to start-up.
TEST(Catalogue, DatePickersStartAtTheCurrentDateTime) {
  // Reads the clock before and after a fresh build, so each picker's dateValue must fall between
  // the two readings. The cached catalogue cannot be used, because it may have been built much
  // earlier in the run.
  const double before = CurrentDateTime();
  const std::vector<WindowDecl> windows = BuildCatalogue();
  const double after = CurrentDateTime();
  // Only the first window's units are counted, and exactly eight date pickers must be there, each
  // with an empty display format.
  int pickers = 0;
  for (const UnitDecl& u : windows.front().units) {
    if (u.kind != UnitKind::DatePicker) continue;
    ++pickers;
    EXPECT_GE(u.dateValue, before) << u.name;
    EXPECT_LE(u.dateValue, after) << u.name;
    EXPECT_EQ(u.dateFormat, "") << u.name;
  }
  EXPECT_EQ(pickers, 8);
}

// Page indices count into the parent tab control's page list. 高级选择夹4 sits on page 0 of the outer
// control ("项目列表") and 高级选择夹3 on page 4 ("数据统计").
TEST(Catalogue, TabControlsHaveTheirPages) {
  struct Case {
    const char* unit;
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      {"高级选择夹1",
       {"项目列表", "收码", "发码", "自助充值", "数据统计", "专属对接", "API对接", "登陆/注册"}},
      {"高级选择夹4", {"收藏项目", "项目供卡情况"}},
      {"高级选择夹3", {"消费明细", "消费日统计", "资金明细", "资金日统计", "我的黑名单"}},
  };
  for (const Case& c : cases) {
    const UnitDecl* u = FindUnit("MainWindow", c.unit);
    ASSERT_NE(u, nullptr) << c.unit;
    EXPECT_EQ(u->pages, c.pages) << c.unit;
  }
  // The inner tab controls sit on the project page and the statistics page.
  EXPECT_EQ(FindUnit("MainWindow", "高级选择夹4")->page, 0);
  EXPECT_EQ(FindUnit("MainWindow", "高级选择夹3")->page, 4);
  EXPECT_EQ(FindUnit("MainWindow", "高级表格1")->parent, "高级选择夹4");
  EXPECT_EQ(FindUnit("MainWindow", "高级表格10")->page, 1);
  EXPECT_EQ(FindUnit("MainWindow", "高级表格2")->page, 4);
}

// Both list views have twelve columns. The last three have an empty title and zero width. The two
// lists differ only in the title of the column at index 6.
TEST(Catalogue, ListViewColumns) {
  for (const char* list : {"超级列表框1", "超级列表框2"}) {
    SCOPED_TRACE(list);
    const UnitDecl* u = FindUnit("MainWindow", list);
    ASSERT_NE(u, nullptr);
    // Picks the title expected at index 6 by list: "验证码" for 超级列表框1 and "发送回执" for 超级列表框2.
    const std::string sixth = std::string(list) == "超级列表框1" ? "验证码" : "发送回执";
    const std::vector<std::pair<std::string, int>> expected = {
        {"提取时间", 100}, {"项目名称", 190}, {"串口", 70}, {"手机号", 95},
        {"运营商", 65},    {"归属地", 85},    {sixth, 60},  {"状态", 120},
        {"查", 40},        {"", 0},           {"", 0},      {"", 0}};
    ASSERT_EQ(u->columns.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(u->columns[i].title, expected[i].first) << i;
      EXPECT_EQ(u->columns[i].width, expected[i].second) << i;
    }
  }
}

// The 28 boxes with an input hint show it as their content, in their colour at load.
TEST(Catalogue, HintBoxesShowTheirHintAtLoad) {
  struct Case {
    const char* window;
    const char* unit;
    const char* hint;
    Color colour;
  };
  const Case cases[] = {
      {"MainWindow", "编辑框_项目ID", "项目ID", 0xC0C0C0},
      {"MainWindow", "编辑框_项目名称", "项目名称", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID1", "输入完整项目ID查询", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID2", "项目名称查询", 0xC0C0C0},
      {"MainWindow", "编辑框_关键字", "关键字", 0x808080},
      {"MainWindow", "编辑框6", "关键字", 0x808080},
      {"MainWindow", "编辑框3", "指定取号：输入手机号可指定取号", 0x808080},
      {"MainWindow", "编辑框1", "指定取号：输入手机号可指定取号", 0x808080},
      {"MainWindow", "编辑框_交易号", "此处可输入交易号或卡商兑换码进行手动充值", 0x808080},
      {"MainWindow", "编辑框_项目ID统计4", "按手机号过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID统计5", "按对接码过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID统计8", "按项目名称过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID统计9", "按项目ID过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID统计7", "按项目名称过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID统计6", "按项目ID过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID统计12", "按手机号过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID统计10", "按项目名称过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID统计11", "按项目ID过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID统计13", "按项目名称过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID统计14", "按项目ID过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID统计1", "按项目ID过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_项目ID统计2", "按手机号过滤", 0xC0C0C0},
      {"MainWindow", "编辑框_zc用户名", "长度必须在3-30之间", 0x808080},
      {"MainWindow", "编辑框_zc密码", "长度必须在3-30之间", 0x808080},
      {"MainWindow", "编辑框_zc确认密码", "长度必须在3-30之间", 0x808080},
      {"MainWindow", "编辑框_zc邮箱", "用于找回安全问题答案", 0x808080},
      {"ChangePasswordWindow", "编辑框2", "长度必须再3-30之间", 0xC0C0C0},
      {"BlacklistWindow", "编辑框3", "请输入加黑原因", 0x808080},
  };
  // A hint box's text at load is the hint itself, so the unit's text is compared against the hint
  // and its text colour against the hint colour.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + "/" + c.unit);
    const UnitDecl* u = FindUnit(c.window, c.unit);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->kind, UnitKind::EditBox);
    EXPECT_EQ(u->text, c.hint);
    EXPECT_EQ(u->textColor, c.colour);
  }
}

// Every unit must have a non-empty name, and no name may appear twice in one window.
// std::set::insert returns false in `.second` for a name it already holds, and that fails the
// test.
TEST(Catalogue, UnitNamesAreUniqueWithinTheirWindow) {
  for (const WindowDecl& w : Catalogue()) {
    std::set<std::string> names;
    for (const UnitDecl& u : w.units) {
      EXPECT_FALSE(u.name.empty()) << w.name;
      EXPECT_TRUE(names.insert(u.name).second) << w.name << "/" << u.name << " twice";
    }
  }
}

// A width and height in pixels. ContainerArea uses {-1,-1} to mean that no usable container was
// found.
struct Area {
  int w = 0, h = 0;
};

// The area a unit's position is relative to, or nullopt-like {-1,-1} when its container is
// missing or is no container.
Area ContainerArea(const WindowDecl& w, const UnitDecl& u) {
  // A top-level unit is measured against the window's outer width and its height minus the title
  // bar. For NoticeWindow, 615x492, that gives 615x467. ApplyProjectWindow uses a height of 375 in
  // place of its declared 264, giving 371x350.
  if (u.parent.empty()) {
    // The one window that grows keeps its send settings below the compact height.
    return {w.w, (w.name == "ApplyProjectWindow" ? 375 : w.h) - kTitleBar};
  }
  // A parent name that the window does not declare yields {-1,-1}, and the layout test fails on
  // that unit.
  const UnitDecl* p = FindUnit(w, u.parent);
  if (!p) return {-1, -1};
  // Only tab controls, group boxes and picture boxes can hold units; any other parent kind yields
  // {-1,-1}.
  switch (p->kind) {
    case UnitKind::TabControl:
      // The unit's page must index one of the tab control's pages. The usable area loses the tab
      // bar's height: 高级选择夹1, 852x544, gives 852x518.
      if (u.page < 0 || u.page >= static_cast<int>(p->pages.size())) return {-1, -1};
      return {p->w, p->h - kTabBar};
    // Group boxes and picture boxes give their full size, with no inset for a frame or caption.
    case UnitKind::GroupBox:
    case UnitKind::PictureBox:
      return {p->w, p->h};
    default:
      return {-1, -1};
  }
}

// The ASSERT stops this test at the first unit whose container cannot be resolved, because every
// later check uses that area.
TEST(Catalogue, EveryUnitLiesInsideItsContainer) {
  for (const WindowDecl& w : Catalogue()) {
    for (const UnitDecl& u : w.units) {
      SCOPED_TRACE(w.name + "/" + u.name);
      const Area a = ContainerArea(w, u);
      ASSERT_GE(a.w, 0) << "container " << u.parent << " page " << u.page;
      // A page index only means something inside a tab control. A unit placed in a group box or
      // picture box must keep page -1. Top-level units and tab controls themselves are exempt from
      // this check. The parent lookup here cannot be null, because ContainerArea has just found
      // the parent.
      if (u.kind != UnitKind::TabControl && !u.parent.empty() &&
          FindUnit(w, u.parent)->kind != UnitKind::TabControl) {
        EXPECT_EQ(u.page, -1);
      }
      EXPECT_GE(u.x, 0);
      EXPECT_GE(u.y, 0);
      EXPECT_GE(u.w, 0);
      EXPECT_GE(u.h, 0);
      // Right and bottom edges may touch the container's edge but not pass it. A unit as wide as
      // its container must therefore sit at x 0.
      EXPECT_LE(u.x + u.w, a.w);
      EXPECT_LE(u.y + u.h, a.h);
      // Timers and menus are not drawn, so they alone may have zero width or height.
      if (u.kind != UnitKind::Timer && u.kind != UnitKind::Menu) {
        EXPECT_GT(u.w, 0);
        EXPECT_GT(u.h, 0);
      }
    }
  }
}

// Treats rectangles as half-open, so units whose edges only touch do not overlap. For example, a
// at x 0 with w 10 and b at x 10: b.x < a.x + a.w is 10 < 10, which is false.
bool Overlap(const UnitDecl& a, const UnitDecl& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Units sharing a container do not cover each other, except where a label's blank gap is meant
// to hold other units.
TEST(Catalogue, SiblingsDoNotOverlap) {
  // Pairs that may overlap, looked up in either order. They match by unit name in every window,
  // not only in the window where they sit.
  const std::set<std::pair<std::string, std::string>> intended = {
      {"透明标签24", "超级按钮_刷新对接3"},
      {"透明标签42", "日期框7"},
      // Hidden while the compact layout shows the button where the group would be.
      {"分组框1", "超级按钮9"},
  };
  for (const WindowDecl& w : Catalogue()) {
    for (std::size_t i = 0; i < w.units.size(); ++i) {
      const UnitDecl& a = w.units[i];
      for (std::size_t j = i + 1; j < w.units.size(); ++j) {
        const UnitDecl& b = w.units[j];
        // Only units with the same parent and the same page are compared. Units on different tab
        // pages may reuse the same coordinates, since only one page is shown at a time.
        if (a.parent != b.parent || a.page != b.page) continue;
        if (intended.count({a.name, b.name}) || intended.count({b.name, a.name})) continue;
        EXPECT_FALSE(Overlap(a, b)) << w.name << ": " << a.name << " and " << b.name;
      }
    }
  }
}

// Every picture a unit names and every cursor it sets must resolve to a non-empty built-in
// picture. Every image button must name at least one picture.
TEST(Catalogue, EveryPictureAndCursorNamedIsBuiltIn) {
  for (const WindowDecl& w : Catalogue()) {
    for (const UnitDecl& u : w.units) {
      for (const std::string& p : u.pictures) {
        EXPECT_FALSE(BuiltinPicture(p).empty()) << w.name << "/" << u.name << ": " << p;
      }
      if (!u.cursor.empty()) {
        EXPECT_FALSE(BuiltinPicture(u.cursor).empty()) << u.name;
      }
      if (u.kind == UnitKind::ImageButton) {
        EXPECT_FALSE(u.pictures.empty()) << u.name;
      }
    }
  }
  const UnitDecl* pause = FindUnit("MainWindow", "超级按钮_暂停开始对接");
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->pictures, std::vector<std::string>{"docking_pause"});
  EXPECT_EQ(FindUnit("MainWindow", "超级按钮_刷新对接16")->cursor, "crosshair");
  const std::pair<const char*, const char*> pictures[] = {
      {"图片框5", "step1"},  {"图片框6", "step2"},   {"图片框7", "step3"},
      {"图片框8", "step4"},  {"图片框10", "refresh"}, {"图片框11", "refresh"},
      {"图片框12", "search"}, {"图片框14", "search"},  {"图片框15", "refresh"},
      {"图片框16", "refresh"}};
  for (const auto& [unit, picture] : pictures) {
    EXPECT_EQ(FindUnit("MainWindow", unit)->pictures, std::vector<std::string>{picture}) << unit;
  }
  EXPECT_EQ(FindUnit("IdentityCheckWindow", "图片框1")->pictures,
            std::vector<std::string>{"identity"});
}

// ------------------------------------------------------------------ pictures

std::uint32_t BigEndian32(std::string_view s, std::size_t at) {
  // Reads four bytes at `at` as one number, most significant byte first. Each char goes through
  // uint8_t so that bytes above 0x7F do not sign-extend. The caller must make sure that at + 4
  // does not pass the end.
  return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320 used by PNG chunk checksums, computed
// without a table. `0u - (c & 1u)` is all ones when the low bit is set and zero otherwise, so the
// polynomial is XORed in only then, without a branch. The register starts at all ones and is
// inverted at the end.
std::uint32_t Crc32(std::string_view s) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char ch : s) {
    c ^= ch;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

// The count check ties the built-in name list to these thirteen cases, so adding a picture without
// listing it here fails the test.
TEST(Pictures, AreWholePngFilesOfTheirSize) {
  struct Case {
    const char* name;
    std::uint32_t w, h;
  };
  const Case cases[] = {
      {"button_normal", 80, 28}, {"button_hover", 80, 28}, {"button_pressed", 80, 28},
      {"refresh", 16, 16},       {"search", 16, 16},       {"docking_pause", 21, 21},
      {"docking_start", 21, 21}, {"crosshair", 32, 32},    {"identity", 64, 64},
      {"step1", 483, 443},       {"step2", 483, 443},      {"step3", 483, 443},
      {"step4", 483, 443},
  };
  EXPECT_EQ(BuiltinPictureNames().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string_view png = BuiltinPicture(c.name);
    // The smallest acceptable file is the 8-byte signature, a 25-byte IHDR chunk (length, type, 13
    // data bytes, checksum) and a 12-byte empty IEND chunk. This check is needed before the header
    // bytes below are read.
    ASSERT_GT(png.size(), 8u + 25u + 12u);
    ASSERT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    // IHDR's type sits at offset 12 because offset 8 holds its length. Its width and height follow
    // at 16 and 20.
    ASSERT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(BigEndian32(png, 16), c.w);
    EXPECT_EQ(BigEndian32(png, 20), c.h);
    // Walk the chunks: every length fits, every checksum holds, and the file ends with IEND.
    std::size_t at = 8;
    std::string last;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC over type plus data.
    // So the CRC is read at at + 8 + length. For IHDR at 8 with length 13, the CRC is at 29 and
    // the next chunk starts at 33. The loop ends when fewer than 12 bytes remain.
    while (at + 12 <= png.size()) {
      const std::uint32_t length = BigEndian32(png, at);
      // Checked before the data and CRC are read, so a length that runs past the end stops the
      // walk instead of reading out of range.
      ASSERT_LE(at + 12 + length, png.size());
      last = std::string(png.substr(at + 4, 4));
      EXPECT_EQ(Crc32(png.substr(at + 4, 4 + length)), BigEndian32(png, at + 8 + length)) << last;
      at += 12 + length;
    }
    // The walk must land exactly on the end, so trailing bytes fail. The last chunk type must be
    // IEND, so chunks after it fail too.
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(last, "IEND");
  }
}

TEST(Pictures, UnknownNamesGiveNothing) {
  // Lookup is exact: it is case-sensitive, adds or strips no file extension, and gives an empty
  // result for names just outside the step1 to step4 range and for the empty name.
  for (const char* name : {"", "step0", "step5", "STEP1", "refresh.png"}) {
    EXPECT_TRUE(BuiltinPicture(name).empty()) << name;
  }
}

}  // namespace
