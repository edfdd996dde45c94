/*
 * CellTableModel is a read-only Qt table model whose shape Qt sees changing only inside Refresh().
 * Refresh() clamps the snapshot, moves its copied rows into a per-row cache, and chooses between a
 * full reset and row inserts or removals followed by a repaint of every cell. data() and the other
 * queries read cells through CellAt(), which asks the subclass's SourceRow() for any row not yet
 * cached and keeps it until the next Refresh(). Last() hands back the applied snapshot for its
 * widths and current cell.
 */
#include "ui/qt/table_model.h"

#include "ui/qt/widgets.h"

#include <algorithm>

namespace sms::ui {

CellTableModel::CellTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CellTableModel::Refresh(Snapshot snap) {
  // Negative counts are clamped to zero, and the headers are padded or cut to the column count, so
  // later lookups by column stay in range.
  snap.rows = std::max(0, snap.rows);
  snap.columns = std::max(0, snap.columns);
  snap.headers.resize(std::size_t(snap.columns));
  // The copied rows are in place before any notification makes the view ask for them.
  rows_read_.clear();
  for (std::size_t i = 0; i < snap.cells.size(); ++i) {
    snap.cells[i].resize(std::size_t(snap.columns));
    // Each copied row is keyed by its view row. For example, first = 40 with three copied rows
    // gives the keys 40, 41 and 42.
    rows_read_.emplace(snap.first + int(i), std::move(snap.cells[i]));
  }
  snap.cells.clear();

  // A change in the column count resets the whole model, because only row changes can be announced
  // piecemeal. This also covers the first non-empty snapshot, since columns_ starts at 0.
  if (snap.columns != columns_) {
    beginResetModel();
    rows_ = snap.rows;
    columns_ = snap.columns;
    last_ = std::move(snap);
    endResetModel();
    return;
  }
  const int rows = snap.rows;
  // Header texts rarely change; telling the header when they did not would make it repaint.
  const bool headers_changed = snap.headers != last_.headers;
  last_ = std::move(snap);
  // Growth or shrinkage is announced at the end of the table. For example, rows_ = 5 and rows = 8
  // inserts rows 5..7, while rows = 3 removes rows 3..4. rows_ is changed between the begin and
  // end calls so that rowCount() matches the announcement.
  if (rows > rows_) {
    beginInsertRows(QModelIndex(), rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  } else if (rows < rows_) {
    beginRemoveRows(QModelIndex(), rows, rows_ - 1);
    rows_ = rows;
    endRemoveRows();
  }
  if (columns_ > 0) {
    if (headers_changed) emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
  }
}

// A cache miss reads the whole row once through SourceRow(). The cache is mutable because data()
// is const. Callers pass a column that checkIndex has kept below columns_, and every cached row is
// sized to that count.
const CellTableModel::Cell& CellTableModel::CellAt(int row, int column) const {
  auto it = rows_read_.find(row);
  if (it == rows_read_.end()) {
    std::vector<Cell> cells(static_cast<std::size_t>(columns_));
    SourceRow(row, cells);
    it = rows_read_.emplace(row, std::move(cells)).first;
  }
  return it->second[std::size_t(column)];
}

int CellTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int CellTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant CellTableModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      const Cell& cell = CellAt(index.row(), index.column());
      // A tick-box cell shows only its check state, never text.
      if (cell.tick) return {};
      return CaptionText(cell.text);
    }
    case Qt::CheckStateRole: {
      const Cell& cell = CellAt(index.row(), index.column());
      if (!cell.tick) return {};
      return *cell.tick ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::BackgroundRole: {
      const Cell& cell = CellAt(index.row(), index.column());
      if (!cell.background) return {};
      return *cell.background;
    }
    case Qt::ForegroundRole: {
      const Cell& cell = CellAt(index.row(), index.column());
      if (!cell.foreground) return {};
      return *cell.foreground;
    }
    default:
      return {};
  }
}

QVariant CellTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The section must be below both the column count and the header list size before it is used as
  // an index.
  if (section < 0 || section >= columns_ || std::size_t(section) >= last_.headers.size()) return {};
  return CaptionText(last_.headers[std::size_t(section)]);
}

Qt::ItemFlags CellTableModel::flags(const QModelIndex& index) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return Qt::NoItemFlags;
  }
  // Cells are selectable but never edited by the user; tick boxes change only when the program
  // writes them (a click is reported to the handlers, which decide).
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace sms::ui
