// Hands the keys the client gives a meaning to (ui/keyboard.h) from a window's Qt key events to
// the model. Keys the model does not take stay with the widget that has the focus.
#pragma once

#include <QMenu>
#include <QWidget>
#include <string>

#include "ui/model.h"

namespace sms::ui {

// Watches `top` (the keys its widgets leave unhandled: F5, Escape, Enter) and its list views
// (Ctrl+C and Delete, which a list view would otherwise take for itself). Call once the window's
// unit widgets exist; the watcher lives as long as `top`.
void RouteKeys(FormCatalogue& model, const std::string& window, QWidget* top);

// Shows beside the items of a context menu the keys that do the same (ui/keyboard.h), and lets
// such a key choose its item while the menu is open. The items carry their index in the
// design's menu items as their data.
void ShowMenuKeys(QMenu* popup, const std::string& window, const std::string& menu);

}  // namespace sms::ui
