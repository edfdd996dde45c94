// The real widgets against the simulator: the docking page filled with demo's codes and their
// card counts, the pause button following a paused row, and both layouts of the application
// window, whose receiving number box takes digits only. Saves e2e-docking-page.png,
// e2e-apply-receive.png and e2e-apply-send.png in the build folder for review.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "support/sim_gui_client.h"
#include "ui/qt/widgets.h"

using namespace sms::net;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

constexpr const char* kMain = "MainWindow";
constexpr const char* kGrid = "高级表格4";
constexpr const char* kApply = "ApplyProjectWindow";

void Save(QWidget* window, const char* file) { SimGuiClient::Save(window, file); }

TEST(DockingAndApplyOnScreen, DockingPageFromTheSimulatorAndBothApplicationLayouts) {
  SimGuiClient client;
  ASSERT_NO_FATAL_FAILURE(client.Start());
  ASSERT_NO_FATAL_FAILURE(client.LogIn());
  FormCatalogue& model = client.model();
  QtBinding& binding = client.binding();
  auto settled = [&] { return client.Settled(); };

  // The docking page loads nothing until "刷新" is pressed.
  auto* tabs = qobject_cast<QTabWidget*>(binding.Unit(kMain, "高级选择夹1"));
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(5);
  ASSERT_TRUE(QTest::qWaitFor(settled, 20000));
  EXPECT_EQ(model.RowCount(kMain, kGrid), 1);
  auto* refresh = qobject_cast<QPushButton*>(binding.Unit(kMain, "超级按钮_刷新对接"));
  ASSERT_NE(refresh, nullptr);
  QTest::mouseClick(refresh, Qt::LeftButton);
  auto countsShown = [&] {
    if (model.RowCount(kMain, kGrid) != 3) return false;
    for (int r = 1; r < 3; ++r)
      if (model.CellText(kMain, kGrid, r, 4).empty()) return false;
    return true;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && countsShown(); }, 20000));

  // Clicking the paused code turns the button into "开启对接".
  int paused = -1;
  for (int r = 1; r < 3; ++r)
    if (model.CellTick(kMain, kGrid, r, 8)) paused = r;
  ASSERT_GT(paused, 0);
  model.UserClickCell(kMain, kGrid, paused, 2);
  ASSERT_TRUE(QTest::qWaitFor(settled, 20000));
  auto* pause = qobject_cast<QPushButton*>(binding.Unit(kMain, "超级按钮_暂停开始对接"));
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->text().toStdString(), "开启对接");
  Save(binding.Window(kMain), "e2e-docking-page.png");

  // The application window, modal: look at it from inside its own event loop.
  bool looked = false;
  QTimer::singleShot(0, [&] {
    binding.Flush();
    QWidget* dialog = binding.Window(kApply);
    ASSERT_NE(dialog, nullptr);
    // The design heights count the title bar; the widget is the client area below it.
    EXPECT_EQ(model.WindowHeight(kApply), 264);
    const int compact = dialog->height();
    model.SetText(kApply, "编辑框1", "新项目");
    binding.Flush();
    Save(dialog, "e2e-apply-receive.png");

    model.UserSelect(kApply, "组合框1", 1);
    binding.Flush();
    EXPECT_EQ(model.WindowHeight(kApply), 375);
    EXPECT_EQ(dialog->height() - compact, 375 - 264);
    QWidget* group = binding.Unit(kApply, "分组框1");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isVisible());
    auto* receiver = qobject_cast<QLineEdit*>(binding.Unit(kApply, "编辑框2"));
    ASSERT_NE(receiver, nullptr);
    receiver->setFocus();
    QTest::keyClicks(receiver, QStringLiteral("10a6 9-0"));
    binding.Flush();
    EXPECT_EQ(receiver->text().toStdString(), "10690");
    EXPECT_EQ(model.Text(kApply, "编辑框2"), "10690");
    Save(dialog, "e2e-apply-send.png");
    looked = true;
    model.RequestClose(kApply);
  });
  model.UserClick(kMain, "超级按钮27");
  EXPECT_TRUE(looked);
  EXPECT_FALSE(model.IsOpen(kApply));
}

}  // namespace
