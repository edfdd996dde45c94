#pragma once
// A private session bus with GNOME Keyring on it, unlocked, for tests of the desktop's secret
// service. Start() points this process's DBUS_SESSION_BUS_ADDRESS at it; the destructor stops
// both daemons. Start() gives a reason when they cannot run here, for GTEST_SKIP.
#include <fcntl.h>
#include <gio/gio.h>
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

namespace private_keyring_detail {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  for (size_t start = 0; start <= rest.size();) {
    size_t colon = rest.find(':', start);
    std::string dir =
        rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

// Starts `argv` with `env` added to this process's environment; its stdin and stdout are
// pipes handed back. -1 when it could not be started.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   int& in, int& out) {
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
inline std::string ReadLine(int fd, std::chrono::milliseconds limit) {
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

inline void Stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::kill(pid, SIGCONT);  // a stopped process takes the signal only once it runs again
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace private_keyring_detail

class PrivateKeyring {
 public:
  PrivateKeyring() = default;
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;
  ~PrivateKeyring() {
    using namespace private_keyring_detail;
    Stop(keyring_);
    Stop(bus_);
    if (started_) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // The empty text when the keyring answers on the bus; otherwise why not.
  std::string Start() {
    using namespace private_keyring_detail;
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon"})
      if (!OnPath(program)) return std::string(program) + " is not installed";
    char pattern[] = "/tmp/secret-test-XXXXXX";
    if (!::mkdtemp(pattern)) return "no temporary folder";
    folder_ = pattern;
    std::filesystem::create_directories(folder_ / "run");
    std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);

    // A bus of its own that starts no services: the keyring below is the only one on it, so
    // no locked keyring of an activated daemon can answer instead.
    const std::filesystem::path config = folder_ / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << folder_.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
    int in = -1, out = -1;
    bus_ =
        Spawn({"dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + config.string()},
              {}, in, out);
    if (bus_ <= 0) return "dbus-daemon did not start";
    ::close(in);
    const std::string address = ReadLine(out, std::chrono::seconds(10));
    ::close(out);
    if (address.empty()) return "dbus-daemon gave no address";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    started_ = true;

    const std::string home = folder_.string();
    keyring_ = Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                     {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                      "XDG_RUNTIME_DIR=" + home + "/run", "DBUS_SESSION_BUS_ADDRESS=" + address},
                     in, out);
    if (keyring_ <= 0) return "gnome-keyring-daemon did not start";
    // The login keyring's password: created with it and unlocked. An empty one makes the
    // daemon ask for a password in a window.
    const bool written = ::write(in, "throwaway", 9) == 9;
    ::close(in);
    ::close(out);
    if (!written) return "gnome-keyring-daemon took no password";
    // Each new store asks the bus afresh whether the service is there.
    if (!WaitUntil([] { return sms::session::MakeLibsecretStore()->Available(); },
                   std::chrono::seconds(10)))
      return "gnome-keyring-daemon did not come up on a private bus";
    // Stopping the bus must not end this process, as it would end a desktop program.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(bus, FALSE);
      g_object_unref(bus);
    }
    return {};
  }

  pid_t KeyringPid() const { return keyring_; }
  void StopKeyring() { private_keyring_detail::Stop(keyring_); }

 private:
  std::filesystem::path folder_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
  bool started_ = false;
};
