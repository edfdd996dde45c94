#include "session/heartbeat.h"

#include "protocol/api_call.h"
#include "session/session_state.h"
#include "session/shell.h"
#include "session/units.h"
#include "ui/model.h"

using namespace units;

namespace {

void PlaceAfter(FormCatalogue& m, const char* previous, const char* unit) {
  Rect p = m.Geometry(kMain, previous);
  m.SetLeft(kMain, unit, p.x + p.w + kStripGap);
}

void ShowValue(FormCatalogue& m, const char* previous, const char* unit, const std::string& text) {
  m.SetCaption(kMain, unit, text);
  m.SetWidth(kMain, unit, StripTextWidth(text));
  PlaceAfter(m, previous, unit);
}

}  // namespace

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
    ShowValue(m, kStripBalanceLabel, kStripBalance, reading.balance);
    PlaceAfter(m, kStripBalance, kStripLine2);
    PlaceAfter(m, kStripLine2, kStripLevelLabel);
    ShowValue(m, kStripLevelLabel, kStripLevel, reading.level);
    PlaceAfter(m, kStripLevel, kStripLine3);
    PlaceAfter(m, kStripLine3, kStripPointsLabel);
    ShowValue(m, kStripPointsLabel, kStripPoints, reading.points);
    PlaceAfter(m, kStripPoints, kStripLine4);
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
