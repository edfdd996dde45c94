#pragma once
// Shared by the receive tests: a headless client with the number actions installed, rows
// inserted as the take action writes them, and rounds of the pollers moved by the virtual clock.
#include <string>
#include <vector>

#include "receive/code_poller.h"
#include "receive/number_actions.h"
#include "receive/phone_entry.h"
#include "support/workflow_test.h"

namespace receive_test {

using namespace sms::receive;

// The record "PhoneGet" (or "SendSms") answers for a number.
inline std::string Record(const std::string& phoneId, const std::string& phone) {
  return "1|" + phoneId + "|2024-05-06T12:34:56|COM" + phoneId + "|" + phone + "|移动";
}

class NumberTest : public WorkflowTest {
 protected:
  void Install(WorkflowContext& c) override {
    InstallSession(c);
    InstallNumberActions(c);
  }

  // A row at the top of the page's list, as the take action writes it.
  void AddRow(const NumberPage& page, const std::string& phoneId, const std::string& phone,
              const std::string& status = "", const std::string& receivers = "") {
    std::vector<std::string> cells(kPhoneEntryColumns);
    cells[kColTaken] = "05-06 12:34:56";
    cells[kColProject] = "[1001]测试项目";
    cells[kColPort] = "COM" + phoneId;
    cells[kColPhone] = phone;
    cells[kColStatus] = status.empty() ? page.newStatus : status;
    cells[kColChecks] = "0";
    cells[kColPhoneId] = phoneId;
    cells[kColReceivers] = receivers;
    model->InsertRow(kMainWindow, page.numbers, 0, cells);
  }

  // Rents a number on the page: its row, and on the receive page its poller.
  void Rent(const NumberPage& page, const std::string& phoneId, const std::string& phone) {
    AddRow(page, phoneId, phone, page.list == NumberList::Send ? kSendingStatus : "");
    StartCodePoller(*context, page.list, Record(phoneId, phone));
  }

  // One poll period on the virtual clock, then every round it started has finished.
  void Period() {
    window.Advance(kPollPeriodMs);
    Settle();
  }

  std::string Cell(const NumberPage& page, const std::string& phoneId, int col) {
    const int row = model->FindRow(kMainWindow, page.numbers, kColPhoneId, phoneId);
    return row < 0 ? "(no row)" : model->CellText(kMainWindow, page.numbers, row, col);
  }
  std::string Hint(const NumberPage& page) { return model->Text(kMainWindow, page.hintLabel); }
  std::size_t Polls() { return platform.Requests("PhoneGetSmsCode").size(); }
  std::size_t PollsFor(const std::string& phoneId) {
    std::size_t n = 0;
    for (const RecordedRequest& r : platform.Requests("PhoneGetSmsCode")) {
      n += r.Field("Phone_ID") == phoneId;
    }
    return n;
  }
  std::vector<std::string> PhoneIds(const NumberPage& page) {
    std::vector<std::string> ids;
    for (int r = 0; r < model->RowCount(kMainWindow, page.numbers); ++r) {
      ids.push_back(model->CellText(kMainWindow, page.numbers, r, kColPhoneId));
    }
    return ids;
  }
};

}  // namespace receive_test
