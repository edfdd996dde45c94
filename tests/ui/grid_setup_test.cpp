/*
 * Checks that grid setup leaves every main-window grid and the recharge-record grid with a header
 * row only, carrying the titles, widths and tick columns of its GridSpec. It also checks that
 * GridFiller writes rows in a bounded number of cell updates. The fixture builds a small catalogue
 * of just those grids, and ExpectSetUp compares each grid with its layout. The fill tests count
 * cells through change notifications, check ticks and a totals row, and check that posted
 * window-thread work runs during a fill with pending input but never when filling from a worker.
 * The last test runs setup on the full client catalogue.
 */
#include "ui/grid_setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/manual_window_thread.h"
#include "support/scripted_services.h"
#include "support/unknown_names.h"
#include "ui/model.h"

using namespace sms::ui;

namespace {

std::vector<WindowDecl> GridCatalogue() {
  WindowDecl main{"MainWindow", "", 859, 624, "", {}};
  for (const auto& g : MainWindowGrids()) {
    UnitDecl u;
    u.name = std::string(g.unit);
    u.kind = UnitKind::Grid;
    main.units.push_back(u);
  }
  WindowDecl records{"RechargeRecordWindow", "", 775, 460, "MainWindow", {}};
  UnitDecl grid;
  grid.name = "高级表格1";
  grid.kind = UnitKind::Grid;
  records.units.push_back(grid);
  return {main, records};
}

class GridSetupTest : public ::testing::Test {
 protected:
  FailOnUnknownNames failOnUnknownNames;  // first: outlives the model
  ManualWindowThread thread;
  ScriptedServices services;
  // Members are built in declaration order, so the model is constructed after the thread and
  // services it takes and destroyed before them.
  FormCatalogue model{GridCatalogue(), thread, services.Get()};

  // The column count is an ASSERT so that a mismatch stops the test before the loop indexes past
  // the model's columns.
  void ExpectSetUp(const GridSpec& layout) {
    SCOPED_TRACE(std::string(layout.unit));
    const int cols = static_cast<int>(layout.columns.size());
    EXPECT_EQ(model.RowCount(layout.window, layout.unit), 1) << "header row only";
    ASSERT_EQ(model.ColumnCount(layout.window, layout.unit), cols);
    for (int c = 0; c < cols; ++c) {
      const auto& col = layout.columns[static_cast<std::size_t>(c)];
      EXPECT_EQ(model.CellText(layout.window, layout.unit, 0, c), col.title) << c;
      EXPECT_EQ(model.ColumnWidth(layout.window, layout.unit, c), col.width) << c;
      EXPECT_EQ(model.IsTickColumn(layout.window, layout.unit, c), col.tickBox) << c;
    }
  }
};

TEST_F(GridSetupTest, EveryMainWindowGridShowsOnlyItsHeaderAfterSetUpOnAWorker) {
  // Stray columns and rows are set first so the test shows setup resets a grid rather than
  // building on what it holds.
  model.SetColumnCount("MainWindow", "高级表格6", 2);
  model.SetRowCount("MainWindow", "高级表格6", 9);  // leftovers are dropped
  // Setup runs on a plain std::thread, off the window thread, and is joined before any check reads
  // the model.
  std::thread worker([&] { GridSetup(model); });
  worker.join();
  // Fixing the count at eight keeps the loop below from passing with an empty table.
  ASSERT_EQ(MainWindowGrids().size(), 8u);
  for (const auto& g : MainWindowGrids()) ExpectSetUp(g);
  // The tick-box columns of the docking grid are "已禁用" and "已暂停".
  EXPECT_TRUE(model.IsTickColumn("MainWindow", "高级表格4", 1));
  EXPECT_TRUE(model.IsTickColumn("MainWindow", "高级表格4", 8));

  SetUpRechargeRecordGrid(model);
  ExpectSetUp(RechargeRecordGrid());
  EXPECT_EQ(model.ColumnWidth("RechargeRecordWindow", "高级表格1", 2), 320);
}

// Cells painted or written per fill, counted from the model's change notifications.
struct CellCounter {
  std::atomic<long> cells{0};
  void operator()(const Change& c) {
    if (c.kind == ChangeKind::GridCells) {
      // Bounds are inclusive, so a single row across 11 columns (row == row2, col 0 to 10) adds 1
      // * 11 = 11; the product is taken in long.
      cells += static_cast<long>(c.row2 - c.row + 1) * (c.col2 - c.col + 1);
    }
  }
};

TEST_F(GridSetupTest, FillingCostsLinearCellWritesAndPaintsTheWholeGrid) {
  const GridSpec& layout = MainWindowGrids()[4];  // 高级表格6, 11 columns
  SetUpGrid(model, layout);
  CellCounter counter;
  model.Subscribe([&](const Change& c) { counter(c); });
  const long cols = static_cast<long>(layout.columns.size());
  // With n = 0 the fill still paints the header-only grid once. For n = 400 and 11 columns the
  // bound is 11 * 801 = 8811 cells.
  for (int n : {0, 50, 400}) {
    SCOPED_TRACE(n);
    counter.cells = 0;
    {
      // The filler's scope closes below, so the final whole-grid paint happens before the counts
      // are read.
      GridFiller fill(model, layout.window, layout.unit, n);
      for (int i = 1; i <= n; ++i) {
        fill.WriteRow(i, {std::to_string(i), ProjectCellText("1001", "微信"), "13800000000"});
      }
    }
    // Each row once as it is written and the whole grid once at the end.
    EXPECT_LE(counter.cells.load(), cols * (2L * n + 1));
    EXPECT_EQ(model.RowCount(layout.window, layout.unit), n + 1);
    EXPECT_EQ(model.CellText(layout.window, layout.unit, 0, 0), "序号");
    if (n > 0) {
      EXPECT_EQ(model.CellText(layout.window, layout.unit, n, 0), std::to_string(n));
      EXPECT_EQ(model.CellText(layout.window, layout.unit, n, 1), "[1001]微信");
    }
    model.VisitGrid(layout.window, layout.unit, [&](const GridData& g) {
      for (const auto& row : g.rows) {
        // ASSERT_EQ inside the visitor returns only from the lambda, not from the test.
        for (const auto& cell : row) ASSERT_EQ(cell.back, RecordGridBackground);
      }
    });
  }
}

TEST_F(GridSetupTest, FillerKeepsTicksAndTotalsRowAndYieldsToInput) {
  const GridSpec& fav = MainWindowGrids()[0];  // 高级表格1 with the "收藏" tick column
  SetUpGrid(model, fav);
  int ran = 0;
  // Work is posted and input marked pending before the fill, so `ran` shows whether the filler let
  // the window thread's events run.
  thread.Post([&] { ++ran; });
  thread.SetInputPending(true);
  {
    GridFiller fill(model, fav.window, fav.unit, 2, 1);
    fill.WriteTick(1, 1, true);
    fill.WriteRow(1, {"1", "", "1001", "微信", "0.5", "收码"});
    fill.WriteRow(2, {"2", "", "1002", "QQ", "0.6", "收码"});
    fill.WriteRow(3, {"合计"});
  }
  EXPECT_EQ(ran, 1) << "pending input let the posted work run during the fill";
  EXPECT_EQ(model.RowCount(fav.window, fav.unit), 4);
  EXPECT_TRUE(model.CellIsTick(fav.window, fav.unit, 1, 1));
  EXPECT_TRUE(model.CellTick(fav.window, fav.unit, 1, 1));
  EXPECT_FALSE(model.CellTick(fav.window, fav.unit, 2, 1));
  EXPECT_EQ(model.CellText(fav.window, fav.unit, 3, 0), "合计");

  // From a worker the filler never processes the window thread's events.
  const int calls = thread.ProcessEventsCalls();
  thread.SetInputPending(true);
  std::thread([&] {
    GridFiller fill(model, fav.window, fav.unit, 1);
    fill.WriteRow(1, {"1"});
  }).join();
  EXPECT_EQ(thread.ProcessEventsCalls(), calls);
}

TEST(GridSetupCatalogueTest, TheClientCatalogueHasEveryGridAndTheListColumns) {
  ManualWindowThread thread;
  ScriptedServices services;
  // The full client catalogue is used without FailOnUnknownNames.
  FormCatalogue model(BuildCatalogue(), thread, services.Get());
  for (const auto& g : MainWindowGrids()) {
    EXPECT_EQ(model.Kind(g.window, g.unit), UnitKind::Grid) << g.unit;
  }
  EXPECT_EQ(model.Kind("RechargeRecordWindow", "高级表格1"), UnitKind::Grid);
  GridSetup(model);
  EXPECT_EQ(model.RowCount("MainWindow", "高级表格9"), 1);
  EXPECT_EQ(model.CellText("MainWindow", "高级表格9", 0, 4), "（支出-收入）差");
  for (const char* list : {"超级列表框1", "超级列表框2"}) {
    SCOPED_TRACE(list);
    EXPECT_EQ(model.ColumnCount("MainWindow", list), 12);
    // Column 9 of both number lists is set up with zero width.
    EXPECT_EQ(model.ColumnWidth("MainWindow", list, 9), 0);
    EXPECT_EQ(model.RowCount("MainWindow", list), 0);
  }
}

}  // namespace
