// The client's keys: what Ctrl+C, Delete, F5, Escape and Enter do in a window. Each one is a
// click or close the user could make with the mouse, made through the model's User* operations,
// so a disabled button, a dialog open over the window or a wait refuses a key as it refuses the
// click. The Qt binding only tells which key was pressed and which unit had the focus.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/model.h"

namespace sms::ui {

enum class Key {
  Copy,     // Ctrl+C on a number list: the row's code, or its phone number while it has no code
  Delete,   // on a number list: release the row's number (asks first, as the button does)
  Refresh,  // F5: the current page's list or records, or a records dialog's own list
  Escape,   // a dialog: close it as its title-bar button does
  Enter,    // a dialog: its focused button, else its default button
};

// Does what `key` means in `window` with the keyboard focus on `focus` (a unit name, empty when
// the focus is on no unit). False when the key means nothing there, so the widget keeps it
// (Ctrl+C in an edit box copies its selection, Enter in a multi-line box starts a new line).
bool UserKey(FormCatalogue& model, std::string_view window, std::string_view focus, Key key);

// The button Enter presses in a dialog when no button has the focus; empty for none.
std::string DefaultButton(std::string_view window);

// The key that does exactly what item `index` of a context menu does, shown beside the item and
// taken while the menu is open; none for most items.
std::optional<Key> MenuItemKey(std::string_view window, std::string_view menu, int index);

}  // namespace sms::ui
