#pragma once
// Names of the units the project workflows use, spelled once.

namespace sms::projects {

inline constexpr const char* kMain = "MainWindow";
inline constexpr const char* kTabs = "高级选择夹1";
inline constexpr int kReceiveTab = 1;
inline constexpr int kSendTab = 2;

// Favourites page.
inline constexpr const char* kFavouriteFilter = "组合框_项目列表";
inline constexpr const char* kProjectIdBox = "编辑框_项目ID";
inline constexpr const char* kProjectNameBox = "编辑框_项目名称";
inline constexpr const char* kProjectTypeBox = "组合框_项目类型";
inline constexpr const char* kSearchButton = "超级按钮3";
inline constexpr const char* kSaveButton = "超级按钮4";
inline constexpr const char* kProjectGrid = "高级表格1";

// Supply page.
inline constexpr const char* kSupplyIdBox = "编辑框_项目ID1";
inline constexpr const char* kSupplyNameBox = "编辑框_项目ID2";
inline constexpr const char* kSupplySearchButton = "超级按钮5";
inline constexpr const char* kSupplyGrid = "高级表格10";

// The docking page's grid, whose rows get their card counts from here.
inline constexpr const char* kDockingGrid = "高级表格4";
inline constexpr int kDockingCodeColumn = 2;
inline constexpr int kDockingProjectColumn = 3;
inline constexpr int kDockingSupplyColumn = 4;

// Every filled record grid is painted in this background.
inline constexpr unsigned kRecordGridBackground = 0xECECEC;

}  // namespace sms::projects
