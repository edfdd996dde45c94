// Every window and every page of the main window renders to a picture of its design size.
#include "gui_fixture.h"

#include "ui/grid_setup.h"
#include "ui/qt/screenshots.h"

#include <QDir>
#include <QImage>

#include <cstdlib>

using namespace sms::ui;

// This test builds its own client rather than using GuiTest. TestApp makes sure the QApplication
// exists first.
TEST(Screenshots, EveryWindowAndPageIsRendered) {
  TestApp();
  std::unique_ptr<GuiClient> client = MakeGuiClient();
  FormCatalogue& model = *client->model;
  model.OpenMain("MainWindow");
  GridSetup(model);
  const char* binary_dir = std::getenv("SMS_BINARY_DIR");
  // Pictures go to a screenshots folder under SMS_BINARY_DIR, or the current directory when it is
  // unset. The folder is cleared first, so every file checked comes from this run.
  const QString folder =
      QDir(binary_dir != nullptr ? QString::fromLocal8Bit(binary_dir) : QDir::currentPath())
          .filePath(QStringLiteral("screenshots"));
  QDir(folder).removeRecursively();
  const QStringList written = RenderScreenshots(model, *client->binding, folder);

  QStringList expected;
  // The expected names are 8 main-window pages, 2 sub-pages of page 0, 5 of page 4, and one
  // picture per window.
  for (int page = 0; page < 8; ++page) expected << QStringLiteral("MainWindow-page%1").arg(page);
  for (int sub = 0; sub < 2; ++sub) expected << QStringLiteral("MainWindow-page0-sub%1").arg(sub);
  for (int sub = 0; sub < 5; ++sub) expected << QStringLiteral("MainWindow-page4-sub%1").arg(sub);
  for (const std::string& window : model.WindowNames()) expected << QString::fromStdString(window);
  ASSERT_EQ(model.WindowNames().size(), 12u);

  for (const QString& name : expected) {
    SCOPED_TRACE(name.toStdString());
    const QString path = QDir(folder).filePath(name + ".png");
    EXPECT_TRUE(written.contains(path));
    QImage image(path);
    ASSERT_FALSE(image.isNull());
    // The text before the first '-' is the window name, so every page picture is measured against
    // the main window's design size.
    const std::string window = name.section('-', 0, 0).toStdString();
    EXPECT_EQ(image.size(),
              QtBinding::ClientSize(model.WindowWidth(window), model.WindowHeight(window)));
  }
  // Dialogs were closed again after their picture.
  for (const std::string& window : model.WindowNames()) {
    // Only the main window may still be open.
    EXPECT_EQ(model.IsOpen(window), window == "MainWindow") << window;
  }
}
