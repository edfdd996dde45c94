#pragma once
// Row removals shared by the number actions and the blacklist window. A removal finds its row by
// Phone_ID and deletes it in one holding of the model's lock, the same holding a poller's
// lookup-and-write uses, so a poller can never write into a row that slid into the place of
// the removed one.
#include <string>

#include "receive/phone_entry.h"

namespace sms::ui {
class FormCatalogue;
struct Change;
}  // namespace sms::ui

namespace sms::receive {

using sms::ui::FormCatalogue;

// Deletes the row whose column 9 is `phoneId` from the page's list; false when there is none.
bool DeleteNumberRow(FormCatalogue& model, const NumberPage& page, const std::string& phoneId);

// Whether the clear action removes a row with this status from the page's list.
bool ClearedByRule(NumberList list, const std::string& status);

// Whether a model change inserted, deleted, rewrote or reset a row of the receive or send
// page's number list (what the tray count and the kept numbers follow).
bool IsNumberListChange(const sms::ui::Change& change);

}  // namespace sms::receive
