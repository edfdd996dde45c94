/*
 * Checks the two statistics views: the number helpers they format and parse with, the grid each
 * query fills and the request each query sends. Each grid test queues a platform reply for the
 * view's act, logs in, clicks the view's button and reads the grid back. Row 0 sits above the
 * totals row in row 1, and data rows follow from row 2. Totals are summed from what each data row
 * parses to, so a cell shown unparsed counts as zero.
 */
#include "records/statistics.h"

#include "support/records_fixture.h"
#include "util/date_time.h"

using namespace sms::util;

using namespace sms::protocol;

namespace {

using sms::records::FourDecimals;
using sms::records::LeadingInteger;
using sms::records::LeadingNumber;

// FourDecimals always keeps four places, even for 1234567.89. A negative value that rounds to
// zero, such as -0.00004, prints with no minus sign, while -0.12345 prints as -0.1235.
TEST(StatisticsTextTest, NumbersInAndOut) {
  struct {
    double value;
    const char* text;
  } four[] = {{12.5, "12.5000"},    {-3, "-3.0000"},      {0, "0.0000"},
              {0.00005, "0.0001"},  {-0.00004, "0.0000"}, {1234567.89, "1234567.8900"},
              {-0.12345, "-0.1235"}};
  for (const auto& c : four) EXPECT_EQ(FourDecimals(c.value), c.text) << c.value;

  // LeadingNumber reads only the decimal number at the start and ignores what follows, so "-0.25元"
  // gives -0.25. A sign or a bare leading point is accepted; empty, alphabetic, "inf" and hex text
  // all give 0.
  struct {
    const char* text;
    double value;
  } numbers[] = {{"12.5", 12.5}, {"-0.25元", -0.25}, {"+3", 3},  {".5", 0.5},
                 {"", 0},        {"abc", 0},         {"inf", 0}, {"0x10", 0}};
  for (const auto& c : numbers) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << c.text;

  // LeadingInteger takes leading digits only and accepts no sign, so "-5" gives 0, as does an
  // empty text.
  EXPECT_EQ(LeadingInteger("42个"), 42);
  EXPECT_EQ(LeadingInteger("-5"), 0);
  EXPECT_EQ(LeadingInteger(""), 0);
}

// One reply and the rows the grid must show for it. funds picks the funds view's act, button and
// grid instead of the numbers view's.
struct StatisticsCase {
  const char* name;
  bool funds;
  const char* reply;
  std::vector<std::vector<std::string>> rows;  // rows 1 on: the totals row, then the data rows
};

class StatisticsTest : public RecordsTest, public ::testing::WithParamInterface<StatisticsCase> {};

TEST_P(StatisticsTest, RowsUnderATotalsRow) {
  const StatisticsCase& c = GetParam();
  const char* act = c.funds ? "PagMyFundsCount" : "PagMyPhoneDayCount";
  const char* grid = c.funds ? "高级表格9" : "高级表格7";
  platform.Reply(act, c.reply);
  StartAndLogIn();
  model->UserClick(kMainWindow, c.funds ? "超级按钮23" : "超级按钮18");

  // The grid has one more row than the case lists, because row 0 comes before the totals row. An
  // empty reply or an error text such as "0|..." therefore leaves 2 rows: row 0 and a totals row
  // of zeros.
  ASSERT_EQ(model->RowCount(kMainWindow, grid), static_cast<int>(c.rows.size()) + 1);
  for (size_t r = 0; r < c.rows.size(); ++r)
    EXPECT_EQ(GridRow(kMainWindow, grid, static_cast<int>(r) + 1), c.rows[r]) << "row " << r + 1;
  // The totals row in row 1 takes its own back and text colors in all five columns, while row 0
  // and the first data row keep a plain back color.
  for (int col = 0; col < 5; ++col) {
    EXPECT_EQ(model->CellBackColor(kMainWindow, grid, 1, col), 0xE4A869u) << col;
    EXPECT_EQ(model->CellTextColor(kMainWindow, grid, 1, col), 0xFFFFFFu) << col;
    EXPECT_EQ(model->CellBackColor(kMainWindow, grid, 0, col), 0xECECECu) << col;
    // A reply with no records has no row 2 to check.
    if (c.rows.size() > 1) {
      EXPECT_EQ(model->CellBackColor(kMainWindow, grid, 2, col), 0xECECECu) << col;
    }
  }
}

// Number columns are the date, [Item_ID]Item_Name, Phone_RetCount, Phone_UnRetCount and
// Phone_AllCount. The date shows only the text before its first space, so a date with no space
// shows empty. An unparsable "x" shows as sent but adds 0, giving totals 0+30, 1+10 and 1+40.
// Funds columns are the date, the name, UFunds_Price0, UFunds_Price1 and Price0 - Price1. Prices
// show as sent in the data rows and with four decimals in the totals row, so 12.5 - 15.5 =
// -3.0000.
INSTANTIATE_TEST_SUITE_P(
    Replies, StatisticsTest,
    ::testing::Values(
        StatisticsCase{
            "OneNumberRow",
            false,
            R"([{"Phone_GetDate":"2024-01-02 00:00:00","Item_ID":"1001",)"
            R"("Item_Name":"微信","Phone_UnRetCount":"2","Phone_RetCount":"5",)"
            R"("Phone_AllCount":"7"}])",
            {{"", "本页合计：", "5", "2", "7"}, {"2024-01-02", "[1001]微信", "5", "2", "7"}}},
        StatisticsCase{"NumberRowsSumAndABareDate",
                       false,
                       R"([{"Phone_GetDate":"2024-01-02","Item_ID":"1","Item_Name":"a",)"
                       R"("Phone_UnRetCount":"1","Phone_RetCount":"x","Phone_AllCount":"1"},)"
                       R"({"Phone_GetDate":"2024-01-03 00:00:00","Item_ID":"2","Item_Name":"b",)"
                       R"("Phone_UnRetCount":"10","Phone_RetCount":"30","Phone_AllCount":"40"}])",
                       {{"", "本页合计：", "30", "11", "41"},
                        {"", "[1]a", "x", "1", "1"},
                        {"2024-01-03", "[2]b", "30", "10", "40"}}},
        StatisticsCase{"NumbersEmptyReply", false, "", {{"", "本页合计：", "0", "0", "0"}}},
        StatisticsCase{"OneFundsRow",
                       true,
                       R"([{"UFunds_Date":"2024-01-02 00:00:00","Item_ID":"1001",)"
                       R"("Item_Name":"微信","UFunds_Price0":"12.5","UFunds_Price1":"15.5"}])",
                       {{"", "本页合计：", "12.5000", "15.5000", "-3.0000"},
                        {"2024-01-02", "[1001]微信", "12.5", "15.5", "-3.0000"}}},
        // Each difference 0.00006 shows as 0.0001; the total is the sum of what the rows show
        // (0.0003), not the rounded sum of the differences (0.0002).
        StatisticsCase{"FundsDifferencesRoundedBeforeTheyAreSummed",
                       true,
                       R"([{"UFunds_Date":"d 1","Item_ID":"1","Item_Name":"a",)"
                       R"("UFunds_Price0":"0.00006","UFunds_Price1":"0"},)"
                       R"({"UFunds_Date":"d 2","Item_ID":"1","Item_Name":"a",)"
                       R"("UFunds_Price0":"0.00006","UFunds_Price1":"0"},)"
                       R"({"UFunds_Date":"d 3","Item_ID":"1","Item_Name":"a",)"
                       R"("UFunds_Price0":"0.00006","UFunds_Price1":"0"}])",
                       {{"", "本页合计：", "0.0002", "0.0000", "0.0003"},
                        {"d", "[1]a", "0.00006", "0", "0.0001"},
                        {"d", "[1]a", "0.00006", "0", "0.0001"},
                        {"d", "[1]a", "0.00006", "0", "0.0001"}}},
        StatisticsCase{"FundsErrorReply",
                       true,
                       "0|未登录",
                       {{"", "本页合计：", "0.0000", "0.0000", "0.0000"}}}),
    [](const ::testing::TestParamInfo<StatisticsCase>& info) { return info.param.name; });

// A new query replaces the whole grid, totals included.
TEST_F(RecordsTest, StatisticsReplaceTheEarlierRows) {
  // Two replies queued for the same act are served in order, one per click: two records first,
  // then none.
  platform.Reply("PagMyPhoneDayCount",
                 R"([{"Phone_GetDate":"a b","Phone_RetCount":"1"},{"Phone_GetDate":"c d"}])");
  platform.Reply("PagMyPhoneDayCount", "[]");
  StartAndLogIn();
  model->UserClick(kMainWindow, "超级按钮18");
  // Two data rows plus row 0 and the totals row.
  EXPECT_EQ(model->RowCount(kMainWindow, "高级表格7"), 4);
  model->UserClick(kMainWindow, "超级按钮18");
  // The second, empty reply leaves only row 0 and a totals row reset to zeros, so nothing from the
  // first query survives.
  EXPECT_EQ(model->RowCount(kMainWindow, "高级表格7"), 2);
  EXPECT_EQ(GridRow(kMainWindow, "高级表格7", 1),
            (std::vector<std::string>{"", "本页合计：", "0", "0", "0"}));
}

// Statistics requests send date boxes as dates only, dropping the times set on 日期框3 and 日期框8. They
// also strip the filter hint, so "按项目ID过滤12" goes out as "12". A filter the user left unset goes
// out as "". Members follow the order Token, Name, act, start, end, Item_Name, Item_ID.
TEST_F(RecordsTest, StatisticsSendDatesAndHintFreeFilters) {
  struct {
    const char* button;
    const char* act;
    const char* request;
  } cases[] = {
      {"超级按钮18", "PagMyPhoneDayCount",
       R"({"Token":"tok","Name":"abc","act":"PagMyPhoneDayCount",)"
       R"("Start_Phone_GetTime":"2024-01-02","End_Phone_GetTime":"2024-01-31",)"
       R"("Item_Name":"","Item_ID":"12"})"},
      {"超级按钮23", "PagMyFundsCount",
       R"({"Token":"tok","Name":"abc","act":"PagMyFundsCount",)"
       R"("Start_UFunds_Time":"2024-03-04","End_UFunds_Time":"2024-03-05",)"
       R"("Item_Name":"抖音","Item_ID":""})"},
  };
  StartAndLogIn();
  model->SetDateValue(kMainWindow, "日期框3", MakeDateTime(2024, 1, 2, 3, 4, 5));
  model->SetDateValue(kMainWindow, "日期框4", MakeDateTime(2024, 1, 31));
  model->SetText(kMainWindow, "编辑框_项目ID统计6", "按项目ID过滤12");
  model->SetDateValue(kMainWindow, "日期框7", MakeDateTime(2024, 3, 4));
  model->SetDateValue(kMainWindow, "日期框8", MakeDateTime(2024, 3, 5, 10, 0, 0));
  model->SetText(kMainWindow, "编辑框_项目ID统计13", "抖音");
  // Each button must send exactly one request of its own act, with the members in that order.
  for (const auto& c : cases) {
    model->UserClick(kMainWindow, c.button);
    std::vector<RecordedRequest> sent = platform.Requests(c.act);
    ASSERT_EQ(sent.size(), 1u) << c.act;
    EXPECT_EQ(sent[0].Json().dump(), c.request);
    // The body must equal those members written in the WholeTextEscape mode, for both views.
    EXPECT_EQ(sent[0].body, BodyInMode(sent[0], BodyMode::WholeTextEscape)) << c.act;
  }
}

}  // namespace
