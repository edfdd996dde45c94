#include "session/heartbeat.h"

#include <iterator>
#include <memory>
#include <mutex>

#include "protocol/api_call.h"
#include "session/session_state.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "session/units.h"
#include "ui/model.h"

using namespace sms::session::units;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

namespace sms::session {

namespace {

// Left to right; each unit starts 5 pixels after the one before it.
const char* const kStripChain[] = {
    kStripName,       kStripProfile, kStripLine1, kStripBalanceLabel, kStripBalance, kStripLine2,
    kStripLevelLabel, kStripLevel,   kStripLine3, kStripPointsLabel,  kStripPoints,  kStripLine4,
    kStripPlatformState};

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

void InstallHeartbeat(WorkflowContext& c) {
  FormCatalogue& m = c.model;
  auto state = std::make_shared<HeartbeatState>();
  c.On(kMain, kHeartbeatTimer, EventKind::TimerTick, [&c, &m, state] {
    // Stopped while the exchange runs, so there is never more than one heartbeat at a time.
    m.SetTimerPeriod(kMain, kHeartbeatTimer, 0);
    c.Spawn([&c, state] { Heartbeat(c, *state); });
  });
  c.On(kMain, kNoticeTimer, EventKind::TimerTick, [&m] {
    m.SetTimerPeriod(kMain, kNoticeTimer, 0);
    m.OpenModal(kNotice, kMain);
  });
  // The clock belongs to the window thread: only its tick handler touches it.
  auto clock = std::make_shared<RunClock>();
  c.On(kMain, kRunClockTimer, EventKind::TimerTick, [&m, clock] {
    clock->Tick();
    m.SetCaption(kMain, kRunTime, clock->Text());
  });
  c.On(kNotice, "", EventKind::Created,
       [&m] { m.SetText(kNotice, "编辑框1", Session().Get(&SessionTexts::noticeText)); });
  c.On(kNotice, "超级按钮3", EventKind::Click, [&m] { m.Close(kNotice); });
}

void Heartbeat(WorkflowContext& c, HeartbeatState& state) {
  FormCatalogue& m = c.model;
  const std::string reply = ApiCall(SessionEnvelope("UserHeartTick"), BodyMode::WholeTextEscape);
  HeartbeatReading reading = ReadHeartbeat(reply);
  // A refusal is an answer too: the platform is there, only the session is not.
  if (reading.show || reading.refused) {
    if (state.failedInARow.exchange(0) >= kLostAfterFailedBeats) ShowOnStrip(m, kStripPlatformState, "");
  } else if (state.failedInARow.fetch_add(1) + 1 == kLostAfterFailedBeats) {
    ShowOnStrip(m, kStripPlatformState, kPlatformLostText);
  }
  if (reading.refused) return;  // the session is over: no further heartbeats
  if (reading.show) {
    ShowOnStrip(m, {{kStripBalance, reading.balance},
                    {kStripLevel, reading.level},
                    {kStripPoints, reading.points}});
  }
  m.SetTimerPeriod(kMain, kHeartbeatTimer, kHeartbeatPeriodMs);
}

}  // namespace sms::session
