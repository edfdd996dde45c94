/*
 * Holds fixed column layouts for the record grids of the main window and the recharge record
 * window, and writes them into the window model. SetUpGrid turns a GridSpec into model state: it
 * cuts the grid back to its header row, sets the column count and widths, writes the titles into
 * row 0 and marks tick-box columns. GridFiller then sizes a grid for a fill and writes it row by
 * row. Finish paints the background over the whole grid once, either when called or when the
 * filler is destroyed.
 */
#include "ui/grid_setup.h"

#include <algorithm>

#include "ui/model.h"

namespace sms::ui {

namespace {
constexpr std::string_view kMain = "MainWindow";
}

// Built once on first call; the returned reference stays valid for the rest of the program. A
// column given a third value of true is a tick-box column. A column with an empty title gets an
// empty header cell.
const std::vector<GridSpec>& MainWindowGrids() {
  static const std::vector<GridSpec> grids = {
      {kMain,
       "高级表格1",
       {{"序号", 70},
        {"收藏", 50, true},
        {"项目ID", 100},
        {"项目名称", 400},
        {"单价", 100},
        {"类型", 100}}},
      {kMain,
       "高级表格10",
       {{"项目", 320}, {"对接码", 180}, {"供卡状态", 80}, {"", 80}, {"", 80}, {"", 80}}},
      {kMain,
       "高级表格4",
       {{"序号", 50},
        {"已禁用", 50, true},
        {"对接码", 100},
        {"对接项目", 180},
        {"供卡状态", 185},
        {"项目价", 80},
        {"接入卡商", 60},
        {"类型", 60},
        {"已暂停", 50, true}}},
      {kMain,
       "高级表格2",
       {{"序号", 50}, {"加黑时间", 120}, {"项目ID", 360}, {"手机号", 85}, {"加黑原因", 200}}},
      {kMain,
       "高级表格6",
       {{"序号", 50},
        {"项目", 150},
        {"手机号", 120},
        {"运营商", 70},
        {"归属地", 70},
        {"对接码", 90},
        {"提取时间", 120},
        {"回码时间", 80},
        {"验证码", 120},
        {"短信内容", 120},
        {"备注", 90}}},
      {kMain,
       "高级表格7",
       {{"日期", 150}, {"项目", 350}, {"已回码数", 120}, {"未回码数", 100}, {"号码总数", 100}}},
      {kMain,
       "高级表格8",
       {{"序号", 50},
        {"结算时间", 120},
        {"项目", 245},
        {"手机号", 85},
        {"金额", 120},
        {"类型", 80},
        {"备注说明", 120}}},
      {kMain,
       "高级表格9",
       {{"日期", 120},
        {"项目", 400},
        {"收入合计", 100},
        {"支出合计", 100},
        {"（支出-收入）差", 100}}},
  };
  return grids;
}

const GridSpec& RechargeRecordGrid() {
  static const GridSpec grid = {"RechargeRecordWindow",
                                "高级表格1",
                                {{"序号", 50},
                                 {"充值时间", 120},
                                 {"交易号", 320},
                                 {"金额", 100},
                                 {"充值类型", 80},
                                 {"备注", 80}}};
  return grid;
}

// The row count is set to 1, which drops any earlier data rows and leaves only the header. The
// counts are set before any widths or cells are written, so row 0 and columns 0 to cols-1 exist by
// then.
void SetUpGrid(FormCatalogue& model, const GridSpec& layout) {
  const int cols = static_cast<int>(layout.columns.size());
  model.SetRowCount(layout.window, layout.unit, 1);
  model.SetColumnCount(layout.window, layout.unit, cols);
  for (int c = 0; c < cols; ++c) {
    model.SetColumnWidth(layout.window, layout.unit, c,
                         layout.columns[static_cast<std::size_t>(c)].width);
  }
  for (int c = 0; c < cols; ++c) {
    model.SetCell(layout.window, layout.unit, 0, c, CellKind::Text,
                  layout.columns[static_cast<std::size_t>(c)].title);
  }
  for (int c = 0; c < cols; ++c) {
    if (layout.columns[static_cast<std::size_t>(c)].tickBox) {
      model.SetTickColumn(layout.window, layout.unit, c, true);
    }
  }
}

void GridSetup(FormCatalogue& model) {
  for (const auto& g : MainWindowGrids()) SetUpGrid(model, g);
}

void SetUpRechargeRecordGrid(FormCatalogue& model) {
  SetUpGrid(model, RechargeRecordGrid());
}

// For example, id "12" and name "abc" give "[12]abc".
std::string ProjectCellText(std::string_view id, std::string_view name) {
  std::string s = "[";
  s += id;
  s += "]";
  s += name;
  return s;
}

GridFiller::GridFiller(FormCatalogue& model, std::string_view window, std::string_view unit,
                       int dataRows, int extraRows)
    : model_(model), window_(window), unit_(unit) {
  // One header row plus the data and extra rows, with negative counts treated as zero. For
  // example, dataRows 5 and extraRows -2 give 6 rows.
  model_.SetRowCount(window_, unit_, 1 + std::max(dataRows, 0) + std::max(extraRows, 0));
}

GridFiller::~GridFiller() {
  Finish();
}

void GridFiller::WriteRow(int row, const std::vector<std::string>& texts) {
  // Painting only the new row keeps a fill linear; Finish() paints the whole grid once, which
  // leaves the same colours as repainting everything after every row would.
  model_.SetRowTexts(window_, unit_, row, texts, RecordGridBackground);
  model_.YieldIfInputPending();
}

void GridFiller::WriteTick(int row, int col, bool tick) {
  model_.SetCellTick(window_, unit_, row, col, tick);
}

// The flag makes a second call do nothing, so an explicit Finish followed by the destructor paints
// only once.
void GridFiller::Finish() {
  if (finished_) return;
  finished_ = true;
  // Covers every cell from (0,0) to the last row and column, header included.
  model_.PaintBackground(window_, unit_, 0, 0, model_.RowCount(window_, unit_) - 1,
                         model_.ColumnCount(window_, unit_) - 1, RecordGridBackground);
}

}  // namespace sms::ui
