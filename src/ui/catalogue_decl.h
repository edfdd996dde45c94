// The declarations the window catalogue is written in: every window and unit of the client as
// plain data. The window model (model.h) builds its state from these and resets a window to them
// each time the window opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sms::ui {

// Colours are 0xBBGGRR: blue in the high byte, red in the low byte.
using Color = std::uint32_t;

// "Not set": the widget's own default colour is used.
inline constexpr Color kDefaultColor = 0xFFFFFFFFu;

enum class UnitKind {
  EditBox,
  Label,
  TransparentLabel,  // text drawn over the parent's background
  PictureBox,        // also a plain panel holding other units
  GroupBox,          // with caption; one or two pixels thick it is a separator line
  CheckBox,
  RadioButton,  // radio buttons with the same parent form one group
  DropDown,     // non-editable: the user can only pick an item
  DatePicker,
  Timer,     // invisible; ticks once per period, period 0 stops it
  Grid,      // rows of typed cells, row 0 is the header row
  ListView,  // report mode, fixed columns
  TabControl,
  ImageButton,  // caption plus three state pictures (normal, hover, pressed)
  Menu,         // pop-up menu, shown at the pointer on request
};

enum class InputMode { Normal = 0, ReadOnly = 1, Password = 2, Digits = 3 };

struct ColumnDecl {
  std::string title;
  int width = 0;  // pixels; 0 hides the column
};

struct UnitDecl {
  std::string name;  // design name, the key every workflow uses
  UnitKind kind = UnitKind::Label;

  // Container: empty for the window itself, otherwise the name of a group box, a picture box
  // used as a panel, or a tab control (then `page` is the page index inside it).
  std::string parent;
  int page = -1;

  int x = 0, y = 0, w = 0, h = 0;  // relative to the container

  // Content of an edit box; caption of labels, buttons, group boxes, check and radio buttons.
  std::string text;

  // Drop-down items; `itemValues` is either empty or parallel to `items`.
  std::vector<std::string> items;
  std::vector<int> itemValues;
  int selected = -1;  // drop-down selection, -1 for none

  InputMode inputMode = InputMode::Normal;
  bool multiLine = false;
  Color textColor = kDefaultColor;
  Color backColor = kDefaultColor;
  int fontPixels = 0;  // 0: the default font size
  bool border = true;
  bool visible = true;
  bool enabled = true;
  bool checked = false;  // check box, radio button

  int timerPeriod = 0;  // milliseconds; 0 stopped

  std::string dateFormat;  // date picker display format, e.g. "yyyy-MM-dd HH:mm:ss"
  double dateValue = 0;    // automation date (days since 1899-12-30)

  std::vector<ColumnDecl> columns;     // list view columns (a grid's come from its set-up)
  std::vector<std::string> pages;      // tab control page captions
  int selectedPage = 0;                // tab control
  std::vector<std::string> menuItems;  // menu captions in order; "" is a separator

  // Names of built-in pictures: [0] for a picture box; up to three state pictures for an image
  // button (a single name is used for all three states).
  std::vector<std::string> pictures;
  std::string cursor;  // name of a built-in mouse pointer shown over the unit; empty: default
};

struct WindowDecl {
  std::string name;   // e.g. "MainWindow"
  std::string title;  // empty: an empty title bar
  int w = 0, h = 0;   // outer size in pixels
  std::string
      owner;  // owner of a dialog ("MainWindow", "ProfileWindow"); empty for the main window
  std::vector<UnitDecl> units;
};

// The twelve windows of the client with all their units (defined in catalogue.cpp).
std::vector<WindowDecl> BuildCatalogue();

}  // namespace sms::ui
