#include "session/heartbeat.h"

#include <iterator>
#include <mutex>

#include "protocol/api_call.h"
#include "session/session_state.h"
#include "session/shell.h"
#include "session/units.h"
#include "ui/model.h"

using namespace units;

namespace {

// Left to right; each unit starts 5 pixels after the one before it.
const char* const kStripChain[] = {
    kStripName,       kStripProfile, kStripLine1, kStripBalanceLabel, kStripBalance, kStripLine2,
    kStripLevelLabel, kStripLevel,   kStripLine3, kStripPointsLabel,  kStripPoints,  kStripLine4};

std::mutex stripLock;

}  // namespace

void ShowOnStrip(FormCatalogue& m,
                 std::initializer_list<std::pair<const char*, std::string>> values) {
  std::lock_guard<std::mutex> hold(stripLock);
  for (const auto& [unit, text] : values) {
    m.SetCaption(kMain, unit, text);
    m.SetWidth(kMain, unit, StripTextWidth(text));
  }
  for (size_t i = 1; i < std::size(kStripChain); ++i) {
    Rect previous = m.Geometry(kMain, kStripChain[i - 1]);
    m.SetLeft(kMain, kStripChain[i], previous.x + previous.w + kStripGap);
  }
}

void ShowOnStrip(FormCatalogue& m, const char* unit, const std::string& text) {
  ShowOnStrip(m, {{unit, text}});
}

void OnHeartbeatTimer(Shell& shell) {
  // Stopped while the exchange runs, so there is never more than one heartbeat at a time.
  shell.model.SetTimerPeriod(kMain, kHeartbeatTimer, 0);
  shell.Spawn([&shell] { Heartbeat(shell); });
}

void Heartbeat(Shell& shell) {
  FormCatalogue& m = shell.model;
  SessionTexts s = Session().Snapshot();
  const std::string reply =
      ApiCall(ApiEnvelope(s.token, s.userName, "UserHeartTick"), BodyMode::WholeTextEscape);
  HeartbeatReading reading = ReadHeartbeat(reply);
  if (reading.refused) return;  // the session is over: no further heartbeats
  if (reading.show) {
    ShowOnStrip(m, {{kStripBalance, reading.balance},
                    {kStripLevel, reading.level},
                    {kStripPoints, reading.points}});
  }
  m.SetTimerPeriod(kMain, kHeartbeatTimer, kHeartbeatPeriodMs);
}

void OnNoticeTimer(Shell& shell) {
  shell.model.SetTimerPeriod(kMain, kNoticeTimer, 0);
  shell.model.OpenModal(kNotice, kMain);
}

void OnRunClockTimer(Shell& shell) {
  shell.runClock.Tick();
  shell.model.SetCaption(kMain, kRunTime, shell.runClock.Text());
}
