// The receive page's switch for keeping numbers across restarts: it shows and writes the
// Config.ini setting, and the keeping follows the setting a run started with.
#include <filesystem>

#include "number_test_support.h"
#include "receive/kept_numbers.h"
#include "session/config_file.h"
#include "support/wait_until.h"

namespace {

using namespace receive_test;

class KeepSwitchTest : public NumberTest {
 protected:
  void Install(WorkflowContext& c) override {
    NumberTest::Install(c);
    InstallKeptNumbers(c);
  }
  std::filesystem::path StoreFile() const { return context->dataFolder / "numbers.db"; }
};

TEST_F(KeepSwitchTest, SwitchWritesTheSettingAndTheKeepingStartsWithTheNextRun) {
  StartAndLogIn();
  EXPECT_FALSE(model->Checked(kMainWindow, kKeepBox));  // off without a key
  model->UserClick(kMainWindow, kKeepBox);
  EXPECT_EQ(Config().Read(sms::session::kConfigKeepNumbers), "1");
  EXPECT_EQ(Hint(kReceivePage), kKeepOnHint);
  Settle();
  // This run started without the setting: nothing of it is written.
  EXPECT_FALSE(std::filesystem::exists(StoreFile()));

  StartAndLogIn();
  EXPECT_TRUE(model->Checked(kMainWindow, kKeepBox));
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(StoreFile()); }));

  model->UserClick(kMainWindow, kKeepBox);
  EXPECT_EQ(Config().Read(sms::session::kConfigKeepNumbers), "0");
  EXPECT_EQ(Hint(kReceivePage), kKeepOffHint);
}

}  // namespace
