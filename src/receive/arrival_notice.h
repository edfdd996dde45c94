#pragma once
// What else the client does when a code or a send receipt arrives, besides the row and the hint:
// a desktop notification that brings the row up when clicked, the tray icon's count of numbers
// still waiting, and, when the user asks for it, the code put on the clipboard. The two switches
// sit on the receive page beside the voice alert, apply to both lists and are kept in Config.ini.
#include <string>

#include "receive/phone_entry.h"

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::receive {

using sms::session::WorkflowContext;

using sms::ui::FormCatalogue;

// "弹出桌面通知": on by default, since a notification changes nothing the client otherwise does.
inline constexpr const char* kNotifyBox = "选择框_桌面通知";
// "到码自动复制": off by default, since it overwrites whatever the user had on the clipboard.
inline constexpr const char* kCopyBox = "选择框_到码复制";

struct Arrival {
  NumberList list = NumberList::Receive;
  std::string phoneId;
  std::string phone;
  std::string code;     // the code, or the receipt on the send list
  std::string project;  // the row's project column
};

// The hint of an arrival whose code went to the clipboard.
std::string CopiedHint(const std::string& phone);

// Puts a receive-list code on the clipboard when the copy switch is on; true when it did (an
// empty code is not copied). Any thread.
bool CopyArrivedCode(FormCatalogue& model, const Arrival& arrival);
// Shows the desktop notification of an arrival when the notification switch is on. Any thread.
void NotifyArrival(FormCatalogue& model, const Arrival& arrival);

// The token of a notification: which list and which Phone_ID.
std::string ArrivalToken(NumberList list, const std::string& phoneId);
// Selects the page and the row a token names. The page is not forced open while it is locked
// (logged out); false when the page or the row is not there any more. Window thread.
bool ShowArrivalRow(FormCatalogue& model, const std::string& token);

// Numbers whose poller still waits: receive rows waiting for their code and send rows whose
// message is on its way.
int WaitingNumbers(FormCatalogue& model);

// Restores the switches at start-up, stores them when clicked, keeps the tray's count current
// and handles clicked notifications.
void InstallArrivalNotice(WorkflowContext& context);

}  // namespace sms::receive
