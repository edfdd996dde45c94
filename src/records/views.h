#pragma once
// The four paged record views and the two statistics views, each as a small descriptor.
#include "records/paged_view.h"
#include "records/statistics.h"

namespace sms::records {

inline constexpr const char* kMain = "MainWindow";
inline constexpr const char* kRechargeWindow = "RechargeRecordWindow";

// Query buttons ("查询数据"; "刷新" in the recharge records window).
inline constexpr const char* kNumberQuery = "超级按钮19";
inline constexpr const char* kFundsQuery = "超级按钮20";
inline constexpr const char* kBlackQuery = "超级按钮24";
inline constexpr const char* kRechargeRefresh = "超级按钮_刷新对接";
inline constexpr const char* kRechargeClose = "超级按钮3";
// "导出数据" of the number records page: export lives on the web site.
inline constexpr const char* kExportButton = "超级按钮17";
inline constexpr const char* kExportText = "请移至到网页版导出数据";

PagedViewLayout NumberRecordsView();    // PagMyPhone, window thread
PagedViewLayout FundsRecordsView();     // PagMyFunds, a worker per request
PagedViewLayout BlacklistView();        // PagMyBlack, a worker per request
PagedViewLayout RechargeRecordsView();  // PagRecharge, a worker per request

StatisticsLayout NumberStatistics();  // PagMyPhoneDayCount
StatisticsLayout FundsStatistics();   // PagMyFundsCount

// A picker's value as the platform takes it: "yyyy-MM-dd hh:mm:ss".
std::string PickerDateTime(const FormCatalogue& model, std::string_view window,
                           std::string_view picker);

}  // namespace sms::records
