// The remembered password through the client's real workflows, the simulator and GNOME Keyring
// on a private bus: kept in the keyring rather than Config.ini, filled in at the next start and
// accepted as it is. Skipped where the keyring cannot be started.
#include "protocol/password_cipher.h"
#include "session/config_file.h"
#include "session/libsecret_store.h"
#include "support/private_keyring.h"
#include "support/sim_client_test.h"

using namespace sms::session;

namespace {

class RememberedPasswordEndToEnd : public SimClientTest {
 protected:
  void SetUp() override {
    if (std::string why = keyring.Start(); !why.empty()) GTEST_SKIP() << why;
    keyringUp = true;
    secrets = MakeLibsecretStore();
    SimClientTest::SetUp();
  }
  void TearDown() override {
    if (keyringUp) SimClientTest::TearDown();
  }

  // The next start of the program: new workflows on the same Config.ini and keyring.
  void Restart() {
    Settle();
    workflows.reset();
    Session().Reset();
    model->SetText(kMain, "编辑框_登陆账号", "");
    model->SetText(kMain, "编辑框_登陆密码", "");
    model->Close(kMain);
    InstallOptions install;
    install.platformHost = host;
    install.configFolder = folder;
    install.quit = [] {};
    install.secrets = MakeLibsecretStore();
    workflows = InstallWorkflows(*model, install);
    model->OpenMain(kMain);
    Settle();
  }

  PrivateKeyring keyring;
  bool keyringUp = false;
};

TEST_F(RememberedPasswordEndToEnd, KeptInTheKeyringAndFilledInAtTheNextStart) {
  const std::string hintAtLoad = model->Text(kMain, "透明标签45");
  model->UserClick(kMain, "选择框1");
  LogInAsDemo();
  const std::string cipher = sms::protocol::PasswordCipher(PlatformSim::kDemoPassword);
  ConfigFile config(folder / "Config.ini");
  EXPECT_EQ(config.Read("密码"), "");
  EXPECT_EQ(config.Read("用户名"), PlatformSim::kDemoName);
  EXPECT_EQ(MakeLibsecretStore()->Lookup(PlatformSim::kDemoName), cipher);
  EXPECT_EQ(model->Text(kMain, "透明标签45"), hintAtLoad);

  Restart();
  EXPECT_EQ(model->Text(kMain, "编辑框_登陆账号"), PlatformSim::kDemoName);
  EXPECT_EQ(model->Text(kMain, "编辑框_登陆密码"), cipher);
  model->SetText(kMain, "编辑框_登陆验证码",
                 ReadCaptcha(Session().Get(&SessionTexts::loginCaptchaId)));
  model->UserClick(kMain, "超级按钮1");
  Settle();
  EXPECT_EQ(services.messages.Texts(), std::vector<std::string>{});
  EXPECT_FALSE(Session().Token().empty());
}

}  // namespace
