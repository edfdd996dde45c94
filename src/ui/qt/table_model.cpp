#include "ui/qt/table_model.h"

#include "ui/qt/widgets.h"

CellTableModel::CellTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CellTableModel::Refresh() {
  const int rows = std::max(0, SourceRows());
  const int columns = std::max(0, SourceColumns());
  if (columns != columns_) {
    beginResetModel();
    rows_ = rows;
    columns_ = columns;
    endResetModel();
    return;
  }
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
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
  }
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
      const Cell cell = SourceCell(index.row(), index.column());
      if (cell.tick) return {};
      return CaptionText(cell.text);
    }
    case Qt::CheckStateRole: {
      const Cell cell = SourceCell(index.row(), index.column());
      if (!cell.tick) return {};
      return *cell.tick ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::BackgroundRole: {
      const Cell cell = SourceCell(index.row(), index.column());
      if (!cell.background) return {};
      return *cell.background;
    }
    case Qt::ForegroundRole: {
      const Cell cell = SourceCell(index.row(), index.column());
      if (!cell.foreground) return {};
      return *cell.foreground;
    }
    default:
      return {};
  }
}

QVariant CellTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= columns_) return {};
  return CaptionText(SourceHeader(section));
}

Qt::ItemFlags CellTableModel::flags(const QModelIndex& index) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return Qt::NoItemFlags;
  }
  // Cells are selectable but never edited by the user; tick boxes change only when the program
  // writes them (a click is reported to the handlers, which decide).
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
