#include "ui/qt/client_setup.h"

#include "ui/catalogue_decl.h"
#include "ui/hints.h"
#include "ui/pictures.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace sms::ui {

void ApplyClientFont(QApplication& app) {
  QFont font = app.font();
  const QStringList families = QFontDatabase::families();
  // The Mono face first: its 7-pixel blanks are the metric the forms' gap labels are laid out for.
  for (const QString& family : {QStringLiteral("WenQuanYi Micro Hei Mono"),
                                QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Noto Sans CJK SC"), QStringLiteral("SimSun")}) {
    if (families.contains(family)) {
      font.setFamilies({family});
      break;
    }
  }
  font.setPixelSize(12);
  app.setFont(font);
}

std::unique_ptr<GuiClient> MakeGuiClient() {
  auto client = std::make_unique<GuiClient>();
  std::vector<WindowDecl> windows = BuildCatalogue();
  ApplyHintDesign(windows);
  client->model =
      std::make_unique<FormCatalogue>(std::move(windows), client->thread, client->services.Get());
  client->model->SetPictureSource(
      [](std::string_view name) { return std::string(BuiltinPicture(name)); });
  // Grey hints belong to the edit boxes themselves, whatever workflows are installed.
  InstallHints(*client->model);
  client->binding = std::make_unique<QtBinding>(*client->model);
  QtBinding* binding = client->binding.get();
  client->services.messages.owner = [binding](const std::string& window) {
    return binding->Window(window);
  };
  client->services.notifications.mainWindow = [binding] { return binding->Window("MainWindow"); };
  return client;
}

}  // namespace sms::ui
