#pragma once
// Both number pages logged in against the recording fake platform, with the project lists,
// the take action and the filter boxes installed; the numbers handed to pollers are recorded.
#include <mutex>
#include <string>
#include <vector>

#include "projects/install.h"
#include "receive/phone_entry.h"
#include "receive/take_numbers.h"
#include "support/workflow_test.h"

namespace take_test {

using namespace sms::receive;

inline constexpr const char* kTabs = "高级选择夹1";
inline constexpr const char* kHead = R"({"Token":"tok","Name":"abc",)";
// Project 12 receives; project 34 sends to two receivers.
inline const std::string kProjects =
    R"([{"Item_ID":"12","Item_Name":"微信","Item_Receiver":""},)"
    R"({"Item_ID":"34","Item_Name":"淘宝","Item_Receiver":"10086,10010"}])";

inline std::string Record(int id, const std::string& phone, const std::string& extra = "|移动") {
  return "1|" + std::to_string(id) + "|2024-05-06T12:34:5" + std::to_string(id % 10) + "|COM" +
         std::to_string(id) + "|" + phone + extra;
}

class TakeTest : public WorkflowTest {
 protected:
  void Install(WorkflowContext& c) override {
    WorkflowTest::Install(c);
    sms::projects::InstallProjects(c);
    InstallTakeNumbers(c, [this](WorkflowContext&, NumberList list, const std::string& record) {
      std::lock_guard<std::mutex> hold(pollMu);
      polled.push_back({list, record});
    });
  }
  // Replies in order, the last one repeated.
  void AnswerInTurn(const std::string& act, std::vector<FakeReply> replies) {
    auto next = std::make_shared<std::size_t>(0);
    platform.Handle(act, [replies, next](const RecordedRequest&) {
      const std::size_t i = std::min((*next)++, replies.size() - 1);
      return replies[i];
    });
  }
  void ShowPage(int page) {
    model->UserSelectPage(kMainWindow, kTabs, page);
    window.ProcessEvents();  // the page change reaches its handlers as a posted event
    Settle();
  }
  // Logs in and shows `page` with its project `item` selected.
  void OpenPage(const NumberPage& page, int item = 0) {
    Answer("PagMyItem", kProjects);
    StartAndLogIn();
    ShowPage(page.list == NumberList::Receive ? 1 : 2);
    model->SetSelected(kMainWindow, page.projectBox, item);
  }
  void Take(const NumberPage& page, const std::string& count) {
    model->SetText(kMainWindow, page.countBox, count);
    model->UserClick(kMainWindow, page.takeButton);
    Settle();
  }
  std::vector<std::string> Row(const NumberPage& page, int row) {
    return model->RowCells(kMainWindow, page.numbers, row);
  }
  int Rows(const NumberPage& page) { return model->RowCount(kMainWindow, page.numbers); }
  std::vector<std::string> Polled() {
    std::lock_guard<std::mutex> hold(pollMu);
    std::vector<std::string> records;
    for (const auto& p : polled) records.push_back(p.second);
    return records;
  }

  std::mutex pollMu;
  std::vector<std::pair<NumberList, std::string>> polled;
};

}  // namespace take_test
