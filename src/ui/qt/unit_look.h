// What the widgets show of a unit: copied out of the model by the reader thread (UnitLook), then
// applied to a widget on the GUI thread without touching the model.
#pragma once

#include <QDateTime>
#include <QWidget>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ui/model.h"

namespace sms::ui {

// The fields of a unit the widgets show, copied out under the model's lock (grids and lists are
// read through their own item models, never copied whole).
struct UnitLook {
  UnitKind kind = UnitKind::Label;
  int x = 0, y = 0, w = 0, h = 0;
  bool visible = true;
  bool enabled = true;
  std::string text;
  Color textColor = kDefaultColor;
  Color backColor = kDefaultColor;
  int fontPixels = 0;
  bool border = true;
  InputMode inputMode = InputMode::Normal;
  bool multiLine = false;
  std::vector<std::string> items;
  int selected = -1;
  bool checked = false;
  double dateValue = 0;
  std::string dateFormat;
  std::vector<std::string> pages;
  std::vector<bool> pageSelectable;
  int selectedPage = 0;
  bool pictures = false;                    // pictureBytes were read
  std::array<SharedBytes, 3> pictureBytes;  // resolved: run-time bytes or the built-in picture
  std::string cursor;
  std::string cursorBytes;
};

// Copies what the widgets show of a unit for `aspects`; the pictures are resolved outside the
// model's lock. `*found` is false when the model has no such unit.
UnitLook ReadLook(const FormCatalogue& model, std::string_view w, std::string_view u,
                  unsigned aspects, bool* found);

// Writes `aspects` of a look into the widget of a unit of `kind`; GUI thread. `separator` tells
// a group box drawn as a line.
void ApplyLook(QWidget* widget, UnitKind kind, bool separator, const UnitLook& look,
               unsigned aspects);

// A window's title; an empty one is kept blank rather than left to the window manager.
void ApplyTitle(QWidget* top, const std::string& title);

// Automation dates (days from 1899-12-30, the fraction is the time of day) and Qt's.
QDateTime DateTimeFromValue(double value);
double ValueFromDateTime(const QDateTime& dt);

}  // namespace sms::ui
