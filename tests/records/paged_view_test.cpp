#include "records/paged_view.h"

#include <functional>

#include "support/records_fixture.h"
#include "support/wait_until.h"

namespace {

using sms::records::PagedReply;
using sms::records::SplitPagedReply;

TEST(PagedReplyTest, SplitsHeaderAndArray) {
  struct Case {
    const char* reply;
    bool usable;
    int pages;
    const char* array;
  } cases[] = {
      {"57,3[{\"a\":1}]", true, 3, "[{\"a\":1}]"},
      {"57,12,x[]", true, 12, "[]"},
      {"57,3abc[]", true, 3, "[]"},
      {"57,abc[]", true, 0, "[]"},
      // The array starts at the first bracket even when a row repeats the header text.
      {"57,3[{\"r\":\"57,3[x\"}]", true, 3, "[{\"r\":\"57,3[x\"}]"},
      {"57,99999999999[]", true, 2147483647, "[]"},
      {"", false, 0, ""},
      {"57[]", false, 0, ""},
      {"0|参数错误,请重试", false, 0, ""},
      {"57,3", false, 0, ""},
  };
  for (const Case& c : cases) {
    PagedReply r = SplitPagedReply(c.reply);
    EXPECT_EQ(r.usable, c.usable) << c.reply;
    EXPECT_EQ(r.pageCount, c.pages) << c.reply;
    EXPECT_EQ(r.arrayText, c.array) << c.reply;
  }
}

constexpr const char* kQuery = "超级按钮19";
constexpr const char* kPrevious = "超级按钮15";
constexpr const char* kNext = "超级按钮16";
constexpr const char* kGrid = "高级表格6";

struct Step {
  const char* button;
  std::string reply;
  const char* requested;  // curPage of the request the press made
  bool previousOn, nextOn;
  int gridRows;            // header included
  const char* firstPhone;  // column 2 of row 1, "" when no data row
};

struct PagingCase {
  const char* name;
  std::vector<Step> steps;
};

class PagingTest : public RecordsTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingTest, ButtonsPagesAndGridFollowTheReplies) {
  std::string reply;
  Answer("PagMyPhone", &reply);
  StartAndLogIn();
  EXPECT_FALSE(model->Enabled(kMainWindow, kPrevious));
  EXPECT_FALSE(model->Enabled(kMainWindow, kNext));
  int step = 0;
  for (const Step& s : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(step++));
    reply = s.reply;
    const size_t before = platform.Requests("PagMyPhone").size();
    model->UserClick(kMainWindow, s.button);
    ASSERT_EQ(platform.Requests("PagMyPhone").size(), before + 1);
    EXPECT_EQ(LastField("PagMyPhone", "curPage"), s.requested);
    EXPECT_EQ(model->Enabled(kMainWindow, kPrevious), s.previousOn);
    EXPECT_EQ(model->Enabled(kMainWindow, kNext), s.nextOn);
    EXPECT_EQ(model->RowCount(kMainWindow, kGrid), s.gridRows);
    EXPECT_EQ(model->CellText(kMainWindow, kGrid, 1, 2), s.firstPhone);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PagingTest,
    ::testing::Values(
        PagingCase{"OneOfThree", {{kQuery, PhonePage(3, 20, "a"), "1", false, true, 21, "a0"}}},
        PagingCase{"ThreeOfThree",
                   {{kQuery, PhonePage(3, 20, "a"), "1", false, true, 21, "a0"},
                    {kNext, PhonePage(3, 20, "b"), "2", true, true, 21, "b0"},
                    {kNext, PhonePage(3, 5, "c"), "3", true, false, 6, "c0"},
                    {kPrevious, PhonePage(3, 20, "b"), "2", true, true, 21, "b0"}}},
        PagingCase{"NoPages", {{kQuery, "0,0[]", "1", false, false, 1, ""}}},
        // A failed reply leaves the page shown, and the next press continues from it.
        PagingCase{"FailedReplyKeepsThePageShown",
                   {{kQuery, PhonePage(3, 20, "a"), "1", false, true, 21, "a0"},
                    {kNext, "", "2", false, true, 21, "a0"},
                    {kNext, "0|参数错误,请重试", "2", false, true, 21, "a0"},
                    {kNext, PhonePage(3, 20, "b"), "2", true, true, 21, "b0"}}},
        PagingCase{"BrokenArrayEmptiesTheGrid",
                   {{kQuery, PhonePage(3, 20, "a"), "1", false, true, 21, "a0"},
                    {kNext, "57,3[{\"Phone_Num\":", "2", true, true, 1, ""}}},
        PagingCase{"RowRepeatingTheHeader",
                   {{kQuery, "57,2[{\"Phone_Num\":\"139\",\"Phone_Remark\":\"57,2[\"}]", "1", false,
                     true, 2, "139"}}}),
    [](const ::testing::TestParamInfo<PagingCase>& info) { return info.param.name; });

std::string FundsPage(int pages, const std::string& tag) {
  return "9," + std::to_string(pages) + "[{\"UFunds_Time\":\"t\",\"Phone_Num\":\"" + tag +
         "\",\"UFunds_Type\":\"0\"}]";
}

// Two quick presses on a view fetched by workers: the older request is answered last, yet the
// grid and the page count are those of the newer one.
TEST_F(RecordsTest, TheLatestRequestDecidesWhenAnOlderReplyComesLast) {
  AnswerFirstLate("PagMyFunds", [](int index) {
    return index == 0 ? FundsPage(9, "older") : FundsPage(1, "newer");
  });
  StartAndLogIn();
  model->UserClick(kMainWindow, "超级按钮20");
  ASSERT_TRUE(WaitUntil([&] { return Arrived() == 1; }));
  model->UserClick(kMainWindow, "超级按钮20");
  ASSERT_TRUE(
      window.RunUntil([&] { return model->CellText(kMainWindow, "高级表格8", 1, 3) == "newer"; }));
  OpenGate();
  Settle();
  EXPECT_EQ(model->CellText(kMainWindow, "高级表格8", 1, 3), "newer");
  EXPECT_EQ(model->RowCount(kMainWindow, "高级表格8"), 2);
  EXPECT_FALSE(model->Enabled(kMainWindow, "超级按钮22"));
  EXPECT_EQ(platform.Requests("PagMyFunds").size(), 2u);
}

}  // namespace

namespace {

// The number view fills on the window thread and yields to input after each row; a second
// query handled during that yield takes over the grid, and the first fill writes nothing more.
TEST_F(RecordsTest, AQueryHandledWhileAFillYieldsTakesOverTheGrid) {
  std::string reply = PhonePage(1, 3, "a");
  Answer("PagMyPhone", &reply);
  StartAndLogIn();
  // A click while the request is under way is not taken (the window is busy); the test's
  // click comes once the reply is there and the rows are being filled.
  std::function<void()> secondQuery = [&] {
    if (model->Busy()) {
      window.Post(secondQuery);
      return;
    }
    reply = PhonePage(1, 2, "b");
    model->UserClick(kMainWindow, kQuery);
  };
  window.Post(secondQuery);
  window.SetInputPending(true);
  model->UserClick(kMainWindow, kQuery);
  window.SetInputPending(false);
  ASSERT_EQ(platform.Requests("PagMyPhone").size(), 2u);
  EXPECT_EQ(model->RowCount(kMainWindow, kGrid), 3);
  EXPECT_EQ(model->CellText(kMainWindow, kGrid, 1, 2), "b0");
  EXPECT_EQ(model->CellText(kMainWindow, kGrid, 2, 2), "b1");
}

}  // namespace
