// Grids and list views seen through CellTableModel: item models that read rows from the window
// model on demand, and the snapshots the reader thread takes for a batch.
#pragma once

#include <string>
#include <string_view>

#include "ui/model.h"
#include "ui/qt/table_model.h"

namespace sms::ui {

// Item models over one grid or list view of the model. Grid row 0 is its header: view row r is
// grid row r + 1.
CellTableModel* MakeGridItemModel(FormCatalogue& model, std::string window, std::string unit,
                                  QObject* parent);
CellTableModel* MakeListItemModel(FormCatalogue& model, std::string window, std::string unit,
                                  QObject* parent);

// Shape, headers, widths, current cell and the rows [first, last] of a table, in one visit of
// the model.
void SnapshotGrid(const FormCatalogue& model, std::string_view window, std::string_view unit,
                  int first, int last, CellTableModel::Snapshot& out);
void SnapshotList(const FormCatalogue& model, std::string_view window, std::string_view unit,
                  int first, int last, CellTableModel::Snapshot& out);

}  // namespace sms::ui
