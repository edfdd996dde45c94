/*
 * Checks where a remembered password is kept. While a secret service answers, it holds the cipher
 * per user and Config.ini holds only the name and the tick. Without one, the cipher stays in
 * Config.ini with owner-only permissions, and the hint label changes exactly once. FakeSecretStore
 * is handed to the workflow through secrets and records whether any call came on the window
 * thread, which the tests require never happens. hintChanges counts the hint label's text changes
 * through a model subscription.
 */
#include "session/remembered_password.h"

#include <map>
#include <mutex>

#include "protocol/password_cipher.h"
#include "support/workflow_test.h"

using namespace sms::protocol;

namespace {

// The hint label and the text it has at start-up, which stays while the service works.
constexpr const char* kHintLabel = "透明标签45";
constexpr const char* kHintAtLoad = "可一号多台电脑使用，win10系统效果更佳";

// An in-memory secret service that notes whether it was ever called on the window thread,
// where a real one could freeze the window.
class FakeSecretStore : public SecretStore {
 public:
  // The predicate is asked on every call; the fixture passes one that asks the window model's
  // thread.
  explicit FakeSecretStore(std::function<bool()> onWindowThread)
      : onWindowThread_(std::move(onWindowThread)) {}

  bool Available() override { return Enter(); }
  std::optional<std::string> Lookup(const std::string& user) override {
    if (!Enter()) return std::nullopt;
    auto it = kept.find(user);
    // A user with nothing kept gives an empty string, not nullopt, which is kept for failure, as
    // the libsecret test expects of the real store.
    return it == kept.end() ? "" : it->second;
  }
  bool Store(const std::string& user, const std::string& secret) override {
    if (!Enter()) return false;
    kept[user] = secret;
    return true;
  }
  bool Erase(const std::string& user) override {
    if (!Enter()) return false;
    // Erasing a user that is not kept still succeeds.
    kept.erase(user);
    return true;
  }

  // Set by the test while no worker runs.
  std::map<std::string, std::string> kept;
  // Set false by tests to act as a service that stopped answering; every member then fails.
  bool available = true;
  bool calledOnWindowThread = false;

 private:
  // Every member passes through here. The lock guards the flag against workers calling at once,
  // and |= keeps it true once any call has hit the window thread.
  bool Enter() {
    std::lock_guard lock(mu_);
    calledOnWindowThread |= onWindowThread_();
    return available;
  }
  std::function<bool()> onWindowThread_;
  std::mutex mu_;
};

class RememberedPasswordTest : public WorkflowTest {
 protected:
  void SetUp() override {
    WorkflowTest::SetUp();
    platform.Reply("PagPara", "[]");
    // A new fake per test, asking whether the caller is on the window model's thread.
    store = std::make_shared<FakeSecretStore>([this] { return model->Thread().IsCurrent(); });
    secrets = store;
    hintChanges = 0;
    // Counts only text changes of the hint label, so other changes to it do not count.
    model->Subscribe([this](const Change& c) {
      if (c.unit == kHintLabel && (c.aspects & aspect::kText)) ++hintChanges;
    });
  }

  void Remembered(const std::string& user, const std::string& password, bool ticked) {
    // Config.ini is rewritten from scratch, with the password under 密码 as the old way kept it.
    std::filesystem::remove(ConfigPath());
    Config().Write("用户名", user);
    Config().Write("密码", password);
    Config().Write("记住密码", ticked ? "1" : "0");
  }

  // An accepted login of abc typing `typed`, after start-up.
  void LogIn(const std::string& typed) {
    ScriptAcceptedLogin();
    TypeLogin("abc", typed);
    model->UserClick(kMainWindow, "超级按钮1");
    Settle();
  }

  void ChangePasswordTo(const std::string& password) {
    // The three modal actions answer the identity check, profile and change-password windows in
    // the order they open; the change must reach the platform exactly once.
    platform.Reply("QueryApiName", "1|API");
    platform.Reply("UpdateUserPassword", "1|");
    window.QueueModalAction([&] { model->UserClick("IdentityCheckWindow", "超级按钮1"); });
    window.QueueModalAction([&] {
      model->UserClick("ProfileWindow", "超级按钮1");
      model->UserClick("ProfileWindow", "超级按钮3");
    });
    window.QueueModalAction([&] {
      model->SetText("ChangePasswordWindow", "编辑框2", password);
      model->UserClick("ChangePasswordWindow", "超级按钮2");
      model->UserClick("ChangePasswordWindow", "超级按钮3");
    });
    model->UserClick(kMainWindow, "透明标签_修改密码");
    Settle();
    ASSERT_EQ(platform.Requests("UpdateUserPassword").size(), 1u);
  }

  std::shared_ptr<FakeSecretStore> store;
  std::atomic<int> hintChanges{0};
};

using Kept = std::map<std::string, std::string>;

TEST_F(RememberedPasswordTest, WithASecretServiceConfigIniKeepsOnlyTheNameAndTheTick) {
  const std::string old = PasswordCipher("old");
  const std::string fresh = PasswordCipher("fresh");
  struct Case {
    const char* what;
    bool ticked;
    std::string userBefore;    // 用户名 before
    std::string configBefore;  // 密码 before (the old way)
    Kept keptBefore;           // the secret service before
    std::string restored;      // the password box after start-up
    std::string typed;         // the password box at the login
    std::string sent;          // Password in the request
    Kept keptAfter;
  };
  // clang-format off
  const Case cases[] = {
      {"kept in the service: restored and sent unchanged", true, "abc", "", {{"abc", old}}, old,
       old, old, {{"abc", old}}},
      {"typed over: the new cipher replaces it", true, "abc", "", {{"abc", old}}, old, "fresh",
       fresh, {{"abc", fresh}}},
      {"first remembered login", true, "", "", {}, "", " fresh ", fresh, {{"abc", fresh}}},
      {"Config.ini's old password moves into the service", true, "abc", old, {}, old, old, old,
       {{"abc", old}}},
      {"the account remembered before is forgotten", true, "someone", "", {{"someone", old}}, old,
       "fresh", fresh, {{"abc", fresh}}},
      {"not ticked: forgotten in both places", false, "abc", old, {{"abc", old}}, old, old, old,
       {}},
      {"not ticked, kept in the service only", false, "abc", "", {{"abc", old}}, old, old, old,
       {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case rewrites Config.ini and the service's contents before a fresh start.
    Remembered(c.userBefore, c.configBefore, c.ticked);
    store->kept = c.keptBefore;
    platform.ClearRequests();
    Start();
    EXPECT_EQ(model->Text(kMainWindow, "编辑框_登陆密码"), c.restored) << c.what;
    LogIn(c.typed);
    auto login = platform.WaitForRequest("Login");
    ASSERT_TRUE(login) << c.what;
    EXPECT_EQ(login->Field("Password"), c.sent) << c.what;
    EXPECT_EQ(store->kept, c.keptAfter) << c.what;
    // While the service answers, 密码 in Config.ini ends empty in every case.
    EXPECT_EQ(Config().Read("密码"), "") << c.what;
    EXPECT_EQ(Config().Read("用户名"), c.ticked ? "abc" : "") << c.what;
    EXPECT_EQ(Config().Read("记住密码"), c.ticked ? "1" : "0") << c.what;
    EXPECT_EQ(model->Text(kMainWindow, kHintLabel), kHintAtLoad) << c.what;
  }
  // Across all cases, no service call came from the window thread.
  EXPECT_FALSE(store->calledOnWindowThread);
}

TEST_F(RememberedPasswordTest, WithoutASecretServiceConfigIniKeepsItAndTheHintSaysSoOnce) {
  const struct {
    const char* what;
    bool injected;
    bool availableAtStart;
  } cases[] = {
      {"no service given", false, false},
      {"the service does not answer", true, false},
      {"the service goes away after start-up", true, true},
  };
  for (const auto& c : cases) {
    // The service is unusable by the time of the login in all three cases, because available is
    // set false right after Start.
    Remembered("abc", "", true);
    store->kept.clear();
    store->available = c.availableAtStart;
    // nullptr gives the workflow no secret service at all.
    secrets = c.injected ? store : nullptr;
    hintChanges = 0;
    Start();
    store->available = false;
    LogIn("secret");
    EXPECT_EQ(model->Text(kMainWindow, kHintLabel), kPasswordInConfigHint) << c.what;
    EXPECT_EQ(hintChanges.load(), 1) << c.what;
    EXPECT_EQ(Config().Read("密码"), PasswordCipher("secret")) << c.what;
    EXPECT_EQ(Config().Read("用户名"), "abc") << c.what;
    EXPECT_TRUE(store->kept.empty()) << c.what;
    // A Config.ini holding a cipher must be owner read and write only; masking with perms::all
    // keeps just the permission bits.
    const auto perms = std::filesystem::status(ConfigPath()).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << c.what;
  }
}

// A password change replaces the kept cipher only when the tick is on; 密码 in Config.ini stays
// empty either way.
TEST_F(RememberedPasswordTest, APasswordChangeReplacesOnlyARememberedPassword) {
  const struct {
    const char* what;
    bool ticked;
    Kept keptAfter;
  } cases[] = {
      {"remembered", true, {{"abc", PasswordCipher("newpw")}}},
      {"not remembered", false, {}},
  };
  for (const auto& c : cases) {
    Remembered("", "", c.ticked);
    store->kept.clear();
    platform.ClearRequests();
    Start();
    LogIn("secret");
    ChangePasswordTo("newpw");
    EXPECT_EQ(store->kept, c.keptAfter) << c.what;
    EXPECT_EQ(Config().Read("密码"), "") << c.what;
  }
  EXPECT_FALSE(store->calledOnWindowThread);
}

}  // namespace
