// Cost of filling a 5000-row record grid through the window model (the filler, one change
// notification per row, an observer that only counts, as a binding that queues redraws does),
// against writing the same texts into a bare table of strings. Prints the ratio.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/manual_window_thread.h"
#include "support/scripted_services.h"
#include "ui/grid_setup.h"
#include "ui/model.h"

using namespace sms::ui;

namespace {

constexpr int kRows = 5000;

std::vector<std::vector<std::string>> Reply() {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= kRows; ++i) {
    rows.push_back({std::to_string(i), ProjectCellText(std::to_string(1000 + i % 50), "微信"),
                    "138" + std::to_string(10000000 + i), "移动", "广东", "DJ" + std::to_string(i),
                    "2024-05-01 12:00:00", "12:00:30", "123456", "您的验证码是123456", ""});
  }
  return rows;
}

template <class F>
double BestMs(F&& f) {
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  const auto reply = Reply();
  const GridSpec& layout = MainWindowGrids()[4];  // the number records grid, 11 columns

  std::vector<std::vector<std::string>> bare;
  const double baseline = BestMs([&] {
    bare.assign(kRows + 1, std::vector<std::string>(11));
    for (int r = 0; r < kRows; ++r) {
      for (std::size_t c = 0; c < 11; ++c)
        bare[static_cast<std::size_t>(r) + 1][c] = reply[static_cast<std::size_t>(r)][c];
    }
  });

  WindowDecl main{"MainWindow", "", 859, 624, "", {}};
  UnitDecl grid;
  grid.name = std::string(layout.unit);
  grid.kind = UnitKind::Grid;
  main.units.push_back(grid);
  ManualWindowThread thread;
  ScriptedServices services;
  FormCatalogue model({main}, thread, services.Get());
  SetUpGrid(model, layout);
  std::atomic<long> changes{0};
  model.Subscribe([&](const Change&) { ++changes; });
  const double filled = BestMs([&] {
    GridFiller fill(model, layout.window, layout.unit, kRows);
    for (int r = 0; r < kRows; ++r) fill.WriteRow(r + 1, reply[static_cast<std::size_t>(r)]);
  });

  std::printf(
      "fill %d rows x 11 columns: bare table %.2f ms, window model %.2f ms, ratio %.2f "
      "(%ld change notifications in 5 rounds)\n",
      kRows, baseline, filled, filled / baseline, changes.load());
  return 0;
}
