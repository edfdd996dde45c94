// A Qt item model over a table kept in the window model.
//
// Workers may write the window model's tables without pause, so the window thread does not read
// them while it redraws: Refresh() takes a snapshot (shape, header, column widths, current cell
// and the rows in sight) read elsewhere in one visit of the model, and the view draws from that
// copy. Rows the view asks for later (after scrolling) are read one row per visit and kept until
// the next Refresh(). The row and column counts Qt sees change only in Refresh(), with the
// proper notifications, so workers that resize the table in between never confuse a view.
#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sms::ui {

class CellTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Cell {
    std::string text;
    std::optional<bool> tick;  // set for a tick-box cell
    std::optional<QColor> background;
    std::optional<QColor> foreground;
  };
  struct Snapshot {
    int rows = 0;  // rows shown, excluding any header row
    int columns = 0;
    std::vector<std::string> headers;
    std::vector<int> widths;  // 0 hides a column
    int currentRow = -1;      // in view rows; -1 none
    int currentColumn = -1;
    int first = 0;                        // first row copied into `cells`
    std::vector<std::vector<Cell>> cells;  // rows first.. (each sized to `columns`)
  };

  explicit CellTableModel(QObject* parent = nullptr);

  // Brings the model in line with a snapshot of the source and repaints every cell. GUI thread.
  void Refresh(Snapshot snap);
  // The last snapshot applied (its widths and current cell; its rows moved into the cache).
  const Snapshot& Last() const { return last_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 protected:
  // Fills `cells` (already sized to the column count) with the cells of `row`; a row beyond the
  // source's current shape leaves them empty.
  virtual void SourceRow(int row, std::vector<Cell>& cells) const = 0;

 private:
  const Cell& CellAt(int row, int column) const;

  int rows_ = 0;
  int columns_ = 0;
  Snapshot last_;
  mutable std::unordered_map<int, std::vector<Cell>> rows_read_;
};

}  // namespace sms::ui
