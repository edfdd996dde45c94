/*
 * Takes the main window from its creation to a usable login page and decides whether it may close.
 * InstallStartup registers RunStartup for MainWindow's creation, the close request, and click
 * handlers that call RetryPlatformParameters. All of these share one StartupState through a
 * shared_ptr. RunStartup asks for the platform parameters on the window thread and hands the
 * captcha, grid and payment-picture work to spawned workers. If the parameters fail, it arms
 * kRetryTimer; the first retry that succeeds sets parametersKnown, disarms the timer and repeats
 * the steps that depend on the parameters.
 */
#include "session/startup.h"

#include <atomic>
#include <cmath>
#include <memory>

#include "net/connection_request.h"
#include "protocol/api_call.h"
#include "script/json_document.h"
#include "session/captcha.h"
#include "session/session_state.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "session/units.h"
#include "ui/grid_setup.h"
#include "ui/model.h"
#include "util/date_time.h"

using namespace sms::util;

using namespace sms::session::units;

using namespace sms::net;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

namespace sms::session {

namespace {

// The password comes from the remembered-password store and the account from Config.ini. The
// remember box is ticked only when the stored value is exactly "1"; any other value, including an
// absent one, leaves it clear.
void RestoreCredentials(WorkflowContext& c) {
  FormCatalogue& m = c.model;
  m.SetText(kMain, kPassword, c.passwords.Read(m));
  m.SetText(kMain, kAccount, c.config.Read(kConfigUserName));
  m.SetChecked(kMain, kRemember, c.config.Read(kConfigRemember) == "1");
}

// Pages 0 to kLastWorkingPage become unselectable and only kLoginPage stays selectable;
// MayCloseMainWindow takes a selectable login page to mean nobody is logged in.
void LockWorkingPages(FormCatalogue& m) {
  for (int page = 0; page <= kLastWorkingPage; ++page)
    m.SetPageSelectable(kMain, kTabs, page, false);
  m.SetPageSelectable(kMain, kTabs, kLoginPage, true);
}

void ApplyRegistrationSwitch(FormCatalogue& m) {
  // Any value other than "1", including the empty value before the parameters arrive, keeps the
  // button disabled with the closed caption. An open switch also falls back to that caption when
  // the unit has no design declaration.
  const bool open = Session().Get(&SessionTexts::registrationSwitch) == "1";
  const UnitDecl* design = m.Design(kMain, kRegisterButton);
  m.SetCaption(kMain, kRegisterButton, open && design ? design->text : "注册功能已关闭");
  m.SetEnabled(kMain, kRegisterButton, open);
}

// The detail pages query whole days: from 00:00:00 of the first day to 23:59:59 of the last.
void PrepareDatePickers(FormCatalogue& m) {
  const char* withTime[] = {"日期框1", "日期框2", "日期框5", "日期框6"};
  const char* dateOnly[] = {"日期框3", "日期框4", "日期框7", "日期框8"};
  for (const char* u : withTime) m.SetDateFormat(kMain, u, "yyyy-MM-dd HH:mm:ss");
  for (const char* u : dateOnly) m.SetDateFormat(kMain, u, "yyyy-MM-dd");
  const double today = std::floor(CurrentDateTime());
  auto dayOf = [&](const char* u) {
    double v = m.DateValue(kMain, u);
    return v == 0 ? today : std::floor(v);  // an unset picker shows today
  };
  // This is 86399/86400 of a day, since a date value is a day count with the time of day as its
  // fraction. A last day of 45001.7 becomes 45001.999988, which is 23:59:59. Pickers 3, 4, 7 and 8
  // only get their format; their values are left unchanged.
  const double lastSecond = (24.0 * 3600 - 1) / (24.0 * 3600);
  m.SetDateValue(kMain, "日期框1", dayOf("日期框1"));
  m.SetDateValue(kMain, "日期框5", dayOf("日期框5"));
  m.SetDateValue(kMain, "日期框2", dayOf("日期框2") + lastSecond);
  m.SetDateValue(kMain, "日期框6", dayOf("日期框6") + lastSecond);
}

// Whether the platform's parameters have arrived, and a retry under way.
struct StartupState {
  // Set once the parameters have been applied; after that, neither timer ticks nor clicks ask
  // again.
  std::atomic<bool> parametersKnown{false};
  // Set while a retry worker runs, so overlapping ticks and clicks start at most one request.
  std::atomic<bool> retrying{false};
};

// The same name arms the timer in RunStartup and disarms it after a successful retry.
constexpr const char* kRetryTimer = "platform-parameters-retry";

// Asks for the parameters again on a worker; when they arrive, the logged-out window gets
// everything start-up would have given it: caption, heading, registration switch, captcha
// pictures and the payment picture.
void RetryPlatformParameters(WorkflowContext& c, const std::shared_ptr<StartupState>& state) {
  // exchange both tests and claims the flag, so a caller that arrives before the worker clears it
  // returns at once.
  if (state->parametersKnown || state->retrying.exchange(true)) return;
  c.Spawn([&c, state] {
    FormCatalogue& m = c.model;
    // The heading goes back to its design text while the request runs. A U_LoginText in the reply
    // then replaces it, and a failure sets the unreachable text.
    const UnitDecl* heading = m.Design(kMain, kLoginTitle);
    if (heading) m.SetCaption(kMain, kLoginTitle, heading->text);
    if (ApplyPlatformParameters(m, ApiCallRaw("{\"act\":\"PagPara\"}"))) {
      state->parametersKnown = true;
      // A zero period with no callback replaces the retry timer that RunStartup armed.
      m.Thread().SetTimer(kRetryTimer, 0, {});
      ApplyRegistrationSwitch(m);
      FetchCaptcha(m, CaptchaKind::Login);
      FetchCaptcha(m, CaptchaKind::Registration);
      FetchPaymentPicture(m);
    } else {
      m.SetCaption(kMain, kLoginTitle, kPlatformUnreachableTitle);
    }
    // Cleared last, after the failure caption or the follow-up fetches, so the next tick or click
    // can try again.
    state->retrying = false;
  });
}

void RunStartup(WorkflowContext& c, const std::shared_ptr<StartupState>& state);

}  // namespace

void InstallStartup(WorkflowContext& c) {
  auto state = std::make_shared<StartupState>();
  // Every handler captures the state by value, so it lives as long as any of them.
  c.On(kMain, "", EventKind::Created, [&c, state] { RunStartup(c, state); });
  c.model.SetCloseQuery(kMain, [&m = c.model] { return MayCloseMainWindow(m); });
  // A user who clicks for a new captcha or tries to log in wants the platform now: ask at once
  // instead of waiting for the next retry.
  for (const char* unit : {kLoginCaptchaPicture, kRegistrationCaptchaPicture, kLoginButton})
    c.On(kMain, unit, EventKind::Click, [&c, state] { RetryPlatformParameters(c, state); });
}

namespace {

void RunStartup(WorkflowContext& c, const std::shared_ptr<StartupState>& state) {
  FormCatalogue& m = c.model;
  const std::string url = "http://" + c.platformHost + "/yui.ashx";
  Session().Set(&SessionTexts::endpointUrl, url);
  SetApiEndpoint(url);

  c.pool.Start(std::nullopt, 200);
  m.SetCursor(kMain, kWindowPicker, "crosshair");
  RestoreCredentials(c);
  LockWorkingPages(m);
  // These workers start before the blocking parameter call, so the login captcha and grid setup do
  // not wait for it.
  c.Spawn([&m] { FetchCaptcha(m, CaptchaKind::Login); });
  c.Spawn([&m] { GridSetup(m); });

  // The parameters decide what the logged-out window shows, so start-up waits for them.
  state->parametersKnown = ApplyPlatformParameters(m, CallPlatformRaw(m, "{\"act\":\"PagPara\"}"));
  if (!state->parametersKnown) {
    m.SetCaption(kMain, kLoginTitle, kPlatformUnreachableTitle);
    // The timer holds only a weak reference, so a tick after the context is gone does nothing.
    std::weak_ptr<WorkflowContext> weak = c.weak_from_this();
    m.Thread().SetTimer(kRetryTimer, kParameterRetryMs, [weak, state] {
      if (std::shared_ptr<WorkflowContext> alive = weak.lock()) RetryPlatformParameters(*alive, state);
    });
  }
  // Runs whether or not the parameters arrived; without them the switch is empty and registration
  // stays closed.
  ApplyRegistrationSwitch(m);
  PrepareDatePickers(m);
  // The payment picture's address and payee name come from the parameters; if none have arrived
  // yet, FetchPaymentPicture clears the picture.
  c.Spawn([&m] { FetchCaptcha(m, CaptchaKind::Registration); });
  c.Spawn([&m] { FetchPaymentPicture(m); });
  // Last, so the window is complete behind the box.
  if (c.config.TooLarge()) {
    m.MessageBox(std::string(kConfigTooLargeText) + c.config.LoadedPath().string(), "提示",
                 MessageIcon::Error);
  }
}

}  // namespace

bool ApplyPlatformParameters(FormCatalogue& m, const std::string& reply) {
  JsonDocument doc;
  // A reply that fails to parse or is not an array applies nothing and gives false, so start-up
  // keeps retrying. An empty array gives true and applies nothing.
  if (!doc.Parse(reply) || doc.TypeOf("") != JsonDocument::kArray) return false;
  const int count = doc.Count("");
  for (int i = 0; i < count; ++i) {
    std::string at = "[";  // built in steps: GCC 12 at -O3 misreads "[" + std::to_string(i)
    at += std::to_string(i);
    at += ']';
    const std::string key = doc.GetText(at + "['Para_Key']");
    const std::string value = doc.GetText(at + "['Para_Value']");
    // Unknown keys are skipped. A key that appears twice is applied twice, so its last value wins.
    if (key == "U_LoginText") {
      m.SetCaption(kMain, kLoginTitle, value);
    } else if (key == "U_FormText") {
      m.SetTitle(kMain, "[用户端]" + value);
    } else if (key == "U_Notice") {
      Session().Set(&SessionTexts::noticeText, value);
    } else if (key == "U_AliPic") {
      Session().Set(&SessionTexts::paymentPictureAddress, value);
    } else if (key == "U_ApiSite") {
      Session().Set(&SessionTexts::apiHelpAddress, value);
    } else if (key == "U_AliName") {
      Session().Set(&SessionTexts::paymentAccountName, value);
    } else if (key == "U_Regist") {
      Session().Set(&SessionTexts::registrationSwitch, value);
    }
  }
  return true;
}

void FetchPaymentPicture(FormCatalogue& m) {
  ConnectionRequest request;
  request.url = Session().Get(&SessionTexts::paymentPictureAddress);
  std::string picture;
  // An empty address sends no request and sets the page's picture empty; the payee caption is set
  // either way.
  if (!request.url.empty()) picture = SendConnectionRequest(request).body;
  m.SetPicture(kMain, kPaymentPicture, std::move(picture));
  m.SetCaption(kMain, kPaymentName, Session().Get(&SessionTexts::paymentAccountName));
}

bool MayCloseMainWindow(FormCatalogue& m) {
  // Before login there is nothing to lose: close without asking.
  if (m.PageSelectable(kMain, kTabs, kLoginPage)) return true;
  // The question is the fixed text, a line break, the window's current title and a question mark;
  // the box's OK/Cancel answer becomes the result.
  std::string question = "确定退出\r\n";
  question += m.Title(kMain);
  question += "？";
  return m.MessageBox(question, "提示", MessageIcon::Question, MessageButtons::OkCancel);
}

}  // namespace sms::session
