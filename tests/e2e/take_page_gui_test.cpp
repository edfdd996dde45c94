// The real widgets against the simulator: after a login the receive page lists the demo user's
// favourites, and three numbers taken through the count box and the take button appear as
// three rows, the newest on top. Saves the filled receive page as e2e-receive-page.png in the
// build folder for review.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "support/sim_gui_client.h"
#include "ui/qt/widgets.h"

using namespace sms::net;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

constexpr const char* kMain = "MainWindow";

TEST(ReceivePageOnScreen, TakesThreeNumbersThroughTheWidgets) {
  SimGuiClient client;
  ASSERT_NO_FATAL_FAILURE(client.Start());
  ASSERT_NO_FATAL_FAILURE(client.LogIn());
  FormCatalogue& model = client.model();
  auto settled = [&] { return client.Settled(); };

  // The receive page: its project list and operators load when it is shown.
  auto* tabs = client.Widget<QTabWidget>("高级选择夹1");
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(1);
  auto* projects = client.Widget<QComboBox>("组合框2");
  auto* operators = client.Widget<QComboBox>("组合框3");
  ASSERT_NE(projects, nullptr);
  ASSERT_NE(operators, nullptr);
  // The items and the chosen item reach the widgets in separate updates: wait for both.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return settled() && projects->count() > 1 && operators->count() > 1 &&
               !projects->currentText().isEmpty() && !operators->currentText().isEmpty();
      },
      20000));
  EXPECT_EQ(projects->currentText().toStdString(), "1001|腾讯QQ");
  EXPECT_EQ(operators->currentText().toStdString(), "不限");

  auto* count = client.Widget<QLineEdit>("编辑框2");
  ASSERT_NE(count, nullptr);
  count->setFocus();
  count->selectAll();
  QTest::keyClicks(count, "3");
  auto* take = client.Widget<QPushButton>("超级按钮_刷新对接4");
  ASSERT_NE(take, nullptr);
  QTest::mouseClick(take, Qt::LeftButton);
  auto* list = client.Widget<QTableView>("超级列表框1");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && list->model()->rowCount() == 3; }, 20000));
  EXPECT_TRUE(take->isEnabled());
  const auto id = [&](int row) { return model.CellText(kMain, "超级列表框1", row, 9); };
  EXPECT_GT(std::stol(id(0)), std::stol(id(1)));
  EXPECT_GT(std::stol(id(1)), std::stol(id(2)));
  EXPECT_EQ(list->model()->index(0, 1).data().toString().toStdString(), "[1001]腾讯QQ");
  EXPECT_EQ(list->model()->index(0, 7).data().toString().toStdString(), "等待验证码");

  SimGuiClient::Save(client.binding().Window(kMain), "e2e-receive-page.png");
}

}  // namespace
