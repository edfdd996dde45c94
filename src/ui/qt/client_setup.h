// Everything a Qt client needs around the window model: the program's font, the window thread,
// the real desktop services, the model built from the catalogue and the binding that draws it.
#pragma once

#include "ui/model.h"
#include "ui/qt/binding.h"
#include "ui/qt/qt_services.h"
#include "ui/qt/qt_window_thread.h"

#include <memory>

class QApplication;

namespace sms::ui {

// A CJK font at the size the designs were made for, so Chinese captions fit their units.
void ApplyClientFont(QApplication& app);

struct GuiClient {
  // Declared in construction order; destroyed in reverse (binding first, thread last).
  QtWindowThread thread;
  QtServices services;
  std::unique_ptr<FormCatalogue> model;
  std::unique_ptr<QtBinding> binding;
};

// Builds the model from the window catalogue (with its hint texts and built-in pictures), the
// services and the binding. Opens no window. GUI thread, after the QApplication exists.
std::unique_ptr<GuiClient> MakeGuiClient();

}  // namespace sms::ui
