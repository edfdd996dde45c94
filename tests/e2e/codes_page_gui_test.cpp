// The receive page drawn by the real widgets against the simulator: three rented numbers whose
// codes arrive through the pollers' five-second rounds, and the selected row's SMS in 编辑框4.
// Saves the page as e2e-codes-page.png in the build folder for review.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "net/text.h"
#include "receive/code_poller.h"
#include "receive/phone_entry.h"
#include "support/rent_record.h"
#include "support/sim_gui_client.h"

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace {

using namespace sms::receive;
constexpr const char* kMainWin = "MainWindow";
constexpr const char* kList = "超级列表框1";

TEST(CodesPageOnScreen, CodesInTheirRowsAndTheSmsOfTheSelectedRow) {
  SimGuiClient client;
  client.simOptions.code_delay_min_ms = 60000;
  client.simOptions.code_delay_max_ms = 90000;
  ASSERT_NO_FATAL_FAILURE(client.Start());
  ASSERT_NO_FATAL_FAILURE(client.LogIn());
  FormCatalogue& model = client.model();
  WorkflowContext& context = client.workflows->Context();
  QtBinding& binding = client.binding();
  PlatformSim& sim = client.sim;
  model.UserSelectPage(kMainWin, "高级选择夹1", 1);

  // Three numbers rented as the take action rents them.
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    const std::string record = RentRecord("1001");
    const std::vector<std::string> f = sms::text::Split(record, "|");
    ASSERT_EQ(f.size(), 6u) << record;
    const std::string taken = f[2].substr(5, 5) + " " + f[2].substr(f[2].rfind('T') + 1);
    model.InsertRow(
        kMainWin, kList, 0,
        {taken, "[1001]腾讯QQ", f[3], f[4], f[5], "", "", "等待验证码", "0", f[1], "", ""});
    StartCodePoller(context, NumberList::Receive, record);
    ids.push_back(f[1]);
  }
  sim.AdvanceClock(std::chrono::seconds(120));
  auto received = [&] {
    for (const std::string& id : ids) {
      const int row = model.FindRow(kMainWin, kList, kColPhoneId, id);
      if (row < 0 || model.CellText(kMainWin, kList, row, kColStatus) != "已收到验证码") {
        return false;
      }
    }
    return true;
  };
  // One real five-second round.
  ASSERT_TRUE(QTest::qWaitFor(received, 20000));
  model.SetCurrentRow(kMainWin, kList, 1);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return model.Text(kMainWin, "编辑框4").find("短信:【腾讯QQ】") != std::string::npos; },
      5000));
  binding.Flush();
  auto* smsBox = qobject_cast<QLineEdit*>(binding.Unit(kMainWin, "编辑框4"));
  ASSERT_NE(smsBox, nullptr);
  EXPECT_EQ(smsBox->text().toStdString(), model.Text(kMainWin, "编辑框4"));
  SimGuiClient::Save(binding.Window(kMainWin), "e2e-codes-page.png");
}

}  // namespace
