#pragma once
// The favourites page: searching the platform's projects, ticking favourites in the grid and
// saving them; and the supply page's card counts per project and docking code.
#include <string>
#include <string_view>

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::projects {

using sms::session::WorkflowContext;

using sms::ui::FormCatalogue;

// The search button of the favourites page: PagItem with the filters, the grid filled.
void SearchProjects(FormCatalogue& model);
// A click on a cell of the project grid: inverts the favourite tick of the current row when
// the current column is the tick column. Nothing is sent until the favourites are saved.
void ToggleFavourite(FormCatalogue& model);
// "保存收藏": UserItemAdd with the ticked and unticked project IDs.
void SaveFavourites(FormCatalogue& model);
// The supply page's search: PagCardCount with the filters, the supply grid filled.
void SearchCardCounts(FormCatalogue& model);

// A docking code as the supply page shows it: its last two GBK bytes hidden by "**".
std::string MaskDockingCode(std::string_view code);

void InstallCatalogue(WorkflowContext& context);

}  // namespace sms::projects
