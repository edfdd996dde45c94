#pragma once
// Press-drag-release on an image button, as the window picker "+" needs it: the press is on the
// button, the release may be anywhere on the desktop. A plain button reports its release as
// soon as the pointer leaves it during the drag; a button watched here reports ButtonUp only
// when the left button is really released, wherever that is, and shows a cross-hair for the
// whole drag. Free of Qt types, so the client's set-up can call it beside the binding.
#include <functional>
#include <string>

namespace sms::ui {

class FormCatalogue;

// Watches the button `unit` of every window named `window`. `onReleasedAway` runs on the GUI
// thread for a release outside the button (a release on the button is reported by the button
// itself). Call on the GUI thread once the QApplication exists; the watch lasts as long as it.
void WatchPressDragRelease(std::string window, std::string unit,
                           std::function<void()> onReleasedAway);

// The same, raising ButtonUp on the button's unit in `model`.
void WatchPressDragRelease(FormCatalogue& model, std::string window, std::string unit);

}  // namespace sms::ui
