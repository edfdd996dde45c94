/*
 * Feeds the model's grid and list units into CellTableModel, either as row sources read on demand
 * or as snapshots of a range of rows. A grid keeps its header as row 0, so view row r reads grid
 * row r + 1 and the current row shifts by one; list rows map one to one. Every read goes through
 * VisitGrid or VisitList, and cells are copied out inside the visitor.
 */
#include "ui/qt/table_items.h"

#include "ui/qt/widgets.h"

namespace sms::ui {

namespace {

// Row 0 of a grid is its header: view row r is grid row r + 1.
CellTableModel::Cell CellOf(const GridData& g, const GridCell& c, std::size_t col) {
  CellTableModel::Cell cell;
  // A cell shows a tick when it is marked as one or its column is a tick-box column, and its text
  // otherwise. Only one of the two is set.
  if (c.isTick || (col < g.columns.size() && g.columns[col].tickBox)) {
    cell.tick = c.tick;
  } else {
    cell.text = c.text;
  }
  // kDefaultColor leaves the colour unset, so the view uses its own. Other values are BGR and are
  // converted.
  if (c.back != kDefaultColor) cell.background = ColourFromBgr(c.back);
  if (c.fore != kDefaultColor) cell.foreground = ColourFromBgr(c.fore);
  return cell;
}

class GridItemModel final : public CellTableModel {
 public:
  GridItemModel(FormCatalogue& model, std::string window, std::string unit, QObject* parent)
      : CellTableModel(parent), model_(model), window_(std::move(window)), unit_(std::move(unit)) {}

 protected:
  void SourceRow(int row, std::vector<Cell>& cells) const override {
    model_.VisitGrid(window_, unit_, [&](const GridData& g) {
      // Rows out of range leave the cells as they were. Example: with 5 grid rows (a header and 4
      // data rows), view row 3 reads grid row 4 and view row 4 is refused.
      if (row < 0 || row + 1 >= g.RowCount()) return;
      const std::vector<GridCell>& source = g.rows[std::size_t(row + 1)];
      // Copies as many columns as both the view's cells and the source row have.
      for (std::size_t col = 0; col < cells.size() && col < source.size(); ++col) {
        cells[col] = CellOf(g, source[col], col);
      }
    });
  }

 private:
  FormCatalogue& model_;
  std::string window_;
  std::string unit_;
};

class ListItemModel final : public CellTableModel {
 public:
  ListItemModel(FormCatalogue& model, std::string window, std::string unit, QObject* parent)
      : CellTableModel(parent), model_(model), window_(std::move(window)), unit_(std::move(unit)) {}

 protected:
  void SourceRow(int row, std::vector<Cell>& cells) const override {
    model_.VisitList(window_, unit_, [&](const ListData& l) {
      // A list has no header row, so view row r is list row r.
      if (row < 0 || row >= l.RowCount()) return;
      const ListRow& source = l.rows[std::size_t(row)];
      // Only text is filled in for list cells, never ticks or colours.
      for (std::size_t col = 0; col < cells.size(); ++col) cells[col].text = source.Cell(int(col));
    });
  }

 private:
  FormCatalogue& model_;
  std::string window_;
  std::string unit_;
};

}  // namespace

CellTableModel* MakeGridItemModel(FormCatalogue& model, std::string window, std::string unit,
                                  QObject* parent) {
  return new GridItemModel(model, std::move(window), std::move(unit), parent);
}

CellTableModel* MakeListItemModel(FormCatalogue& model, std::string window, std::string unit,
                                  QObject* parent) {
  return new ListItemModel(model, std::move(window), std::move(unit), parent);
}

void SnapshotGrid(const FormCatalogue& model, std::string_view window, std::string_view unit,
                  int first, int last, CellTableModel::Snapshot& out) {
  using Cell = CellTableModel::Cell;
  model.VisitGrid(window, unit, [&](const GridData& g) {
    // The header row is not counted, and an empty grid gives 0 rather than -1.
    out.rows = std::max(0, g.RowCount() - 1);
    out.columns = g.ColumnCount();
    for (std::size_t col = 0; col < g.columns.size(); ++col) {
      out.widths.push_back(g.columns[col].width);
      // Headers are the texts of row 0; with no rows at all they are empty.
      out.headers.push_back(g.RowCount() > 0 ? g.rows[0][col].text : std::string());
    }
    // Grid row 0 is the header, so it and -1 both map to -1; grid row 3 becomes view row 2.
    out.currentRow = g.currentRow >= 1 ? g.currentRow - 1 : -1;
    out.currentColumn = g.currentCol;
    out.first = first;
    // Rows run from first to last inclusive and are clipped to the row count, so out.cells[0] is
    // view row first.
    for (int row = first; row <= last && row < out.rows; ++row) {
      const std::vector<GridCell>& source = g.rows[std::size_t(row + 1)];
      std::vector<Cell>& cells = out.cells.emplace_back();
      for (std::size_t col = 0; col < source.size(); ++col) {
        cells.push_back(CellOf(g, source[col], col));
      }
    }
  });
}

void SnapshotList(const FormCatalogue& model, std::string_view window, std::string_view unit,
                  int first, int last, CellTableModel::Snapshot& out) {
  using Cell = CellTableModel::Cell;
  model.VisitList(window, unit, [&](const ListData& l) {
    out.rows = l.RowCount();
    out.columns = int(l.columns.size());
    for (const ColumnDecl& c : l.columns) {
      out.widths.push_back(c.width);
      out.headers.push_back(c.title);
    }
    // The list's current row is used as it is, and the current column is always 0.
    out.currentRow = l.current;
    out.currentColumn = 0;
    out.first = first;
    for (int row = first; row <= last && row < out.rows; ++row) {
      const ListRow& source = l.rows[std::size_t(row)];
      // Each row gets one text cell for each list column.
      std::vector<Cell>& cells = out.cells.emplace_back(l.columns.size());
      for (std::size_t col = 0; col < cells.size(); ++col) cells[col].text = source.Cell(int(col));
    }
  });
}

}  // namespace sms::ui
