// Two measurements, each printed beside a baseline taken in the same run:
//  1. How long a task posted to the window thread waits while 50 workers write list cells and
//     labels as fast as they can (against the same probe with no writers). Goal: p99 < 20 ms.
//  2. Filling a 5000-row grid through the window model and the binding, until the view has
//     painted, against filling a bare QTableWidget with the same cells. Goal: ratio <= 1.5.
#include "ui/grid_setup.h"
#include "ui/qt/client_setup.h"
#include "util/worker_thread.h"
#include "support/window_wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace sms::util;

using namespace sms::ui;

namespace {

using namespace sms::bench;
constexpr const char* kMain = "MainWindow";
constexpr int kWriters = 50;
constexpr int kListRows = 200;
constexpr int kGridRows = 5000;

// Posts a probe every 2 ms from a helper thread for `seconds` and returns every probe's wait
// (posting to running on the window thread), while `writers` workers hammer the model.
std::vector<double> ProbeWaits(GuiClient& client, int writers, double seconds) {
  FormCatalogue& model = *client.model;
  std::atomic<bool> stop{false};
  std::atomic<long> writes{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < writers; ++w) {
    workers.emplace_back([&, w] {
      UseWorkerPriority();  // as every worker the program starts does
      long n = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        const int row = int((n * 7 + w) % kListRows);
        model.SetCellText(kMain, "超级列表框1", row, 7, "等待验证码" + std::to_string(n));
        model.SetCellText(kMain, "超级列表框1", row, 6, std::to_string(n % 10000));
        if (n % 4 == 0) model.SetCaption(kMain, "透明标签_提示", "提示:" + std::to_string(n));
        if (n % 16 == 0) model.SetCaption(kMain, "透明标签_余额", std::to_string(w) + ".00");
        ++n;
      }
      writes += n;
    });
  }
  std::mutex mu;
  std::vector<double> waits;
  std::thread prober([&] {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      const auto posted = Clock::now();
      client.thread.Post([&, posted] {
        const double wait = Ms(Clock::now() - posted);
        std::lock_guard<std::mutex> lock(mu);
        waits.push_back(wait);
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    client.thread.Post([] { QCoreApplication::exit(0); });
  });
  timespec cpu_before{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_before);
  QCoreApplication::exec();
  timespec cpu_after{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_after);
  stop = true;
  for (std::thread& t : workers) t.join();
  prober.join();
  // Let the last probes land.
  QCoreApplication::processEvents();
  const double cpu_ms = double(cpu_after.tv_sec - cpu_before.tv_sec) * 1e3 +
                        double(cpu_after.tv_nsec - cpu_before.tv_nsec) / 1e6;
  std::printf("  %d writers (%ld model writes): window thread used %.0f ms of CPU in %.0f s\n",
              writers, writes.load(), cpu_ms, seconds);
  std::lock_guard<std::mutex> lock(mu);
  return waits;
}

std::vector<std::string> RowTexts(int i) {
  return {std::to_string(i + 1), "", std::to_string(100000 + i), "项目名称" + std::to_string(i),
          std::to_string(i % 97) + ".50", i % 3 == 0 ? "收码" : "发码"};
}

// Fills 高级表格1 as a workflow does on the window thread, until the view shows every row.
double FillThroughModel(GuiClient& client) {
  FormCatalogue& model = *client.model;
  auto* view = qobject_cast<QTableView*>(client.binding->Unit(kMain, "高级表格1"));
  model.SetRowCount(kMain, "高级表格1", 1);
  client.binding->Flush();
  view->viewport()->repaint();
  const auto start = Clock::now();
  {
    GridFiller fill(model, kMain, "高级表格1", kGridRows);
    for (int i = 0; i < kGridRows; ++i) {
      fill.WriteRow(i + 1, RowTexts(i));
      fill.WriteTick(i + 1, 1, i % 2 == 0);
    }
  }
  QCoreApplication::processEvents();  // the binding's queued batch
  client.binding->Flush();
  view->viewport()->repaint();
  const double ms = Ms(Clock::now() - start);
  if (view->model()->rowCount() != kGridRows) std::printf("  !! view shows %d rows\n", view->model()->rowCount());
  return ms;
}

double FillBareTable(QTableWidget& table) {
  table.setRowCount(0);
  table.viewport()->repaint();
  const QColor back(0xEC, 0xEC, 0xEC);
  const auto start = Clock::now();
  table.setRowCount(kGridRows);
  for (int i = 0; i < kGridRows; ++i) {
    const std::vector<std::string> texts = RowTexts(i);
    for (int c = 0; c < 6; ++c) {
      auto* item = new QTableWidgetItem;
      if (c == 1) {
        item->setCheckState(i % 2 == 0 ? Qt::Checked : Qt::Unchecked);
      } else {
        item->setText(QString::fromStdString(texts[std::size_t(c)]));
      }
      item->setBackground(back);
      table.setItem(i, c, item);
    }
  }
  table.viewport()->repaint();
  return Ms(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  ApplyClientFont(app);
  QApplication::setQuitOnLastWindowClosed(false);
  std::unique_ptr<GuiClient> client = MakeGuiClient();
  FormCatalogue& model = *client->model;
  model.OpenMain(kMain);
  GridSetup(model);
  for (int i = 0; i < kListRows; ++i) {
    model.InsertRow(kMain, "超级列表框1", 0, {"12:00:00", "项目", "", "138" + std::to_string(i)});
  }
  client->binding->Flush();

  model.SetSelectedPage(kMain, "高级选择夹1", 0);
  client->binding->Flush();
  auto* view = qobject_cast<QTableView*>(client->binding->Unit(kMain, "高级表格1"));
  QTableWidget bare(0, 6);
  bare.resize(view->size());
  bare.verticalHeader()->hide();
  bare.verticalHeader()->setDefaultSectionSize(view->verticalHeader()->defaultSectionSize());
  bare.show();
  std::vector<double> through_model;
  std::vector<double> through_widget;
  for (int round = 0; round < 5; ++round) {
    through_model.push_back(FillThroughModel(*client));
    through_widget.push_back(FillBareTable(bare));
  }
  const double m = Percentile(through_model, 0.5);
  const double b = Percentile(through_widget, 0.5);
  std::printf("Filling a %d-row grid (median of 5)\n", kGridRows);
  std::printf("  model + binding : %.1f ms\n  bare QTableWidget: %.1f ms\n", m, b);
  std::printf("  ratio: %.2f; goal <= 1.5: %s\n", b > 0 ? m / b : 0.0,
              b > 0 && m / b <= 1.5 ? "met" : "NOT met");
  model.SetSelectedPage(kMain, "高级选择夹1", 1);  // the receive page, so the list is drawn
  client->binding->Flush();
  std::printf("Window-thread wait of a posted task (2 ms probes, 3 s each)\n");
  const std::vector<double> idle = ProbeWaits(*client, 0, 3.0);
  const std::vector<double> busy = ProbeWaits(*client, kWriters, 3.0);
  // The same writers with nothing drawn: what the processor's load alone costs the probes.
  client->binding.reset();
  const std::vector<double> undrawn = ProbeWaits(*client, kWriters, 3.0);
  auto line = [](const char* what, const std::vector<double>& v) {
    std::printf("  %-28s n=%zu p50=%.3f ms p99=%.3f ms max=%.3f ms\n", what, v.size(),
                Percentile(v, 0.5), Percentile(v, 0.99), Percentile(v, 1.0));
  };
  line("no writers", idle);
  line("50 writers, nothing drawn", undrawn);
  line("50 writers, drawn", busy);
  const double busy_p99 = Percentile(busy, 0.99);
  const double undrawn_p99 = Percentile(undrawn, 0.99);
  std::printf("  p99 drawn / nothing drawn: %.2f; goal p99 < 20 ms: %s\n",
              undrawn_p99 > 0 ? busy_p99 / undrawn_p99 : 0.0, busy_p99 < 20.0 ? "met" : "NOT met");
  client.reset();
  return 0;
}
