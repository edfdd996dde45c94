// The SMS code client: one tabbed main window drawn from the window model.
#include "app/workflows.h"
#include "net/http_request.h"
#include "ui/qt/client_setup.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kMain = "MainWindow";
constexpr const char* kTabs = "高级选择夹1";
constexpr int kLoginPage = 7;

// Before anyone logs in only the login page can be chosen. Start-up handlers set the same
// state; doing it here as well keeps the window safe if none is registered.
void ShowLoggedOut(FormCatalogue& model) {
  const int pages = model.PageCount(kMain, kTabs);
  if (pages <= kLoginPage) return;
  model.SetPageSelectable(kMain, kTabs, kLoginPage, true);
  model.SetSelectedPage(kMain, kTabs, kLoginPage);
  for (int page = 0; page < pages; ++page) {
    if (page != kLoginPage) model.SetPageSelectable(kMain, kTabs, page, false);
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SMS_HAVE_HTTP_TRANSPORT_INIT
  // Before any thread starts.
  InitHttpTransport();
#endif
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("smsclient"));
  ApplyClientFont(app);
  // The program ends when the model closes the main window, not when Qt sees no window.
  QApplication::setQuitOnLastWindowClosed(false);

  std::unique_ptr<GuiClient> client = MakeGuiClient();
  FormCatalogue& model = *client->model;
  QObject::connect(client->binding.get(), &QtBinding::WindowClosed, &app,
                   [](const QString& window) {
                     if (window == QLatin1String(kMain)) QCoreApplication::quit();
                   });
  InstallWorkflows(model);
  model.OpenMain(kMain);
  ShowLoggedOut(model);
  const int code = app.exec();
  // Detached workers may still be inside a platform exchange and will write their result into
  // the model when it returns. They end with the process, as the program always has: stop the
  // drawing, then leave without running destructors that such a worker could race.
  client->binding.reset();
  std::fflush(nullptr);
  std::_Exit(code);
}
