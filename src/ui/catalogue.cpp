// The client's twelve windows and every unit in them, as design-time declarations.
//
// Layout conventions used throughout this file:
// - Positions are relative to the container's client area. For a unit on a tab page that is the
//   page area below the tab bar; pages are laid out for a tab bar of at most 26 pixels, so a page
//   area is the tab control's width by its height less 26.
// - Window sizes are the design's outer sizes. Units stay inside the width and 25 pixels short of
//   the height, so a title bar taken off the outer height hides none of them; buttons keep 30
//   pixels free (only the picture viewer's 440-pixel box needs the last 5).
// - Edit boxes and drop-downs are 24 pixels high, their caption labels 18, buttons 26 to 30.
// - Captions that the forms show beside a box but that nobody addresses get a transparent label
//   named "透明标签_说明_" + the box's name, so every visible text is a unit of its own.
// - Text widths assume the forms' 12-pixel font with 7-pixel ASCII characters (blanks included)
//   and 12-pixel CJK characters, a monospaced CJK face such as WenQuanYi Micro Hei Mono. Two
//   labels leave runs of blanks for other units to sit in ("我已转账" in step 5 of the recharge
//   guide, the two pickers of the funds statistics) and are placed for that metric.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/catalogue_decl.h"
#include "util/date_time.h"

using namespace sms::util;

namespace sms::ui {

namespace {

constexpr Color kGrey = 0x808080;        // hint and descriptive texts
constexpr Color kLightGrey = 0xC0C0C0;   // hints of the filter boxes at load
constexpr Color kRed = 0x0000FF;         // "*" markers of required boxes
constexpr Color kRemarkBlue = 0xFF0000;  // the transfer remark
constexpr Color kNoticeBlue = 0xD77800;  // the notice text
constexpr Color kReadOnlyBack = 0xECECEC;

const std::vector<std::string> kButtonFaces = {"button_normal", "button_hover",
                                               "button_pressed"};

const std::vector<std::string> kQuestions = {"<请选择一个问题答案>", "您的父亲姓名是？",
                                             "您的母亲姓名是？",     "您的爱人生日是？",
                                             "您的梦想是？",         "您最重要的日子是？"};

bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The design names carry their kind as a prefix; the pop-up menus are the only units without.
UnitKind KindOf(const std::string& name) {
  static const std::pair<std::string_view, UnitKind> kPrefixes[] = {
      {"编辑框", UnitKind::EditBox},       {"透明标签", UnitKind::TransparentLabel},
      {"标签", UnitKind::Label},           {"图片框", UnitKind::PictureBox},
      {"分组框", UnitKind::GroupBox},      {"选择框", UnitKind::CheckBox},
      {"单选框", UnitKind::RadioButton},   {"组合框", UnitKind::DropDown},
      {"日期框", UnitKind::DatePicker},    {"时钟", UnitKind::Timer},
      {"高级表格", UnitKind::Grid},        {"超级列表框", UnitKind::ListView},
      {"高级选择夹", UnitKind::TabControl}, {"超级按钮", UnitKind::ImageButton},
  };
  for (const auto& [prefix, kind] : kPrefixes) {
    if (StartsWith(name, prefix)) return kind;
  }
  return UnitKind::Menu;
}

// Collects the units of one window; In() chooses the container the following units go into.
class Form {
 public:
  Form(std::string name, std::string title, int w, int h, std::string owner = "MainWindow") {
    decl_.name = std::move(name);
    decl_.title = std::move(title);
    decl_.w = w;
    decl_.h = h;
    decl_.owner = std::move(owner);
  }

  WindowDecl Take() { return std::move(decl_); }

  Form& In(std::string parent, int page = -1) {
    parent_ = std::move(parent);
    page_ = page;
    return *this;
  }
  Form& Top() { return In(""); }

  // A unit added before; units are looked up by name only while a window is being built.
  UnitDecl& Unit(const std::string& name) {
    for (UnitDecl& u : decl_.units) {
      if (u.name == name) return u;
    }
    return decl_.units.at(decl_.units.size());  // throws: a misspelt name is a build fault
  }

  UnitDecl& Add(const std::string& name, int x, int y, int w, int h, std::string text = {}) {
    UnitDecl u;
    u.name = name;
    u.kind = KindOf(name);
    u.parent = parent_;
    u.page = page_;
    u.x = x;
    u.y = y;
    u.w = w;
    u.h = h;
    u.text = std::move(text);
    if (u.kind == UnitKind::ImageButton) u.pictures = kButtonFaces;
    decl_.units.push_back(std::move(u));
    return decl_.units.back();
  }

  // An edit box that shows `hint` as its content while empty, in `colour`.
  UnitDecl& Hint(const std::string& name, int x, int y, int w, std::string hint, Color colour) {
    UnitDecl& u = Add(name, x, y, w, 24, std::move(hint));
    u.textColor = colour;
    return u;
  }

  // The caption left of a box: a label ending 2 pixels before `box_x`, vertically centred on a
  // 24-pixel box at `box_y`.
  UnitDecl& CaptionFor(const std::string& box, int box_x, int box_y, int w, std::string text) {
    return Add("透明标签_说明_" + box, box_x - w - 2, box_y + 4, w, 18, std::move(text));
  }

  UnitDecl& DropDown(const std::string& name, int x, int y, int w,
                     std::vector<std::string> items, int selected) {
    UnitDecl& u = Add(name, x, y, w, 24);
    u.items = std::move(items);
    u.selected = selected;
    return u;
  }

  UnitDecl& Marker(const std::string& name, int x, int y) {
    UnitDecl& u = Add(name, x, y, 10, 18, "*");
    u.textColor = kRed;
    return u;
  }

  // A date-time picker; like a freshly created picker it shows the current date and time.
  UnitDecl& Picker(const std::string& name, int x, int y, int w) {
    UnitDecl& u = Add(name, x, y, w, 24);
    u.dateValue = CurrentDateTime();
    return u;
  }

  UnitDecl& Timer(const std::string& name, int period) {
    UnitDecl& u = Add(name, 0, 0, 0, 0);
    u.timerPeriod = period;
    return u;
  }

 private:
  WindowDecl decl_;
  std::string parent_;
  int page_ = -1;
};

// ------------------------------------------------------------------ main window

// Project page: the inner tab control with the favourites page and the supply page.
void ProjectPage(Form& f) {
  f.In("高级选择夹1", 0);
  f.Add("高级选择夹4", 0, 0, 852, 514).pages = {"收藏项目", "项目供卡情况"};

  f.In("高级选择夹4", 0);
  f.DropDown("组合框_项目列表", 6, 6, 100, {"所有状态", "已收藏", "未收藏"}, 0);
  f.Hint("编辑框_项目ID", 112, 6, 100, "项目ID", kLightGrey);
  f.Hint("编辑框_项目名称", 218, 6, 170, "项目名称", kLightGrey);
  f.DropDown("组合框_项目类型", 394, 6, 100, {"所有类型", "收码", "发码", "收发结合"}, 0);
  f.Add("超级按钮3", 502, 4, 72, 28, "搜索");
  f.Add("超级按钮4", 580, 4, 90, 28, "保存收藏");
  f.Add("超级按钮27", 706, 4, 130, 28, "向平台申请项目");
  f.Add("高级表格1", 6, 38, 839, 434);

  f.In("高级选择夹4", 1);
  f.Hint("编辑框_项目ID1", 6, 6, 170, "输入完整项目ID查询", kLightGrey);
  f.Hint("编辑框_项目ID2", 182, 6, 170, "项目名称查询", kLightGrey);
  f.Add("超级按钮5", 360, 4, 72, 28, "搜索");
  f.Add("高级表格10", 6, 38, 839, 434);
}

// The units both number pages share, under their own names.
struct TakingNames {
  int page;
  const char* panel;
  const char* project;
  const char* keyword;
  const char* search;
  const char* reload;
  const char* operators;
  const char* province;
  const char* city;
  const char* regions;
  const char* specified;
  const char* reset;
  const char* count;
  const char* take;
  const char* sound;
  const char* group;
  const char* list;
  const char* hint;
  const char* column6;  // "验证码" on the receive list, "发送回执" on the send list
};

// The number-taking panel: three rows of filters on the left, its right part (from x 530) is
// left free for the page's own group.
void TakingPanel(Form& f, const TakingNames& n) {
  f.In("高级选择夹1", n.page);
  f.Add(n.panel, 4, 0, 840, 144);
  f.In(n.panel);
  f.CaptionFor(n.project, 78, 8, 70, "项目名称：");
  f.DropDown(n.project, 78, 8, 204, {}, -1);
  f.Hint(n.keyword, 288, 8, 96, "关键字", kGrey);
  f.Add(n.search, 390, 10, 20, 20).pictures = {"search"};
  f.Add(n.reload, 414, 10, 20, 20).pictures = {"refresh"};

  f.CaptionFor(n.operators, 64, 40, 56, "运营商：");
  f.DropDown(n.operators, 64, 40, 84, {}, -1);
  f.Add(n.regions, 154, 42, 20, 20).pictures = {"refresh"};
  f.CaptionFor(n.province, 250, 40, 70, "归属地省：");
  f.DropDown(n.province, 250, 40, 110, {}, -1);
  f.CaptionFor(n.city, 398, 40, 30, "市：");
  f.DropDown(n.city, 398, 40, 110, {}, -1);

  f.Hint(n.specified, 6, 72, 220, "指定取号：输入手机号可指定取号", kGrey);
  f.Add(n.reset, 230, 73, 21, 21, "×");
  f.CaptionFor(n.count, 330, 72, 70, "提取数量：");
  f.Add(n.count, 330, 72, 48, 24, "1").inputMode = InputMode::Digits;
  f.Add(n.take, 386, 67, 137, 34, "提取手机号码");

  f.Add(n.sound, 6, 110, 160, 20, "启动回码语音提醒");

  f.In("高级选择夹1", n.page);
  f.Add(n.group, 0, 146, 852, 290, "注：在下面列表区右键可实现更多功能");
  f.In(n.group);
  f.Add(n.list, 3, 16, 845, 272).columns = {
      {"提取时间", 100}, {"项目名称", 190}, {"串口", 70}, {"手机号", 95},
      {"运营商", 65},    {"归属地", 85},    {n.column6, 60}, {"状态", 120},
      {"查", 40},        {"", 0},           {"", 0},      {"", 0}};
  f.In("高级选择夹1", n.page);
  f.Add(n.hint, 4, 490, 712, 24, "提示：");
}

// Buttons in one row, left to right, each {name, width, caption}; 4 pixels apart.
struct RowButton {
  const char* name;
  int w;
  const char* caption;
};

void ButtonRow(Form& f, int x, int y, int h, std::initializer_list<RowButton> buttons) {
  for (const RowButton& b : buttons) {
    // The small "详" buttons are 23 x 24 and sit centred on the row.
    const bool small = b.w < 30;
    f.Add(b.name, x, small ? y + (h - 24) / 2 : y, b.w, small ? 24 : h, b.caption);
    x += b.w + 4;
  }
}

void ReceivePage(Form& f) {
  TakingPanel(f, {1, "图片框9", "组合框2", "编辑框_关键字", "图片框12", "图片框10", "组合框3",
                  "组合框4", "组合框5", "图片框11", "编辑框3", "超级按钮_刷新对接5", "编辑框2",
                  "超级按钮_刷新对接4", "选择框3", "分组框5", "超级列表框1", "透明标签_提示",
                  "验证码"});

  // Forwarding to a chat window, in the free right part of the taking panel.
  f.In("图片框9");
  f.Add("分组框9", 530, 2, 306, 138, "QQ群转码设置");
  f.In("分组框9");
  // Both boxes only display what the picker captured.
  UnitDecl& handle = f.Add("编辑框7", 8, 20, 226, 24, "QQ群窗体句柄");
  handle.textColor = kGrey;
  handle.enabled = false;
  f.Add("超级按钮_刷新对接16", 240, 20, 26, 24, "+").cursor = "crosshair";
  f.Add("超级按钮_刷新对接17", 272, 20, 26, 24, "?");
  UnitDecl& title = f.Add("编辑框8", 8, 50, 290, 24, "QQ群窗体标题");
  title.textColor = kGrey;
  title.enabled = false;
  f.Add("超级按钮_刷新对接18", 8, 84, 96, 28, "测试发送");
  f.Add("选择框2", 116, 88, 100, 20, "启动/停止");

  // Beside the voice alert: how else an arrival reaches the user. They apply to both lists.
  f.In("图片框9");
  f.Add("选择框_桌面通知", 172, 110, 110, 20, "弹出桌面通知").checked = true;
  f.Add("选择框_到码复制", 290, 110, 120, 20, "到码自动复制");
  f.Add("选择框_保留号码", 412, 110, 118, 20, "重启后保留号码");

  f.In("高级选择夹1", 1);
  ButtonRow(f, 4, 438, 26,
            {{"超级按钮_刷新对接8", 80, "复制手机号"},
             {"超级按钮_刷新对接9", 80, "复制验证码"},
             {"超级按钮_刷新对接10", 72, "复制短信"},
             {"超级按钮_刷新对接11", 80, "释放手机号"},
             {"超级按钮_刷新对接13", 72, "一键加黑"},
             {"超级按钮_刷新对接15", 23, "详"},
             {"超级按钮_刷新对接12", 80, "清除已回码"},
             {"超级按钮_刷新对接14", 72, "临时发码"}});
  f.Add("编辑框4", 4, 466, 844, 24, "短信内容展示...").textColor = kGrey;
}

void SendPage(Form& f) {
  TakingPanel(f, {2, "图片框13", "组合框9", "编辑框6", "图片框14", "图片框16", "组合框8",
                  "组合框7", "组合框6", "图片框15", "编辑框1", "超级按钮_刷新对接6", "编辑框5",
                  "超级按钮_刷新对接7", "选择框4", "分组框10", "超级列表框2", "透明标签_提示1",
                  "发送回执"});

  // The send panel, in the free right part of the taking panel.
  f.In("图片框13");
  f.Add("分组框11", 530, 2, 306, 138, "短信发送区");
  f.In("分组框11");
  f.CaptionFor("编辑框9", 60, 18, 52, "手机号：");
  f.Add("编辑框9", 60, 18, 110, 24).enabled = false;  // display only, like 编辑框10
  f.CaptionFor("编辑框10", 228, 18, 52, "串口号：");
  f.Add("编辑框10", 228, 18, 70, 24).enabled = false;
  f.CaptionFor("组合框10", 60, 46, 52, "收信人：");
  f.DropDown("组合框10", 60, 46, 238, {}, -1);
  f.CaptionFor("编辑框11", 72, 74, 64, "短信内容：");
  f.Add("编辑框11", 72, 74, 226, 24);
  UnitDecl& id = f.Add("透明标签_号码ID", 8, 108, 120, 18, "号码ID");
  id.visible = false;
  f.Add("超级按钮_刷新对接20", 208, 102, 90, 28, "提交短信");

  f.In("高级选择夹1", 2);
  ButtonRow(f, 4, 438, 26,
            {{"超级按钮_刷新对接26", 80, "复制手机号"},
             {"超级按钮_刷新对接23", 80, "释放手机号"},
             {"超级按钮_刷新对接21", 72, "一键加黑"},
             {"超级按钮_刷新对接19", 23, "详"},
             {"超级按钮_刷新对接22", 80, "清除已回码"}});
}

void RechargePage(Form& f) {
  f.In("高级选择夹1", 3);
  // Left column: the payment picture, the payee and the transfer remark.
  f.Add("分组框6", 8, 4, 224, 360, "支付宝扫二维码");
  f.In("分组框6");
  f.Add("图片框4", 8, 22, 208, 320);
  f.In("高级选择夹1", 3);
  f.Add("标签_支付宝name", 8, 368, 194, 22);
  f.Add("超级按钮_刷新对接1", 8, 394, 96, 26, "刷新二维码");
  f.Add("透明标签16", 8, 433, 98, 18, "自动到账备注：");
  UnitDecl& remark = f.Add("编辑框_自动到账备注", 108, 426, 72, 32);
  remark.inputMode = InputMode::ReadOnly;
  remark.textColor = kRemarkBlue;
  remark.fontPixels = 19;
  f.Add("超级按钮_刷新对接2", 8, 462, 96, 34, "刷新备注");
  f.Add("透明标签18", 8, 498, 224, 18, "请看下“注意”中的“b”点");

  // Right column: manual recharge on top, the step guide below.
  f.Add("透明标签19", 240, 10, 56, 18, "交易号：");
  f.Hint("编辑框_交易号", 298, 6, 312, "此处可输入交易号或卡商兑换码进行手动充值", kGrey);
  f.Add("超级按钮13", 616, 4, 90, 28, "确认充值");
  f.Add("超级按钮14", 712, 4, 110, 28, "查看充值记录");
  f.Add("透明标签21", 298, 34, 200, 18, "[点击查看如何查找交易号]");
  f.Add("分组框7", 240, 58, 576, 424, "自动到账充值步骤");

  f.In("分组框7");
  f.Add("透明标签22", 10, 20, 556, 100,
        "1、打开手机支付宝，点击APP首页扫二维码按钮。\r\n\r\n"
        "2、对准左边充值二维码区域进行扫码。\r\n\r\n"
        "3、在手机弹出的界面输入充值金额（转账金额不得低于0.1元）。\r\n\r\n");
  f.Add("透明标签23", 10, 122, 556, 18, "4、在备注处输入左边二维码下的“自动到账备注”");
  // The blanks in this text leave the place where "我已转账" sits.
  f.Add("透明标签24", 10, 150, 556, 18,
        "5、转账后点击按钮            等待充值自动到账。【正常2分钟内到账】");
  f.Add("超级按钮_刷新对接3", 113, 147, 88, 24, "我已转账");
  const char* pictures[] = {"图片框5", "图片框6", "图片框7", "图片框8"};
  const char* captions[] = {"透明标签49", "透明标签50", "透明标签51", "透明标签52"};
  for (int i = 0; i < 4; ++i) {
    const int x = 10 + i * 90;
    f.Add(pictures[i], x, 184, 70, 80).pictures = {"step" + std::to_string(i + 1)};
    f.Add(captions[i], x, 268, 70, 18, "步骤" + std::to_string(i + 1) + "图");
  }
  f.Add("透明标签53", 380, 216, 120, 18, "点击图片放大");
  f.Add("标签8", 2, 330, 572, 86,
        "注意：\r\n"
        "a、如果第4点输入错误或未输入，充值不会自动到账，请手动复制交易号在顶部“确认充值”。\r\n"
        "b、如果当前显示的转账备注之前已使用，请点击“刷新备注”按钮重新获取备注。\r\n"
        "c、每个账号每天最多刷新备注1000次，请谨慎操作。\r\n"
        "d、点击1，2，3，4图可放大查看示例图。\r\n"
        "e、在充值过程中10分钟内未到账请立即联系客服。");
}

void StatisticsPage(Form& f) {
  f.In("高级选择夹1", 4);
  f.Add("高级选择夹3", 0, 0, 852, 512).pages = {"消费明细", "消费日统计", "资金明细",
                                                "资金日统计", "我的黑名单"};

  // Number records. The pickers get their display formats at start-up.
  f.In("高级选择夹3", 0);
  f.Add("透明标签27", 6, 8, 70, 18, "提取时间：");
  f.Picker("日期框1", 76, 4, 150);
  f.Add("透明标签35", 230, 8, 16, 18, "至");
  f.Picker("日期框2", 248, 4, 150);
  f.Add("透明标签26", 410, 8, 56, 18, "手机号：");
  f.Hint("编辑框_项目ID统计4", 466, 4, 110, "按手机号过滤", kLightGrey);
  f.Add("透明标签34", 586, 8, 56, 18, "对接码：");
  f.Hint("编辑框_项目ID统计5", 642, 4, 110, "按对接码过滤", kLightGrey);
  f.Add("透明标签32", 6, 38, 70, 18, "项目名称：");
  f.Hint("编辑框_项目ID统计8", 76, 34, 150, "按项目名称过滤", kLightGrey);
  f.Add("透明标签33", 234, 38, 20, 18, "ID");
  f.Hint("编辑框_项目ID统计9", 256, 34, 100, "按项目ID过滤", kLightGrey);
  f.Add("超级按钮19", 366, 32, 90, 28, "查询数据");
  f.Add("超级按钮17", 600, 32, 90, 28, "导出数据");
  f.Add("超级按钮15", 696, 32, 70, 28, "上一页").enabled = false;
  f.Add("超级按钮16", 772, 32, 70, 28, "下一页").enabled = false;
  f.Add("高级表格6", 6, 64, 839, 401);

  // Number statistics.
  f.In("高级选择夹3", 1);
  f.Add("透明标签36", 6, 8, 36, 18, "时间:");
  f.Picker("日期框3", 42, 4, 110);
  f.Add("透明标签28", 156, 8, 16, 18, "至");
  f.Picker("日期框4", 174, 4, 110);
  f.Add("透明标签30", 296, 8, 36, 18, "项目:");
  f.Hint("编辑框_项目ID统计7", 332, 4, 140, "按项目名称过滤", kLightGrey);
  f.Hint("编辑框_项目ID统计6", 478, 4, 110, "按项目ID过滤", kLightGrey);
  f.Add("超级按钮18", 598, 2, 90, 28, "重新统计");
  f.Add("高级表格7", 6, 34, 839, 448);

  // Funds records.
  f.In("高级选择夹3", 2);
  f.Add("透明标签29", 6, 8, 70, 18, "结算时间：");
  f.Picker("日期框5", 76, 4, 150);
  f.Add("透明标签37", 230, 8, 16, 18, "至");
  f.Picker("日期框6", 248, 4, 150);
  f.Add("透明标签40", 410, 8, 56, 18, "手机号：");
  f.Hint("编辑框_项目ID统计12", 466, 4, 110, "按手机号过滤", kLightGrey);
  f.Add("透明标签41", 584, 8, 56, 18, "  类型：");
  f.DropDown("组合框1", 640, 4, 90, {"全部", "支出", "收入"}, 1);
  f.Add("透明标签38", 6, 38, 70, 18, "项目名称：");
  f.Hint("编辑框_项目ID统计10", 76, 34, 150, "按项目名称过滤", kLightGrey);
  f.Add("透明标签39", 234, 38, 20, 18, "ID");
  f.Hint("编辑框_项目ID统计11", 256, 34, 100, "按项目ID过滤", kLightGrey);
  f.Add("超级按钮20", 366, 32, 90, 28, "查询数据");
  f.Add("超级按钮21", 696, 32, 70, 28, "上一页").enabled = false;
  f.Add("超级按钮22", 772, 32, 70, 28, "下一页").enabled = false;
  f.Add("高级表格8", 6, 64, 839, 403);

  // Funds statistics: the two pickers sit in the blank gap of the "日期：...至" label.
  f.In("高级选择夹3", 3);
  f.Add("透明标签42", 6, 5, 172, 18, "日期：                 至");
  f.Picker("日期框7", 44, 1, 114);
  f.Picker("日期框8", 182, 1, 110);
  f.Add("透明标签43", 302, 5, 40, 18, "项目：");
  f.Hint("编辑框_项目ID统计13", 342, 1, 140, "按项目名称过滤", kLightGrey);
  f.Hint("编辑框_项目ID统计14", 488, 1, 110, "按项目ID过滤", kLightGrey);
  f.Add("超级按钮23", 608, 0, 90, 25, "重新统计");
  f.Add("高级表格9", 6, 26, 839, 458);

  // Blacklist.
  f.In("高级选择夹3", 4);
  f.Add("透明标签31", 6, 8, 56, 18, "项目ID：");
  f.Hint("编辑框_项目ID统计1", 62, 4, 120, "按项目ID过滤", kLightGrey);
  f.Add("透明标签54", 192, 8, 56, 18, "手机号：");
  f.Hint("编辑框_项目ID统计2", 248, 4, 120, "按手机号过滤", kLightGrey);
  f.Add("超级按钮24", 378, 2, 90, 28, "查询数据");
  f.Add("超级按钮25", 696, 2, 70, 28, "上一页").enabled = false;
  f.Add("超级按钮26", 772, 2, 70, 28, "下一页").enabled = false;
  f.Add("高级表格2", 6, 34, 839, 416);
}

void DockingPage(Form& f) {
  f.In("高级选择夹1", 5);
  f.Add("高级表格4", 6, 4, 839, 478);
  ButtonRow(f, 6, 486, 27,
            {{"超级按钮9", 110, "加入专属对接"},
             {"超级按钮6", 90, "删除对接"},
             {"超级按钮_暂停开始对接", 96, "暂停对接"},
             {"超级按钮7", 100, "复制对接码"},
             {"超级按钮_刷新对接", 70, "刷新"}});
  // The pause button starts in its running state: the square picture in all three states.
  f.Unit("超级按钮_暂停开始对接").pictures = {"docking_pause"};
  f.Add("超级按钮10", 696, 486, 70, 27, "上一页").enabled = false;
  f.Add("超级按钮11", 772, 486, 70, 27, "下一页").enabled = false;
}

void ApiPage(Form& f) {
  f.In("高级选择夹1", 6);
  f.Add("透明标签25", 120, 60, 110, 18, "我的API_Name：");
  UnitDecl& name = f.Add("编辑框_api_name", 232, 56, 280, 24, "******");
  name.inputMode = InputMode::Password;
  name.enabled = false;
  f.Add("超级按钮8", 232, 92, 140, 28, "显示我的API_Name");
  f.Add("超级按钮12", 380, 92, 110, 28, "显示API帮助");
}

// One row of the registration form: caption, box, and the "*" marker of a required box.
void RegistrationRow(Form& f, const std::string& box, int y, const char* caption,
                     const char* marker = nullptr) {
  f.CaptionFor(box, 82, y, 72, caption);
  f.Add(box, 82, y, 230, 24);
  if (marker) f.Marker(marker, 316, y + 3);
}

void LoginPage(Form& f) {
  f.In("高级选择夹1", 7);
  // As wide as the page, so the panel never reaches past the tab control's edge.
  f.Add("图片框1", 0, 0, 852, 512);

  f.In("图片框1");
  // The platform's login title replaces this text once the parameters have arrived.
  f.Add("透明标签_用户端标题", 65, 36, 295, 43, "用户端").fontPixels = 24;
  f.Add("透明标签1", 60, 96, 80, 24, "登陆").fontPixels = 18;
  f.Add("透明标签3", 60, 144, 72, 18, "用户账号：");
  f.Add("编辑框_登陆账号", 134, 140, 200, 24);
  f.Add("透明标签4", 60, 180, 72, 18, "用户密码：");
  f.Add("编辑框_登陆密码", 134, 176, 200, 24).inputMode = InputMode::Password;
  f.Add("透明标签5", 60, 216, 72, 18, "  验证码：");
  f.Add("编辑框_登陆验证码", 134, 212, 90, 24);
  f.Add("图片框2", 230, 211, 104, 26);
  f.Add("选择框1", 134, 248, 120, 20, "记住账号密码");
  f.Add("超级按钮1", 134, 280, 191, 27, "登       陆");
  f.Add("透明标签45", 84, 326, 300, 18, "可一号多台电脑使用，win10系统效果更佳");
  f.Add("分组框1", 428, 16, 2, 480);

  f.Add("透明标签2", 450, 6, 80, 24, "注册").fontPixels = 18;
  f.Add("分组框2", 444, 34, 400, 234, "基本信息");
  f.In("分组框2");
  RegistrationRow(f, "编辑框_zc用户名", 20, "用户账号：", "标签3");
  RegistrationRow(f, "编辑框_zc密码", 46, "用户密码：", "标签4");
  RegistrationRow(f, "编辑框_zc确认密码", 72, "确认密码：", "标签5");
  RegistrationRow(f, "编辑框_zc手机号", 98, "  手机号：");
  RegistrationRow(f, "编辑框_zcQQ", 124, "      QQ：");
  RegistrationRow(f, "编辑框_zc邮箱", 150, "  QQ邮箱：", "标签7");
  RegistrationRow(f, "编辑框_zc姓名", 176, "    姓名：");
  RegistrationRow(f, "编辑框_zc支付宝", 202, "  支付宝：");
  for (const char* box : {"编辑框_zc用户名", "编辑框_zc密码", "编辑框_zc确认密码"}) {
    f.Unit(box).text = "长度必须在3-30之间";
    f.Unit(box).textColor = kGrey;
  }
  f.Unit("编辑框_zc邮箱").text = "用于找回安全问题答案";
  f.Unit("编辑框_zc邮箱").textColor = kGrey;

  f.In("图片框1");
  f.Add("分组框3", 444, 272, 400, 110, "提现信息");
  f.In("分组框3");
  f.CaptionFor("组合框_问题", 82, 20, 72, "安全问题：");
  f.DropDown("组合框_问题", 82, 20, 230, kQuestions, 0);
  RegistrationRow(f, "编辑框_zc问题答案", 48, "问题答案：", "标签1");
  f.CaptionFor("编辑框_zc验证码", 82, 76, 72, "  验证码：");
  f.Add("编辑框_zc验证码", 82, 76, 120, 24);
  f.Add("图片框3", 208, 75, 104, 26);
  f.Marker("标签2", 316, 79);

  f.In("图片框1");
  f.Add("分组框4", 444, 386, 400, 76);
  f.In("分组框4");
  f.Add("透明标签15", 10, 14, 380, 56, "为了保证账号安全\r\n\r\n请将密码设置与其他平台密码不同");
  f.In("图片框1");
  f.Add("超级按钮2", 548, 470, 191, 27, "注       册");
}

// The strip along the bottom edge. After login the name, balance, level and points labels are
// resized to their texts and the chain is reflowed; these are the logged-out positions.
void StatusStrip(Form& f) {
  f.Top();
  f.Add("分组框8", 0, 570, 859, 24);
  f.In("分组框8");
  f.Add("透明标签17", 8, 4, 49, 16, "用户名:");
  f.Add("透明标签_用户名", 62, 4, 7, 16, "-");
  f.Add("透明标签_修改密码", 74, 4, 70, 16, "[个人资料]");
  f.Add("分组框_底部1", 149, 3, 2, 18);
  f.Add("透明标签20", 156, 4, 35, 16, "余额:");
  f.Add("透明标签_余额", 196, 4, 7, 16, "-");
  f.Add("分组框_底部2", 208, 3, 2, 18);
  f.Add("透明标签44", 215, 4, 35, 16, "等级:");
  f.Add("透明标签_等级", 255, 4, 7, 16, "-");
  f.Add("分组框_底部3", 267, 3, 2, 18);
  f.Add("透明标签48", 274, 4, 35, 16, "积分:");
  f.Add("透明标签_积分", 314, 4, 7, 16, "-");
  f.Add("分组框_底部4", 326, 3, 2, 18);
  // Empty while the platform answers; says so when the heartbeat keeps getting no answer. It
  // follows the last separator, so it is laid out with the strip.
  f.Add("透明标签_平台状态", 333, 4, 7, 16).textColor = kRed;
  f.Add("透明标签_运行时间", 700, 4, 150, 16, "-");
}

WindowDecl MainWindow() {
  // The caption is set at start-up from the platform's parameters.
  Form f("MainWindow", "", 859, 624, "");
  f.Add("标签6", 0, 0, 859, 26,
        "本平台仅解决个人手机号使用的隐私问题，仅限法律允许范围内使用。"
        "禁止用户使用过程进行违法操作，否则后果自负。");
  UnitDecl& tabs = f.Add("高级选择夹1", 3, 26, 852, 544);
  tabs.pages = {"项目列表", "收码", "发码", "自助充值", "数据统计", "专属对接", "API对接",
                "登陆/注册"};
  tabs.selectedPage = 7;  // before login the login page is the only one that can be shown

  ProjectPage(f);
  ReceivePage(f);
  SendPage(f);
  RechargePage(f);
  StatisticsPage(f);
  DockingPage(f);
  ApiPage(f);
  LoginPage(f);
  StatusStrip(f);

  f.Top();
  f.Timer("时钟_启动", 1000);
  f.Timer("时钟_公告", 0);
  f.Timer("时钟_更新余额", 0);
  f.Timer("时钟_心跳", 0);
  f.Timer("时钟_检测辅助", 0);

  // Pop-up menus of the two number lists; "" is a separator. Two send captions end in a blank.
  f.Add("收码菜单", 0, 0, 0, 0).menuItems = {"复制手机号", "复制手机号(全部)", "复制验证码",
                                             "复制短信",   "",                 "提取选中手机号",
                                             "",           "释放手机号",       "一键加黑",
                                             "清除已回码"};
  f.Add("发码菜单", 0, 0, 0, 0).menuItems = {"复制手机号",  "", "提取选中手机号 ", "",
                                             "释放手机号 ", "一键加黑", "清除已回码"};
  return f.Take();
}

// ------------------------------------------------------------------ dialogs

WindowDecl NoticeWindow() {
  Form f("NoticeWindow", "公告", 615, 492);
  UnitDecl& text = f.Add("编辑框1", 6, 6, 590, 408);
  text.multiLine = true;
  text.inputMode = InputMode::ReadOnly;
  text.textColor = kNoticeBlue;
  text.border = false;
  f.Add("超级按钮3", 250, 420, 100, 30, "关 闭");
  return f.Take();
}

WindowDecl IdentityCheckWindow() {
  Form f("IdentityCheckWindow", "身份验证", 380, 193);
  f.Add("透明标签1", 8, 10, 364, 20,
        "为了账户安全,本次操作需要验证身份,请回答您设置的安全问题答案");
  f.Add("图片框1", 14, 40, 64, 64).pictures = {"identity"};
  f.CaptionFor("组合框_问题", 160, 40, 70, "安全问题：");
  f.DropDown("组合框_问题", 160, 40, 204, kQuestions, 0);
  f.CaptionFor("编辑框_问题答案", 160, 72, 70, "问题答案：");
  f.Add("编辑框_问题答案", 160, 72, 204, 24);
  f.Add("透明标签4", 160, 102, 204, 18, "忘记安全问题答案？点击找回");
  f.Add("超级按钮1", 160, 126, 90, 28, "确 定");
  f.Add("超级按钮2", 262, 126, 90, 28, "取 消");
  return f.Take();
}

WindowDecl ProfileWindow() {
  Form f("ProfileWindow", "", 285, 380);
  f.Add("分组框1", 8, 8, 269, 266, "基本信息");
  f.In("分组框1");
  const std::pair<const char*, const char*> rows[] = {
      {"编辑框1", "用户账号："}, {"超级按钮1", "用户密码："}, {"编辑框2", "手机号："},
      {"编辑框3", "QQ："},       {"编辑框4", "QQ邮箱："},     {"编辑框5", "姓名："},
      {"编辑框6", "支付宝："}};
  int y = 26;
  for (const auto& [unit, caption] : rows) {
    f.CaptionFor(unit, 76, y, 66, caption);
    f.Add(unit, 76, y, 170, 24);
    y += 34;
  }
  f.Unit("超级按钮1").text = "修 改 密 码";
  f.Marker("标签2", 250, 26 + 4 * 34 + 3);  // beside the mailbox
  f.Top();
  f.Add("超级按钮2", 40, 290, 90, 30, "修 改");
  f.Add("超级按钮3", 150, 290, 90, 30, "取 消");
  return f.Take();
}

WindowDecl ChangePasswordWindow() {
  Form f("ChangePasswordWindow", "修改密码", 424, 241, "ProfileWindow");
  f.Add("分组框1", 10, 8, 400, 96, "基本信息");
  f.In("分组框1");
  f.CaptionFor("编辑框1", 86, 22, 70, "卡商账号:");
  UnitDecl& account = f.Add("编辑框1", 86, 22, 260, 24);
  account.inputMode = InputMode::ReadOnly;
  account.backColor = kReadOnlyBack;
  f.CaptionFor("编辑框2", 86, 56, 70, "卡商密码:");
  f.Hint("编辑框2", 86, 56, 260, "长度必须再3-30之间", kLightGrey);
  UnitDecl& marker = f.Add("透明标签3", 350, 59, 12, 18, "*");
  marker.textColor = kRed;
  f.Top();
  f.Add("透明标签4", 20, 110, 384, 56,
        "密码修改后将重新登录，同时token将变更\r\n\r\n如脚本绑定固定的token，修改后请更改脚本");
  f.Add("超级按钮2", 110, 172, 90, 30, "修 改");
  f.Add("超级按钮3", 224, 172, 90, 30, "取 消");
  return f.Take();
}

WindowDecl JoinDockingWindow() {
  Form f("JoinDockingWindow", "加入专属对接", 380, 270);
  f.Add("透明标签1", 20, 10, 200, 18, "请输入专属对接码");
  f.Add("编辑框1", 20, 32, 325, 22).textColor = kGrey;
  f.Add("分组框1", 10, 60, 356, 138, "提示");
  f.In("分组框1");
  f.Add("透明标签2", 8, 22, 340, 112,
        "1、此处输入卡商或平台创建的邀请对接码。\r\n\r\n"
        "2、对接后显示接入用户0人，表示暂无用户使用。\r\n\r\n"
        "3、对接后已禁用为勾选状态，表示此对接码暂时不可用。\r\n\r\n"
        "4、加入对接后用户单价以对接码的单价为准。");
  f.Top();
  f.Add("超级按钮1", 90, 204, 90, 30, "确 定");
  f.Add("超级按钮2", 200, 204, 90, 30, "取 消");
  return f.Take();
}

WindowDecl PictureViewWindow() {
  Form f("PictureViewWindow", "图片查看", 482, 465);
  f.Add("图片框1", 0, 0, 480, 440);
  return f.Take();
}

WindowDecl RechargeRecordWindow() {
  Form f("RechargeRecordWindow", "", 775, 460);
  f.Add("高级表格1", 0, 0, 768, 392);
  f.Add("超级按钮10", 420, 398, 70, 28, "上一页").enabled = false;
  f.Add("超级按钮11", 496, 398, 70, 28, "下一页").enabled = false;
  f.Add("超级按钮_刷新对接", 572, 398, 70, 28, "刷新");
  f.Add("超级按钮3", 660, 398, 90, 28, "关 闭");
  return f.Take();
}

WindowDecl BlacklistWindow() {
  Form f("BlacklistWindow", "加黑名单", 396, 260);
  f.Add("透明标签1", 16, 14, 70, 18, "手机号：");
  UnitDecl& phone = f.Add("编辑框1", 90, 10, 280, 24);
  phone.inputMode = InputMode::ReadOnly;
  phone.enabled = false;
  f.Add("透明标签2", 16, 44, 70, 18, "所在项目：");
  UnitDecl& project = f.Add("编辑框2", 90, 40, 280, 24);
  project.inputMode = InputMode::ReadOnly;
  project.enabled = false;
  f.Add("透明标签3", 16, 74, 70, 18, "加黑原因：");
  const char* reasons[] = {"已注册", "二次卡", "验证码错误", "需辅助", "辅助失败", "其他"};
  for (int i = 0; i < 6; ++i) {
    UnitDecl& r = f.Add("单选框" + std::to_string(i + 1), 90 + (i % 3) * 96, 72 + (i / 3) * 26,
                        92, 20, reasons[i]);
    r.checked = i == 0;  // the window opens with "已注册" chosen
  }
  f.Hint("编辑框3", 90, 124, 280, "请输入加黑原因", kGrey).enabled = false;
  f.Add("分组框1", 10, 158, 368, 2);
  f.Add("超级按钮1", 100, 172, 90, 30, "确 定");
  f.Add("超级按钮2", 210, 172, 90, 30, "取 消");
  return f.Take();
}

WindowDecl TempSendWindow() {
  Form f("TempSendWindow", "临时发码", 325, 242);
  f.Add("标签1", 0, 0, 325, 46, "\r\n提交成功会自动关闭窗体\r\n");
  f.Add("透明标签1", 16, 56, 62, 18, "手机号：");
  f.Add("编辑框2", 80, 52, 220, 24).enabled = false;
  f.Add("透明标签2", 16, 84, 62, 18, "串口号：");
  f.Add("编辑框3", 80, 80, 220, 24).enabled = false;
  f.Add("透明标签3", 16, 112, 62, 18, "收信人：");
  f.DropDown("组合框1", 80, 108, 220, {}, -1);
  f.Add("透明标签4", 16, 140, 64, 18, "短信内容：");
  f.Add("编辑框1", 80, 136, 220, 24);
  f.Add("超级按钮1", 70, 170, 80, 30, "确 定");
  f.Add("超级按钮2", 170, 170, 80, 30, "取 消");
  return f.Take();
}

WindowDecl QqSendHelpWindow() {
  Form f("QqSendHelpWindow", "QQ发码设置帮助", 523, 215);
  f.Add("透明标签1", 12, 12, 496, 120,
        "第一步：打开QQ群界面，将QQ消息发送模式改成按Enter发送。\r\n\r\n"
        "第二部：鼠标移入“+”按钮，一直按住左键，拖动鼠标至QQ群标题，松开鼠标左键。\r\n\r\n"
        "第三部：当QQ群标题正确出现在框内，表示抓取成功。单击“测试发送”按钮。\r\n\r\n"
        "第四部：如果QQ群出现“测试”字样，表示配置成功。勾选“启动/停止”即配置完成。");
  f.Add("超级按钮3", 210, 144, 100, 30, "关 闭");
  return f.Take();
}

// Opens compact (type "收码", send settings hidden, button at 200); choosing another type grows
// the window to 375 and moves the button to 312, below the send settings.
WindowDecl ApplyProjectWindow() {
  Form f("ApplyProjectWindow", "申请项目", 371, 264);
  f.Add("透明标签1", 16, 14, 78, 18, "项目名称：");
  f.Add("编辑框1", 96, 10, 250, 24);
  f.Add("透明标签2", 16, 44, 78, 18, "项目类型：");
  f.DropDown("组合框1", 96, 40, 250, {"收码", "发码", "收发结合"}, 0);
  f.Add("分组框2", 16, 70, 330, 102, "短信模板");
  f.In("分组框2");
  f.Add("编辑框5", 20, 22, 288, 72).multiLine = true;
  f.Top();
  f.Add("分组框1", 16, 178, 330, 120, "发码设置").visible = false;
  f.In("分组框1");
  f.Add("透明标签3", 10, 24, 84, 18, "接收号码：");
  f.Add("编辑框2", 96, 20, 220, 24).inputMode = InputMode::Digits;
  f.Add("透明标签4", 10, 56, 84, 18, "发码关键字：");
  f.Add("编辑框3", 96, 52, 220, 24);
  f.Add("透明标签5", 10, 88, 84, 18, "包含内容：");
  f.Add("编辑框4", 96, 84, 220, 24);
  f.Top();
  f.Add("超级按钮9", 130, 200, 110, 30, "申  请");
  return f.Take();
}

}  // namespace

std::vector<WindowDecl> BuildCatalogue() {
  std::vector<WindowDecl> windows;
  windows.push_back(MainWindow());
  windows.push_back(NoticeWindow());
  windows.push_back(IdentityCheckWindow());
  windows.push_back(ProfileWindow());
  windows.push_back(ChangePasswordWindow());
  windows.push_back(JoinDockingWindow());
  windows.push_back(PictureViewWindow());
  windows.push_back(RechargeRecordWindow());
  windows.push_back(BlacklistWindow());
  windows.push_back(TempSendWindow());
  windows.push_back(QqSendHelpWindow());
  windows.push_back(ApplyProjectWindow());
  return windows;
}

}  // namespace sms::ui
