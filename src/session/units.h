/*
 * Gives every window, unit and timer name that the session addresses one constant. The model is
 * addressed by these strings, so each value must match the name declared in the window catalogue.
 */
#pragma once
// Names of the windows and units the session works with, spelled once.

namespace sms::session::units {
// CloseEveryWindow spells this name literally, so the two must change together.
inline constexpr const char* kMain = "MainWindow";
inline constexpr const char* kNotice = "NoticeWindow";
inline constexpr const char* kIdentity = "IdentityCheckWindow";
inline constexpr const char* kProfile = "ProfileWindow";
inline constexpr const char* kChangePassword = "ChangePasswordWindow";

inline constexpr const char* kTabs = "高级选择夹1";
// This is the last page of the main tab control, shown before login; LockWorkingPages leaves it as
// the only selectable page.
inline constexpr int kLoginPage = 7;
// Pages 0 to this index are the working pages that are locked before login; together with
// kLoginPage they cover all eight pages of the tab control.
inline constexpr int kLastWorkingPage = 6;

// Login form.
inline constexpr const char* kAccount = "编辑框_登陆账号";
inline constexpr const char* kPassword = "编辑框_登陆密码";
inline constexpr const char* kLoginCaptcha = "编辑框_登陆验证码";
// While the platform parameters are missing, a click on this picture, on
// kRegistrationCaptchaPicture or on kLoginButton asks for them again.
inline constexpr const char* kLoginCaptchaPicture = "图片框2";
inline constexpr const char* kRegistrationCaptchaPicture = "图片框3";
inline constexpr const char* kRegistrationCaptcha = "编辑框_zc验证码";
// Ticked at start-up only when Config.ini's remember entry is "1".
inline constexpr const char* kRemember = "选择框1";
inline constexpr const char* kLoginButton = "超级按钮1";
// Shows the design text, the platform's U_LoginText or kPlatformUnreachableTitle, depending on how
// the parameter requests went.
inline constexpr const char* kLoginTitle = "透明标签_用户端标题";
// Enabled only while the platform's registration switch is "1".
inline constexpr const char* kRegisterButton = "超级按钮2";

// Status strip, left to right.
inline constexpr const char* kStripName = "透明标签_用户名";
inline constexpr const char* kStripProfile = "透明标签_修改密码";
inline constexpr const char* kStripLine1 = "分组框_底部1";
inline constexpr const char* kStripBalanceLabel = "透明标签20";
inline constexpr const char* kStripBalance = "透明标签_余额";
inline constexpr const char* kStripLine2 = "分组框_底部2";
inline constexpr const char* kStripLevelLabel = "透明标签44";
inline constexpr const char* kStripLevel = "透明标签_等级";
inline constexpr const char* kStripLine3 = "分组框_底部3";
inline constexpr const char* kStripPointsLabel = "透明标签48";
inline constexpr const char* kStripPoints = "透明标签_积分";
inline constexpr const char* kStripLine4 = "分组框_底部4";
inline constexpr const char* kStripPlatformState = "透明标签_平台状态";
inline constexpr const char* kRunTime = "透明标签_运行时间";

// Timers.
inline constexpr const char* kRunClockTimer = "时钟_启动";
inline constexpr const char* kHeartbeatTimer = "时钟_更新余额";
inline constexpr const char* kNoticeTimer = "时钟_公告";

// Recharge and API pages.
inline constexpr const char* kPaymentPicture = "图片框4";
inline constexpr const char* kPaymentName = "标签_支付宝name";
inline constexpr const char* kApiName = "编辑框_api_name";
inline constexpr const char* kShowApiName = "超级按钮8";
inline constexpr const char* kApiHelp = "超级按钮12";
// Start-up gives this button a crosshair cursor.
inline constexpr const char* kWindowPicker = "超级按钮_刷新对接16";
}  // namespace sms::session::units
