#pragma once
// A logged-in headless client with the record pages (and optionally the recharge page)
// installed, plus helpers to script paged replies and read grids.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "funds/install.h"
#include "records/install.h"
#include "support/workflow_test.h"

class RecordsTest : public WorkflowTest {
 protected:
  void Install(WorkflowContext& c) override {
    WorkflowTest::Install(c);
    sms::records::InstallRecords(c);
    if (withFunds) sms::funds::InstallFunds(c);
  }

  void TearDown() override {
    OpenGate();
    WorkflowTest::TearDown();
  }

  // Answers every request of `act` with whatever `reply` holds at that moment.
  void Answer(const std::string& act, std::string* reply) {
    platform.Handle(act, [reply](const RecordedRequest&) { return FakeReply::Text(*reply); });
  }

  // The first request of `act` waits until OpenGate(); later ones answer at once. `reply` gets
  // the request's position among the requests of `act` (0 for the first).
  void AnswerFirstLate(const std::string& act, std::function<std::string(int)> reply) {
    platform.Handle(act, [this, reply](const RecordedRequest&) {
      int index;
      {
        std::lock_guard<std::mutex> hold(gateLock_);
        index = answered_++;
      }
      if (index == 0) {
        std::unique_lock<std::mutex> hold(gateLock_);
        gateOpen_.wait(hold, [this] { return gateIsOpen_; });
      }
      return FakeReply::Text(reply(index));
    });
  }
  // Requests of the AnswerFirstLate act that have reached the platform (answered or held).
  int Arrived() {
    std::lock_guard<std::mutex> hold(gateLock_);
    return answered_;
  }
  void OpenGate() {
    std::lock_guard<std::mutex> hold(gateLock_);
    gateIsOpen_ = true;
    gateOpen_.notify_all();
  }

  std::vector<std::string> GridRow(const char* window, const char* grid, int row) {
    std::vector<std::string> texts;
    for (int c = 0; c < model->ColumnCount(window, grid); ++c)
      texts.push_back(model->CellText(window, grid, row, c));
    return texts;
  }

  std::string LastField(const std::string& act, const char* field) {
    std::vector<RecordedRequest> r = platform.Requests(act);
    return r.empty() ? "(none)" : r.back().Field(field);
  }

  // The members of a recorded request written again in `mode`: equal to the recorded body
  // exactly when the request went out in that mode.
  static std::string BodyInMode(const RecordedRequest& request,
                                sms::protocol::BodyMode mode) {
    const nlohmann::ordered_json fields = request.Json();
    sms::protocol::ApiEnvelope same;
    for (const auto& [key, value] : fields.items()) same.Set(key, value.get<std::string>());
    return sms::protocol::ApiRequestBody(same, mode);
  }

  bool withFunds = false;

 private:
  std::mutex gateLock_;
  std::condition_variable gateOpen_;
  bool gateIsOpen_ = false;
  int answered_ = 0;
};

// A paged reply: header "57,<pages>" and `rows` objects whose Phone_Num is tag + index.
inline std::string PhonePage(int pages, int rows, const std::string& tag) {
  std::string out = "57," + std::to_string(pages) + "[";
  for (int i = 0; i < rows; ++i) {
    if (i) out += ",";
    out += "{\"Item_ID\":\"1001\",\"Item_Name\":\"微信\",\"Phone_Num\":\"" + tag +
           std::to_string(i) + "\"}";
  }
  return out + "]";
}
