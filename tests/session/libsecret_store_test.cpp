// The desktop's secret service for real: a private session bus with GNOME Keyring on it,
// started and stopped by the test. Skipped where the daemon cannot be started.
#include "session/libsecret_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>

#include "support/private_keyring.h"

using namespace sms::session;

namespace {

TEST(LibsecretStoreWithoutBus, NoSessionBusIsUnavailableAtOnce) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  std::shared_ptr<SecretStore> store = MakeLibsecretStore();
  EXPECT_FALSE(store->Available());
  EXPECT_EQ(store->Lookup("abc"), std::nullopt);
  EXPECT_FALSE(store->Store("abc", "C"));
  EXPECT_FALSE(store->Erase("abc"));
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// One test: the library keeps its connection to the service for the life of the process, so a
// second private bus in this process would not be reached.
TEST(LibsecretStore, KeepsReplacesAndForgetsPerUserUntilTheServiceGoes) {
  PrivateKeyring keyring;
  if (std::string why = keyring.Start(); !why.empty()) GTEST_SKIP() << why;
  std::shared_ptr<SecretStore> store = MakeLibsecretStore();
  ASSERT_TRUE(store->Available());
  EXPECT_EQ(store->Lookup("abc"), "");  // nothing kept is no failure
  EXPECT_TRUE(store->Erase("abc"));

  ASSERT_TRUE(store->Store("abc", "CIPHER1"));
  ASSERT_TRUE(store->Store("张三", "CIPHER2"));
  EXPECT_EQ(store->Lookup("abc"), "CIPHER1");
  EXPECT_EQ(store->Lookup("张三"), "CIPHER2");

  ASSERT_TRUE(store->Store("abc", "CIPHER3"));
  EXPECT_EQ(store->Lookup("abc"), "CIPHER3");

  EXPECT_TRUE(store->Erase("abc"));
  EXPECT_EQ(store->Lookup("abc"), "");
  EXPECT_EQ(store->Lookup("张三"), "CIPHER2");
  // A store made anew, as at the next start, finds what this one kept.
  EXPECT_EQ(MakeLibsecretStore()->Lookup("张三"), "CIPHER2");

  // A service that stops answering costs at most the time limit, and then counts as absent.
  // Long enough for a busy machine to answer in, short enough for the test to wait out twice.
  const LibsecretLimits shortLimits{std::chrono::seconds(2), std::chrono::seconds(2)};
  std::shared_ptr<SecretStore> before = MakeLibsecretStore(shortLimits);
  ASSERT_TRUE(before->Available());
  ::kill(keyring.KeyringPid(), SIGSTOP);
  int status = 0;
  // Stopped, not just signalled.
  ASSERT_EQ(::waitpid(keyring.KeyringPid(), &status, WUNTRACED), keyring.KeyringPid());
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_FALSE(MakeLibsecretStore(shortLimits)->Available());
  EXPECT_EQ(before->Lookup("张三"), std::nullopt);
  EXPECT_FALSE(before->Available());
  ::kill(keyring.KeyringPid(), SIGCONT);

  keyring.StopKeyring();
  EXPECT_EQ(store->Lookup("张三"), std::nullopt);
  EXPECT_FALSE(store->Store("abc", "D"));
  EXPECT_FALSE(store->Available());
}

}  // namespace
