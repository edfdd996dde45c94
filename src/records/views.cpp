/*
 * Describes each record view by what tells it apart from the others: its window, grid, page
 * buttons, platform act, body mode and thread, the filter fields read from the window when a
 * request is made, and the cells each reply element becomes. The four paged layouts feed
 * PagedView; the two statistics layouts feed RunStatistics. Filter boxes go through SetFilter so a
 * box showing only its hint is sent without that hint.
 */
#include "records/views.h"

#include "script/json_document.h"
#include "ui/grid_setup.h"
#include "ui/hints.h"
#include "ui/model.h"
#include "util/date_time.h"

using namespace sms::util;

using namespace sms::script;

using namespace sms::ui;

namespace sms::records {

namespace {

// Filter boxes show a hint while empty; the platform gets the box without it.
void SetFilter(const FormCatalogue& model, ApiEnvelope& envelope, std::string_view field,
               std::string_view box) {
  // The box is always read from the main window, so this suits only views on kMain.
  envelope.Set(field, TextWithoutHint(model, kMain, box));
}

std::string Project(const JsonDocument& rows, int i) {
  // The project cell combines the element's ID and name as ProjectCellText renders them; a missing
  // member gives an empty text.
  return ProjectCellText(ElementField(rows, i, "Item_ID"), ElementField(rows, i, "Item_Name"));
}

}  // namespace

std::string PickerDateTime(const FormCatalogue& model, std::string_view window,
                           std::string_view picker) {
  // The picker's date value as text. The statistics views keep only the part before its first
  // blank through DatePart.
  return FormatDateTime(model.DateValue(window, picker), 1, 0);
}

PagedViewLayout NumberRecordsView() {
  PagedViewLayout s;
  s.window = kMain;
  s.grid = "高级表格6";
  s.previous = "超级按钮15";
  s.next = "超级按钮16";
  s.act = "PagMyPhone";
  // This view fills on the window thread, so PagedView applies its reply without taking the fill
  // lock.
  s.onWorker = false;
  s.filters = [](const FormCatalogue& m, ApiEnvelope& e) {
    e.Set("Start_Phone_GetTime", PickerDateTime(m, kMain, "日期框1"));
    e.Set("End_Phone_GetTime", PickerDateTime(m, kMain, "日期框2"));
    SetFilter(m, e, "Phone_Num", "编辑框_项目ID统计4");
    SetFilter(m, e, "Item_Name", "编辑框_项目ID统计8");
    SetFilter(m, e, "Item_ID", "编辑框_项目ID统计9");
    SetFilter(m, e, "Docking_Code", "编辑框_项目ID统计5");
  };
  s.columns = [](const JsonDocument& r, int i) -> std::vector<std::string> {
    return {Project(r, i),
            ElementField(r, i, "Phone_Num"),
            ElementField(r, i, "Provi_Name"),
            ElementField(r, i, "City_Name"),
            ElementField(r, i, "Docking_Code"),
            ElementField(r, i, "Phone_GetTime"),
            ElementField(r, i, "Phone_RetTime"),
            ElementField(r, i, "Phone_SmsCode"),
            ElementField(r, i, "Phone_SmsContent"),
            ElementField(r, i, "Phone_Remark")};
  };
  return s;
}

PagedViewLayout FundsRecordsView() {
  PagedViewLayout s;
  s.window = kMain;
  s.grid = "高级表格8";
  s.previous = "超级按钮21";
  s.next = "超级按钮22";
  s.act = "PagMyFunds";
  // Every request runs on its own worker, and workers fill the grid one at a time.
  s.onWorker = true;
  s.filters = [](const FormCatalogue& m, ApiEnvelope& e) {
    e.Set("Start_UFunds_Time", PickerDateTime(m, kMain, "日期框5"));
    e.Set("End_UFunds_Time", PickerDateTime(m, kMain, "日期框6"));
    SetFilter(m, e, "Phone_Num", "编辑框_项目ID统计12");
    SetFilter(m, e, "Item_Name", "编辑框_项目ID统计10");
    SetFilter(m, e, "Item_ID", "编辑框_项目ID统计11");
    // 0 all, 1 spending, 2 income: the position in the drop-down.
    e.Set("UFunds_Type", std::to_string(m.Selected(kMain, "组合框1")));
  };
  s.columns = [](const JsonDocument& r, int i) -> std::vector<std::string> {
    return {ElementField(r, i, "UFunds_Time"),
            Project(r, i),
            ElementField(r, i, "Phone_Num"),
            ElementField(r, i, "UFunds_Price"),
            ElementField(r, i, "UFunds_Type") == "0" ? "支出" : "收入",
            ElementField(r, i, "UFunds_Remark")};
  };
  return s;
}

PagedViewLayout BlacklistView() {
  PagedViewLayout s;
  s.window = kMain;
  s.grid = "高级表格2";
  s.previous = "超级按钮25";
  s.next = "超级按钮26";
  s.act = "PagMyBlack";
  s.onWorker = true;
  // The blacklist has no date range: only the number and project ID are sent.
  s.filters = [](const FormCatalogue& m, ApiEnvelope& e) {
    SetFilter(m, e, "Phone_Num", "编辑框_项目ID统计2");
    SetFilter(m, e, "Item_ID", "编辑框_项目ID统计1");
  };
  s.columns = [](const JsonDocument& r, int i) -> std::vector<std::string> {
    return {ElementField(r, i, "Black_Time"), ElementField(r, i, "Item_ID"),
            ElementField(r, i, "Phone_Num"), ElementField(r, i, "Black_Remark")};
  };
  return s;
}

PagedViewLayout RechargeRecordsView() {
  PagedViewLayout s;
  s.window = kRechargeWindow;
  s.grid = "高级表格1";
  s.previous = "超级按钮10";
  s.next = "超级按钮11";
  s.act = "PagRecharge";
  // The recharge window sends a plain body and has no filters, so a request carries only the
  // session fields, curPage and sizes.
  s.mode = BodyMode::PlainBody;
  s.onWorker = true;
  // Unlike the other views this grid has no project column.
  s.columns = [](const JsonDocument& r, int i) -> std::vector<std::string> {
    return {ElementField(r, i, "Rech_Time"), ElementField(r, i, "Ali_TradeNo"),
            ElementField(r, i, "Rech_Money"), ElementField(r, i, "Rech_Type"),
            ElementField(r, i, "Rech_Remark")};
  };
  return s;
}

StatisticsLayout NumberStatistics() {
  StatisticsLayout s;
  s.window = kMain;
  s.grid = "高级表格7";
  s.button = "超级按钮18";
  s.act = "PagMyPhoneDayCount";
  s.startPicker = "日期框3";
  s.endPicker = "日期框4";
  s.startField = "Start_Phone_GetTime";
  s.endField = "End_Phone_GetTime";
  s.nameBox = "编辑框_项目ID统计7";
  s.idBox = "编辑框_项目ID统计6";
  // The statistics rows carry their day in this member, and only the text before its first blank
  // is shown.
  s.dateField = "Phone_GetDate";
  return s;
}

StatisticsLayout FundsStatistics() {
  StatisticsLayout s;
  s.window = kMain;
  s.grid = "高级表格9";
  s.button = "超级按钮23";
  s.act = "PagMyFundsCount";
  s.startPicker = "日期框7";
  s.endPicker = "日期框8";
  s.startField = "Start_UFunds_Time";
  s.endField = "End_UFunds_Time";
  s.nameBox = "编辑框_项目ID统计13";
  s.idBox = "编辑框_项目ID统计14";
  s.dateField = "UFunds_Date";
  // Setting this switches RunStatistics to the income, spending and difference columns summed as
  // amounts.
  s.funds = true;
  return s;
}

}  // namespace sms::records
