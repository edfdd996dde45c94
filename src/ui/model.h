// The window model: every window and unit of the client as state in memory, addressed by window
// and unit name. It is the single source of truth for what the windows show; workflows read and
// write units only through it, from any thread, and a read sees every write made before it.
//
// Threads. All state sits behind one mutex. Handlers run on the window thread: Raise() runs them
// at once when called there and posts them otherwise; events the model raises itself (current
// row or page changed by a write) are always posted, so a write never re-enters a handler.
// Operations that need the desktop (modal windows, message boxes, clipboard, browser, sound) run
// on the window thread; called from a worker they are posted there and the worker waits for the
// result. Observers and handlers are never called while the model's mutex is held.
//
// Requests that a handler makes on the window thread run off it through AwaitOffWindowThread: the
// window keeps drawing and running its timers and posted tasks meanwhile, takes no user input
// (every User* operation is dropped while Busy()), and the handler continues where it was.
//
// Unknown window or unit names are reported once per model and name, by default on stderr
// (tests make them fail: SetUnknownNameHandler); writes to them are ignored and reads give the
// zero value (empty text, 0, false, -1 for indexes).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/catalogue_decl.h"
#include "ui/services.h"
#include "ui/window_thread.h"

namespace sms::ui {

enum class EventKind {
  Click,             // buttons: a click; labels and pictures: left button pressed; menu item chosen
  ButtonDown,        // left button pressed on an image button (the window picker)
  ButtonUp,          // left button released after a ButtonDown on the same unit
  FocusIn,           // edit box gained the focus
  FocusOut,          // edit box lost the focus
  SelectionChanged,  // the user picked a drop-down item
  PageChanged,       // tab control page changed (by the user or by a write)
  TimerTick,
  CurrentRowChanged,  // list view: the current row became another row (or none)
  RightClick,         // list view
  CellClick,          // grid: a click on a cell
  Created,            // window: its units exist (unit name empty)
};

struct Event {
  EventKind kind = EventKind::Click;
  std::string window;
  std::string unit;  // empty for window events
  int row = -1;      // list view current row; grid cell row
  int col = -1;      // grid cell column
  int index = -1;    // tab page, drop-down item, menu item (separators count)
};

using EventHandler = std::function<void(const Event&)>;

// The bytes of an image file, held once however many slots, windows and readers share them: a
// picture box's three states, a copy handed to the binding and the picture viewer all point at
// the same bytes. Immutable once made, so sharing across threads needs no lock.
class SharedBytes {
 public:
  SharedBytes() = default;
  explicit SharedBytes(std::string bytes)
      : bytes_(bytes.empty() ? nullptr : std::make_shared<const std::string>(std::move(bytes))) {}

  const std::string& str() const { return bytes_ ? *bytes_ : Empty(); }
  operator const std::string&() const { return str(); }
  bool empty() const { return !bytes_; }
  std::size_t size() const { return str().size(); }
  // Whether both name the very same bytes (not merely equal ones).
  bool SameAs(const SharedBytes& other) const { return bytes_ == other.bytes_; }

  friend bool operator==(const SharedBytes& a, std::string_view b) {
    return std::string_view(a.str()) == b;
  }
  friend void PrintTo(const SharedBytes& bytes, std::ostream* out);

 private:
  static const std::string& Empty();
  std::shared_ptr<const std::string> bytes_;
};

// A picture: the name of a built-in picture and/or the bytes of an image file. Bytes written at
// run time replace the built-in one.
struct PictureSlot {
  std::string name;
  SharedBytes bytes;
};

enum class CellKind { Text, TickBox };

struct GridCell {
  std::string text;
  bool tick = false;
  bool isTick = false;  // written as a tick box, or in a tick-box column
  Color back = kDefaultColor;
  Color fore = kDefaultColor;
};

struct GridColumn {
  int width = 80;
  bool tickBox = false;
};

struct GridData {
  std::vector<GridColumn> columns;
  std::vector<std::vector<GridCell>> rows;  // every row has columns.size() cells; row 0 = header
  int currentRow = -1;
  int currentCol = -1;

  int RowCount() const { return static_cast<int>(rows.size()); }
  int ColumnCount() const { return static_cast<int>(columns.size()); }
  bool Has(int row, int col) const {
    return row >= 0 && col >= 0 && row < RowCount() && col < ColumnCount();
  }
};

struct ListRow {
  std::uint64_t id = 0;  // identity of the row while it exists; positions shift, ids do not
  std::vector<std::string> cells;

  // Text of a cell; empty beyond the row's cells.
  const std::string& Cell(int col) const;
  void SetCell(int col, std::string_view text);
};

struct ListData {
  std::vector<ColumnDecl> columns;
  std::vector<ListRow> rows;
  int current = -1;  // follows its row when rows are inserted or deleted before it
  std::uint64_t nextId = 1;

  int RowCount() const { return static_cast<int>(rows.size()); }
  // First row whose cell `col` equals `text` exactly, -1 when none.
  int Find(int col, std::string_view text) const;
  // Inserts an empty row at `index` (clamped into 0..RowCount()); returns its index.
  int Insert(int index);
  // Deletes row `index` (ignored when out of range); the current row becomes -1 when deleted.
  void Delete(int index);
  void Clear();
  std::uint64_t CurrentId() const;
};

struct UnitState {
  std::string name;
  UnitKind kind = UnitKind::Label;
  std::string parent;
  int page = -1;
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
  std::vector<std::optional<int>> itemValues;  // parallel to items
  int selected = -1;

  bool checked = false;
  double dateValue = 0;
  std::string dateFormat;
  int timerPeriod = 0;

  std::vector<std::string> pages;
  std::vector<bool> pageSelectable;
  int selectedPage = 0;

  std::vector<std::string> menuItems;
  std::array<PictureSlot, 3> pictures;
  std::string cursor;

  GridData grid;
  ListData list;
};

// What changed, for the binding. Notifications are cheap and carry no values: the binding reads
// the state it needs (VisitUnit/VisitGrid/VisitList give bulk access) and may coalesce them.
enum class ChangeKind {
  Unit,            // properties of a unit; `aspects` says which
  GridShape,       // row count, column count, widths or tick-box columns
  GridCells,       // cells row..row2 x col..col2 (text, tick or colours)
  GridCurrent,     // current cell
  ListInserted,    // list view row `row` inserted
  ListDeleted,     // list view row `row` deleted
  ListRowChanged,  // cell `col` of row `row` (col -1: several cells of the row)
  ListReset,       // anything in the list may have changed
  ListCurrent,     // current row
  WindowOpened,    // window created afresh from its design and shown (modal if it has an owner)
  WindowClosed,
  WindowChanged,  // title or size; `aspects` says which
  MenuPopup,      // show menu unit `unit` at the pointer
  BusyChanged,    // Busy() changed (window and unit empty); the binding shows the busy cursor
};

namespace aspect {
inline constexpr unsigned kText = 1u << 0;
inline constexpr unsigned kTextColor = 1u << 1;
inline constexpr unsigned kBackColor = 1u << 2;
inline constexpr unsigned kInputMode = 1u << 3;
inline constexpr unsigned kVisible = 1u << 4;
inline constexpr unsigned kEnabled = 1u << 5;
inline constexpr unsigned kGeometry = 1u << 6;
inline constexpr unsigned kItems = 1u << 7;
inline constexpr unsigned kSelection = 1u << 8;
inline constexpr unsigned kChecked = 1u << 9;
inline constexpr unsigned kDate = 1u << 10;
inline constexpr unsigned kPicture = 1u << 11;
inline constexpr unsigned kPages = 1u << 12;  // selected page or page selectability
inline constexpr unsigned kTimer = 1u << 13;
inline constexpr unsigned kCursor = 1u << 14;
inline constexpr unsigned kTitle = 1u << 15;  // window
inline constexpr unsigned kSize = 1u << 16;   // window
inline constexpr unsigned kAll = ~0u;
}  // namespace aspect

struct Change {
  ChangeKind kind = ChangeKind::Unit;
  std::string_view window;  // valid for the model's lifetime
  std::string_view unit;    // empty for window changes
  unsigned aspects = 0;
  int row = -1, col = -1, row2 = -1, col2 = -1;
};

// Called on the thread that made the change, without the model's mutex held. An observer must
// be quick (typically: queue a redraw for the GUI thread).
using Observer = std::function<void(const Change&)>;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Told about every unknown window or unit name a model meets: `name` is "window" or
// "window.unit". Called once per model and name, on the thread that used the name, possibly with
// the model's mutex held, so it must not call the model.
using UnknownNameHandler = std::function<void(std::string_view name)>;
// Replaces the process-wide handler (empty: the default, which prints the name on stderr) and
// returns the one it replaces. Callable from any thread.
UnknownNameHandler SetUnknownNameHandler(UnknownNameHandler handler);

class FormCatalogue {
 public:
  FormCatalogue(std::vector<WindowDecl> windows, WindowThread& thread, Services services);
  ~FormCatalogue();
  FormCatalogue(const FormCatalogue&) = delete;
  FormCatalogue& operator=(const FormCatalogue&) = delete;

  WindowThread& Thread() { return thread_; }

  // Built-in pictures (named in the design) are looked up through this source when a window is
  // created; by default it is the program's own pictures (pictures.h). Set it before opening
  // windows.
  void SetPictureSource(std::function<std::string(std::string_view name)> source);
  std::string BuiltInPicture(std::string_view name) const;

  // ---- The catalogue itself (fixed at construction).
  bool HasWindow(std::string_view w) const;
  bool HasUnit(std::string_view w, std::string_view u) const;
  UnitKind Kind(std::string_view w, std::string_view u) const;
  std::vector<std::string> WindowNames() const;
  std::vector<std::string> UnitNames(std::string_view w) const;
  const WindowDecl* Design(std::string_view w) const;
  const UnitDecl* Design(std::string_view w, std::string_view u) const;

  // ---- Every unit.
  bool Enabled(std::string_view w, std::string_view u) const;
  void SetEnabled(std::string_view w, std::string_view u, bool enabled);
  bool Visible(std::string_view w, std::string_view u) const;
  void SetVisible(std::string_view w, std::string_view u, bool visible);
  Rect Geometry(std::string_view w, std::string_view u) const;
  void SetLeft(std::string_view w, std::string_view u, int x);
  void SetTop(std::string_view w, std::string_view u, int y);
  void SetWidth(std::string_view w, std::string_view u, int width);
  void SetHeight(std::string_view w, std::string_view u, int height);
  void SetGeometry(std::string_view w, std::string_view u, Rect r);

  // ---- Texts: the content of an edit box, the caption of any other unit. For a drop-down,
  // Text() is the selected item's text and SetText() selects the first item with that text.
  std::string Text(std::string_view w, std::string_view u) const;
  void SetText(std::string_view w, std::string_view u, std::string_view text);
  void SetCaption(std::string_view w, std::string_view u, std::string_view text) {
    SetText(w, u, text);
  }
  Color TextColor(std::string_view w, std::string_view u) const;
  void SetTextColor(std::string_view w, std::string_view u, Color c);
  Color BackColor(std::string_view w, std::string_view u) const;
  void SetBackColor(std::string_view w, std::string_view u, Color c);
  InputMode Mode(std::string_view w, std::string_view u) const;
  void SetInputMode(std::string_view w, std::string_view u, InputMode mode);

  // ---- Pictures: state 0 for a picture box; 0..2 for the three states of an image button.
  void SetPicture(std::string_view w, std::string_view u, std::string bytes);  // all states
  void SetPicture(std::string_view w, std::string_view u, int state, std::string bytes);
  // Shows bytes another slot already holds, without copying them.
  void SetPicture(std::string_view w, std::string_view u, SharedBytes bytes);  // all states
  PictureSlot Picture(std::string_view w, std::string_view u, int state = 0) const;
  void SetCursor(std::string_view w, std::string_view u, std::string_view builtInName);

  // ---- Drop-down.
  void ClearItems(std::string_view w, std::string_view u);
  // Appends an item; returns its index.
  int AddItem(std::string_view w, std::string_view u, std::string_view text,
              std::optional<int> value = std::nullopt);
  int ItemCount(std::string_view w, std::string_view u) const;
  std::string ItemText(std::string_view w, std::string_view u, int index) const;
  int ItemValue(std::string_view w, std::string_view u, int index) const;  // 0 when none
  bool ItemHasValue(std::string_view w, std::string_view u, int index) const;
  int Selected(std::string_view w, std::string_view u) const;
  // -1 (or any index out of range) selects nothing. A write raises no event.
  void SetSelected(std::string_view w, std::string_view u, int index);

  // ---- Date-time picker: automation date (days since 1899-12-30, fraction = time of day).
  double DateValue(std::string_view w, std::string_view u) const;
  void SetDateValue(std::string_view w, std::string_view u, double value);
  std::string DateFormat(std::string_view w, std::string_view u) const;
  void SetDateFormat(std::string_view w, std::string_view u, std::string_view format);

  // ---- Check box and radio button. Ticking a radio button unticks the others of its parent.
  bool Checked(std::string_view w, std::string_view u) const;
  void SetChecked(std::string_view w, std::string_view u, bool checked);

  // ---- Tab control. A change of the selected page raises PageChanged. When the selected page
  // is made not selectable, the first selectable page becomes the selected one once the
  // window thread is free again (after the handler that locked it).
  int SelectedPage(std::string_view w, std::string_view u) const;
  void SetSelectedPage(std::string_view w, std::string_view u, int page);
  int PageCount(std::string_view w, std::string_view u) const;
  bool PageSelectable(std::string_view w, std::string_view u, int page) const;
  void SetPageSelectable(std::string_view w, std::string_view u, int page, bool selectable);

  // ---- Timer: a period > 0 starts (or re-arms) it while its window is open, 0 stops it.
  int TimerPeriod(std::string_view w, std::string_view u) const;
  void SetTimerPeriod(std::string_view w, std::string_view u, int periodMs);

  // ---- Grid and list view (rows, cells and the current row work on both kinds).
  int RowCount(std::string_view w, std::string_view u) const;
  int ColumnCount(std::string_view w, std::string_view u) const;
  // Cell text: a grid cell (row 0 is the header) or a list view cell. Out of range: ignored/"".
  std::string CellText(std::string_view w, std::string_view u, int row, int col) const;
  void SetCellText(std::string_view w, std::string_view u, int row, int col, std::string_view text);
  int CurrentRow(std::string_view w, std::string_view u) const;  // -1: none

  // ---- Grid.
  // Removes rows beyond the count or appends empty rows (keeping the cells that stay).
  void SetRowCount(std::string_view w, std::string_view u, int rows);
  void SetColumnCount(std::string_view w, std::string_view u, int cols);
  // An index at or beyond the column count is ignored.
  void SetColumnWidth(std::string_view w, std::string_view u, int col, int width);
  int ColumnWidth(std::string_view w, std::string_view u, int col) const;
  void SetTickColumn(std::string_view w, std::string_view u, int col, bool tickBox = true);
  bool IsTickColumn(std::string_view w, std::string_view u, int col) const;
  void SetCell(std::string_view w, std::string_view u, int row, int col, CellKind kind,
               std::string_view text, bool tick = false);
  void SetCellTick(std::string_view w, std::string_view u, int row, int col, bool tick);
  bool CellTick(std::string_view w, std::string_view u, int row, int col) const;
  bool CellIsTick(std::string_view w, std::string_view u, int row, int col) const;
  Color CellBackColor(std::string_view w, std::string_view u, int row, int col) const;
  Color CellTextColor(std::string_view w, std::string_view u, int row, int col) const;
  // Writes texts into row `row` from column 0 on (extra texts ignored) in one step; cells of
  // tick-box columns below the header keep their tick. With `back` also paints the whole row.
  void SetRowTexts(std::string_view w, std::string_view u, int row,
                   const std::vector<std::string>& texts, std::optional<Color> back = {});
  int CurrentColumn(std::string_view w, std::string_view u) const;
  void SetCurrentCell(std::string_view w, std::string_view u, int row, int col);
  // Paints the rectangle (inclusive), clipped to the existing rows and columns.
  void PaintBackground(std::string_view w, std::string_view u, int row1, int col1, int row2,
                       int col2, Color c);
  void PaintTextColor(std::string_view w, std::string_view u, int row1, int col1, int row2,
                      int col2, Color c);

  // ---- List view.
  // Inserts a row at `index` (0 = top, clamped to the end); returns its index, -1 on error.
  int InsertRow(std::string_view w, std::string_view u, int index,
                const std::vector<std::string>& cells = {});
  void DeleteRow(std::string_view w, std::string_view u, int row);
  void ClearRows(std::string_view w, std::string_view u);
  int FindRow(std::string_view w, std::string_view u, int col, std::string_view text) const;
  // Makes `row` the current row (-1: none). A change raises CurrentRowChanged, also when the
  // index stays but now designates another row.
  void SetCurrentRow(std::string_view w, std::string_view u, int row);
  std::vector<std::string> RowCells(std::string_view w, std::string_view u, int row) const;
  // Finds the first row whose cell `col` equals `key` and runs `fn` on it, all in one holding of
  // the model's mutex, so the row cannot move or vanish in between. Returns the row's index, or
  // -1 (and `fn` is not run) when no row matches. `fn` must not call the model.
  int WithRow(std::string_view w, std::string_view u, int col, std::string_view key,
              const std::function<void(ListRow&)>& fn);
  // Runs `fn` on the whole list in one holding of the mutex (e.g. delete every finished row).
  // `fn` must not call the model; use ListData::Insert/Delete so the current row stays right.
  void WithList(std::string_view w, std::string_view u, const std::function<void(ListData&)>& fn);

  // ---- Menu: asks the binding to show the menu at the pointer; the chosen item raises Click on
  // the menu unit with `index` = the item's index in the design's menu items.
  void ShowMenu(std::string_view w, std::string_view menu);
  std::vector<std::string> MenuItems(std::string_view w, std::string_view menu) const;

  // ---- Windows.
  // Creates the window afresh from its design and shows it non-modal; runs its Created handlers.
  void OpenMain(std::string_view w);
  // Creates the window afresh from its design, shows it modal over `owner` (its design owner
  // when empty), runs its Created handlers and returns once it is closed. On the window thread it
  // waits in a nested event loop; from a worker it posts the opening and waits. A window that is
  // already open is not opened again (returns at once, false).
  bool OpenModal(std::string_view w, std::string_view owner = {});
  void Close(std::string_view w);
  // The user asked to close (title-bar button): asks the close query if one is set, closes when
  // it agrees. Returns true when the window closed; false at once while Busy().
  bool RequestClose(std::string_view w);
  bool IsOpen(std::string_view w) const;
  std::string Owner(std::string_view w) const;
  std::string Title(std::string_view w) const;
  void SetTitle(std::string_view w, std::string_view title);
  int WindowWidth(std::string_view w) const;
  int WindowHeight(std::string_view w) const;
  void SetWindowHeight(std::string_view w, int height);

  // ---- Events.
  // Handlers of one (window, unit, kind) run in registration order. Unit empty for Created.
  int On(std::string_view w, std::string_view u, EventKind kind, EventHandler handler);
  void Off(int handlerId);
  // The close query of a window (the main window's close request): true lets it close.
  void SetCloseQuery(std::string_view w, std::function<bool()> query);
  // Runs the handlers of `e` on the window thread: at once when called there, else posted.
  void Raise(Event e);

  // ---- Input as the user makes it (the binding and tests): write the state, raise the event.
  // A disabled unit, or one whose window has a modal dialog open over it, takes no input:
  // these do nothing on it (Raise itself does not check). While Busy() every one of them, and
  // RequestClose, is dropped: the user's input is not taken during a wait, nor replayed after.
  void UserClick(std::string_view w, std::string_view u);              // check/radio also toggle
  void UserSelect(std::string_view w, std::string_view u, int index);  // drop-down
  void UserFocus(std::string_view w, std::string_view u, bool gained);
  void UserType(std::string_view w, std::string_view u, std::string_view text);  // new content
  void UserSelectPage(std::string_view w, std::string_view u, int page);  // refuses locked pages
  void UserSetCurrentRow(std::string_view w, std::string_view u, int row);
  void UserClickCell(std::string_view w, std::string_view u, int row, int col);
  void UserChooseMenuItem(std::string_view w, std::string_view menu, int index);

  // ---- Requests off the window thread.
  // Runs `work` on another thread and returns once it has finished. Called on the window
  // thread, the window meanwhile keeps drawing and running its timers and posted tasks but
  // takes no user input and shows the busy cursor; called on any other thread it just runs
  // `work` there.
  // Waits nest (a task run during one wait may start another); a modal window or message box
  // shown during a wait takes input as usual while it is open. An exception thrown by `work`
  // is thrown again here, after the wait has ended.
  void AwaitOffWindowThread(const std::function<void()>& work);
  // True while such a wait is under way on the window thread.
  bool Busy() const;

  // ---- Desktop services (run on the window thread; a worker waits for the answer).
  bool MessageBox(const MessageBoxRequest& request);
  bool MessageBox(std::string_view text, std::string_view caption = "提示",
                  MessageIcon icon = MessageIcon::Information,
                  MessageButtons buttons = MessageButtons::Ok,
                  std::string_view owner = "MainWindow");
  void SetClipboardText(std::string_view text);
  std::string ClipboardText();
  // False when no browser could be asked to open it.
  bool OpenUrl(std::string_view url);
  void PlaySound(std::string wavBytes);  // does not wait
  // A desktop notification and the tray's count of waiting numbers; neither waits, and without
  // a notification service nothing happens.
  void Notify(Notification notification);
  void SetWaitingCount(int count);
  // Runs `handler` on the window thread with the token of each notification the user clicks
  // (replacing the previous handler). It is not called once the model is gone.
  void SetNotificationHandler(std::function<void(const std::string& token)> handler);

  // Runs `fn` on the window thread and returns when it has run (at once when already there).
  void RunOnWindowThread(const std::function<void()>& fn);
  // On the window thread with input waiting: processes pending events. Elsewhere: nothing.
  void YieldIfInputPending();

  // ---- Observation (the binding).
  int Subscribe(Observer observer);
  void Unsubscribe(int id);
  // Bulk reads under the mutex; `fn` must not call the model.
  bool VisitUnit(std::string_view w, std::string_view u,
                 const std::function<void(const UnitState&)>& fn) const;
  bool VisitGrid(std::string_view w, std::string_view u,
                 const std::function<void(const GridData&)>& fn) const;
  bool VisitList(std::string_view w, std::string_view u,
                 const std::function<void(const ListData&)>& fn) const;
  UnitState Snapshot(std::string_view w, std::string_view u) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  WindowThread& thread_;
};

}  // namespace sms::ui
