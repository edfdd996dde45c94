// The filter boxes of both number pages: operators, provinces and cities.
#include <condition_variable>
#include <mutex>

#include "take_fixture.h"

namespace {

using namespace take_test;

// Flat region list: rows whose City_ParentID is "0" become provinces in list order (11, then 44),
// and the others become cities of the province whose City_ID they name, so 44 owns 4401 and 4403
// and 11 owns 1101.
const std::string kRegions = R"([{"City_ID":"11","City_Name":"北京","City_ParentID":"0"},)"
                             R"({"City_ID":"44","City_Name":"广东","City_ParentID":"0"},)"
                             R"({"City_ID":"4401","City_Name":"广州","City_ParentID":"44"},)"
                             R"({"City_ID":"1101","City_Name":"东城","City_ParentID":"11"},)"
                             R"({"City_ID":"4403","City_Name":"深圳","City_ParentID":"44"}])";

class FilterTest : public TakeTest {
 protected:
  // Reads every entry text of a box on the main window from index 0, so expected lists include the
  // leading "不限" entry.
  std::vector<std::string> Items(const char* box) {
    std::vector<std::string> items;
    for (int i = 0; i < model->ItemCount(kMainWindow, box); ++i)
      items.push_back(model->ItemText(kMainWindow, box, i));
    return items;
  }
  void PickProvince(const NumberPage& page, const std::string& name) {
    const std::vector<std::string> items = Items(page.provinceBox);
    // Index of the first entry equal to name; an absent name gives items.size(), one past the last
    // entry. Settle after the select lets the city box reload finish before the caller reads it.
    const int index = static_cast<int>(std::find(items.begin(), items.end(), name) - items.begin());
    model->UserSelect(kMainWindow, page.provinceBox, index);
    Settle();
  }
  using Names = std::vector<std::string>;
};

// Logging in alone sends no PagOperator, even with an answer ready. Each case shows page 0 first,
// so showing its page counts as a new showing, and that showing sends exactly one request. A
// refusal ("0|...") or a dropped connection leaves both boxes with only "不限".
TEST_F(FilterTest, OperatorsAreReloadedWheneverANumberPageIsShown) {
  Answer("PagOperator", R"([{"Operator_Name":"移动"},{"Operator_Name":"联通"}])");
  StartAndLogIn();
  EXPECT_TRUE(platform.Requests("PagOperator").empty());
  const struct {
    int page;
    FakeReply reply;
    Names items;
  } cases[] = {
      {1,
       FakeReply::Text(R"([{"Operator_Name":"移动"},{"Operator_Name":"联通"}])"),
       {"不限", "移动", "联通"}},
      {2, FakeReply::Text(R"([{"Operator_Name":"电信"}])"), {"不限", "电信"}},
      {1, FakeReply::Text("0|请先登录"), {"不限"}},
      {2, FakeReply::Dropped(FakeReply::Fault::DropBeforeReply), {"不限"}},
  };
  for (const auto& c : cases) {
    platform.ClearRequests();
    Answer("PagOperator", c.reply);
    ShowPage(0);
    EXPECT_TRUE(platform.Requests("PagOperator").empty());
    ShowPage(c.page);
    auto sent = platform.Requests("PagOperator");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, kHead + std::string(R"("act":"PagOperator"})"));
    // One load fills both pages: whichever page was shown, both operator boxes get the same
    // entries with index 0 selected.
    for (const NumberPage* page : {&kReceivePage, &kSendPage}) {
      EXPECT_EQ(Items(page->operatorBox), c.items) << c.page;
      EXPECT_EQ(model->Selected(kMainWindow, page->operatorBox), 0);
    }
  }
}

// Two page changes close together: the earlier load's late answer adds nothing.
TEST_F(FilterTest, OverlappingOperatorLoadsListEachOperatorOnce) {
  StartAndLogIn();
  std::mutex mu;
  std::condition_variable cv;
  int asked = 0;
  bool release = false;
  // The first request blocks in the fake platform until release (at most ten seconds) and answers
  // "旧"; later requests answer at once, so the first load's reply arrives after the second's.
  platform.Handle("PagOperator", [&](const RecordedRequest&) {
    std::unique_lock<std::mutex> hold(mu);
    const bool first = ++asked == 1;
    cv.notify_all();
    if (first) cv.wait_for(hold, std::chrono::seconds(10), [&] { return release; });
    return FakeReply::Text(first ? R"([{"Operator_Name":"旧"}])" : R"([{"Operator_Name":"移动"}])");
  });
  model->UserSelectPage(kMainWindow, kTabs, 1);
  window.ProcessEvents();
  {
    std::unique_lock<std::mutex> hold(mu);
    // Switch pages only once the first request has reached the platform, so that the two loads
    // overlap.
    ASSERT_TRUE(cv.wait_for(hold, std::chrono::seconds(10), [&] { return asked == 1; }));
  }
  model->UserSelectPage(kMainWindow, kTabs, 2);
  window.ProcessEvents();
  // The second load's list is on screen before the first reply is released.
  ASSERT_TRUE(window.RunUntil([&] { return Items(kSendPage.operatorBox).size() == 2; }));
  {
    std::lock_guard<std::mutex> hold(mu);
    release = true;
  }
  cv.notify_all();
  Settle();
  // The late reply neither replaces the newer list nor adds its entry to it.
  for (const NumberPage* page : {&kReceivePage, &kSendPage})
    EXPECT_EQ(Items(page->operatorBox), (Names{"不限", "移动"}));
}

TEST_F(FilterTest, ProvincesArriveWithTheLoginAndListTheirCities) {
  // The region list comes with the login in one PagCity request. Provinces follow "不限" in list
  // order, each entry's value is its City_ID as a number (44 at index 2), and the city box starts
  // with "不限" alone.
  Answer("PagCity", kRegions);
  StartAndLogIn();
  auto sent = platform.Requests("PagCity");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, kHead + std::string(R"("act":"PagCity"})"));
  for (const NumberPage* page : {&kReceivePage, &kSendPage}) {
    EXPECT_EQ(Items(page->provinceBox), (Names{"不限", "北京", "广东"}));
    EXPECT_EQ(model->ItemValue(kMainWindow, page->provinceBox, 2), 44);
    EXPECT_EQ(Items(page->cityBox), Names{"不限"});
  }

  // Cases run in order on shared state. A province choice replaces that page's cities and selects
  // index 0, and the send-page case leaves the receive page's cities as the third case left them.
  const struct {
    const NumberPage& page;
    const char* province;
    Names cities;  // of that page afterwards
  } cases[] = {
      {kReceivePage, "广东", {"不限", "广州", "深圳"}},
      {kReceivePage, "北京", {"不限", "东城"}},
      {kReceivePage, "不限", {"不限", "东城"}},  // "不限" leaves the old cities
      {kSendPage, "广东", {"不限", "广州", "深圳"}},
  };
  for (const auto& c : cases) {
    PickProvince(c.page, c.province);
    EXPECT_EQ(Items(c.page.cityBox), c.cities) << c.province;
    EXPECT_EQ(model->Selected(kMainWindow, c.page.cityBox), 0) << c.province;
  }
  EXPECT_EQ(Items(kReceivePage.cityBox), (Names{"不限", "东城"}));

  // "不限" as province travels as it is, beside the city still shown.
  Answer("PagMyItem", kProjects);
  ShowPage(1);
  // Index 1 of the receive city box is "东城", left there by the "北京" case.
  model->SetSelected(kMainWindow, kReceivePage.cityBox, 1);
  Answer("PhoneGet", Record(1, "13800000001"));
  Take(kReceivePage, "1");
  auto take = platform.WaitForRequest("PhoneGet");
  ASSERT_TRUE(take);
  EXPECT_EQ(take->Field("Provi_Name"), "不限");
  EXPECT_EQ(take->Field("City_Name"), "东城");
  EXPECT_EQ(take->Field("Operator_Name"), "不限");
}

// A refresh click on either page sends one PagCity request and rebuilds the boxes of both pages,
// dropping the chosen province's cities; picking "广东" afterwards lists only the reloaded city
// "中山".
TEST_F(FilterTest, TheRefreshPicturesReloadTheRegions) {
  Answer("PagCity", kRegions);
  StartAndLogIn();
  PickProvince(kReceivePage, "广东");
  for (const NumberPage* page : {&kSendPage, &kReceivePage}) {
    platform.ClearRequests();
    Answer("PagCity", R"([{"City_ID":"44","City_Name":"广东","City_ParentID":"0"},)"
                      R"({"City_ID":"4420","City_Name":"中山","City_ParentID":"44"}])");
    model->UserClick(kMainWindow, page->regionRefresh);
    Settle();
    EXPECT_EQ(platform.Requests("PagCity").size(), 1u);
    for (const NumberPage* each : {&kReceivePage, &kSendPage}) {
      EXPECT_EQ(Items(each->provinceBox), (Names{"不限", "广东"}));
      EXPECT_EQ(Items(each->cityBox), Names{"不限"});
    }
    PickProvince(*page, "广东");
    EXPECT_EQ(Items(page->cityBox), (Names{"不限", "中山"}));
  }
  // A failed reload leaves only "不限" and no cities to find.
  Answer("PagCity", "0|请先登录");
  model->UserClick(kMainWindow, kReceivePage.regionRefresh);
  Settle();
  EXPECT_EQ(Items(kReceivePage.provinceBox), Names{"不限"});
  // The failed reload shows no message box.
  EXPECT_EQ(services.messages.Count(), 0u);
}

}  // namespace
