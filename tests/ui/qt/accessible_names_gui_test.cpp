// What a screen reader is told about the client's widgets: captions people read as names, the
// unit names as descriptions, kept current while the model changes them.
#include <QAbstractButton>
#include <QAccessible>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "gui_fixture.h"
#include "ui/qt/accessible_names.h"

using namespace sms::ui;

namespace {

constexpr const char* kMain = "MainWindow";

const WindowDecl& Design(const std::vector<WindowDecl>& windows, const std::string& name) {
  for (const WindowDecl& w : windows) {
    if (w.name == name) return w;
  }
  throw std::runtime_error("no window " + name);
}

// The label that names `box`, empty when none does.
std::string LabelOf(const std::map<std::string, std::vector<std::string>>& labels,
                    const std::string& box) {
  for (const auto& [label, boxes] : labels) {
    for (const std::string& b : boxes) {
      if (b == box) return label;
    }
  }
  return {};
}

}  // namespace

TEST(CaptionLabels, EveryCaptionWrittenForABoxIsFoundBesideIt) {
  // The catalogue names the captions it places beside a box after the box; the geometry must
  // find exactly those, so the rule holds for the captions that carry no such name too.
  const std::vector<WindowDecl> windows = BuildCatalogue();
  const std::string prefix = "透明标签_说明_";
  int checked = 0;
  for (const WindowDecl& w : windows) {
    const auto labels = CaptionLabels(w);
    for (const UnitDecl& u : w.units) {
      if (u.name.rfind(prefix, 0) != 0) continue;
      const std::string box = u.name.substr(prefix.size());
      const auto target = std::find_if(w.units.begin(), w.units.end(),
                                       [&](const UnitDecl& d) { return d.name == box; });
      ASSERT_NE(target, w.units.end()) << box;
      // A button beside a caption ("用户密码：" [修 改 密 码]) is named by its own caption.
      if (!IsBox(target->kind)) continue;
      EXPECT_EQ(LabelOf(labels, box), u.name) << w.name << " " << box;
      ++checked;
    }
  }
  EXPECT_GT(checked, 10);
}

TEST(CaptionLabels, LabelsOnTheRowOrJustAboveNameABoxOthersDoNot) {
  const std::vector<WindowDecl> windows = BuildCatalogue();
  struct Case {
    const char* window;
    const char* box;
    const char* label;  // "" : no label names it
  };
  const Case cases[] = {
      {kMain, "编辑框_登陆账号", "透明标签3"},        // same row, 2 px to the left
      {kMain, "编辑框_项目ID统计12", "透明标签40"},   // on a statistics page
      {kMain, "组合框1", "透明标签41"},               // a drop-down, caption touching it
      {kMain, "日期框2", "透明标签35"},               // a date picker after "至"
      {"JoinDockingWindow", "编辑框1", "透明标签1"},  // the caption above the box
      {"BlacklistWindow", "编辑框3", ""},             // its caption is two rows up
      {kMain, "编辑框_项目ID", ""},                   // a drop-down, not a label, on its left
      {"ApplyProjectWindow", "编辑框5", ""},          // only the group's caption
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LabelOf(CaptionLabels(Design(windows, c.window)), c.box), c.label)
        << c.window << " " << c.box;
  }
}

class AccessibleNamesTest : public GuiTest {};

TEST_F(AccessibleNamesTest, WidgetsAreNamedByWhatTheyShow) {
  struct Case {
    const char* unit;
    const char* name;
    const char* label;  // the label that names a box, "" for none
  };
  const Case cases[] = {
      {"超级按钮1", "登 陆", ""},       // blanks that space out a caption are read as one
      {"透明标签3", "用户账号：", ""},  // a label
      {"编辑框_登陆账号", "用户账号：", "透明标签3"},  // an edit box, by the label beside it
      {"编辑框_zc用户名", "用户账号：", "透明标签_说明_编辑框_zc用户名"},  // label over hint
      {"编辑框_项目ID", "项目ID", ""},                                     // no label: its hint
      {"组合框2", "项目名称：", "透明标签_说明_组合框2"},                  // a drop-down
      {"组合框_问题", "安全问题：", "透明标签_说明_组合框_问题"},
      {"选择框1", "记住账号密码", ""},                                        // a check box
      {"分组框2", "基本信息", ""},                                            // a group box
      {"透明标签15", "为了保证账号安全 请将密码设置与其他平台密码不同", ""},  // lines joined
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    QWidget* w = binding().Unit(kMain, c.unit);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->accessibleName(), QString::fromUtf8(c.name));
    EXPECT_EQ(w->accessibleDescription(), QString::fromUtf8(c.unit));
    // What assistive technology is handed, not only the widget's properties.
    QAccessibleInterface* reported = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(reported, nullptr);
    EXPECT_EQ(reported->text(QAccessible::Description), QString::fromUtf8(c.unit));
    if (*c.label == 0) {
      EXPECT_EQ(reported->text(QAccessible::Name), QString::fromUtf8(c.name));
      continue;
    }
    // On Linux Qt hands a drop-down's current item over as its name; readers then take the
    // caption from the label relation, so a named box must also be labelled by its caption.
    bool labelled = false;
    for (const auto& [other, relation] : reported->relations(QAccessible::Label)) {
      labelled = labelled || (other->object() == binding().Unit(kMain, c.label) &&
                              other->text(QAccessible::Name) == QString::fromUtf8(c.name));
    }
    EXPECT_TRUE(labelled);
  }
}

TEST_F(AccessibleNamesTest, NamesFollowTheTextsAsTheyChange) {
  model().SetCaption(kMain, "透明标签_余额", "12.50");
  model().SetCaption(kMain, "透明标签_提示", "提示：提取成功");
  model().SetCaption(kMain, "超级按钮2", "注册功能已关闭");
  model().SetCaption(kMain, "透明标签3", "账号：");
  // The box's own content is its value, not its name.
  model().SetText(kMain, "编辑框_登陆账号", "zhang");
  binding().Flush();
  EXPECT_EQ(binding().Unit(kMain, "透明标签_余额")->accessibleName(), "12.50");
  EXPECT_EQ(binding().Unit(kMain, "透明标签_提示")->accessibleName(),
            QStringLiteral("提示：提取成功"));
  EXPECT_EQ(binding().Unit(kMain, "超级按钮2")->accessibleName(), QStringLiteral("注册功能已关闭"));
  EXPECT_EQ(binding().Unit(kMain, "编辑框_登陆账号")->accessibleName(), QStringLiteral("账号："));
}

TEST_F(AccessibleNamesTest, TabPagesSayWhetherTheyCanBeOpened) {
  auto* tabs = qobject_cast<QTabWidget*>(binding().Unit(kMain, "高级选择夹1"));
  ASSERT_NE(tabs, nullptr);
  const struct {
    bool selectable;
    const char* name;
  } steps[] = {{false, "自助充值（不可用）"}, {true, "自助充值"}, {false, "自助充值（不可用）"}};
  for (const auto& step : steps) {
    model().SetPageSelectable(kMain, "高级选择夹1", 3, step.selectable);
    binding().Flush();
    EXPECT_EQ(tabs->widget(3)->accessibleName(), QString::fromUtf8(step.name));
    EXPECT_EQ(tabs->tabBar()->accessibleTabName(3), QString::fromUtf8(step.name));
    EXPECT_EQ(tabs->isTabEnabled(3), step.selectable);
  }
  EXPECT_EQ(tabs->widget(3)->accessibleDescription(), QStringLiteral("高级选择夹1#3"));
}

TEST_F(AccessibleNamesTest, WindowsAreNamedByTheirTitles) {
  model().SetTitle(kMain, "某某平台用户端");
  binding().Flush();
  EXPECT_EQ(Main()->accessibleName(), QStringLiteral("某某平台用户端"));
  EXPECT_EQ(Main()->accessibleDescription(), "MainWindow");

  QString dialog_name;
  QString dialog_description;
  QString box_name;
  model().Thread().Post([&] {
    binding().Flush();
    if (QWidget* top = binding().Window("JoinDockingWindow")) {
      dialog_name = top->accessibleName();
      dialog_description = top->accessibleDescription();
      box_name = binding().Unit("JoinDockingWindow", "编辑框1")->accessibleName();
    }
    model().Close("JoinDockingWindow");
  });
  model().OpenModal("JoinDockingWindow");
  EXPECT_EQ(dialog_name, QStringLiteral("加入专属对接"));
  EXPECT_EQ(dialog_description, "JoinDockingWindow");
  EXPECT_EQ(box_name, QStringLiteral("请输入专属对接码"));
}

TEST_F(AccessibleNamesTest, MessageBoxesAreReadAsTitleThenText) {
  QString name;
  QString description;
  QTimer answerer;
  answerer.setInterval(5);
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    name = box->accessibleName();
    description = box->accessibleDescription();
    box->button(QMessageBox::Ok)->click();
  });
  answerer.start();
  MessageBoxRequest request;
  request.text = "账号或密码错误\r\n请重试";
  model().MessageBox(request);
  answerer.stop();
  EXPECT_EQ(name, QStringLiteral("提示"));
  EXPECT_EQ(description, QStringLiteral("账号或密码错误\n请重试"));
}
