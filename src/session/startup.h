#pragma once
// From process start to the moment the user can log in: the endpoint, the remembered account,
// the logged-out pages, the platform parameters and the background fetches; and the main
// window's close request.
#include <string>

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::session {

class WorkflowContext;

// Attaches start-up (run by MainWindow's creation) and the close request. When the platform
// does not answer at start-up, its parameters are asked for again every 10 s, and at once when
// the user clicks a captcha picture or the login button, until they arrive.
void InstallStartup(WorkflowContext& context);

// Said by the login page's heading while the platform's parameters have not arrived.
inline constexpr const char* kPlatformUnreachableTitle = "无法连接平台，正在重试…";
inline constexpr int kParameterRetryMs = 10000;

// Applies a PagPara reply; a reply that is not a JSON array applies nothing and gives false.
bool ApplyPlatformParameters(sms::ui::FormCatalogue& model, const std::string& reply);
// Downloads the payment picture into the recharge page (also the recharge page's refresh).
void FetchPaymentPicture(sms::ui::FormCatalogue& model);
// The main window's close request: true lets it close.
bool MayCloseMainWindow(sms::ui::FormCatalogue& model);

}  // namespace sms::session
