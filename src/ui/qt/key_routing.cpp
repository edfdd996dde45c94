#include "ui/qt/key_routing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTableView>
#include <optional>

#include "ui/keyboard.h"
#include "ui/qt/widgets.h"

namespace sms::ui {

namespace {

class KeyRouter final : public QObject {
 public:
  KeyRouter(FormCatalogue& model, std::string window, QWidget* top)
      : QObject(top), model_(model), window_(std::move(window)), top_(top) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const std::optional<Key> meaning = Meaning(*key, watched != top_);
    if (!meaning) return false;
    std::string focus = FocusUnit();
    if (*meaning == Key::Enter) MoveFocusToDefaultButton(focus);
    if (!UserKey(model_, window_, focus, *meaning)) return false;
    key->accept();
    return true;
  }

 private:
  // List views see Ctrl+C and Delete first; the window sees what its widgets leave.
  static std::optional<Key> Meaning(const QKeyEvent& key, bool onList) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (onList) {
      if (key.matches(QKeySequence::Copy)) return Key::Copy;
      if (key.key() == Qt::Key_Delete && mods == Qt::NoModifier) return Key::Delete;
      return std::nullopt;
    }
    if (mods != Qt::NoModifier) return std::nullopt;
    switch (key.key()) {
      case Qt::Key_F5:
        return Key::Refresh;
      case Qt::Key_Escape:
        return Key::Escape;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        return Key::Enter;
      default:
        return std::nullopt;
    }
  }

  // The unit whose widget holds the focus (or contains the widget that does), empty if none.
  std::string FocusUnit() const {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr && w != top_;
         w = w->parentWidget()) {
      const std::string name = FromQString(w->objectName());
      if (!name.empty() && model_.HasUnit(window_, name)) return name;
    }
    return {};
  }

  // A mouse click on the default button would first take the focus from the box being typed
  // in, and the box's hint and focus-out handling count on that; Enter does the same.
  void MoveFocusToDefaultButton(std::string& focus) {
    if (!focus.empty() && qobject_cast<QAbstractButton*>(top_->findChild<QWidget*>(
                              ToQString(focus))) != nullptr) {
      return;
    }
    const std::string button = DefaultButton(window_);
    if (button.empty()) return;
    QWidget* widget = top_->findChild<QWidget*>(ToQString(button));
    if (widget == nullptr || !widget->isEnabled() || !widget->isVisible()) return;
    const UnitDecl* decl = model_.Design(window_, focus);
    if (decl != nullptr && decl->kind == UnitKind::EditBox && decl->multiLine &&
        model_.Mode(window_, focus) != InputMode::ReadOnly) {
      return;
    }
    widget->setFocus(Qt::OtherFocusReason);
  }

  FormCatalogue& model_;
  const std::string window_;
  QWidget* const top_;
};

// Chooses the item whose shown key was pressed while the menu is open.
class MenuKeys final : public QObject {
 public:
  explicit MenuKeys(QMenu* menu) : QObject(menu), menu_(menu) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (QAction* action : menu_->actions()) {
      if (action->shortcut().isEmpty() || !action->isEnabled()) continue;
      if (pressed == action->shortcut() ||
          (action->shortcut() == QKeySequence(QKeySequence::Copy) &&
           key->matches(QKeySequence::Copy))) {
        key->accept();
        action->trigger();
        return true;
      }
    }
    return false;
  }

 private:
  QMenu* const menu_;
};

}  // namespace

void RouteKeys(FormCatalogue& model, const std::string& window, QWidget* top) {
  auto* router = new KeyRouter(model, window, top);
  top->installEventFilter(router);
  const WindowDecl* design = model.Design(window);
  if (design == nullptr) return;
  for (const UnitDecl& decl : design->units) {
    if (decl.kind != UnitKind::ListView) continue;
    if (auto* list = top->findChild<QTableView*>(ToQString(decl.name))) {
      list->installEventFilter(router);
    }
  }
}

void ShowMenuKeys(QMenu* popup, const std::string& window, const std::string& menu) {
  bool any = false;
  for (QAction* action : popup->actions()) {
    if (action->isSeparator()) continue;
    const std::optional<Key> key = MenuItemKey(window, menu, action->data().toInt());
    if (!key) continue;
    action->setShortcut(*key == Key::Copy ? QKeySequence(QKeySequence::Copy)
                                          : QKeySequence(Qt::Key_Delete));
    // Shown only: the menu below takes the key itself. A shortcut of the window would stay
    // active in places the menu does not reach, and Qt does not reliably match shortcuts of a
    // pop-up's actions.
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
    any = true;
  }
  if (any) popup->installEventFilter(new MenuKeys(popup));
}

}  // namespace sms::ui
