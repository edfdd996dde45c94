// Measures the benchmarks that drive the real window thread share: durations in milliseconds,
// percentiles, the process's /proc/self/status figures, pumping Qt events until a condition
// holds, and a prober that keeps how long a posted task waits for the window thread.
#pragma once

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/qt/qt_window_thread.h"

namespace sms::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The value at fraction p (0..1) of the sorted values, 0 for none.
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
  return v[i];
}

// A figure of /proc/self/status, such as "VmRSS:" (KiB) or "Threads:"; 0 when absent.
inline long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  }
  return 0;
}

// Runs the window thread's events until `done` or the time-out.
inline void Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (!done() && Clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

inline void PrintWaits(const char* what, const std::vector<double>& v, const char* unit = "ms") {
  std::printf("  %-34s n=%zu p50=%.1f %s p99=%.1f %s max=%.1f %s\n", what, v.size(),
              Percentile(v, 0.5), unit, Percentile(v, 0.99), unit, Percentile(v, 1.0), unit);
}

// Posts a probe to the window thread every `interval` until Finish and keeps each probe's wait;
// samples the resident memory and thread count about every 100 ms meanwhile.
class WaitProber {
 public:
  WaitProber(sms::ui::QtWindowThread& thread, std::chrono::milliseconds interval)
      : thread_(thread), interval_(interval) {}
  ~WaitProber() {
    if (runner_.joinable()) Finish();
  }
  WaitProber(const WaitProber&) = delete;
  WaitProber& operator=(const WaitProber&) = delete;

  void Start() {
    runner_ = std::thread([this] {
      auto nextSample = Clock::now();
      while (!stop_.load()) {
        const auto posted = Clock::now();
        thread_.Post([this, posted] {
          const double wait = Ms(Clock::now() - posted);
          std::lock_guard hold(mu_);
          waits_.push_back(wait);
        });
        if (posted >= nextSample) {
          nextSample = posted + std::chrono::milliseconds(100);
          peakRssKb_ = std::max(peakRssKb_.load(), StatusKb("VmRSS:"));
          peakThreads_ = std::max(peakThreads_.load(), StatusKb("Threads:"));
        }
        std::this_thread::sleep_for(interval_);
      }
    });
  }
  std::vector<double> Finish() {
    stop_ = true;
    runner_.join();
    QCoreApplication::processEvents();
    std::lock_guard hold(mu_);
    return waits_;
  }
  long PeakRssKb() const { return peakRssKb_; }
  long PeakThreads() const { return peakThreads_; }

 private:
  sms::ui::QtWindowThread& thread_;
  const std::chrono::milliseconds interval_;
  std::atomic<bool> stop_{false};
  std::atomic<long> peakRssKb_{0};
  std::atomic<long> peakThreads_{0};
  std::mutex mu_;
  std::vector<double> waits_;
  std::thread runner_;
};

}  // namespace sms::bench
