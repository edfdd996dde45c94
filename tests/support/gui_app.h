#pragma once
// The one QApplication of a widget test process, with the client's font; the program's end is
// the test's business, not the last window's.
#include <QApplication>

#include "ui/qt/client_setup.h"

using namespace sms::ui;

inline QApplication& GuiTestApp() {
  static int argc = 1;
  static char name[] = "sms_gui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    ApplyClientFont(*a);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}
