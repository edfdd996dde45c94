/*
 * Holds the row removal and two yes-or-no tests used by the number actions. A removal looks up the
 * row by its Phone_ID and deletes it inside one WithList call, so both steps see the same rows.
 * The clear rule and the change filter only inspect a status or a change's kind, window and unit.
 */
#include "receive/number_rows.h"

#include "ui/model.h"

using namespace sms::ui;

namespace sms::receive {

bool DeleteNumberRow(FormCatalogue& model, const NumberPage& page, const std::string& phoneId) {
  bool deleted = false;
  model.WithList(kMain, page.numbers, [&](ListData& list) {
    const int row = list.Find(kColPhoneId, phoneId);
    // No row carries this Phone_ID, because it was already removed or never there, so the list
    // stays as it is and the result stays false.
    if (row < 0) return;
    list.Delete(row);
    deleted = true;
  });
  return deleted;
}

bool ClearedByRule(NumberList list, const std::string& status) {
  // The receive list keeps only numbers still waiting; the send list drops only finished sends.
  if (list == NumberList::Receive) return status != kReceivePage.newStatus;
  return status == kSendPage.doneStatus;
}

bool IsNumberListChange(const sms::ui::Change& change) {
  using sms::ui::ChangeKind;
  switch (change.kind) {
    case ChangeKind::ListInserted:
    case ChangeKind::ListDeleted:
    case ChangeKind::ListRowChanged:
    case ChangeKind::ListReset:
      break;
    default:
      return false;
  }
  return change.window == kMain &&
         (change.unit == kReceivePage.numbers || change.unit == kSendPage.numbers);
}

}  // namespace sms::receive
