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
#include <vector>

// Faults the simulator can put on its answers, to see how a client lives with a platform that
// misbehaves. Refuse and Html500 are decided before the operation runs, so the platform did
// nothing; every other kind spoils the answer of an operation that did run (a number taken, a
// blacklist written), which is the harder case for a client: the platform moved on without
// telling it.
enum class SimFault {
  Refuse,         // close the connection at once, no reply
  Late,           // answer only after the client's time-out (late_ms)
  DropMidBody,    // send the head and part of the body, then close
  Html500,        // "HTTP/1.1 500" with an HTML page
  Garbage,        // 200 with random bytes
  BadEncoding,    // 200 with invalid GBK/UTF-8 bytes in the platform's reply shape
  ExtraFields,    // the real reply with extra "|" fields appended
  MissingFields,  // the real reply with "|" fields cut off
  Empty,          // 200 with an empty body
};

struct SimFaults {
  double rate = 0;               // 0..1: share of requests that get a fault
  std::vector<SimFault> kinds;   // empty = every kind
  unsigned seed = 1;             // the draw is repeatable for a seed
  int late_ms = 0;               // for Late; 0 = a value past the client's time-out
  std::vector<std::string> acts; // empty = every operation; else only these act names
};

// The name of a kind as --fault takes it ("drop-mid-body"), and the kind of a name.
const char* SimFaultName(SimFault kind);
bool SimFaultFromName(const std::string& name, SimFault* out);
// Every kind, in declaration order.
const std::vector<SimFault>& AllSimFaults();
// Parses "RATE[,KIND...]" as given to --fault: RATE from 0 to 1, kind names in lower case with
// dashes (refuse, late, drop-mid-body, html-500, garbage, bad-encoding, extra-fields,
// missing-fields, empty). False with a reason on a bad text; *out is then untouched.
bool ParseSimFaults(const std::string& text, SimFaults* out, std::string* error);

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
  // Faults put on the answers to operations; none by default.
  SimFaults faults;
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
  // The most "PhoneGetSmsCode" requests for one Phone_ID that were ever under way at the same
  // moment: 1 when every number was asked by one request at a time.
  int MostPollsAtOnce() const;
  // How many "PhoneGetSmsCode" requests for this Phone_ID were answered so far.
  int PollsOf(const std::string& phone_id) const;
  // Replaces the faults while serving (Start() sets them from PlatformSimOptions::faults). The
  // draw starts again from the faults' seed, so a test that sets the same faults sees the same
  // sequence.
  void SetFaults(const SimFaults& faults);
  // A late answer is held back at least this long when SimFaults::late_ms is 0: past the time
  // a client without a reply for 15 s gives up.
  static constexpr int kDefaultLateMs = 20000;

  // The seeded demo account, for documentation and tests.
  static constexpr const char* kDemoName = "demo";
  static constexpr const char* kDemoPassword = "demo123";
  static constexpr const char* kDemoQuestion = "您的父亲姓名是？";
  static constexpr const char* kDemoAnswer = "张三";

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
