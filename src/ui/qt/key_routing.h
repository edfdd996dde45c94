// Hands the keys the client gives a meaning to (ui/keyboard.h) from a window's Qt key events to
// the model. Keys the model does not take stay with the widget that has the focus.
#pragma once

#include <QWidget>
#include <string>

#include "ui/model.h"

namespace sms::ui {

// Watches `top` (the keys its widgets leave unhandled: F5, Escape, Enter) and its list views
// (Ctrl+C and Delete, which a list view would otherwise take for itself). Call once the window's
// unit widgets exist; the watcher lives as long as `top`.
void RouteKeys(FormCatalogue& model, const std::string& window, QWidget* top);

}  // namespace sms::ui
