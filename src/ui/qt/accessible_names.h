// What a screen reader says for our widgets. The accessible name is what a person reads on the
// screen: a button's or label's caption, a window's title, and for a box (edit box, drop-down,
// date picker) the caption of the label beside it, or else the grey hint it shows while empty.
// The unit name, which code and tests use to find a widget, goes into the accessible
// description (and stays the objectName).
#pragma once

#include <QString>
#include <map>
#include <string>
#include <vector>

#include "ui/catalogue_decl.h"

class QMessageBox;
class QTabWidget;
class QWidget;

namespace sms::ui {

// A caption as it is read: line breaks and runs of blanks (used on the forms to space out
// "登       陆") become one blank, and blanks at both ends go.
QString SpokenCaption(const std::string& caption);

// The boxes of a window that are named by a label, found from the design's geometry: a label in
// the same container (and tab page) that ends at most a few pixels left of the box on the same
// row, or else one that sits just above it starting where it starts. Label name -> the boxes it
// names.
std::map<std::string, std::vector<std::string>> CaptionLabels(const WindowDecl& design);

// True for the unit kinds a label beside them names.
bool IsBox(UnitKind kind);

// A tab page's name: its caption, and whether the user can open it.
QString PageName(const std::string& caption, bool selectable);
// Names page `index` of a tab control, both the page and its tab in the tab bar.
void NamePage(QTabWidget* tabs, int index, const QString& name);

// A message box is read as its title, then its text; with no title, its text is its name.
void NameMessageBox(QMessageBox& box, const std::string& caption, const std::string& text);

}  // namespace sms::ui
