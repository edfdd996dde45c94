// Projects and taking numbers against the simulator, headless: the demo user finds a project,
// saves it as a favourite, sees it in the receive page's project list and takes three numbers;
// the send page takes three for a project with receivers; the supply page and the region
// boxes show the simulator's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/sim_client_test.h"

using namespace sms::net;

using namespace sms::ui;

using namespace sms::session;

namespace {

constexpr const char* kTabs = "高级选择夹1";

class ProjectsTakeEndToEnd : public SimClientTest {
 protected:
  void SetUp() override {
    SimClientTest::SetUp();
    LogInAsDemo();
  }
  void Click(const char* unit) {
    model->UserClick(kMain, unit);
    Settle();
  }
  void ShowPage(int page) {
    model->UserSelectPage(kMain, kTabs, page);
    Settle();
  }
  std::vector<std::string> Items(const char* box) {
    std::vector<std::string> items;
    for (int i = 0; i < model->ItemCount(kMain, box); ++i)
      items.push_back(model->ItemText(kMain, box, i));
    return items;
  }
  bool Has(const char* box, const std::string& item) {
    auto items = Items(box);
    return std::find(items.begin(), items.end(), item) != items.end();
  }
  // Picks a project in a page's project box and takes `count` numbers with its button.
  void Take(const char* box, const char* project, const char* countBox, const char* count,
            const char* button) {
    ASSERT_TRUE(Has(box, project)) << project;
    model->SetText(kMain, box, project);
    model->SetText(kMain, countBox, count);
    Click(button);
  }
  // Phone_IDs of a list from the top down.
  std::vector<long> Ids(const char* list) {
    std::vector<long> ids;
    for (int r = 0; r < model->RowCount(kMain, list); ++r)
      ids.push_back(std::stol(model->CellText(kMain, list, r, 9)));
    return ids;
  }

};

TEST_F(ProjectsTakeEndToEnd, AFavouriteSavedOnTheProjectPageIsTakenOnTheReceivePage) {
  model->SetText(kMain, "编辑框_项目名称", "京东");
  Click("超级按钮3");
  ASSERT_EQ(model->RowCount(kMain, "高级表格1"), 2);
  EXPECT_EQ(model->CellText(kMain, "高级表格1", 1, 2), "1004");
  EXPECT_FALSE(model->CellTick(kMain, "高级表格1", 1, 1));
  model->UserClickCell(kMain, "高级表格1", 1, 1);
  Click("超级按钮4");
  ASSERT_EQ(services.messages.Texts(), std::vector<std::string>{"保存成功!"});

  // Searching again for favourites only finds it ticked.
  model->SetSelected(kMain, "组合框_项目列表", 1);
  Click("超级按钮3");
  ASSERT_EQ(model->RowCount(kMain, "高级表格1"), 2);
  EXPECT_TRUE(model->CellTick(kMain, "高级表格1", 1, 1));

  ShowPage(1);
  EXPECT_TRUE(Has("组合框2", "1004|京东"));
  EXPECT_FALSE(Has("组合框2", "2001|网易邮箱"));  // a send-only project
  EXPECT_GT(Items("组合框3").size(), 1u);         // the operators
  Take("组合框2", "1004|京东", "编辑框2", "3", "超级按钮_刷新对接4");
  EXPECT_EQ(services.messages.Count(), 1u) << services.messages.Texts().back();
  const std::vector<long> ids = Ids("超级列表框1");
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_GT(ids[0], ids[1]);
  EXPECT_GT(ids[1], ids[2]);
  for (int r = 0; r < 3; ++r) {
    const auto row = model->RowCells(kMain, "超级列表框1", r);
    EXPECT_EQ(row[1], "[1004]京东");
    EXPECT_EQ(row[3].size(), 11u) << row[3];
    EXPECT_FALSE(row[4].empty());
    EXPECT_EQ(row[7], "等待验证码");
    EXPECT_EQ(row[8], "0");
  }
  EXPECT_TRUE(model->Enabled(kMain, "超级按钮_刷新对接4"));

  // Narrowed by region: a province lists its cities, and the number comes from there.
  ASSERT_TRUE(Has("组合框4", "广东"));
  model->UserSelect(kMain, "组合框4", 3);
  Settle();
  EXPECT_EQ(Items("组合框5"), (std::vector<std::string>{"不限", "广州", "深圳", "东莞", "佛山"}));
  model->SetText(kMain, "组合框5", "深圳");
  Take("组合框2", "1004|京东", "编辑框2", "1", "超级按钮_刷新对接4");
  EXPECT_EQ(Ids("超级列表框1").size(), 4u);
  EXPECT_EQ(services.messages.Count(), 1u);
}

TEST_F(ProjectsTakeEndToEnd, TheSendPageTakesForAProjectWithReceivers) {
  ShowPage(2);
  EXPECT_TRUE(Has("组合框9", "2002|移动积分商城"));
  EXPECT_FALSE(Has("组合框9", "1001|腾讯QQ"));  // a receive-only project
  Take("组合框9", "2002|移动积分商城", "编辑框5", "3", "超级按钮_刷新对接7");
  EXPECT_EQ(services.messages.Count(), 0u);
  const std::vector<long> ids = Ids("超级列表框2");
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_GT(ids[0], ids[1]);
  EXPECT_GT(ids[1], ids[2]);
  EXPECT_EQ(model->CurrentRow(kMain, "超级列表框2"), 0);
  const auto top = model->RowCells(kMain, "超级列表框2", 0);
  EXPECT_EQ(top[1], "[2002]移动积分商城");
  EXPECT_EQ(top[7], "等待发信息");
  EXPECT_EQ(top[11], "10086,10658");
}

TEST_F(ProjectsTakeEndToEnd, TheSupplyPageShowsCountsWithMaskedDockingCodes) {
  model->SetText(kMain, "编辑框_项目ID1", "1001");
  Click("超级按钮5");
  ASSERT_GE(model->RowCount(kMain, "高级表格10"), 3);
  EXPECT_EQ(model->CellText(kMain, "高级表格10", 1, 0), "[1001]腾讯QQ");
  EXPECT_EQ(model->CellText(kMain, "高级表格10", 1, 1), "");
  EXPECT_EQ(model->CellText(kMain, "高级表格10", 2, 1), "DK8Q2F**");
  EXPECT_TRUE(model->CellText(kMain, "高级表格10", 2, 2).starts_with("在线："));
}

}  // namespace
