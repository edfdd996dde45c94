// Grids and list views: rows, cells, tick-box columns, colours and the current row.
#include <algorithm>
#include <utility>

#include "ui/model.h"
#include "ui/model_impl.h"

namespace sms::ui {

namespace {
const std::string kEmpty;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Rows of a list view.

const std::string& ListRow::Cell(int col) const {
  // Any column outside the row, including a negative one, yields the shared empty string, so
  // callers get a reference without a temporary and need no range check of their own.
  if (col < 0 || col >= static_cast<int>(cells.size())) return kEmpty;
  return cells[static_cast<std::size_t>(col)];
}

// Writing past the end grows the row to fit, e.g. a row of 2 cells given column 4 becomes 5 cells
// long, with cells 2 and 3 left empty; a negative column is ignored.
void ListRow::SetCell(int col, std::string_view text) {
  if (col < 0) return;
  if (col >= static_cast<int>(cells.size())) cells.resize(static_cast<std::size_t>(col) + 1);
  cells[static_cast<std::size_t>(col)].assign(text);
}

// Linear scan from the top: the index of the first row whose cell in that column equals the text,
// or -1 when no row matches.
int ListData::Find(int col, std::string_view text) const {
  for (int i = 0; i < RowCount(); ++i) {
    if (rows[static_cast<std::size_t>(i)].Cell(col) == text) return i;
  }
  return -1;
}

// The index is clamped rather than rejected: on 3 rows, 10 becomes 3 (append) and -5 becomes 0;
// the returned value is where the row actually went.
int ListData::Insert(int index) {
  index = std::clamp(index, 0, RowCount());
  ListRow row;
  // Ids come from a counter that Delete and Clear never reset, so a removed row's id is not handed
  // out again and an id names one row for the life of the list.
  row.id = nextId++;
  // A new row starts with one empty cell per column, so Cell and SetCell within the column range
  // need no growth.
  row.cells.resize(columns.size());
  rows.insert(rows.begin() + index, std::move(row));
  // Keeps current on the same row: with current 2, inserting at 2 moves it to 3. A current of -1
  // is never shifted because the clamped index is at least 0.
  if (current >= index) ++current;
  return index;
}

// Out-of-range indexes are ignored. Removing the current row leaves no current row; removing a row
// above it shifts it down by one so it still names the same row.
void ListData::Delete(int index) {
  if (index < 0 || index >= RowCount()) return;
  rows.erase(rows.begin() + index);
  if (current == index) {
    current = -1;
  } else if (current > index) {
    --current;
  }
}

// Only rows and the current row are reset; the id counter keeps counting.
void ListData::Clear() {
  rows.clear();
  current = -1;
}

// 0 when no row is current or the current index is stale.
std::uint64_t ListData::CurrentId() const {
  if (current < 0 || current >= RowCount()) return 0;
  return rows[static_cast<std::size_t>(current)].id;
}

// Clamps each corner to the grid without reordering them; if r1 ends up above r2 (or c1 above c2)
// the rectangle is empty, which is also what an empty grid gives (r2 = -1).
void FormCatalogue::Impl::ClipRect(const GridData& g, int& r1, int& c1, int& r2, int& c2) {
  r1 = std::max(r1, 0);
  c1 = std::max(c1, 0);
  r2 = std::min(r2, g.RowCount() - 1);
  c2 = std::min(c2, g.ColumnCount() - 1);
}

// Negative counts become 0. Rows kept from before are untouched; only rows added past the old size
// are filled.
void FormCatalogue::Impl::ResizeRows(GridData& g, int rows) {
  rows = std::max(rows, 0);
  const std::size_t old = g.rows.size();
  g.rows.resize(static_cast<std::size_t>(rows));
  for (std::size_t r = old; r < g.rows.size(); ++r) {
    g.rows[r].resize(g.columns.size());
    // Row 0 is the header row; it keeps text cells even in tick-box columns.
    if (r == 0) continue;
    for (std::size_t c = 0; c < g.columns.size(); ++c) g.rows[r][c].isTick = g.columns[c].tickBox;
  }
  // Shrinking below the current row clears both current row and column, e.g. currentRow 5 with a
  // new count of 5.
  if (g.currentRow >= rows) {
    g.currentRow = -1;
    g.currentCol = -1;
  }
}

// Every row, header included, is resized to the new column count, so a row's cell count always
// equals the column count after this.
void FormCatalogue::Impl::ResizeColumns(GridData& g, int cols) {
  cols = std::max(cols, 0);
  g.columns.resize(static_cast<std::size_t>(cols));
  for (auto& row : g.rows) row.resize(g.columns.size());
  // A current column cut off by the shrink clears the whole current cell, not just the column.
  if (g.currentCol >= cols) {
    g.currentRow = -1;
    g.currentCol = -1;
  }
}

// Compares row ids rather than indexes: a row inserted above the current one shifts its index but
// keeps its id, so no change is raised. `before` must be taken with CurrentId before the list is
// changed. The event carries the new index, -1 when nothing is current.
void FormCatalogue::Impl::ListCurrentChanged(std::string_view w, std::string_view u,
                                             const ListData& l, std::uint64_t before, Batch& b) {
  if (l.CurrentId() == before) return;
  b.changes.push_back(UnitChange(w, u, ChangeKind::ListCurrent));
  Event e;
  e.kind = EventKind::CurrentRowChanged;
  e.window = std::string(w);
  e.unit = std::string(u);
  e.row = l.current;
  b.events.push_back(std::move(e));
}

// ---- grid and list view

int FormCatalogue::RowCount(std::string_view w, std::string_view u) const {
  // Any unit that is not a list view is read as a grid; 0 is Read's fallback value.
  return impl_->Read(w, u, 0, [](const UnitState& s) {
    return s.kind == UnitKind::ListView ? s.list.RowCount() : s.grid.RowCount();
  });
}
int FormCatalogue::ColumnCount(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, 0, [](const UnitState& s) {
    return s.kind == UnitKind::ListView ? static_cast<int>(s.list.columns.size())
                                        : s.grid.ColumnCount();
  });
}
std::string FormCatalogue::CellText(std::string_view w, std::string_view u, int row,
                                    int col) const {
  // List rows tolerate any column through Cell; grid cells must pass Has.
  return impl_->Read(w, u, std::string(), [&](const UnitState& s) {
    if (s.kind == UnitKind::ListView) {
      if (row < 0 || row >= s.list.RowCount()) return std::string();
      return s.list.rows[static_cast<std::size_t>(row)].Cell(col);
    }
    if (!s.grid.Has(row, col)) return std::string();
    return s.grid.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].text;
  });
}
// For a list view the row must exist, but the column may lie past the row's end and the row grows
// to fit. Any other unit goes through SetCell as a text cell, which also turns a tick cell back
// into a text cell.
void FormCatalogue::SetCellText(std::string_view w, std::string_view u, int row, int col,
                                std::string_view text) {
  if (Kind(w, u) == UnitKind::ListView) {
    impl_->WriteList(w, u, [&](ListData& l, Impl::Batch& b) {
      if (row < 0 || row >= l.RowCount() || col < 0) return;
      l.rows[static_cast<std::size_t>(row)].SetCell(col, text);
      Change c = impl_->UnitChange(w, u, ChangeKind::ListRowChanged);
      c.row = row;
      c.col = col;
      b.changes.push_back(c);
    });
    return;
  }
  SetCell(w, u, row, col, CellKind::Text, text);
}
int FormCatalogue::CurrentRow(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, -1, [](const UnitState& s) {
    return s.kind == UnitKind::ListView ? s.list.current : s.grid.currentRow;
  });
}

// ---- grid

void FormCatalogue::SetRowCount(std::string_view w, std::string_view u, int rows) {
  // The shape change is recorded even when the count is unchanged.
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    Impl::ResizeRows(g, rows);
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::GridShape));
  });
}
void FormCatalogue::SetColumnCount(std::string_view w, std::string_view u, int cols) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    Impl::ResizeColumns(g, cols);
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::GridShape));
  });
}
void FormCatalogue::SetColumnWidth(std::string_view w, std::string_view u, int col, int width) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    // Only the column index is checked; the width is stored as given.
    if (col < 0 || col >= g.ColumnCount()) return;
    g.columns[static_cast<std::size_t>(col)].width = width;
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::GridShape));
  });
}
int FormCatalogue::ColumnWidth(std::string_view w, std::string_view u, int col) const {
  return impl_->Read(w, u, 0, [&](const UnitState& s) {
    if (s.kind == UnitKind::ListView) {
      return col >= 0 && col < static_cast<int>(s.list.columns.size())
                 ? s.list.columns[static_cast<std::size_t>(col)].width
                 : 0;
    }
    return col >= 0 && col < s.grid.ColumnCount()
               ? s.grid.columns[static_cast<std::size_t>(col)].width
               : 0;
  });
}
// The column flag and the isTick flag of every data cell are set together, so ResizeRows and this
// method agree on what a data cell in the column is.
void FormCatalogue::SetTickColumn(std::string_view w, std::string_view u, int col, bool tickBox) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    if (col < 0 || col >= g.ColumnCount()) return;
    g.columns[static_cast<std::size_t>(col)].tickBox = tickBox;
    // The header row keeps its title; every data cell of the column shows a tick box.
    for (std::size_t r = 1; r < g.rows.size(); ++r) {
      g.rows[r][static_cast<std::size_t>(col)].isTick = tickBox;
    }
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::GridShape));
    // More than one row means at least one data row below the header; the change covers rows 1 to
    // the last, e.g. 4 rows give rows 1 to 3.
    if (g.RowCount() > 1) {
      Change c = impl_->UnitChange(w, u, ChangeKind::GridCells);
      c.row = 1;
      c.row2 = g.RowCount() - 1;
      c.col = c.col2 = col;
      b.changes.push_back(c);
    }
  });
}
bool FormCatalogue::IsTickColumn(std::string_view w, std::string_view u, int col) const {
  // Reads the grid part whatever the unit kind.
  return impl_->Read(w, u, false, [&](const UnitState& s) {
    return col >= 0 && col < s.grid.ColumnCount() &&
           s.grid.columns[static_cast<std::size_t>(col)].tickBox;
  });
}
// The kind decides the cell's isTick flag, so writing text turns a tick cell into a text cell and
// the reverse. Text is left alone when a tick is written, and the tick when text is written. An
// out-of-range cell records no change.
void FormCatalogue::SetCell(std::string_view w, std::string_view u, int row, int col, CellKind kind,
                            std::string_view text, bool tick) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    if (!g.Has(row, col)) return;
    GridCell& cell = g.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    cell.isTick = kind == CellKind::TickBox;
    if (cell.isTick) {
      cell.tick = tick;
    } else {
      cell.text.assign(text);
    }
    Change c = impl_->UnitChange(w, u, ChangeKind::GridCells);
    c.row = c.row2 = row;
    c.col = c.col2 = col;
    b.changes.push_back(c);
  });
}
void FormCatalogue::SetCellTick(std::string_view w, std::string_view u, int row, int col,
                                bool tick) {
  SetCell(w, u, row, col, CellKind::TickBox, {}, tick);
}
// Returns the stored tick even for a cell that currently shows text.
bool FormCatalogue::CellTick(std::string_view w, std::string_view u, int row, int col) const {
  return impl_->Read(w, u, false, [&](const UnitState& s) {
    return s.grid.Has(row, col) &&
           s.grid.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].tick;
  });
}
bool FormCatalogue::CellIsTick(std::string_view w, std::string_view u, int row, int col) const {
  return impl_->Read(w, u, false, [&](const UnitState& s) {
    return s.grid.Has(row, col) &&
           s.grid.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].isTick;
  });
}
Color FormCatalogue::CellBackColor(std::string_view w, std::string_view u, int row, int col) const {
  return impl_->Read(w, u, kDefaultColor, [&](const UnitState& s) {
    return s.grid.Has(row, col)
               ? s.grid.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].back
               : kDefaultColor;
  });
}
Color FormCatalogue::CellTextColor(std::string_view w, std::string_view u, int row, int col) const {
  return impl_->Read(w, u, kDefaultColor, [&](const UnitState& s) {
    return s.grid.Has(row, col)
               ? s.grid.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].fore
               : kDefaultColor;
  });
}
// Copies at most one text per column: extra texts are dropped and missing ones leave cells as they
// were. Data rows skip tick-box columns while the header row takes every text. With 3 columns,
// column 1 a tick-box column, row 2 and texts a, b, c, d, only cells 0 and 2 are written.
void FormCatalogue::SetRowTexts(std::string_view w, std::string_view u, int row,
                                const std::vector<std::string>& texts, std::optional<Color> back) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    // Zero columns return here, which keeps col2 below from becoming -1.
    if (row < 0 || row >= g.RowCount() || g.ColumnCount() == 0) return;
    auto& cells = g.rows[static_cast<std::size_t>(row)];
    const std::size_t n = std::min(texts.size(), cells.size());
    for (std::size_t c = 0; c < n; ++c) {
      if (row > 0 && g.columns[c].tickBox) continue;
      cells[c].text = texts[c];
      cells[c].isTick = false;
    }
    // The background, when given, covers every cell of the row, tick cells included.
    if (back) {
      for (auto& cell : cells) cell.back = *back;
    }
    Change c = impl_->UnitChange(w, u, ChangeKind::GridCells);
    c.row = c.row2 = row;
    c.col = 0;
    c.col2 = g.ColumnCount() - 1;
    b.changes.push_back(c);
  });
}
int FormCatalogue::CurrentColumn(std::string_view w, std::string_view u) const {
  return impl_->Read(w, u, -1, [](const UnitState& s) { return s.grid.currentCol; });
}
void FormCatalogue::SetCurrentCell(std::string_view w, std::string_view u, int row, int col) {
  impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
    // An invalid cell clears the current cell rather than being ignored; the change is recorded
    // either way.
    if (g.Has(row, col)) {
      g.currentRow = row;
      g.currentCol = col;
    } else {
      g.currentRow = g.currentCol = -1;
    }
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::GridCurrent));
  });
}
void FormCatalogue::PaintBackground(std::string_view w, std::string_view u, int row1, int col1,
                                    int row2, int col2, Color color) {
  // The member pointer chooses which colour field PaintCells writes.
  impl_->PaintCells(w, u, row1, col1, row2, col2, &GridCell::back, color);
}
void FormCatalogue::PaintTextColor(std::string_view w, std::string_view u, int row1, int col1,
                                   int row2, int col2, Color color) {
  impl_->PaintCells(w, u, row1, col1, row2, col2, &GridCell::fore, color);
}

// ---- list view

int FormCatalogue::InsertRow(std::string_view w, std::string_view u, int index,
                             const std::vector<std::string>& cells) {
  // Stays -1 when the callback does not run.
  int at = -1;
  impl_->WriteList(w, u, [&](ListData& l, Impl::Batch& b) {
    // Compares indexes, so an insert above the current row counts as a current-row change here,
    // unlike in ListCurrentChanged, which compares ids.
    const int currentBefore = l.current;
    at = l.Insert(index);
    auto& row = l.rows[static_cast<std::size_t>(at)];
    // More texts than columns make the row longer than the column list.
    for (std::size_t c = 0; c < cells.size(); ++c) row.SetCell(static_cast<int>(c), cells[c]);
    Change c = impl_->UnitChange(w, u, ChangeKind::ListInserted);
    c.row = at;
    b.changes.push_back(c);
    if (l.current != currentBefore)
      b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::ListCurrent));
  });
  return at;
}
void FormCatalogue::DeleteRow(std::string_view w, std::string_view u, int row) {
  impl_->WriteList(w, u, [&](ListData& l, Impl::Batch& b) {
    if (row < 0 || row >= l.RowCount()) return;
    const int currentBefore = l.current;
    l.Delete(row);
    Change c = impl_->UnitChange(w, u, ChangeKind::ListDeleted);
    c.row = row;
    b.changes.push_back(c);
    // A ListCurrent change is recorded only when the current row shifted up; deleting the current
    // row itself leaves current at -1 and records none.
    if (l.current != currentBefore && l.current >= 0) {
      b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::ListCurrent));
    }
  });
}
void FormCatalogue::ClearRows(std::string_view w, std::string_view u) {
  impl_->WriteList(w, u, [&](ListData& l, Impl::Batch& b) {
    l.Clear();
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::ListReset));
  });
}
int FormCatalogue::FindRow(std::string_view w, std::string_view u, int col,
                           std::string_view text) const {
  // Always searches the list part, whatever the unit kind.
  return impl_->Read(w, u, -1, [&](const UnitState& s) { return s.list.Find(col, text); });
}
void FormCatalogue::SetCurrentRow(std::string_view w, std::string_view u, int row) {
  if (Kind(w, u) == UnitKind::Grid) {
    impl_->WriteGrid(w, u, [&](GridData& g, Impl::Batch& b) {
      // A valid row keeps the current column as it was; an invalid one clears both.
      g.currentRow = row >= 0 && row < g.RowCount() ? row : -1;
      if (g.currentRow < 0) g.currentCol = -1;
      b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::GridCurrent));
    });
    return;
  }
  // The list's current row is set without recording any change.
  impl_->WriteList(w, u, [&](ListData& l, Impl::Batch&) {
    l.current = row >= 0 && row < l.RowCount() ? row : -1;
  });
}
std::vector<std::string> FormCatalogue::RowCells(std::string_view w, std::string_view u,
                                                 int row) const {
  return impl_->Read(w, u, std::vector<std::string>(), [&](const UnitState& s) {
    if (row < 0 || row >= s.list.RowCount()) return std::vector<std::string>();
    // A copy of the row's cells, which may be longer than the column list.
    return s.list.rows[static_cast<std::size_t>(row)].cells;
  });
}
// fn runs only on the first row whose cell in col equals key, and that row is reported as changed;
// -1 means no row matched and fn was not called.
int FormCatalogue::WithRow(std::string_view w, std::string_view u, int col, std::string_view key,
                           const std::function<void(ListRow&)>& fn) {
  int found = -1;
  impl_->WriteList(w, u, [&](ListData& l, Impl::Batch& b) {
    found = l.Find(col, key);
    if (found < 0) return;
    fn(l.rows[static_cast<std::size_t>(found)]);
    Change c = impl_->UnitChange(w, u, ChangeKind::ListRowChanged);
    c.row = found;
    b.changes.push_back(c);
  });
  return found;
}
void FormCatalogue::WithList(std::string_view w, std::string_view u,
                             const std::function<void(ListData&)>& fn) {
  impl_->WriteList(w, u, [&](ListData& l, Impl::Batch& b) {
    fn(l);
    // fn may remove rows, so a current row now past the end is cleared; the whole list is then
    // reported as reset.
    if (l.current >= l.RowCount()) l.current = -1;
    b.changes.push_back(impl_->UnitChange(w, u, ChangeKind::ListReset));
  });
}

}  // namespace sms::ui
