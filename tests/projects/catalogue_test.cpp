/*
 * Drives the projects workflow through a fake platform and the window model: project searches and
 * the favourites grid, saving the ticked and unticked lists, the supply counts grid, and the
 * per-row card counts of the docking grid. Each action is a simulated click followed by Settle,
 * after which the test reads the request bodies the platform recorded and the cells, rows and
 * message boxes the handlers produced. Answers are queued with Answer or a Handle callback before
 * the click that sends the request, and ClearRequests runs first so that WaitForRequest only sees
 * the new one.
 */
#include "projects/catalogue.h"

#include <condition_variable>
#include <mutex>
#include <set>

#include "projects/card_counts.h"
#include "projects/install.h"
#include "projects/units.h"
#include "session/requests.h"
#include "support/wait_until.h"
#include "support/workflow_test.h"

using namespace sms::session;

namespace {

using namespace sms::projects;

// Every request body starts with the logged-in session's token and name; it has no closing brace,
// so each case supplies the rest ending in "}".
constexpr const char* kHead = R"({"Token":"tok","Name":"abc",)";
// The colour expected on every cell of both grids, header row included.
constexpr Color kBackground = 0xECECEC;

// The base workflow fixture with the projects units installed into the same context.
class CatalogueTest : public WorkflowTest {
 protected:
  // The base install runs first and the projects install adds to the same context.
  void Install(WorkflowContext& c) override {
    WorkflowTest::Install(c);
    InstallProjects(c);
  }
  // Settle lets the work the click started finish before the caller inspects the window or the
  // platform.
  void Click(const char* unit) {
    model->UserClick(kMainWindow, unit);
    Settle();
  }
  // Two projects, the second one a favourite.
  void ShowTwoProjects() {
    // The second row has Item_Selected "1", which is what makes row 2 start ticked.
    Answer("PagItem",
           R"([{"Item_ID":"12","Item_Name":"微信","Item_UPrice":"0.5","Item_Type":"收码",)"
           R"("Item_Selected":"0"},{"Item_ID":"34","Item_Name":"淘宝","Item_UPrice":"1",)"
           R"("Item_Type":"发码","Item_Selected":"1"}])");
    Click(kSearchButton);
  }
  // Column 1 of a data row is the favourite tick.
  bool Tick(int row) { return model->CellTick(kMainWindow, kProjectGrid, row, 1); }
};

// Hint texts in the id and name boxes count as nothing, surrounding spaces are trimmed, inner
// spaces are kept, and the two selectors are sent as the favourite index and as the chosen type's
// text.
TEST_F(CatalogueTest, SearchSendsTheFiltersWithoutTheirHints) {
  StartAndLogIn();
  const struct {
    const char* id;  // nullptr: the box keeps its hint
    const char* name;
    int favourites;
    int type;
    std::string body;
  } cases[] = {
      {nullptr, nullptr, 0, 0,
       R"("act":"PagItem","IsSelected":"0","Item_ID":"","Item_Name":"","Item_Type":"\u6240\u6709\u7C7B\u578B"})"},
      {"项目ID7", " 微信 ", 1, 2,
       R"("act":"PagItem","IsSelected":"1","Item_ID":"7","Item_Name":"\u5FAE\u4FE1","Item_Type":"\u53D1\u7801"})"},
      {" 12 ", "项目名称", 2, 3,
       R"("act":"PagItem","IsSelected":"2","Item_ID":"12","Item_Name":"","Item_Type":"\u6536\u53D1\u7ED3\u5408"})"},
      {"1 2", "a b", 0, 1,
       R"("act":"PagItem","IsSelected":"0","Item_ID":"1 2","Item_Name":"a b","Item_Type":"\u6536\u7801"})"},
  };
  // Case two shows the hint being stripped from typed text: "项目ID7" in the id box sends "7".
  for (const auto& c : cases) {
    if (c.id) model->SetText(kMainWindow, kProjectIdBox, c.id);
    if (c.name) model->SetText(kMainWindow, kProjectNameBox, c.name);
    model->SetSelected(kMainWindow, kFavouriteFilter, c.favourites);
    model->SetSelected(kMainWindow, kProjectTypeBox, c.type);
    // Requests from the previous case would otherwise satisfy WaitForRequest.
    platform.ClearRequests();
    Click(kSearchButton);
    auto sent = platform.WaitForRequest("PagItem");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body, kHead + c.body);
  }
}

// The grid has a header row plus one row per project: number, tick, id, name, price and type.
TEST_F(CatalogueTest, SearchFillsTheGridAndAnEmptyAnswerLeavesTheHeader) {
  StartAndLogIn();
  ShowTwoProjects();
  ASSERT_EQ(model->RowCount(kMainWindow, kProjectGrid), 3);
  const std::vector<std::string> rows[] = {{"1", "", "12", "微信", "0.5", "收码"},
                                           {"2", "", "34", "淘宝", "1", "发码"}};
  // The tick column holds a tick cell rather than text, so it is checked with CellIsTick instead.
  for (int r = 1; r <= 2; ++r) {
    for (int col = 0; col < 6; ++col) {
      if (col == 1) continue;
      EXPECT_EQ(model->CellText(kMainWindow, kProjectGrid, r, col), rows[r - 1][col]);
    }
    EXPECT_TRUE(model->CellIsTick(kMainWindow, kProjectGrid, r, 1));
  }
  // Item_Selected "0" leaves row 1 unticked and "1" ticks row 2.
  EXPECT_FALSE(Tick(1));
  EXPECT_TRUE(Tick(2));
  // Row 0 is included: the header takes the background colour too.
  for (int r = 0; r <= 2; ++r) {
    for (int col = 0; col < 6; ++col)
      EXPECT_EQ(model->CellBackColor(kMainWindow, kProjectGrid, r, col), kBackground) << r << col;
  }
  EXPECT_EQ(model->CellText(kMainWindow, kProjectGrid, 0, 2), "项目ID");

  // Each failing reply follows a fresh two-row search, so shrinking back to the header row alone
  // is really observed; an error text, an empty body and an empty array all behave the same.
  for (const char* reply : {"0|请先登录", "", "[]"}) {
    ShowTwoProjects();
    Answer("PagItem", reply);
    Click(kSearchButton);
    EXPECT_EQ(model->RowCount(kMainWindow, kProjectGrid), 1) << reply;
    EXPECT_EQ(model->CellText(kMainWindow, kProjectGrid, 0, 1), "收藏");
  }
  // None of these answers raises a message box.
  EXPECT_EQ(services.messages.Count(), 0u);
}

// The cases run in order on one grid, so each expected pair is the state after every earlier
// click, starting from row 1 unticked and row 2 ticked.
TEST_F(CatalogueTest, OnlyAClickInTheTickColumnOfADataRowTogglesIt) {
  StartAndLogIn();
  const struct {
    int row, col;
    bool tick1, tick2;  // afterwards
  } cases[] = {
      {1, 1, true, true},   // row 1 ticked
      {2, 1, true, false},  // row 2 unticked
      {2, 1, true, true},   // and back
      {1, 2, true, true},   // another column: nothing
      {2, 0, true, true},   //
      {0, 1, true, true},   // the header: nothing
  };
  ShowTwoProjects();
  for (const auto& c : cases) {
    model->UserClickCell(kMainWindow, kProjectGrid, c.row, c.col);
    Settle();
    EXPECT_EQ(Tick(1), c.tick1) << c.row << "," << c.col;
    EXPECT_EQ(Tick(2), c.tick2) << c.row << "," << c.col;
  }
  EXPECT_EQ(model->CellText(kMainWindow, kProjectGrid, 0, 1), "收藏");
  // Toggling only changes the grid; nothing is saved until the save button is clicked.
  EXPECT_TRUE(platform.Requests("UserItemAdd").empty());

  // With only the header row left, a click on its tick cell adds no row and leaves the header
  // text.
  Answer("PagItem", "[]");
  Click(kSearchButton);
  model->UserClickCell(kMainWindow, kProjectGrid, 0, 1);
  Settle();
  EXPECT_EQ(model->RowCount(kMainWindow, kProjectGrid), 1);
  EXPECT_EQ(model->CellText(kMainWindow, kProjectGrid, 0, 1), "收藏");
}

// SelectList holds the ids of ticked rows and UnSelectList those of unticked ones, in row order,
// each followed by a comma; a "1|" answer shows the success text, "0|text" shows the text after
// the bar, and a dropped connection shows kNoAnswerText.
TEST_F(CatalogueTest, SavingSendsBothListsAndTellsTheOutcome) {
  StartAndLogIn();
  const struct {
    bool tick1, tick2;
    FakeReply reply;
    std::string lists;
    std::string shown;
  } cases[] = {
      {false, false, FakeReply::Text("1|"), R"("SelectList":"","UnSelectList":"12,34,"})",
       "保存成功!"},
      {true, false, FakeReply::Text("1|"), R"("SelectList":"12,","UnSelectList":"34,"})",
       "保存成功!"},
      {true, true, FakeReply::Text("0|项目不存在"), R"("SelectList":"12,34,","UnSelectList":""})",
       "项目不存在"},
      {false, true, FakeReply::Dropped(FakeReply::Fault::DropBeforeReply),
       R"("SelectList":"34,","UnSelectList":"12,"})", kNoAnswerText},
  };
  for (const auto& c : cases) {
    ShowTwoProjects();
    // ShowTwoProjects resets the ticks to the answer's (row 2 ticked), so only the rows that
    // differ from the case are clicked.
    if (Tick(1) != c.tick1) model->UserClickCell(kMainWindow, kProjectGrid, 1, 1);
    if (Tick(2) != c.tick2) model->UserClickCell(kMainWindow, kProjectGrid, 2, 1);
    platform.ClearRequests();
    Answer("UserItemAdd", c.reply);
    Click(kSaveButton);
    auto sent = platform.WaitForRequest("UserItemAdd");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body, kHead + std::string(R"("act":"UserItemAdd",)") + c.lists);
    ASSERT_FALSE(services.messages.Shown().empty());
    // The outcome is the last message shown.
    const MessageBoxRequest shown = services.messages.Shown().back();
    EXPECT_EQ(shown.text, c.shown);
    EXPECT_EQ(shown.caption, "提示");
  }
}

// A CJK character counts as two bytes here: "AB中" and "中文码" each lose just their final character,
// while codes of one or two ASCII bytes become "**" and an empty code stays empty.
TEST_F(CatalogueTest, DockingCodesAreMaskedInTheirLastTwoBytes) {
  const struct {
    const char* code;
    const char* shown;
  } cases[] = {{"ABCDEF", "ABCD**"}, {"", ""},         {"AB", "**"},
               {"X", "**"},          {"AB中", "AB**"}, {"中文码", "中文**"}};
  for (const auto& c : cases) EXPECT_EQ(MaskDockingCode(c.code), c.shown) << c.code;
}

// The supply search sends only the id, fills one row per answer entry with "[id]name", the masked
// code and four labelled counts, and an error answer shrinks the grid back to its header without a
// message box.
TEST_F(CatalogueTest, SupplySearchFillsTheCountsWithMaskedCodes) {
  StartAndLogIn();
  // The sent body shows that the hint prefix is removed from the box text, leaving just the id
  // "12".
  model->SetText(kMainWindow, kSupplyIdBox, "输入完整项目ID查询12");
  Answer("PagCardCount",
         R"([{"Item_ID":"12","Item_Name":"微信","Docking_Code":"","Count1":"300",)"
         R"("Count2":"298","Count3":"2","Count4":"7"},{"Item_ID":"12","Item_Name":"微信",)"
         R"("Docking_Code":"ABCDEF","Count1":"40","Count2":"39","Count3":"1","Count4":"0"}])");
  Click(kSupplySearchButton);
  auto sent = platform.WaitForRequest("PagCardCount");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->body,
            kHead + std::string(R"("act":"PagCardCount","Item_ID":"12","Item_Name":""})"));
  ASSERT_EQ(model->RowCount(kMainWindow, kSupplyGrid), 3);
  const std::vector<std::string> rows[] = {
      {"[12]微信", "", "在线：300", "/可用：298", "/在用：2", "/已用：7"},
      {"[12]微信", "ABCD**", "在线：40", "/可用：39", "/在用：1", "/已用：0"}};
  for (int r = 1; r <= 2; ++r) {
    for (int col = 0; col < 6; ++col) {
      EXPECT_EQ(model->CellText(kMainWindow, kSupplyGrid, r, col), rows[r - 1][col]);
      EXPECT_EQ(model->CellBackColor(kMainWindow, kSupplyGrid, r, col), kBackground);
    }
  }
  Answer("PagCardCount", "0|没有数据");
  Click(kSupplySearchButton);
  EXPECT_EQ(model->RowCount(kMainWindow, kSupplyGrid), 1);
  EXPECT_EQ(services.messages.Count(), 0u);
}

// Tests a single docking grid row at a time: Row writes a code, a project and a "-" placeholder
// into the supply column, and Counts reads that column back.
class DockingCountTest : public CatalogueTest {
 protected:
  // The grid grows only when the row does not exist yet, so rows written earlier are kept.
  void Row(int row, const std::string& code, const std::string& project) {
    if (model->RowCount(kMainWindow, kDockingGrid) <= row)
      model->SetRowCount(kMainWindow, kDockingGrid, row + 1);
    model->SetCellText(kMainWindow, kDockingGrid, row, kDockingCodeColumn, code);
    model->SetCellText(kMainWindow, kDockingGrid, row, kDockingProjectColumn, project);
    model->SetCellText(kMainWindow, kDockingGrid, row, kDockingSupplyColumn, "-");
  }
  std::string Counts(int row) {
    return model->CellText(kMainWindow, kDockingGrid, row, kDockingSupplyColumn);
  }
};

// The id is taken from the first "[" up to the next "]", and the name after the last "]", trimmed,
// with inner spaces sent as %20; "[1[2]]x]y" therefore sends "1[2" and "y". Text without brackets
// sends both fields empty. The docking code must match exactly ("abc" finds nothing), and of the
// two "ABC" rows the first one is shown.
TEST_F(DockingCountTest, ARowShowsTheCountsOfItsOwnDockingCode) {
  StartAndLogIn();
  const std::string rows =
      R"([{"Item_ID":"12","Item_Name":"微信","Docking_Code":"","Count1":"300","Count2":"298"},)"
      R"({"Item_ID":"12","Item_Name":"微信","Docking_Code":"ABC","Count1":"40","Count2":"39"},)"
      R"({"Item_ID":"12","Item_Name":"微信","Docking_Code":"ABC","Count1":"1","Count2":"1"}])";
  const struct {
    const char* code;
    const char* project;
    FakeReply reply;
    const char* fields;  // Item_ID and Item_Name as sent
    const char* shown;
  } cases[] = {
      {"ABC", "[12]微信 注册", FakeReply::Text(rows),
       R"("Item_ID":"12","Item_Name":"\u5FAE\u4FE1%20\u6CE8\u518C"})", "在线：40/可用：39"},
      {"", "[ 12 ] 微信", FakeReply::Text(rows), R"("Item_ID":"12","Item_Name":"\u5FAE\u4FE1"})",
       "在线：300/可用：298"},
      {"abc", "[12]微信", FakeReply::Text(rows), R"("Item_ID":"12","Item_Name":"\u5FAE\u4FE1"})",
       kNoCardCount},
      {"ABC", "[12]微信", FakeReply::Dropped(FakeReply::Fault::DropBeforeReply),
       R"("Item_ID":"12","Item_Name":"\u5FAE\u4FE1"})", kNoCardCount},
      {"ABC", "微信", FakeReply::Text("0|项目不存在"), R"("Item_ID":"","Item_Name":""})",
       kNoCardCount},
      {"ABC", "[1[2]]x]y", FakeReply::Text("[]"), R"("Item_ID":"1[2","Item_Name":"y"})",
       kNoCardCount},
  };
  for (const auto& c : cases) {
    Row(1, c.code, c.project);
    platform.ClearRequests();
    Answer("PagCardCount", c.reply);
    // StartDockingCardCount reports whether a count was started for the row; Settle then waits for
    // its answer.
    ASSERT_TRUE(StartDockingCardCount(*context, 1));
    Settle();
    auto sent = platform.WaitForRequest("PagCardCount");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body, kHead + std::string(R"("act":"PagCardCount",)") + c.fields) << c.project;
    EXPECT_EQ(Counts(1), c.shown) << c.code << " " << c.project;
  }
}

// The reply depends on the Item_ID of the request, so a row would show another row's number if
// answers were crossed between the workers.
TEST_F(DockingCountTest, RowsRefreshedTogetherEachGetTheirOwnCounts) {
  StartAndLogIn();
  // Each project answers for its own docking code only; the answers are held back until every
  // row has asked, so the workers really overlap.
  std::mutex mu;
  std::condition_variable cv;
  int asked = 0;
  constexpr int kRows = 6;
  platform.Handle("PagCardCount", [&](const RecordedRequest& r) {
    const std::string id = r.Field("Item_ID");
    {
      std::unique_lock<std::mutex> hold(mu);
      ++asked;
      cv.notify_all();
      // The bounded wait keeps a handler from blocking forever if fewer than kRows requests ever
      // arrive.
      cv.wait_for(hold, std::chrono::seconds(10), [&] { return asked == kRows; });
    }
    // Row n has project "[n]p" and code "Cn", so its own answer carries the matching code "C" + id
    // and count n.
    return FakeReply::Text(R"([{"Docking_Code":"C)" + id + R"(","Count1":")" + id +
                           R"(","Count2":"0"}])");
  });
  for (int row = 1; row <= kRows; ++row)
    Row(row, "C" + std::to_string(row), "[" + std::to_string(row) + "]p");
  for (int row = 1; row <= kRows; ++row) ASSERT_TRUE(StartDockingCardCount(*context, row));
  Settle();
  for (int row = 1; row <= kRows; ++row)
    EXPECT_EQ(Counts(row), "在线：" + std::to_string(row) + "/可用：0");
}

}  // namespace
