// Creates the widgets of a window: the top-level window and one widget per unit of its design.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "ui/model.h"

namespace sms::ui {

// A window's top-level widget: the title-bar close button asks the model instead of closing.
class TopWindow : public QWidget {
 public:
  TopWindow(QWidget* owner, Qt::WindowFlags flags, std::function<void()> onClose)
      : QWidget(owner, flags), on_close_(std::move(onClose)) {}
  bool closing_allowed = false;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> on_close_;
};

// The widget for a unit of `window`, named after the unit, with no parent yet; null for units
// that draw nothing (timers, menus). Grids and list views come with their item model, which
// reads `model`.
QWidget* CreateUnitWidget(FormCatalogue& model, const std::string& window, const UnitDecl& decl);

}  // namespace sms::ui
