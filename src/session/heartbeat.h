#pragma once
// The timers of the logged-in main window: the heartbeat that keeps balance, level and points
// current, the one-time notice, and the run-time clock.
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::session {

class WorkflowContext;

// What one heartbeat reply means for the status strip.
struct HeartbeatReading {
  bool refused = false;  // status "0": no more heartbeats in this process
  bool show = false;     // exactly four fields: show balance, level and points
  std::string balance;   // already normalised ("12.50" -> "12.5")
  std::string level;
  std::string points;
};
HeartbeatReading ReadHeartbeat(const std::string& reply);

// The status strip places its units left to right with 5-pixel gaps, each value label 7 pixels
// wide per GBK byte of its text.
inline constexpr int kStripGap = 5;
int StripTextWidth(const std::string& text);

// Writes a value label of the strip (text and width) and lays the whole strip out again, from
// the user name to the last separator, 5 pixels apart. The login and the heartbeat both write
// the strip, from different workers; laying out all of it under one lock means whichever
// writes last leaves a consistent strip.
void ShowOnStrip(sms::ui::FormCatalogue& model, const char* unit, const std::string& text);
void ShowOnStrip(sms::ui::FormCatalogue& model,
                 std::initializer_list<std::pair<const char*, std::string>> values);

// Counts ticks of the run-time timer, not wall-clock time.
struct RunClock {
  long long hours = 0;
  int minutes = 0;
  int seconds = 0;
  void Tick();
  std::string Text() const;  // "运行:h小时m分s秒"
};

inline constexpr int kHeartbeatPeriodMs = 10000;

// Heartbeats in a row that got no usable answer (none at all, or not one the heartbeat can
// read) after which the status strip tells the user the platform is lost; the first answer
// after that clears it again.
inline constexpr int kLostAfterFailedBeats = 3;
inline constexpr const char* kPlatformLostText = "平台连接中断，正在重试…";

// What the heartbeats remember from one exchange to the next. There is one heartbeat at a
// time, but each runs on a new worker, hence the atomic.
struct HeartbeatState {
  std::atomic<int> failedInARow{0};
};

// Attaches the heartbeat, notice and run-time timers and the notice window.
void InstallHeartbeat(WorkflowContext& context);
// One heartbeat exchange, on the calling thread.
void Heartbeat(WorkflowContext& context, HeartbeatState& state);

}  // namespace sms::session
