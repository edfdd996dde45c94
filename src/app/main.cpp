// The SMS code client: one tabbed main window drawn from the window model.
#include "app/command_line.h"
#include "app/workflows.h"
#include "net/http_request.h"
#include "session/config_file.h"
#include "session/libsecret_store.h"
#include "ui/qt/client_setup.h"
#include "ui/qt/press_drag_release.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace sms::net;

using namespace sms::ui;

constexpr const char* kMain = "MainWindow";

int main(int argc, char** argv) {
  // Before Qt looks for a display, so --version and --help answer on a bare terminal.
  const CommandLine command = ParseCommandLine(std::vector<std::string>(argv, argv + argc));
  if (const std::optional<int> status = AnswerWithoutWindow(command)) return *status;
  InstallOptions options;
  // One Config.ini for the endpoint and the workflows, so it is read once.
  options.config = sms::session::ConfigFile::Default();
  std::string warning;
  options.platformHost = ChoosePlatformHost(
      command.host, options.config->Read(sms::session::kConfigPlatformHost), SMS_PLATFORM_HOST,
      &warning);
  if (!warning.empty()) std::fprintf(stderr, "smsclient: %s\n", warning.c_str());

  // Before any thread starts.
  InitHttpTransport();
  // Qt takes its own options from what is left.
  std::vector<std::string> rest = command.rest;
  std::vector<char*> qtArgs;
  for (std::string& arg : rest) qtArgs.push_back(arg.data());
  qtArgs.push_back(nullptr);
  int qtArgc = static_cast<int>(rest.size());
  QApplication app(qtArgc, qtArgs.data());
  if (qtArgc > 1) {
    std::fprintf(stderr, "smsclient: unknown argument '%s'\nTry 'smsclient --help'.\n",
                 qtArgs[1]);
    return 2;
  }
  QApplication::setApplicationName(QStringLiteral("smsclient"));
  QApplication::setApplicationVersion(QString::fromStdString(VersionNumber()));
  // The installed launcher entry and icon (share/applications, share/icons) carry this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("smsclient"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("smsclient")));
  ApplyClientFont(app);
  // The program ends when the model closes the main window, not when Qt sees no window.
  QApplication::setQuitOnLastWindowClosed(false);

  std::unique_ptr<GuiClient> client = MakeGuiClient();
  FormCatalogue& model = *client->model;
  // The window picker's release counts wherever on the desktop the button comes up.
  WatchPressDragRelease(model, "MainWindow", "超级按钮_刷新对接16");
  QObject::connect(client->binding.get(), &QtBinding::WindowClosed, &app,
                   [](const QString& window) {
                     if (window == QLatin1String(kMain)) QCoreApplication::quit();
                   });
  // Kept to the end: _Exit below skips its destructor, so no handler is taken away while a
  // detached worker may still use it.
  // The desktop's secret service keeps the remembered password when one runs.
  options.secrets = sms::session::MakeLibsecretStore();
  std::unique_ptr<InstalledWorkflows> workflows = InstallWorkflows(model, std::move(options));
  // Opening runs the start-up handlers, which leave only the login page selectable.
  model.OpenMain(kMain);
  const int code = app.exec();
  // Detached workers may still be inside a platform exchange and will write their result into
  // the model when it returns. They end with the process, as the program always has: stop the
  // drawing, then leave without running destructors that such a worker could race.
  client->binding.reset();
  std::fflush(nullptr);
  std::_Exit(code);
}
