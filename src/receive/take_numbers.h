#pragma once
// Renting numbers on the receive and send pages with one take action parameterised by the
// page, and the filter boxes it reads (operators, provinces and cities, the specified number).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// Item 0 of every filter box: no restriction. It travels as the filter's value.
inline constexpr const char* kAnyFilter = "不限";
// Said when the count box holds no positive number.
inline constexpr const char* kNoCountText = "<请输入提取号码数量>";
// The hint label while (and after) numbers are taken.
inline constexpr const char* kTakingText = "提示:获取号码中..";
// "提取选中手机号" in each list's context menu, by position: the send menu's caption ends in
// a blank, so the item is known by where it stands, not by its text.
inline constexpr int kReceiveTakeAgainItem = 5;
inline constexpr int kSendTakeAgainItem = 2;

inline int TakeAgainItem(const NumberPage& page) {
  return page.list == NumberList::Receive ? kReceiveTakeAgainItem : kSendTakeAgainItem;
}

// What a take hands its worker: the project item, the operator, province and city as the boxes
// show them, and the specified number without its hint.
struct TakeRequest {
  std::string project;
  std::string operatorName;
  std::string province;
  std::string city;
  std::string specified;
};

// The project ID (before the first "|") and name (after the last "|") of a project item; a "*"
// separates like a "|".
struct ProjectOfItem {
  std::string id;
  std::string name;
};
ProjectOfItem SplitProjectItem(std::string_view item);

// The fields of a "|"-separated reply, empty ones included.
std::vector<std::string> ReplyFields(std::string_view reply);

// "MM-DD hh:mm:ss" of an ISO taking time: what lies between its first "-" and the next "T",
// a blank, and what follows its last "T".
std::string TakenTimeText(std::string_view isoTime);

// The twelve cells of a new row for a NumberRecord (at least 5 fields).
std::vector<std::string> NewRowCells(const std::vector<std::string>& record,
                                     const ProjectOfItem& project, std::string_view receivers,
                                     std::string_view status);

// A number written into the receive list is handed on to its code poller through this.
using PollerStart = std::function<void(WorkflowContext&, NumberList, const std::string& record)>;

// The take button: checks on the window thread, then one worker for the batch.
void TakeNumbers(WorkflowContext& context, const NumberPage& page, const PollerStart& startPoller);
// "提取选中手机号": the current row's number, once, with the page's boxes as they stand.
void TakeSelectedAgain(WorkflowContext& context, const NumberPage& page,
                       const PollerStart& startPoller);
// The "×" button: the specified-number box shows its grey hint again.
void ResetSpecifiedNumber(FormCatalogue& model, const NumberPage& page);

// Empties a filter box down to its "不限" item, selected.
void ResetFilterBox(FormCatalogue& model, const char* box);

// Installs the take action of both pages, handing receive-list numbers to StartCodePoller.
void InstallTakeNumbers(WorkflowContext& context);
// The same with another poller start (tests record the hand-offs).
void InstallTakeNumbers(WorkflowContext& context, PollerStart startPoller);

}  // namespace sms::receive
