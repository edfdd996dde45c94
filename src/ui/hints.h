// Grey input hints: edit boxes that show a short hint text while empty. The hint is the box's
// design content; entering the box clears it (and switches to the typing mode), leaving it empty
// puts the hint back in the restore colour.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/catalogue_decl.h"

namespace sms::ui {

class FormCatalogue;

struct HintBox {
  std::string_view window;
  std::string_view unit;
  std::string_view hint;
  Color loadColor;        // text colour when the window opens
  Color restoreColor;     // text colour when the hint is put back
  InputMode focusedMode;  // Normal, Password or Digits while the user types
};

// The boxes with hint behaviour, in catalogue order.
const std::vector<HintBox>& HintBoxes();
// The entry of a box, nullptr when it has no hint.
const HintBox* FindHintBox(std::string_view window, std::string_view unit);
// The hint text of a box, empty when it has none.
std::string HintText(std::string_view window, std::string_view unit);

// Makes the design of every hint box show its hint: content = hint, text colour = colour at load,
// normal input. Applied to the catalogue before the model is built; safe to apply twice.
void ApplyHintDesign(std::vector<WindowDecl>& windows);
// Registers the focus-gained and focus-lost behaviour of every hint box present in the model.
void InstallHints(FormCatalogue& model);

// The two halves of the behaviour, for a box of the table (nothing for other boxes).
void HintFocusIn(FormCatalogue& model, std::string_view window, std::string_view unit);
void HintFocusOut(FormCatalogue& model, std::string_view window, std::string_view unit);

// Reading a hint box: the content with every occurrence of its hint removed ...
std::string TextWithoutHint(const FormCatalogue& model, std::string_view window,
                            std::string_view unit);
// ... or the content, empty when it equals the hint exactly.
std::string TextHintAsEmpty(const FormCatalogue& model, std::string_view window,
                            std::string_view unit);
// Puts the hint back as losing the focus does: content = hint, restore colour, and a password
// box back to normal input so the hint is readable.
void RestoreHint(FormCatalogue& model, std::string_view window, std::string_view unit);

}  // namespace sms::ui
