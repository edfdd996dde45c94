// The picker button on real widgets: its release is reported where the left button is really
// released, not when the drag leaves the button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "ui/qt/press_drag_release.h"

using namespace sms::ui;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "press_drag_release";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

TEST(PressDragRelease, TheReleaseCountsWhereTheButtonIsReallyReleased) {
  App();
  QWidget top;
  top.setObjectName("MainWindow");
  top.resize(400, 300);
  auto* picker = new QPushButton("+", &top);
  picker->setObjectName("超级按钮_刷新对接16");
  picker->setGeometry(10, 10, 30, 30);
  auto* plain = new QPushButton("?", &top);
  plain->setObjectName("超级按钮_刷新对接17");
  plain->setGeometry(50, 10, 30, 30);
  top.show();

  int away = 0;
  WatchPressDragRelease("MainWindow", "超级按钮_刷新对接16", [&] { ++away; });
  int pickerReleased = 0, plainReleased = 0;
  QObject::connect(picker, &QAbstractButton::released, [&] { ++pickerReleased; });
  QObject::connect(plain, &QAbstractButton::released, [&] { ++plainReleased; });

  struct Case {
    const char* what;
    QPushButton* button;
    QPoint releaseAt;  // in the button's coordinates
    int away, released;
  };
  const Case cases[] = {
      {"dragged onto another window", picker, QPoint(300, 250), 1, 0},
      {"dragged out and back: a click", picker, QPoint(15, 15), 0, 1},
      {"a button not watched keeps its ways", plain, QPoint(300, 250), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    away = pickerReleased = plainReleased = 0;
    QTest::mousePress(c.button, Qt::LeftButton, {}, QPoint(15, 15));
    QTest::mouseMove(c.button, QPoint(300, 250));
    const int releasedWhileDragging = c.button == picker ? pickerReleased : plainReleased;
    if (c.button == picker) {
      EXPECT_EQ(releasedWhileDragging, 0);
      const QCursor* cursor = QGuiApplication::overrideCursor();
      EXPECT_TRUE(cursor && cursor->shape() == Qt::CrossCursor);
    }
    QTest::mouseMove(c.button, c.releaseAt);
    QTest::mouseRelease(c.button, Qt::LeftButton, {}, c.releaseAt);
    EXPECT_EQ(away, c.away);
    EXPECT_EQ(c.button == picker ? pickerReleased : plainReleased, c.released);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(c.button->isDown());
  }
}

}  // namespace
