#pragma once
// ApplyProjectWindow: the user asks the platform for a project it does not serve yet. The form
// has a compact layout for receiving projects and a tall one that also shows the send settings.
#include <string>

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::apply {

using sms::ui::FormCatalogue;

inline constexpr const char* kMain = "MainWindow";
inline constexpr const char* kOpenButton = "超级按钮27";
inline constexpr const char* kWindow = "ApplyProjectWindow";
inline constexpr const char* kNameBox = "编辑框1";
inline constexpr const char* kTypeBox = "组合框1";
inline constexpr const char* kReceiverBox = "编辑框2";
inline constexpr const char* kKeyBox = "编辑框3";
inline constexpr const char* kContainsBox = "编辑框4";
inline constexpr const char* kTemplateBox = "编辑框5";
inline constexpr const char* kSendGroup = "分组框1";
inline constexpr const char* kApplyButton = "超级按钮9";

// The two layouts: receiving only, and sending (which adds the send settings group).
inline constexpr int kCompactHeight = 264;
inline constexpr int kCompactButtonTop = 200;
inline constexpr int kTallHeight = 375;
inline constexpr int kTallButtonTop = 312;

inline constexpr const char* kAppliedText = "申请成功，等待平台审核！";

// Lays the window out for the selected type. Texts of hidden boxes stay: they are sent anyway.
void LayOutForType(FormCatalogue& model);

// The first complaint about the form as it stands, or empty when it may be sent.
std::string CheckApplication(const FormCatalogue& model);

// "申  请": checks the form, sends the application, closes the window when the platform took it.
void SubmitApplication(FormCatalogue& model);

}  // namespace sms::apply
