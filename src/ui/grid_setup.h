// Grid columns and the conventions every grid filler follows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/catalogue_decl.h"

namespace sms::ui {

class FormCatalogue;

// Painted over every cell of a filled record grid.
inline constexpr Color RecordGridBackground = 0xECECEC;

struct GridColumnSpec {
  std::string_view title;
  int width;
  bool tickBox = false;
};

struct GridSpec {
  std::string_view window;
  std::string_view unit;
  std::vector<GridColumnSpec> columns;
};

// The grids of the main window in set-up order, and the recharge record grid.
const std::vector<GridSpec>& MainWindowGrids();
const GridSpec& RechargeRecordGrid();

// Gives one grid its columns: row count 1, column count, widths, header texts, tick-box columns.
void SetUpGrid(FormCatalogue& model, const GridSpec& layout);
// Every grid of the main window (run once at start-up, on a worker).
void GridSetup(FormCatalogue& model);
// The grid of RechargeRecordWindow (when that window opens, on a worker).
void SetUpRechargeRecordGrid(FormCatalogue& model);

// "[" + project id + "]" + project name, as the project columns show it.
std::string ProjectCellText(std::string_view id, std::string_view name);

// Fills a grid from a reply, row by row:
//   GridFiller fill(model, "MainWindow", "高级表格6", n);   // row count = n + 1 (+ extra rows)
//   for (...) fill.WriteRow(i + 1, {std::to_string(i + 1), ...});
//   fill.Finish();                                        // also done by the destructor
// Each written row is painted RecordGridBackground as it is written and the whole grid once more
// at the end, so filling n rows costs O(n) cell writes and leaves every cell, header included,
// painted. After each row the filler yields to pending input when it runs on the window thread.
class GridFiller {
 public:
  GridFiller(FormCatalogue& model, std::string_view window, std::string_view unit, int dataRows,
             int extraRows = 0);
  ~GridFiller();
  GridFiller(const GridFiller&) = delete;
  GridFiller& operator=(const GridFiller&) = delete;

  // Writes `texts` from column 0 on, paints the row, yields to pending input.
  void WriteRow(int row, const std::vector<std::string>& texts);
  // A tick-box cell of a row (write it before WriteRow of the next row).
  void WriteTick(int row, int col, bool tick);
  // Paints the whole grid RecordGridBackground; later calls do nothing.
  void Finish();

 private:
  FormCatalogue& model_;
  std::string window_;
  std::string unit_;
  bool finished_ = false;
};

}  // namespace sms::ui
