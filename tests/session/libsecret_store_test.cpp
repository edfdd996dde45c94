// The desktop's secret service for real: a private session bus with GNOME Keyring on it,
// started and stopped by the test. Skipped where the daemon cannot be started.
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session/libsecret_store.h"
#include "support/wait_until.h"

using namespace sms::session;

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  for (size_t start = 0; start <= rest.size();) {
    size_t colon = rest.find(':', start);
    std::string dir = rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

// Starts `argv` with `env` added to this process's environment; its stdin and stdout are
// pipes handed back. -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int& in,
            int& out) {
  int inPipe[2], outPipe[2];
  if (::pipe2(inPipe, O_CLOEXEC) != 0) return -1;
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(inPipe[0], 0);
    ::dup2(outPipe[1], 1);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  in = inPipe[1];
  out = outPipe[0];
  return pid;
}

// The first line `fd` gives within `limit`, or the empty text.
std::string ReadLine(int fd, std::chrono::milliseconds limit) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return {};
    line.append(buf, static_cast<size_t>(n));
  }
  return line.substr(0, line.find('\n'));
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::kill(pid, SIGCONT);  // a stopped process takes the signal only once it runs again
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

class LibsecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon"})
      if (!OnPath(program)) GTEST_SKIP() << program << " is not installed";
    char pattern[] = "/tmp/secret-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::filesystem::create_directories(folder_ / "run");
    std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);

    // A bus of its own that starts no services: the keyring below is the only one on it, so no
    // locked keyring of an activated daemon can answer instead.
    const std::filesystem::path config = folder_ / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << folder_.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
    int in = -1, out = -1;
    bus_ = Spawn({"dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + config.string()},
                 {}, in, out);
    ASSERT_GT(bus_, 0);
    ::close(in);
    const std::string address = ReadLine(out, std::chrono::seconds(10));
    ::close(out);
    if (address.empty()) GTEST_SKIP() << "dbus-daemon gave no address";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

    const std::string home = folder_.string();
    keyring_ = Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                     {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                      "XDG_RUNTIME_DIR=" + home + "/run", "DBUS_SESSION_BUS_ADDRESS=" + address},
                     in, out);
    ASSERT_GT(keyring_, 0);
    // The login keyring's password: created with it and unlocked. An empty one makes the
    // daemon ask for a password in a window.
    ASSERT_EQ(::write(in, "throwaway", 9), 9);
    ::close(in);
    ::close(out);
    // Each new store asks the bus afresh whether the service is there.
    if (!WaitUntil([] { return MakeLibsecretStore()->Available(); }, std::chrono::seconds(10)))
      GTEST_SKIP() << "gnome-keyring-daemon did not come up on a private bus";
    // Stopping the bus below must not end this process, as it would end a desktop program.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(bus, FALSE);
      g_object_unref(bus);
    }
  }

  void TearDown() override {
    Stop(keyring_);
    Stop(bus_);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  std::filesystem::path folder_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
};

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
TEST_F(LibsecretStoreTest, KeepsReplacesAndForgetsPerUserUntilTheServiceGoes) {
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
  ::kill(keyring_, SIGSTOP);
  int status = 0;
  ASSERT_EQ(::waitpid(keyring_, &status, WUNTRACED), keyring_);  // stopped, not just signalled
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_FALSE(MakeLibsecretStore(shortLimits)->Available());
  EXPECT_EQ(before->Lookup("张三"), std::nullopt);
  EXPECT_FALSE(before->Available());
  ::kill(keyring_, SIGCONT);

  Stop(keyring_);
  EXPECT_EQ(store->Lookup("张三"), std::nullopt);
  EXPECT_FALSE(store->Store("abc", "D"));
  EXPECT_FALSE(store->Available());
}

}  // namespace
