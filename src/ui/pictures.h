#pragma once
// Pictures the program carries inside itself: button faces, small icons, the docking
// pause/start marks, the recharge step guide, the identity-check decoration and the
// window-picker cursor. They are PNG files drawn by scripts/make-pictures, committed under
// src/ui/pictures/ and embedded into the library at build time.

#include <string_view>
#include <vector>

namespace sms::ui {

// The PNG bytes of the built-in picture `name`, or an empty view when there is none.
// The bytes live as long as the program. Names:
//   "button_normal", "button_hover", "button_pressed"
//       80 x 28 faces of an image button (normal, pointer over it, pressed); draw them
//       stretched, keeping a 4-pixel margin unscaled so the rounded border stays crisp.
//   "refresh", "search"   16 x 16 icons of the small refresh and search picture boxes.
//   "docking_pause"       21 x 21 square: the docking button while docking runs.
//   "docking_start"       21 x 21 triangle: the docking button while docking is paused.
//   "step1" .. "step4"    483 x 443 pictures of the four recharge steps; the recharge page
//                         shows them scaled down, the picture viewer at natural size.
//   "identity"            64 x 64 shield with a padlock, decoration of the identity check.
//   "crosshair"           32 x 32 cursor of the window picker; hot spot below.
std::string_view BuiltinPicture(std::string_view name);

// Every name BuiltinPicture knows, sorted.
std::vector<std::string_view> BuiltinPictureNames();

inline constexpr int kCrosshairHotSpotX = 16;
inline constexpr int kCrosshairHotSpotY = 16;

}  // namespace sms::ui
