#include "session/startup.h"

#include <cmath>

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

using namespace sms::session::units;

namespace {

void RestoreCredentials(WorkflowContext& c) {
  FormCatalogue& m = c.model;
  m.SetText(kMain, kPassword, c.config.Read(kConfigPassword));
  m.SetText(kMain, kAccount, c.config.Read(kConfigUserName));
  m.SetChecked(kMain, kRemember, c.config.Read(kConfigRemember) == "1");
}

void LockWorkingPages(FormCatalogue& m) {
  for (int page = 0; page <= kLastWorkingPage; ++page)
    m.SetPageSelectable(kMain, kTabs, page, false);
  m.SetPageSelectable(kMain, kTabs, kLoginPage, true);
}

void ApplyRegistrationSwitch(FormCatalogue& m) {
  if (Session().Get(&SessionTexts::registrationSwitch) == "1") return;
  m.SetCaption(kMain, kRegisterButton, "注册功能已关闭");
  m.SetEnabled(kMain, kRegisterButton, false);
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
  const double lastSecond = (24.0 * 3600 - 1) / (24.0 * 3600);
  m.SetDateValue(kMain, "日期框1", dayOf("日期框1"));
  m.SetDateValue(kMain, "日期框5", dayOf("日期框5"));
  m.SetDateValue(kMain, "日期框2", dayOf("日期框2") + lastSecond);
  m.SetDateValue(kMain, "日期框6", dayOf("日期框6") + lastSecond);
}

}  // namespace

void InstallStartup(WorkflowContext& c) {
  c.On(kMain, "", EventKind::Created, [&c] { RunStartup(c); });
  c.model.SetCloseQuery(kMain, [&m = c.model] { return MayCloseMainWindow(m); });
}

void RunStartup(WorkflowContext& c) {
  FormCatalogue& m = c.model;
  const std::string url = "http://" + c.platformHost + "/yui.ashx";
  Session().Set(&SessionTexts::endpointUrl, url);
  SetApiEndpoint(url);

  c.pool.Start(std::nullopt, 200);
  m.SetCursor(kMain, kWindowPicker, "crosshair");
  RestoreCredentials(c);
  LockWorkingPages(m);
  c.Spawn([&m] { FetchCaptcha(m, CaptchaKind::Login); });
  c.Spawn([&m] { GridSetup(m); });

  // The parameters decide what the logged-out window shows, so start-up waits for them.
  ApplyPlatformParameters(m, CallPlatformRaw(m, "{\"act\":\"PagPara\"}"));
  ApplyRegistrationSwitch(m);
  PrepareDatePickers(m);
  c.Spawn([&m] { FetchCaptcha(m, CaptchaKind::Registration); });
  c.Spawn([&m] { FetchPaymentPicture(m); });
}

void ApplyPlatformParameters(FormCatalogue& m, const std::string& reply) {
  JsonDocument doc;
  if (!doc.Parse(reply)) return;
  const int count = doc.Count("");
  for (int i = 0; i < count; ++i) {
    std::string at = "[";  // built in steps: GCC 12 at -O3 misreads "[" + std::to_string(i)
    at += std::to_string(i);
    at += ']';
    const std::string key = doc.GetText(at + "['Para_Key']");
    const std::string value = doc.GetText(at + "['Para_Value']");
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
}

void FetchPaymentPicture(FormCatalogue& m) {
  ConnectionRequest request;
  request.url = Session().Get(&SessionTexts::paymentPictureAddress);
  std::string picture;
  if (!request.url.empty()) picture = SendConnectionRequest(request).body;
  m.SetPicture(kMain, kPaymentPicture, std::move(picture));
  m.SetCaption(kMain, kPaymentName, Session().Get(&SessionTexts::paymentAccountName));
}

bool MayCloseMainWindow(FormCatalogue& m) {
  // Before login there is nothing to lose: close without asking.
  if (m.PageSelectable(kMain, kTabs, kLoginPage)) return true;
  std::string question = "确定退出\r\n";
  question += m.Title(kMain);
  question += "？";
  return m.MessageBox(question, "提示", MessageIcon::Question, MessageButtons::OkCancel);
}
