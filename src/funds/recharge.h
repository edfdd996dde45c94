#pragma once
// Recharging: the transfer remark, the manual confirmation by transaction number, and the
// step guide's pictures.
#include <string>

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::funds {

using sms::ui::FormCatalogue;

inline constexpr const char* kMain = "MainWindow";
inline constexpr const char* kPictureView = "PictureViewWindow";
inline constexpr const char* kPictureViewBox = "图片框1";

inline constexpr const char* kRemarkBox = "编辑框_自动到账备注";
inline constexpr const char* kTradeNoBox = "编辑框_交易号";
inline constexpr const char* kRefreshRemark = "超级按钮_刷新对接2";
inline constexpr const char* kTransferred = "超级按钮_刷新对接3";
inline constexpr const char* kConfirm = "超级按钮13";
inline constexpr const char* kRefreshPicture = "超级按钮_刷新对接1";
inline constexpr const char* kShowRecharges = "超级按钮14";
inline constexpr const char* kTradeNoHelp = "透明标签21";
// Picture boxes of steps 1 to 4.
inline constexpr const char* kStepBoxes[4] = {"图片框5", "图片框6", "图片框7", "图片框8"};

// The payment provider's own help on finding the transaction number of a payment.
inline constexpr const char* kTradeNoHelpUrl = "https://cshall.alipay.com/";

inline constexpr const char* kNoTradeNoText = "请输入支付宝交易号";
inline constexpr const char* kRechargedText =
    "充值成功，10秒内到账，请注意查看。如未到账，请联系客服";
inline constexpr const char* kRechargeFailedPrefix = "充值失败:";

// Sends AliTransfer for the transaction number in the box and says how it went (window thread).
void ConfirmRecharge(FormCatalogue& model);

// Copies the picture of step `step` (1 to 4) into the picture viewer; another step leaves the
// viewer empty.
void ShowStepPicture(FormCatalogue& model, int step);

}  // namespace sms::funds
