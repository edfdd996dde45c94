// Docking codes and project applications against the simulator, headless: demo's docking codes
// with their card counts, joining a code (and a refused unknown one), pausing, resuming and
// deleting it; applying for a project, which the simulator keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/sim_client_test.h"

using namespace sms::net;

using namespace sms::ui;

using namespace sms::session;

namespace {

constexpr const char* kGrid = "高级表格4";
constexpr const char* kJoin = "JoinDockingWindow";
constexpr const char* kApply = "ApplyProjectWindow";

class DockingApplyEndToEnd : public SimClientTest {
 protected:
  void SetUp() override {
    SimClientTest::SetUp();
    LogInAsDemo();
  }
  void Click(const char* unit) {
    model->UserClick(kMain, unit);
    Settle();
  }
  // Grid row showing `code`, -1 when none.
  int RowOf(const std::string& code) {
    for (int r = 1; r < model->RowCount(kMain, kGrid); ++r)
      if (model->CellText(kMain, kGrid, r, 2) == code) return r;
    return -1;
  }
  void Select(const std::string& code) {
    const int row = RowOf(code);
    ASSERT_GT(row, 0) << code;
    model->UserClickCell(kMain, kGrid, row, 2);
    Settle();
  }
  std::string LastMessage() { return services.messages.Texts().back(); }
  // Runs `inside` in a dialog opened by `button`; closes the dialog afterwards if still open.
  void InDialog(const char* button, const char* dialog, const std::function<void()>& inside) {
    window.QueueModalAction([&] {
      inside();
      if (model->IsOpen(dialog)) model->RequestClose(dialog);
    });
    Click(button);
  }

};

TEST_F(DockingApplyEndToEnd, DemoListsJoinsPausesResumesAndDeletesDockingCodes) {
  const std::size_t before = services.messages.Count();
  Click("超级按钮_刷新对接");
  ASSERT_EQ(model->RowCount(kMain, kGrid), 3);
  EXPECT_EQ(services.messages.Count(), before);
  // Demo runs one code and has paused the other.
  const struct {
    const char* code;
    const char* project;
    const char* suppliers;
    bool paused;
  } demo[] = {{"DK8Q2F7A", "[1001]", "接入3人", false}, {"DK6H4N8J", "[2001]", "接入2人", true}};
  for (const auto& d : demo) {
    const int r = RowOf(d.code);
    ASSERT_GT(r, 0) << d.code;
    EXPECT_EQ(model->CellText(kMain, kGrid, r, 3).rfind(d.project, 0), 0u) << d.code;
    EXPECT_EQ(model->CellText(kMain, kGrid, r, 6), d.suppliers);
    EXPECT_FALSE(model->CellTick(kMain, kGrid, r, 1)) << d.code;
    EXPECT_EQ(model->CellTick(kMain, kGrid, r, 8), d.paused) << d.code;
    const std::string counts = model->CellText(kMain, kGrid, r, 4);
    EXPECT_EQ(counts.rfind("在线：", 0), 0u) << counts;
    EXPECT_NE(counts.find("/可用："), std::string::npos) << counts;
  }
  EXPECT_FALSE(model->Enabled(kMain, "超级按钮10"));
  EXPECT_FALSE(model->Enabled(kMain, "超级按钮11"));

  // An unknown code is refused and the dialog stays; a known one joins and closes it.
  InDialog("超级按钮9", kJoin, [&] {
    model->SetText(kJoin, "编辑框1", "NOSUCHCODE");
    model->UserClick(kJoin, "超级按钮1");
    EXPECT_TRUE(model->IsOpen(kJoin));
    EXPECT_EQ(LastMessage(), "对接失败对接码不存在");
    model->SetText(kJoin, "编辑框1", " DK5M9T3C ");
    model->UserClick(kJoin, "超级按钮1");
    EXPECT_FALSE(model->IsOpen(kJoin));
  });
  Settle();
  EXPECT_EQ(LastMessage(), "对接成功!");
  ASSERT_EQ(model->RowCount(kMain, kGrid), 4);
  ASSERT_GT(RowOf("DK5M9T3C"), 0);
  EXPECT_FALSE(model->CellTick(kMain, kGrid, RowOf("DK5M9T3C"), 8));

  // Pause it, and the simulator remembers: a fresh listing shows it paused.
  Select("DK5M9T3C");
  EXPECT_EQ(model->Text(kMain, "超级按钮_暂停开始对接"), "暂停对接");
  Click("超级按钮_暂停开始对接");
  EXPECT_EQ(LastMessage(), "暂停成功");
  EXPECT_EQ(model->Text(kMain, "超级按钮_暂停开始对接"), "开启对接");
  Click("超级按钮_刷新对接");
  EXPECT_TRUE(model->CellTick(kMain, kGrid, RowOf("DK5M9T3C"), 8));

  Select("DK5M9T3C");
  EXPECT_EQ(model->Text(kMain, "超级按钮_暂停开始对接"), "开启对接");
  Click("超级按钮_暂停开始对接");
  EXPECT_EQ(LastMessage(), "开启成功");
  Click("超级按钮_刷新对接");
  EXPECT_FALSE(model->CellTick(kMain, kGrid, RowOf("DK5M9T3C"), 8));

  Select("DK5M9T3C");
  Click("超级按钮6");
  EXPECT_EQ(services.messages.Texts().end()[-2], "确定删除对接码[DK5M9T3C]");
  EXPECT_EQ(LastMessage(), "删除成功!");
  EXPECT_EQ(model->RowCount(kMain, kGrid), 3);
  EXPECT_EQ(RowOf("DK5M9T3C"), -1);
}

TEST_F(DockingApplyEndToEnd, AnApplicationIsStoredAndASecondOneIsRefused) {
  auto apply = [&](bool& stayedOpen) {
    InDialog("超级按钮27", kApply, [&] {
      model->SetText(kApply, "编辑框1", "新项目甲");
      model->UserSelect(kApply, "组合框1", 1);
      model->SetText(kApply, "编辑框2", "10690123");
      model->SetText(kApply, "编辑框3", "验证");
      model->SetText(kApply, "编辑框4", "新项目甲");
      model->UserClick(kApply, "超级按钮9");
      stayedOpen = model->IsOpen(kApply);
    });
  };
  bool open = true;
  apply(open);
  EXPECT_FALSE(open);
  EXPECT_EQ(LastMessage(), "申请成功，等待平台审核！");
  // The simulator kept it: the same application again is refused, and the form stays.
  apply(open);
  EXPECT_TRUE(open);
  EXPECT_EQ(LastMessage(), "您已申请过该项目,请等待平台审核");
}

}  // namespace
