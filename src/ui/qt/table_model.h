// A Qt item model over a table kept in the window model. Views read cells straight from the
// window model (only the visible ones are ever read); the row and column counts Qt sees are
// cached and change only in Refresh(), with the proper notifications, so workers that resize the
// table in between never confuse a view.
#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include <optional>
#include <string>

class CellTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CellTableModel(QObject* parent = nullptr);

  // Brings the cached shape in line with the source and repaints every cell. GUI thread.
  void Refresh();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 protected:
  struct Cell {
    std::string text;
    std::optional<bool> tick;  // set for a tick-box cell
    std::optional<QColor> background;
    std::optional<QColor> foreground;
  };
  // The source's current shape (rows shown, excluding any header row) and contents. A cell
  // asked for beyond the source's current shape must come back empty.
  virtual int SourceRows() const = 0;
  virtual int SourceColumns() const = 0;
  virtual Cell SourceCell(int row, int column) const = 0;
  virtual std::string SourceHeader(int column) const = 0;

 private:
  int rows_ = 0;
  int columns_ = 0;
};
