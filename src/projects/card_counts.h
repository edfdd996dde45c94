#pragma once
// Card counts of the docking page's rows: each row asks the platform how many numbers the
// suppliers behind its docking code have online and available, and shows it in its
// "供卡状态" column. The docking page starts one refresh per row once it has filled its grid.
#include <string>

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::projects {

using sms::session::WorkflowContext;

using sms::ui::FormCatalogue;

// Shown when the platform's rows have no entry for the row's docking code.
inline constexpr const char* kNoCardCount = "在线：0/可用：0";

// Refreshes row `row` of the docking grid on the calling thread (a worker): reads its docking
// code and "[ID]name" project, sends PagCardCount and writes the counts of the matching
// docking code, under RowLock, or kNoCardCount.
void RefreshDockingCardCount(FormCatalogue& model, int row);

// Starts RefreshDockingCardCount for `row` on a worker of its own; false when no worker could
// be started.
bool StartDockingCardCount(WorkflowContext& context, int row);

}  // namespace sms::projects
