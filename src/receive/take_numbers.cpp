/*
 * Rents numbers for either page and puts them at the top of its list. TakeNumbers checks the
 * project and count, disables the take button and spawns TakeBatch. TakeBatch calls PhoneGet once
 * per requested number, collects failures by attempt and inserts one row per usable record. On the
 * receive page only, it also starts a poller for each record with a short gap, and then gives the
 * button back. The take-again menu item and the reset picture reuse these steps, and the install
 * also wires the operator and region lists.
 */
#include "receive/take_numbers.h"

#include <climits>
#include <utility>

#include "net/text.h"
#include "projects/project_lists.h"
#include "protocol/api_call.h"
#include "receive/code_poller.h"
#include "receive/operator_list.h"
#include "receive/region_lists.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "ui/hints.h"
#include "ui/model.h"
#include "util/worker_thread.h"

using namespace sms::util;

using namespace sms::text;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::receive {
namespace {

// Time between handing two numbers to their pollers, so their five-second cycles spread out.
constexpr int kPollerSpacingMs = 50;

// The count box as a whole number; anything that does not start with a number reads as 0.
int CountOf(const FormCatalogue& m, const NumberPage& page) {
  const double value = TextToNumber(m.Text(kMain, page.countBox));
  // Written as !(value >= 1) so that a NaN also reads as 0; a value such as 2.7 truncates to 2,
  // and anything at or above INT_MAX clamps to it.
  if (!(value >= 1)) return 0;
  return value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

void ShowError(FormCatalogue& m, std::string_view text) {
  m.MessageBox(text, "提示", MessageIcon::Error);
}

projects::ProjectMode ModeOf(const NumberPage& page) {
  return page.list == NumberList::Receive ? projects::ProjectMode::Receive
                                          : projects::ProjectMode::Send;
}

void TakeBatch(WorkflowContext& c, const NumberPage& page, const TakeRequest& request,
               const PollerStart& startPoller) {
  FormCatalogue& m = c.model;
  const ProjectOfItem project = SplitProjectItem(request.project);
  ApiEnvelope envelope = SessionEnvelope("PhoneGet");
  envelope.Set("Item_ID", project.id)
      .Set("Operator_Name", request.operatorName)
      .Set("Provi_Name", request.province)
      .Set("City_Name", request.city)
      .Set("Phone_Num_Quy", request.specified);

  std::string errors;
  std::vector<std::string> records;
  // The count box is read again here on the worker, so an edit made after the click changes how
  // many attempts run.
  const int count = CountOf(m, page);
  for (int i = 1; i <= count; ++i) {
    const std::string reply = ApiCall(envelope, BodyMode::WholeTextEscape);
    const std::string attempt = "[" + std::to_string(i) + "]";
    // A "0" status adds its message to the errors, five or more fields make a record, and a reply
    // without any bar adds the no-answer text. Any other reply, with a bar but fewer than five
    // fields, adds nothing.
    if (ReplyStatus(reply) == "0") {
      errors += attempt + ReplyMessage(reply) + "\r\n";
    } else if (ReplyFields(reply).size() >= 5) {
      records.push_back(reply);
    } else if (reply.find('|') == std::string::npos) {
      // No answer at all: the platform may still have rented a number for this attempt, so
      // the user learns why fewer rows came than asked for.
      errors += attempt + kNoAnswerText + "\r\n";
    }
  }

  // Receivers are looked up once for the whole batch and copied into every new row.
  const std::string receivers = projects::ProjectReceivers(c, ModeOf(page), project.id);
  for (const std::string& record : records) {
    // Each record is inserted at row 0, so the last rented number ends up on top.
    m.InsertRow(kMain, page.numbers, 0,
                NewRowCells(ReplyFields(record), project, receivers, page.newStatus));
  }

  if (page.list == NumberList::Receive) {
    for (const std::string& record : records) {
      startPoller(c, page.list, record);
      CooperativeDelay(kPollerSpacingMs);
    }
    // Only the receive page clears the specified number after a batch; the send page keeps it.
    ResetSpecifiedNumber(m, page);
  }

  if (!errors.empty()) ShowError(m, errors);
  m.SetEnabled(kMain, page.takeButton, true);
  // On the send page the top row, the last record inserted, becomes the current row.
  if (page.list == NumberList::Send) m.SetCurrentRow(kMain, page.numbers, 0);
}

}  // namespace

// "12*Name" and "12|Name" both give id "12" and name "Name".
ProjectOfItem SplitProjectItem(std::string_view item) {
  const std::string text = Replace(item, "*", "|");
  return {TextLeftOf(text, "|"), TextRightOf(text, "|")};
}

std::vector<std::string> ReplyFields(std::string_view reply) {
  std::vector<std::string> fields;
  // An empty reply yields no fields, unlike SplitBars in poll_reply, which gives one empty field.
  if (reply.empty()) return fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = reply.find('|', from);
    fields.emplace_back(reply.substr(from, bar == std::string_view::npos ? bar : bar - from));
    if (bar == std::string_view::npos) return fields;
    from = bar + 1;
  }
}

std::string TakenTimeText(std::string_view isoTime) {
  // From an ISO time it keeps the part between "-" and "T" and the part after "T", joined by a
  // space, as the taken column shows it.
  return TextBetween(isoTime, "-", "T") + " " + TextRightOf(isoTime, "T");
}

std::vector<std::string> NewRowCells(const std::vector<std::string>& record,
                                     const ProjectOfItem& project, std::string_view receivers,
                                     std::string_view status) {
  std::vector<std::string> cells(kPhoneEntryColumns);
  // The record has at least five fields here, since TakeBatch keeps only those; field 5, the
  // operator, may be missing.
  cells[kColTaken] = TakenTimeText(record[2]);
  cells[kColProject] = "[" + project.id + "]" + project.name;
  cells[kColPort] = record[3];
  cells[kColPhone] = record[4];
  if (record.size() >= 6) cells[kColOperator] = record[5];
  cells[kColStatus] = status;
  // The result, region and SMS cells start empty.
  cells[kColChecks] = "0";
  cells[kColPhoneId] = record[1];
  cells[kColReceivers] = receivers;
  return cells;
}

void TakeNumbers(WorkflowContext& c, const NumberPage& page, const PollerStart& startPoller) {
  FormCatalogue& m = c.model;
  const std::string project = m.Text(kMain, page.projectBox);
  if (project == projects::kNoProjectItem) {
    ShowError(m, projects::kNoProjectItem);
    return;
  }
  if (CountOf(m, page) < 1) {
    ShowError(m, kNoCountText);
    return;
  }
  m.SetEnabled(kMain, page.takeButton, false);
  m.SetText(kMain, page.hintLabel, kTakingText);
  TakeRequest request{project, m.Text(kMain, page.operatorBox), m.Text(kMain, page.provinceBox),
                      m.Text(kMain, page.cityBox), TextWithoutHint(m, kMain, page.specifiedBox)};
  // The request is captured by value because the worker runs after this handler has returned.
  const bool started = c.Spawn([&c, page, request = std::move(request), startPoller] {
    TakeBatch(c, page, request, startPoller);
  });
  // Without a worker nothing would ever give the button back.
  if (!started) m.SetEnabled(kMain, page.takeButton, true);
}

void TakeSelectedAgain(WorkflowContext& c, const NumberPage& page, const PollerStart& startPoller) {
  FormCatalogue& m = c.model;
  const int row = m.CurrentRow(kMain, page.numbers);
  if (row < 0) return;
  // The count becomes 1 and the row's phone becomes the specified number, shown in black, so
  // TakeNumbers rents that same number once.
  m.SetText(kMain, page.countBox, "1");
  m.SetText(kMain, page.specifiedBox, m.CellText(kMain, page.numbers, row, kColPhone));
  m.SetTextColor(kMain, page.specifiedBox, 0x000000);
  TakeNumbers(c, page, startPoller);
}

void ResetSpecifiedNumber(FormCatalogue& m, const NumberPage& page) {
  RestoreHint(m, kMain, page.specifiedBox);
}

void ResetFilterBox(FormCatalogue& m, const char* box) {
  m.ClearItems(kMain, box);
  m.AddItem(kMain, box, kAnyFilter);
  m.SetSelected(kMain, box, 0);
}

void InstallTakeNumbers(WorkflowContext& c) {
  // The default wiring starts the real code poller; the overload below accepts any other starter.
  InstallTakeNumbers(c, StartCodePoller);
}

void InstallTakeNumbers(WorkflowContext& c, PollerStart startPoller) {
  FormCatalogue& m = c.model;
  for (const NumberPage* page : {&kReceivePage, &kSendPage}) {
    c.On(kMain, page->takeButton, EventKind::Click,
         [&c, page, startPoller] { TakeNumbers(c, *page, startPoller); });
    c.On(kMain, page->menu, EventKind::Click, [&c, page, startPoller](const Event& e) {
      if (e.index == TakeAgainItem(*page)) TakeSelectedAgain(c, *page, startPoller);
    });
    c.On(kMain, page->specifiedReset, EventKind::Click,
         [&m, page] { ResetSpecifiedNumber(m, *page); });
  }
  InstallOperatorList(c);
  InstallRegionLists(c);
}

}  // namespace sms::receive
