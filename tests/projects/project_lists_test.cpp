/*
 * Covers the per-mode project lists: a page change or a search or clear picture sends a PagMyItem
 * request with the mode's type and stored keyword, and the answer fills the mode's combo box with
 * "id|name" items and the receiver lookups. Failed or empty answers leave a single placeholder
 * item instead, and when two refreshes overlap, only the one started last may fill the list.
 */
#include "projects/project_lists.h"

#include <condition_variable>
#include <mutex>

#include "projects/install.h"
#include "projects/units.h"
#include "support/workflow_test.h"

namespace {

using namespace sms::projects;

// The head already names the action, so cases append only Key and Type.
constexpr const char* kHead = R"({"Token":"tok","Name":"abc","act":"PagMyItem",)";
// Only the second project has receivers, and its id "34x" is not purely numeric.
const std::string kTwoProjects =
    R"([{"Item_ID":"12","Item_Name":"微信","Item_Receiver":"","Item_Key":"","Item_Key1":""},)"
    R"({"Item_ID":"34x","Item_Name":"淘宝","Item_Receiver":"10086,10010","Item_Key":"k"}])";

class ProjectListTest : public WorkflowTest {
 protected:
  void Install(WorkflowContext& c) override {
    WorkflowTest::Install(c);
    InstallProjects(c);
  }
  // Selects a tab the way a user would, then lets the refresh it triggers finish.
  void ShowPage(int page) {
    model->UserSelectPage(kMainWindow, kTabs, page);
    window.ProcessEvents();  // the page change reaches its handlers as a posted event
    Settle();
  }
  void Press(const char* picture) {
    model->UserClick(kMainWindow, picture);
    Settle();
  }
  std::vector<std::string> Items(const char* box) {
    std::vector<std::string> items;
    for (int i = 0; i < model->ItemCount(kMainWindow, box); ++i)
      items.push_back(model->ItemText(kMainWindow, box, i));
    return items;
  }
  std::string LastKeySent() {
    auto sent = platform.Requests("PagMyItem");
    return sent.empty() ? "<none>" : sent.back().body;
  }
};

// Page 1 refreshes the receive box and page 2 the send box, one request per change; item values
// come from the id's leading digits, so "34x" gives 34, and the first item is selected. The
// receiver list holds only projects that have receivers, as "id|name|receivers", and the lookup
// matches ids exactly, so "34" finds nothing.
TEST_F(ProjectListTest, EachPageChangeRefreshesThatModesListWithItsType) {
  StartAndLogIn();
  Answer("PagMyItem", kTwoProjects);
  const struct {
    int page;
    const char* box;
    const char* type;
  } cases[] = {{1, "组合框2", R"(\u6536\u7801)"},
               {2, "组合框9", R"(\u53D1\u7801)"},
               {1, "组合框2", R"(\u6536\u7801)"}};
  for (const auto& c : cases) {
    platform.ClearRequests();
    ShowPage(c.page);
    ASSERT_EQ(platform.Requests("PagMyItem").size(), 1u) << c.page;
    EXPECT_EQ(LastKeySent(), kHead + std::string(R"("Key":"","Type":")") + c.type + "\"}");
    EXPECT_EQ(Items(c.box), (std::vector<std::string>{"12|微信", "34x|淘宝"}));
    EXPECT_EQ(model->ItemValue(kMainWindow, c.box, 0), 12);
    EXPECT_EQ(model->ItemValue(kMainWindow, c.box, 1), 34);
    EXPECT_EQ(model->Selected(kMainWindow, c.box), 0);
  }
  for (ProjectMode mode : {ProjectMode::Receive, ProjectMode::Send}) {
    EXPECT_EQ(ProjectReceiverList(*context, mode),
              std::vector<std::string>{"34x|淘宝|10086,10010"});
    EXPECT_EQ(ProjectReceivers(*context, mode, "34x"), "10086,10010");
    EXPECT_EQ(ProjectReceivers(*context, mode, "12"), "");
    EXPECT_EQ(ProjectReceivers(*context, mode, "34"), "");
  }
  // Another page loads nothing.
  platform.ClearRequests();
  ShowPage(3);
  EXPECT_TRUE(platform.Requests("PagMyItem").empty());
}

// Each round first loads two projects on page 2, then clears with a failing or empty answer: the
// box keeps just the placeholder, with value 0 and selected, and the send receivers are emptied.
TEST_F(ProjectListTest, NoProjectsLeavesThePlaceholderAndNoReceivers) {
  StartAndLogIn();
  for (FakeReply reply : {FakeReply::Text("[]"), FakeReply::Text("0|请先登录"),
                          FakeReply::Dropped(FakeReply::Fault::DropBeforeReply)}) {
    Answer("PagMyItem", kTwoProjects);
    ShowPage(2);
    ASSERT_EQ(ProjectReceiverList(*context, ProjectMode::Send).size(), 1u);
    Answer("PagMyItem", reply);
    Press(kSendProjects.clearPicture);
    EXPECT_EQ(Items("组合框9"), std::vector<std::string>{kNoProjectItem});
    EXPECT_EQ(model->ItemValue(kMainWindow, "组合框9", 0), 0);
    EXPECT_EQ(model->Selected(kMainWindow, "组合框9"), 0);
    EXPECT_TRUE(ProjectReceiverList(*context, ProjectMode::Send).empty());
    // Leaving page 2 makes the next round's ShowPage(2) a real page change.
    ShowPage(0);
  }
  EXPECT_EQ(services.messages.Count(), 0u);
}

TEST_F(ProjectListTest, TheKeywordTravelsEscapedAndStaysUntilCleared) {
  StartAndLogIn();
  Answer("PagMyItem", "[]");
  const struct {
    const ProjectListUnits& units;
    const char* typed;  // nullptr: the box keeps its hint
    const char* key;
  } cases[] = {
      {kReceiveProjects, nullptr, ""},
      {kReceiveProjects, "关键字", ""},
      {kReceiveProjects, "a b", "a%20b"},
      {kSendProjects, "微信", R"(\u5FAE\u4FE1)"},
      {kSendProjects, "关键字微信关键字", R"(\u5FAE\u4FE1)"},
      {kSendProjects, "it's", R"(it\u2019s)"},
  };
  for (const auto& c : cases) {
    model->SetText(kMainWindow, c.units.keywordBox, c.typed ? c.typed : "关键字");
    Press(c.units.searchPicture);
    EXPECT_EQ(LastKeySent(),
              kHead + std::string(R"("Key":")") + c.key + R"(","Type":")" + c.units.type + "\"}")
        << (c.typed ? c.typed : "(hint)");
  }

  // A keyword holds for later page changes; editing the box alone changes nothing.
  model->SetText(kMainWindow, "编辑框_关键字", "微信");
  // The search stores "微信" as the receive keyword; the later edit to "淘宝" is not stored, so the
  // page change still sends "微信".
  Press("图片框12");
  model->SetText(kMainWindow, "编辑框_关键字", "淘宝");
  ShowPage(1);
  EXPECT_EQ(ProjectKeyword(*context, ProjectMode::Receive), "微信");
  EXPECT_NE(LastKeySent().find(R"("Key":"\u5FAE\u4FE1")"), std::string::npos) << LastKeySent();
  // The send mode keeps its own keyword.
  EXPECT_EQ(ProjectKeyword(*context, ProjectMode::Send), "it's");
  // Clearing the send mode empties only its own keyword.
  Press("图片框16");
  EXPECT_EQ(ProjectKeyword(*context, ProjectMode::Send), "");
  EXPECT_EQ(ProjectKeyword(*context, ProjectMode::Receive), "微信");

  // Clearing sends no keyword but leaves the box as it was.
  Press("图片框10");
  EXPECT_EQ(LastKeySent(), kHead + std::string(R"("Key":"","Type":"\u6536\u7801"})"));
  EXPECT_EQ(model->Text(kMainWindow, "编辑框_关键字"), "淘宝");
}

// Two refreshes of one mode overlap: the first one's answer comes last, yet the list shows the
// second one's projects, its first item selected.
TEST_F(ProjectListTest, OfOverlappingRefreshesTheLastStartedFillsTheList) {
  StartAndLogIn();
  std::mutex mu;
  std::condition_variable cv;
  bool release = false, oldAsked = false;
  // Only the "old" request is held back, until the test sets release; any other request is
  // answered at once with one project.
  platform.Handle("PagMyItem", [&](const RecordedRequest& r) {
    if (r.Field("Key") == "old") {
      std::unique_lock<std::mutex> hold(mu);
      oldAsked = true;
      cv.notify_all();
      cv.wait_for(hold, std::chrono::seconds(10), [&] { return release; });
      return FakeReply::Text(
          R"([{"Item_ID":"1","Item_Name":"old","Item_Receiver":"555"},{"Item_ID":"2","Item_Name":"x"}])");
    }
    return FakeReply::Text(R"([{"Item_ID":"7","Item_Name":"new","Item_Receiver":"777"}])");
  });
  model->SetText(kMainWindow, "编辑框_关键字", "old");
  // No Settle here, so the test can carry on while the first refresh waits in the handler.
  model->UserClick(kMainWindow, "图片框12");
  {
    std::unique_lock<std::mutex> hold(mu);
    ASSERT_TRUE(cv.wait_for(hold, std::chrono::seconds(10), [&] { return oldAsked; }));
  }
  // The clear starts a second refresh with no keyword, which is answered at once.
  model->UserClick(kMainWindow, "图片框10");
  // The one-item list shows that the second answer landed while the first refresh is still held
  // back.
  ASSERT_TRUE(window.RunUntil([&] { return Items("组合框2").size() == 1; }));
  {
    std::lock_guard<std::mutex> hold(mu);
    release = true;
  }
  // The held answer now arrives last and must be dropped, so the list, the selection and the
  // receivers stay those of the second refresh.
  cv.notify_all();
  Settle();
  EXPECT_EQ(platform.Requests("PagMyItem").size(), 2u);
  EXPECT_EQ(Items("组合框2"), std::vector<std::string>{"7|new"});
  EXPECT_EQ(model->Selected(kMainWindow, "组合框2"), 0);
  EXPECT_EQ(ProjectReceiverList(*context, ProjectMode::Receive),
            std::vector<std::string>{"7|new|777"});
}

}  // namespace
