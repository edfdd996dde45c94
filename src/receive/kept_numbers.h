#pragma once
// Numbers that survive a restart (Config.ini 信息/保留号码 = "1"). While a user is logged in,
// the rows of both number lists are mirrored into the NumberStore under his name: a writer
// thread of its own follows the lists' changes (taken, code or receipt in, final error, released,
// blacklisted, cleared), so the window never waits for the disk. After the next login of the
// same user his rows come back in their lists, and every row still waiting for its code or
// receipt gets its poller again; the poller's first round fetches a code that arrived while the
// client was closed, and a number the platform has ended meanwhile shows the platform's word,
// as any poller's final error does. Another user's login shows none of them, and the store
// keeps them for their owner.
#include <string>

#include "receive/phone_entry.h"

namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::receive {

using sms::session::WorkflowContext;

// The receive page's switch for the setting. The rows of a run are kept only when the setting
// was on from its start, so a change counts from the next start, and the hint says so.
inline constexpr const char* kKeepBox = "选择框_保留号码";
inline constexpr const char* kKeepOnHint = "提示:重启后保留号码已开启,下次启动登录后恢复号码！";
inline constexpr const char* kKeepOffHint = "提示:重启后保留号码已关闭,下次启动起不再保存号码！";

// Said when the store file could not be read and was set aside; the new name follows.
inline constexpr const char* kStoreSetAsideText = "保存的号码记录已损坏,已改名保存为:";
// Said when no store could be opened at all; the reason follows. Numbers are then not kept.
inline constexpr const char* kStoreFailedText = "无法打开保存号码的记录,本次运行不保留号码:";

// The NumberRecord a restored row's poller starts from: what the poller needs of it is the
// Phone_ID (field 1) and the phone number (field 4), both kept in the row.
std::string RecordOfRow(const std::string& phoneId, const std::string& port,
                        const std::string& phone);

// Whether a row in this state has a poller running (waiting for a code or a receipt).
bool RowIsPolled(NumberList list, const std::string& status);

// Installs the switch, and the keeping when Config.ini asks for it.
void InstallKeptNumbers(WorkflowContext& context);

}  // namespace sms::receive
