#pragma once
// platform-sim: a local stand-in for the SMS code platform. It serves POST /yui.ashx with every
// operation the client uses, keeps accounts, rentals, funds and docking codes in SQLite, and
// makes verification codes "arrive" a configurable delay after a number is rented.
//
// One PlatformSim is one server, and one file store is served by one PlatformSim at a time. Tests run it in-process on a port the system picks with a
// ":memory:" store; the platform-sim executable runs it on 127.0.0.1:18080 with a file store.

#include <chrono>
#include <memory>
#include <string>

struct PlatformSimOptions {
  // Address to listen on. Loopback unless the user deliberately asks for another address.
  std::string host = "127.0.0.1";
  // 0 lets the system pick a free port; Port() reports it once Start() has returned true.
  int port = 18080;
  // SQLite file, or ":memory:" for a store that lives only as long as the server.
  std::string db_path = ":memory:";
  // A rented number's code (or a sent message's receipt) arrives after a delay drawn uniformly
  // from this range, in milliseconds.
  int code_delay_min_ms = 3000;
  int code_delay_max_ms = 8000;
  // Accept any captcha text. Meant for demos and end-to-end tests that cannot read pictures;
  // in this mode GET /sim/captcha?id=<captcha id> also answers the text of an issued captcha.
  bool lenient_captcha = false;
  // Numbers one account may hold waiting for their first result at once; a long load run
  // raises it to rent more.
  int max_active_rentals = 1000;
  // How long an operation waits for a store lock that another process holds before it is
  // refused with a "busy" message.
  int busy_timeout_ms = 2000;
  // A request's head and body must arrive within this time from its first byte; a connection
  // that starts no request for idle_timeout_ms is closed. Slow or silent connections therefore
  // cannot keep real requests waiting.
  int request_deadline_ms = 10000;
  int idle_timeout_ms = 5000;
};

class PlatformSim {
 public:
  PlatformSim();
  ~PlatformSim();  // stops the server
  PlatformSim(const PlatformSim&) = delete;
  PlatformSim& operator=(const PlatformSim&) = delete;

  // Opens (and on first use creates and seeds) the store, binds, and starts serving on a
  // background thread. Returns false with a reason in *error when the store cannot be opened, is
  // served by another PlatformSim (in this process or another), or the address cannot be bound.
  // Returns once the server accepts connections. A PlatformSim
  // serves once: after Stop(), start a new one (on the same store file to keep its state).
  bool Start(const PlatformSimOptions& options, std::string* error = nullptr);
  // The bound port, 0 before a successful Start().
  int Port() const;
  // Stops accepting, finishes the requests under way and closes the store. Idempotent.
  void Stop();
  // Blocks until Stop() has been called (from another thread or a signal handler's helper).
  void WaitUntilStopped();

  // Test hooks. The text of the captcha issued under this id (empty when unknown or used).
  std::string CaptchaText(const std::string& captcha_id) const;
  // Moves the simulator's clock forward: codes become due, tokens and rentals age. Lets tests
  // see a code arrive without waiting in real time.
  void AdvanceClock(std::chrono::milliseconds by);

  // The seeded demo account, for documentation and tests.
  static constexpr const char* kDemoName = "demo";
  static constexpr const char* kDemoPassword = "demo123";
  static constexpr const char* kDemoQuestion = "您的父亲姓名是？";
  static constexpr const char* kDemoAnswer = "张三";

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
