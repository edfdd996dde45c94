#pragma once
// The two number lists of the client, receive ("收码") and send ("发码"): their rows
// (PhoneEntry), the record a rental answers with (NumberRecord) and the units of each page.
// Row positions shift with every insertion or deletion; column 9, the rental's Phone_ID, is the
// only stable key of a row.
#include <string>

namespace sms::receive {

// Columns of a PhoneEntry row; 9 to 11 are hidden storage.
inline constexpr int kColTaken = 0;      // "提取时间": month-day and time of the rental
inline constexpr int kColProject = 1;    // "[" Item_ID "]" project name
inline constexpr int kColPort = 2;       // "串口"
inline constexpr int kColPhone = 3;      // "手机号"
inline constexpr int kColOperator = 4;   // "运营商"
inline constexpr int kColRegion = 5;     // "归属地": nothing fills it
inline constexpr int kColResult = 6;     // code, receipt or final error
inline constexpr int kColStatus = 7;     // "状态"
inline constexpr int kColChecks = 8;     // "查": waiting replies so far
inline constexpr int kColPhoneId = 9;    // Phone_ID
inline constexpr int kColSms = 10;       // the SMS text (receive list)
inline constexpr int kColReceivers = 11; // the project's receivers, comma-separated
inline constexpr int kPhoneEntryColumns = 12;

inline constexpr const char* kMain = "MainWindow";

enum class NumberList { Receive, Send };

// The units and texts one page's number workflows use.
struct NumberPage {
  NumberList list;
  const char* projectBox;
  const char* operatorBox;
  const char* provinceBox;
  const char* cityBox;
  const char* countBox;
  const char* specifiedBox;
  const char* specifiedReset;
  const char* takeButton;
  const char* regionRefresh;
  const char* numbers;    // the list view
  const char* hintLabel;
  const char* voiceAlert;  // "启动回码语音提醒"
  const char* menu;        // the list's context menu
  const char* newStatus;   // status of a freshly rented row
  const char* doneStatus;  // status once the code or receipt is there
};

inline constexpr NumberPage kReceivePage{
    NumberList::Receive, "组合框2", "组合框3", "组合框4", "组合框5", "编辑框2", "编辑框3",
    "超级按钮_刷新对接5", "超级按钮_刷新对接4", "图片框11", "超级列表框1", "透明标签_提示",
    "选择框3", "收码菜单", "等待验证码", "已收到验证码"};
inline constexpr NumberPage kSendPage{
    NumberList::Send, "组合框9", "组合框8", "组合框7", "组合框6", "编辑框5", "编辑框1",
    "超级按钮_刷新对接6", "超级按钮_刷新对接7", "图片框15", "超级列表框2", "透明标签_提示1",
    "选择框4", "发码菜单", "等待发信息", "发信息完成"};

inline const NumberPage& PageOf(NumberList list) {
  return list == NumberList::Receive ? kReceivePage : kSendPage;
}

// Status of a send row whose message the platform accepted: its receipt poller runs.
inline constexpr const char* kSendingStatus = "正在发送..";
// The forwarding switch "启动/停止" on the receive page; it applies to both lists.
inline constexpr const char* kForwardSwitch = "选择框2";

}  // namespace sms::receive
