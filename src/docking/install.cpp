/*
 * Registers the docking page's handlers on the workflow context. Refresh and paging go to one
 * shared DockingList, and the join window opens modally over the main window. Join, delete, copy,
 * pause and cell clicks call the window-thread actions with the form catalogue.
 */
#include "docking/install.h"

#include <memory>

#include "docking/docking_page.h"
#include "session/workflow_context.h"
#include "ui/model.h"

using namespace sms::ui;

using namespace sms::session;

namespace sms::docking {

void InstallDocking(WorkflowContext& context) {
  FormCatalogue& m = context.model;
  // The list stays empty until the user asks for it: showing the page loads nothing.
  auto list = std::make_shared<DockingList>(context);
  // Each lambda holds a share of the list, so the list outlives this function for as long as the
  // handlers are kept.
  context.On(kMain, kRefreshButton, EventKind::Click, [list] { list->Refresh(); });
  context.On(kMain, kPreviousButton, EventKind::Click, [list] { list->Previous(); });
  context.On(kMain, kNextButton, EventKind::Click, [list] { list->Next(); });
  context.On(kMain, kOpenJoinButton, EventKind::Click, [&m] { m.OpenModal(kJoinWindow, kMain); });
  // Join and delete act on the same list object that the paging buttons move through.
  context.On(kJoinWindow, kJoinOkButton, EventKind::Click, [&m, list] { JoinCode(m, *list); });
  context.On(kJoinWindow, kJoinCancelButton, EventKind::Click, [&m] { m.Close(kJoinWindow); });
  context.On(kMain, kDeleteButton, EventKind::Click, [&m, list] { DeleteCode(m, *list); });
  context.On(kMain, kCopyButton, EventKind::Click, [&m] { CopyCode(m); });
  context.On(kMain, kPauseButton, EventKind::Click, [&m] { PauseOrResume(m); });
  context.On(kMain, kGrid, EventKind::CellClick, [&m] { FollowCurrentRow(m); });
}

}  // namespace sms::docking
