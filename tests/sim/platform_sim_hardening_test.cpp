// What any local process can throw at the simulator: deeply nested escaped text, a store that
// another process holds locked, connections that send slowly or nothing, endless chunked bodies
// and password guessing. The simulator must answer each with a refusal and keep serving.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sim_test_client.h"

using namespace simtest;

using namespace sms::protocol;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Port 0 is used here, and the tests read the real port back through Port(). The default store
// ":memory:" is an in-memory SQLite database. Codes are held back a fixed 60 s, so none arrive
// unless a test advances the clock.
PlatformSimOptions Options(const std::string& db = ":memory:") {
  PlatformSimOptions o;
  o.port = 0;
  o.db_path = db;
  o.code_delay_min_ms = o.code_delay_max_ms = 60000;
  return o;
}

// Makes a unique directory under /tmp and deletes it with its contents when the object goes away,
// so each test's store file vanishes afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather than a
    // string literal.
    char pattern[] = "/tmp/sim-hardening-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A blocking loopback connection, closed with the object.
class RawConnection {
 public:
  // A failed connect leaves fd_ at -1, so ok() reports false and the destructor closes nothing.
  explicit RawConnection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) close(fd_);
  }
  // Copying is removed so two objects can never close the same descriptor.
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void SetTimeouts(int ms) const {
    // Splits milliseconds into seconds and microseconds: 3000 gives {3, 0} and 100 gives {0,
    // 100000}. The same time-out applies to receive and send.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }
  bool Send(const std::string& bytes) const {
    size_t off = 0;
    while (off < bytes.size()) {
      // send may write only part of the buffer, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed peer into an error return instead of a SIGPIPE that would end the test process.
      ssize_t w = send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (w <= 0) return false;
      off += static_cast<size_t>(w);
    }
    return true;
  }
  // Everything until the server closes or the receive time-out passes.
  std::string ReadAll() const {
    std::string out;
    char buf[4096];
    for (;;) {
      ssize_t r = recv(fd_, buf, sizeof buf, 0);
      // 0 means the peer closed; a negative result also covers the receive time-out set by
      // SetTimeouts, which ends the read.
      if (r <= 0) break;
      out.append(buf, static_cast<size_t>(r));
    }
    return out;
  }
  // True once the server has closed the connection (reads end or reset), false if it stays open
  // until the deadline.
  bool ClosedByServerWithin(std::chrono::milliseconds limit) const {
    auto deadline = Clock::now() + limit;
    char buf[256];
    while (Clock::now() < deadline) {
      // Each recv waits at most 100 ms so the deadline is rechecked. EAGAIN, EWOULDBLOCK and EINTR
      // only mean that short wait passed with the connection still open. Data that arrives is
      // discarded and the wait goes on. Any other error, such as a reset, counts as closed.
      SetTimeouts(100);
      ssize_t r = recv(fd_, buf, sizeof buf, 0);
      if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        return true;
    }
    return false;
  }

 private:
  int fd_ = -1;
};

// Raises the descriptor limit towards `wanted` and returns the limit in force.
rlim_t RaiseDescriptorLimit(rlim_t wanted) {
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  if (lim.rlim_cur < wanted) {
    // The soft limit can only be raised as far as the hard limit.
    lim.rlim_cur = std::min(wanted, lim.rlim_max);
    setrlimit(RLIMIT_NOFILE, &lim);
  }
  // The limit is read back rather than assumed, because setrlimit can fail and leave the old
  // value.
  getrlimit(RLIMIT_NOFILE, &lim);
  return lim.rlim_cur;
}

std::string Repeat(const std::string& piece, int n) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(SimHardening, NestingIsMeasuredOnTheTextThatIsParsed) {
  PlatformSim sim;
  ASSERT_TRUE(sim.Start(Options()));
  Http http{sim.Port()};
  struct Case {
    const char* what;
    std::string body;
    const char* reply;
  };
  // Bodies are posted as they stand, so a nesting check made before percent-decoding would see
  // only flat text.
  const Case cases[] = {
      // About 240 KB, within the body limit: the brackets only become real once decoded.
      {"60000 escaped brackets",
       "{\"act\":\"Login\",\"x\":" + Repeat("%5B", 60000) + Repeat("]", 60000) + "}",
       "0|请求格式错误:嵌套过深"},
      {"escaped objects past the cap",
       "{\"act\":\"Login\",\"x\":" + Repeat("%7B\"a\":", 20) + "1" + Repeat("}", 20) + "}",
       "0|请求格式错误:嵌套过深"},
      {"a little nesting is read",
       "{\"act\":\"Login\",\"x\":" + Repeat("%5B", 10) + Repeat("]", 10) + "}",
       "0|缺少参数VerifyCodeID"},
  };
  // After every refusal a plain PagPara request must still return a JSON array, showing the
  // simulator kept serving. The ten-level case passes the nesting check and stops at the first
  // missing parameter instead.
  for (const Case& c : cases) {
    EXPECT_EQ(http.Post(c.body), c.reply) << c.what;
    EXPECT_EQ(http.Post("{\"act\":\"PagPara\"}").rfind("[{", 0), 0u) << "after " << c.what;
  }
}

TEST(SimHardening, AStoreLockedByAnotherProcessRefusesTheRequestsMeanwhileAndRecovers) {
  TempDir dir;
  const std::string db = dir.File("store.db");
  PlatformSim sim;
  PlatformSimOptions o = Options(db);
  // A short busy timeout makes writes that meet the other process's lock give up quickly, so the
  // refusals below come back within the test.
  o.busy_timeout_ms = 200;
  ASSERT_TRUE(sim.Start(o));
  Session s = LogIn(sim, "demo", "demo123");
  ASSERT_FALSE(s.token.empty());
  auto take = [&] {
    return s.Call("PhoneGet", {{"Item_ID", "1001"},
                               {"Operator_Name", "不限"},
                               {"Provi_Name", "不限"},
                               {"City_Name", "不限"},
                               {"Phone_Num_Quy", ""}});
  };
  // A successful take is six bar-separated fields.
  ASSERT_EQ(SplitBar(take()).size(), 6u);

  // Another process takes the write lock and keeps it for a moment.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, and the no-op UPDATE writes inside it. The
  // transaction stays open until the COMMIT below, so every write the simulator tries meanwhile
  // meets the lock.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE meta SET value = value;", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  const std::pair<const char*, std::function<std::string()>> writes[] = {
      {"UserItemAdd",
       [&] {
         return s.Call("UserItemAdd", {{"SelectList", "1004,"}, {"UnSelectList", ""}});
       }},
      {"PhoneGet", take},
      {"UserHeartTick", [&] { return s.Call("UserHeartTick"); }},
  };
  // Each write in turn must be refused with a 0| reply while the lock is held, rather than hang or
  // fail the connection.
  for (const auto& [what, call] : writes) {
    std::string reply = call();
    EXPECT_EQ(reply.rfind("0|", 0), 0u) << what << ": " << reply;
  }
  ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  // Once the lock is gone every operation works again, reads and writes alike.
  EXPECT_EQ(s.Call("UserItemAdd", {{"SelectList", "1004,"}, {"UnSelectList", ""}}), "1|");
  EXPECT_EQ(SplitBar(take()).size(), 6u);
  EXPECT_EQ(s.Call("UserHeartTick"), "1|100.00|VIP1|0");
  // Two rows (the first take and the one just above) show that the take refused under the lock
  // left no record behind. The balance of 100.00 shows nothing was charged for it.
  EXPECT_EQ(ParsePaged(s.Call("PagMyPhone", {{"curPage", "1"}, {"sizes", "20"}})).rows.size(), 2u);
}

TEST(SimHardening, ASecondSimulatorOnTheSameStoreIsRefusedAtStart) {
  TempDir dir;
  const std::string db = dir.File("store.db");
  // Held through a pointer so the first simulator can be destroyed part-way through, which must
  // release its claim on the store.
  auto first = std::make_unique<PlatformSim>();
  ASSERT_TRUE(first->Start(Options(db)));
  {
    PlatformSim second;
    std::string error;
    EXPECT_FALSE(second.Start(Options(db), &error));
    EXPECT_NE(error.find(db), std::string::npos) << error;
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    // A refused start leaves no listening port.
    EXPECT_EQ(second.Port(), 0);
  }
  EXPECT_EQ(Http{first->Port()}.Post("{\"act\":\"PagPara\"}").rfind("[{", 0), 0u);
  first.reset();
  PlatformSim third;
  std::string error;
  // Once the first simulator is gone, the same file can be opened again.
  EXPECT_TRUE(third.Start(Options(db), &error)) << error;
}

TEST(SimHardening, SlowAndIdleConnectionsDoNotLockOutRealRequests) {
  // Both ends of every connection live in this process.
  const rlim_t files = RaiseDescriptorLimit(8192);
  // Each idle connection costs two descriptors, the client end and the simulator's accepted end,
  // and 300 are kept in reserve. With a limit of 8192 that gives min(1500, 3946) = 1500; with 1024
  // it gives (1024 - 300) / 2 = 362.
  const int idle_count = static_cast<int>(std::min<rlim_t>(1500, (files - 300) / 2));
  PlatformSim sim;
  PlatformSimOptions o = Options();
  // Both limits are 2 s, far inside the 20 s the closure checks below allow.
  o.request_deadline_ms = 2000;
  o.idle_timeout_ms = 2000;
  ASSERT_TRUE(sim.Start(o));
  const int port = sim.Port();

  std::vector<std::unique_ptr<RawConnection>> idle;
  // Idle connections are not checked with ok(); the test only needs those that connect to stay
  // open and silent.
  for (int i = 0; i < idle_count; ++i) idle.push_back(std::make_unique<RawConnection>(port));
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 40; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(slow.back()->ok());
  }
  // Each slow connection sends its request a byte at a time, ten bytes a second.
  std::atomic<bool> stop{false};
  // One byte per connection every 100 ms over a request of about 100 060 bytes would take nearly
  // three hours. So the only way such a request ends is the simulator's deadline. MSG_DONTWAIT
  // keeps a full or closed socket from stalling the thread, and send results are ignored.
  std::thread dripper([&] {
    const std::string request =
        "POST /yui.ashx HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" +
        std::string(100000, 'x');
    for (size_t i = 0; i < request.size() && !stop.load(); ++i) {
      for (auto& c : slow) send(c->fd(), request.data() + i, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  // Real requests go on being answered meanwhile.
  int served = 0;
  const auto give_up = Clock::now() + std::chrono::seconds(15);
  while (served < 20 && Clock::now() < give_up) {
    // A new client for every attempt, each with 3 s time-outs, so one stuck request costs at most
    // a few seconds of the 15 s budget.
    httplib::Client cli("127.0.0.1", port);
    cli.set_connection_timeout(3, 0);
    cli.set_read_timeout(3, 0);
    auto res = cli.Post("/yui.ashx", {{"Cookie", kCookie}}, "{\"act\":\"PagPara\"}", "text/plain");
    if (res && res->body.rfind("[{", 0) == 0) ++served;
  }
  std::printf("real requests served during the attack: %d of 20\n", served);
  EXPECT_EQ(served, 20);

  // The slow requests are cut off at their deadline, the idle connections dropped.
  EXPECT_TRUE(slow.front()->ClosedByServerWithin(std::chrono::seconds(20)));
  EXPECT_TRUE(idle.back()->ClosedByServerWithin(std::chrono::seconds(20)));
  // The dripper is stopped before the join; otherwise the join would wait out the whole
  // byte-at-a-time request.
  stop = true;
  dripper.join();
}

TEST(SimHardening, AnOversizedChunkedBodyIsRefusedWhileItArrives) {
  PlatformSim sim;
  ASSERT_TRUE(sim.Start(Options()));
  RawConnection c(sim.Port());
  ASSERT_TRUE(c.ok());
  c.SetTimeouts(3000);
  ASSERT_TRUE(c.Send(std::string("POST /yui.ashx HTTP/1.1\r\nHost: x\r\nCookie: ") + kCookie +
                     "\r\nTransfer-Encoding: chunked\r\n\r\n"));
  // Up to 64 MiB in 1 MiB chunks; the server must stop taking them long before the end.
  const std::string chunk = "100000\r\n" + std::string(1 << 20, 'a') + "\r\n";
  size_t sent_mib = 0;
  while (sent_mib < 64 && c.Send(chunk)) ++sent_mib;
  // The terminating zero-size chunk is sent only if all 64 MiB got through.
  if (sent_mib == 64) c.Send("0\r\n\r\n");
  std::string reply = c.ReadAll();
  std::printf("MiB sent before the server stopped reading: %zu\n", sent_mib);
  EXPECT_LT(sent_mib, 16u);
  EXPECT_NE(reply.find("0|请求内容过大"), std::string::npos) << reply.substr(0, 200);
  EXPECT_EQ(Http{sim.Port()}.Post("{\"act\":\"PagPara\"}").rfind("[{", 0), 0u);
}

std::string Register(PlatformSim& sim, const std::string& name, const std::string& password) {
  // Static, so successive registrations in one process get different captcha ids.
  static std::mt19937 rng(99);
  Http http{sim.Port()};
  std::string id = NewCaptchaId(rng);
  // The captcha is fetched for the new id first; only then is its text read from the simulator for
  // the form.
  FetchCaptcha(http, id);
  Fields reg = {{"act", "Reg"}, {"VerifyCodeID", id},   {"VerifyCode", sim.CaptchaText(id)},
                {"Name", name}, {"Password", password}, {"Password1", password},
                {"Tel", ""},    {"ChName", ""},         {"Alipay", ""},
                {"QQ", ""},     {"Email", "x@qq.com"},  {"Question", "您的梦想是？"},
                {"Answer", "x"}};
  return http.Post(Body(reg, Mode::kWholeText));
}

// Opens the store read-only and returns the password column ordered by id. It returns an empty
// list if the file cannot be opened.
std::vector<std::string> StoredPasswords(const std::string& db) {
  sqlite3* conn = nullptr;
  std::vector<std::string> out;
  if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(conn, "SELECT password FROM users ORDER BY id", -1, &q, nullptr);
    while (q != nullptr && sqlite3_step(q) == SQLITE_ROW) {
      out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    }
    sqlite3_finalize(q);
  }
  sqlite3_close(conn);
  return out;
}

TEST(SimHardening, PasswordsAreKeptAsSaltedHashesInAnOwnerOnlyStore) {
  TempDir dir;
  const std::string db = dir.File("store.db");
  {
    PlatformSim sim;
    ASSERT_TRUE(sim.Start(Options(db)));
    ASSERT_EQ(Register(sim, "second", "demo123"), "1|注册成功");
  }
  struct stat st {};
  ASSERT_EQ(stat(db.c_str(), &st), 0);
  // Masking with 077 keeps the group and other permission bits, which must all be clear.
  EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
  auto stored = StoredPasswords(db);
  ASSERT_EQ(stored.size(), 2u);
  // The demo account and the one just registered share the password, yet no stored value contains
  // it in plain text.
  for (const auto& p : stored) EXPECT_EQ(p.find("demo123"), std::string::npos) << p;
  // The same password under two accounts is stored differently: each has its own salt.
  EXPECT_NE(stored[0], stored[1]);

  // A store written before passwords were hashed is converted when it is opened.
  sqlite3* conn = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &conn), SQLITE_OK);
  // Writes the plain password back, as a store from before hashing would hold it.
  ASSERT_EQ(sqlite3_exec(conn, "UPDATE users SET password = 'demo123' WHERE name = 'demo'", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(conn);
  // Loosens the file mode so the next start has to tighten it again.
  chmod(db.c_str(), 0644);
  {
    PlatformSim sim;
    ASSERT_TRUE(sim.Start(Options(db)));
    EXPECT_FALSE(LogIn(sim, "demo", "demo123").token.empty());
    EXPECT_FALSE(LogIn(sim, "second", "demo123").token.empty());
    // The converted demo password still logs in, the hashed one of `second` too, and a near miss
    // fails.
    EXPECT_TRUE(LogIn(sim, "second", "demo12").token.empty());
  }
  ASSERT_EQ(stat(db.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
  // The plain value written above has been replaced on opening.
  for (const auto& p : StoredPasswords(db)) EXPECT_EQ(p.find("demo123"), std::string::npos) << p;
}

TEST(SimHardening, RepeatedWrongPasswordsLockTheAccountForAWhile) {
  PlatformSim sim;
  ASSERT_TRUE(sim.Start(Options()));
  Http http{sim.Port()};
  std::mt19937 rng(5);
  // Every attempt gets a fresh captcha and its correct text, so only the password decides the
  // reply.
  auto login = [&](const std::string& name, const std::string& password) {
    std::string id = NewCaptchaId(rng);
    FetchCaptcha(http, id);
    return LoginReply(http, id, sim.CaptchaText(id), name, PasswordCipher(password));
  };
  ASSERT_EQ(Register(sim, "other", "abc123"), "1|注册成功");
  // Five wrong passwords in a row reach the lock.
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(login("demo", "guess" + std::to_string(i)), "0|账号或密码错误") << i;
  // Locked: even the right password is refused, with a message of its own.
  std::string locked = login("demo", "demo123");
  EXPECT_EQ(locked.rfind("0|密码错误次数过多", 0), 0u) << locked;
  // Another account is not affected.
  EXPECT_EQ(login("other", "abc123").rfind("[{", 0), 0u);
  // Five minutes on the simulator's clock are enough for the lock to lapse.
  sim.AdvanceClock(std::chrono::minutes(5));
  EXPECT_EQ(login("demo", "demo123").rfind("[{", 0), 0u);
  // A good login starts the count afresh.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(login("demo", "guess"), "0|账号或密码错误");
  EXPECT_EQ(login("demo", "demo123").rfind("[{", 0), 0u);
}

}  // namespace
