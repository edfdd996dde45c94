// Renders every window of the client and every page of the main window to PNG files, for
// reviewing layouts without a display:  QT_QPA_PLATFORM=offscreen smsclient-shots <folder>
#include "ui/grid_setup.h"
#include "ui/qt/client_setup.h"
#include "ui/qt/screenshots.h"

#include <QApplication>

#include <cstdio>

using namespace sms::ui;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ApplyClientFont(app);
  const QStringList args = QCoreApplication::arguments();
  const QString folder = args.size() > 1 ? args.at(1) : QStringLiteral("screenshots");

  std::unique_ptr<GuiClient> client = MakeGuiClient();
  FormCatalogue& model = *client->model;
  model.OpenMain("MainWindow");
  // The grids show their columns as they do after start-up.
  GridSetup(model);
  const QStringList files =
      RenderScreenshots(model, *client->binding, folder, [&model](const std::string& window) {
        if (window == "RechargeRecordWindow") SetUpRechargeRecordGrid(model);
      });
  for (const QString& file : files) std::printf("%s\n", qPrintable(file));
  client.reset();
  return files.isEmpty() ? 1 : 0;
}
