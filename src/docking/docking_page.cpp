/*
 * Runs the docking-codes page of the main window. DockingList wraps a PagedView that fetches
 * "PagDockingUser" pages on a worker and fills the grid, writing two tick columns and starting one
 * card count per row. JoinCode, DeleteCode, CopyCode and PauseOrResume act on the join dialog or
 * on the grid's current row. They send a session envelope through CallPlatform and, on a "1|"
 * reply, refresh the list or update the row. ShowRunningState, ShowPausedState and
 * FollowCurrentRow keep the pause button's caption and picture in step with the selected row's
 * paused tick.
 */
#include "docking/docking_page.h"

#include <vector>

#include "net/text.h"
#include "projects/card_counts.h"
#include "records/paged_view.h"
#include "script/json_document.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "ui/grid_setup.h"
#include "ui/model.h"

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::docking {

namespace {

// Only the exact text "1|" counts as success; anything longer, such as "1|x", is a failure.
bool Succeeded(std::string_view reply) {
  return reply == "1|";
}

}  // namespace

// Any value other than exactly "False" ticks the box, so "True" and an empty field both show as
// disabled.
bool DisabledTick(std::string_view isDel) {
  return isDel != "False";
}

// This is the reverse test: only "False" ticks. It matches PauseOrResume, which sends U_Is "1" to
// resume and "0" to pause.
bool PausedTick(std::string_view uIs) {
  return uIs == "False";
}

// A count of "12" gives "接入12人". An empty count gives "接入人".
std::string SuppliersText(std::string_view count) {
  std::string text = "接入";
  text += count;
  text += "人";
  return text;
}

DockingList::DockingList(WorkflowContext& context) {
  WorkflowContext& c = context;
  records::PagedViewLayout layout;
  layout.window = kMain;
  layout.grid = kGrid;
  layout.previous = kPreviousButton;
  layout.next = kNextButton;
  layout.act = "PagDockingUser";
  layout.mode = BodyMode::PlainBody;
  layout.onWorker = true;
  layout.columns = [](const JsonDocument& rows, int index) {
    auto field = [&](std::string_view name) { return records::ElementField(rows, index, name); };
    // Columns 1 to 7: the tick box of column 1 is written below, column 4 waits for its count.
    return std::vector<std::string>{"",
                                    field("Docking_Code"),
                                    field("Item_Name"),
                                    "",
                                    field("Docking_UPrice"),
                                    SuppliersText(field("Docking_Ccount")),
                                    field("Docking_CreateType")};
  };
  // Grid row 0 holds no data (CurrentDataRow refuses it), so element index 0 is written to row 1.
  // The lambda keeps a reference to the context, so the context must outlive the view.
  layout.ticks = [&c](GridFiller& fill, const JsonDocument& rows, int index) {
    auto field = [&](std::string_view name) { return records::ElementField(rows, index, name); };
    const int row = index + 1;
    fill.WriteTick(row, kDisabledColumn, DisabledTick(field("Docking_IsDel")));
    fill.WriteTick(row, kPausedColumn, PausedTick(field("U_Is")));
    // The row's code and project are in place now: its card count can start while the
    // listing goes on with the rows below.
    projects::StartDockingCardCount(c, row);
  };
  view_ = records::PagedView::Create(context, std::move(layout));
}

void DockingList::Refresh() {
  view_->Reload();
}

void DockingList::Previous() {
  view_->Previous();
}

void DockingList::Next() {
  view_->Next();
}

void ShowRunningState(FormCatalogue& m) {
  m.SetCaption(kMain, kPauseButton, kRunningCaption);
  m.SetPicture(kMain, kPauseButton, m.BuiltInPicture(kRunningPicture));
}

void ShowPausedState(FormCatalogue& m) {
  m.SetCaption(kMain, kPauseButton, kPausedCaption);
  m.SetPicture(kMain, kPauseButton, m.BuiltInPicture(kPausedPicture));
}

// Returns -1 for row 0, for no current row, or for a row past the last one. With RowCount 5, only
// rows 1 to 4 are returned.
int CurrentDataRow(const FormCatalogue& m) {
  const int row = m.CurrentRow(kMain, kGrid);
  if (row < 1 || row >= m.RowCount(kMain, kGrid)) return -1;
  return row;
}

void JoinCode(FormCatalogue& m, DockingList& list) {
  // An empty code goes out as well: the platform says what is wrong with it.
  ApiEnvelope envelope = SessionEnvelope("DockingJoin");
  envelope.Set("Docking_Code", sms::text::Trim(m.Text(kJoinWindow, kJoinCodeBox)));
  const std::string reply = CallPlatform(m, envelope, BodyMode::PlainBody);
  if (Succeeded(reply)) {
    Tell(m, "对接成功!", kJoinWindow);
    list.Refresh();
    m.Close(kJoinWindow);
    return;
  }
  // The dialog stays open so the code can be corrected.
  const std::string why = IsPlatformReply(reply) ? ReplyMessage(reply) : std::string("，") + kNoAnswerText;
  Tell(m, "对接失败" + why, kJoinWindow);
}

void DeleteCode(FormCatalogue& m, DockingList& list) {
  const int row = CurrentDataRow(m);
  if (row < 0) {
    Tell(m, kNoRowText);
    return;
  }
  const std::string code = m.CellText(kMain, kGrid, row, kCodeColumn);
  // Cancel returns before anything is sent to the platform.
  if (!m.MessageBox("确定删除对接码[" + code + "]", "提示", MessageIcon::Question,
                    MessageButtons::OkCancel)) {
    return;
  }
  ApiEnvelope envelope = SessionEnvelope("DockingDel");
  envelope.Set("Docking_Code", code);
  const std::string reply = CallPlatform(m, envelope, BodyMode::PlainBody);
  if (Succeeded(reply)) {
    Tell(m, "删除成功!");
    list.Refresh();
    return;
  }
  // The platform's whole answer; a box that says nothing when there was none helps no one, and
  // an error page or bytes cut short are no answer either.
  Tell(m, IsPlatformReply(reply) ? reply : std::string(kNoAnswerText));
}

void CopyCode(FormCatalogue& m) {
  const int row = CurrentDataRow(m);
  if (row < 0) {
    Tell(m, kNoRowText);
    return;
  }
  const std::string code = m.CellText(kMain, kGrid, row, kCodeColumn);
  m.SetClipboardText(code);
  Tell(m, "对接码[" + code + "]已复制!");
}

// The paused tick is read before the call, and it alone picks the direction: ticked sends "1" to
// resume, unticked sends "0" to pause. Only a success changes the tick and the button. A failure
// leaves the row as it was and shows only the failure text. With no data row the function returns
// silently, unlike DeleteCode and CopyCode, which say so.
void PauseOrResume(FormCatalogue& m) {
  const int row = CurrentDataRow(m);
  if (row < 0) return;
  const bool paused = m.CellTick(kMain, kGrid, row, kPausedColumn);
  ApiEnvelope envelope = SessionEnvelope("UpdateUserDuizhuangtai");
  envelope.Set("Docking_Code", m.CellText(kMain, kGrid, row, kCodeColumn))
      .Set("U_Is", paused ? "1" : "0");
  const bool done = Succeeded(CallPlatform(m, envelope, BodyMode::WholeTextEscape));
  if (paused) {
    if (done) {
      ShowRunningState(m);
      m.SetCellTick(kMain, kGrid, row, kPausedColumn, false);
    }
    Tell(m, done ? "开启成功" : "开启失败");
  } else {
    if (done) {
      ShowPausedState(m);
      m.SetCellTick(kMain, kGrid, row, kPausedColumn, true);
    }
    Tell(m, done ? "暂停成功" : "暂停失败");
  }
}

// When there is no data row, the button keeps whatever state it last showed.
void FollowCurrentRow(FormCatalogue& m) {
  const int row = CurrentDataRow(m);
  if (row < 0) return;
  if (m.CellTick(kMain, kGrid, row, kPausedColumn)) {
    ShowPausedState(m);
  } else {
    ShowRunningState(m);
  }
}

}  // namespace sms::docking
