// Requests per second the simulator answers while other local connections attack it: 40 that
// send their requests a byte at a time and 1000 that send nothing. The baseline is the same
// client loop against the same simulator without the attack, measured in the same run; rounds
// alternate so that drifting machine load hits both alike.

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "sim_test_client.h"

namespace {

using Clock = std::chrono::steady_clock;

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Real requests answered in `seconds`, each on a new connection as the desktop client makes them.
double ServedPerSecond(int port, double seconds) {
  int served = 0;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_connection_timeout(2, 0);
    cli.set_read_timeout(2, 0);
    auto res = cli.Post("/yui.ashx", {{"Cookie", simtest::kCookie}}, "{\"act\":\"PagPara\"}",
                        "text/plain");
    if (res && res->body.rfind("[{", 0) == 0) ++served;
  }
  return served / std::chrono::duration<double>(Clock::now() - start).count();
}

// Opens the attacking connections, keeps them busy while alive, closes them on destruction.
// Connections the simulator drops are opened again, as a persistent attacker would.
class Attack {
 public:
  explicit Attack(int port) : port_(port) {
    idle_.resize(1000, -1);
    slow_.resize(40, Slow{});
    thread_ = std::thread([this] { Run(); });
  }
  ~Attack() {
    stop_ = true;
    thread_.join();
    for (int fd : idle_) close(fd);
    for (const Slow& s : slow_) close(s.fd);
  }

 private:
  void Run() {
    static const char kHead[] =
        "POST /yui.ashx HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n";
    while (!stop_) {
      for (int& fd : idle_) Reopen(fd, false);
      for (Slow& s : slow_) {
        if (s.fd < 0) s.step = 0;  // a new connection starts its request from the beginning
        Reopen(s.fd, true);
        char byte = s.step < sizeof kHead - 1 ? kHead[s.step] : 'x';
        ++s.step;
        if (send(s.fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
          close(s.fd);
          s.fd = -1;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Opens a connection in place of one the server has closed.
  void Reopen(int& fd, bool slow) {
    if (fd >= 0 && !slow) {
      char b;
      ssize_t r = recv(fd, &b, 1, MSG_DONTWAIT);
      if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        close(fd);
        fd = -1;
      }
    }
    if (fd < 0) fd = Connect(port_);
  }

  struct Slow {
    int fd = -1;
    size_t step = 0;
  };
  int port_;
  std::vector<int> idle_;
  std::vector<Slow> slow_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main() {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  PlatformSim sim;
  PlatformSimOptions o;
  o.port = 0;
  if (!sim.Start(o)) {
    std::fprintf(stderr, "cannot start the simulator\n");
    return 1;
  }
  constexpr int kRounds = 3;
  constexpr double kSeconds = 3.0;
  double calm = 0, attacked = 0;
  for (int round = 1; round <= kRounds; ++round) {
    double c = ServedPerSecond(sim.Port(), kSeconds);
    double a = 0;
    {
      Attack attack(sim.Port());
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      a = ServedPerSecond(sim.Port(), kSeconds);
    }
    std::printf("round %d: %.0f requests/s without the attack, %.0f/s during it\n", round, c, a);
    calm += c;
    attacked += a;
  }
  std::printf(
      "requests served during the attack: %.0f/s vs %.0f/s without, ratio %.2f (goal >= 0.5)\n",
      attacked / kRounds, calm / kRounds, calm > 0 ? attacked / calm : 0.0);
  sim.Stop();
  return 0;
}
