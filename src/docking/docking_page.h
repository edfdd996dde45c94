#pragma once
// The docking page: the user's docking codes twenty at a time in 高级表格4, with their card
// counts, and the buttons that join, delete, copy, pause and resume a code.
#include <memory>
#include <string>
#include <string_view>

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::records {
class PagedView;
}

namespace sms::docking {

using sms::session::WorkflowContext;

using sms::ui::FormCatalogue;

inline constexpr const char* kMain = "MainWindow";
inline constexpr const char* kGrid = "高级表格4";
inline constexpr const char* kRefreshButton = "超级按钮_刷新对接";
inline constexpr const char* kPreviousButton = "超级按钮10";
inline constexpr const char* kNextButton = "超级按钮11";
inline constexpr const char* kOpenJoinButton = "超级按钮9";
inline constexpr const char* kDeleteButton = "超级按钮6";
inline constexpr const char* kCopyButton = "超级按钮7";
inline constexpr const char* kPauseButton = "超级按钮_暂停开始对接";

inline constexpr const char* kJoinWindow = "JoinDockingWindow";
inline constexpr const char* kJoinCodeBox = "编辑框1";
inline constexpr const char* kJoinOkButton = "超级按钮1";
inline constexpr const char* kJoinCancelButton = "超级按钮2";

inline constexpr int kDisabledColumn = 1;
inline constexpr int kCodeColumn = 2;
inline constexpr int kProjectColumn = 3;
inline constexpr int kSupplyColumn = 4;
inline constexpr int kPriceColumn = 5;
inline constexpr int kSuppliersColumn = 6;
inline constexpr int kCreateTypeColumn = 7;
inline constexpr int kPausedColumn = 8;

inline constexpr const char* kNoRowText = "未选中行";
inline constexpr const char* kRunningCaption = "暂停对接";
inline constexpr const char* kPausedCaption = "开启对接";
inline constexpr const char* kRunningPicture = "docking_pause";
inline constexpr const char* kPausedPicture = "docking_start";

// The platform sends both switches as texts; only the exact text "False" counts as off.
// "已禁用" is ticked unless the code's deleted flag reads "False"...
bool DisabledTick(std::string_view isDel);
// ...and "已暂停" is ticked when the user's own switch reads "False".
bool PausedTick(std::string_view uIs);
// "接入" + count + "人".
std::string SuppliersText(std::string_view count);

// The page's listing and paging state, which lives as long as the process's handlers.
class DockingList {
 public:
  explicit DockingList(WorkflowContext& context);

  // Each starts a worker of its own and returns at once. Each written row starts a worker of
  // its own for its card count.
  void Refresh();
  void Previous();
  void Next();

 private:
  std::shared_ptr<records::PagedView> view_;
};

// The pause button shows what pressing it will do: "暂停对接" while the code runs, "开启对接"
// while it is paused, each with its picture in all three states.
void ShowRunningState(FormCatalogue& model);
void ShowPausedState(FormCatalogue& model);

// The current data row of the grid, or -1 when there is none (no row, or the header row).
int CurrentDataRow(const FormCatalogue& model);

// Window-thread actions of the page's buttons.
void JoinCode(FormCatalogue& model, DockingList& list);
void DeleteCode(FormCatalogue& model, DockingList& list);
void CopyCode(FormCatalogue& model);
void PauseOrResume(FormCatalogue& model);
// A click on a cell: the button follows the paused tick of the current row.
void FollowCurrentRow(FormCatalogue& model);

}  // namespace sms::docking
