#pragma once
// Internals shared by the simulator's operation files.

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http_server.h"
#include "platform_sim.h"
#include "sim_store.h"

namespace platform_sim {

// How the client escapes an operation's body.
enum class BodyMode {
  kWholeText,  // the whole JSON text escaped
  kField,      // GBK JSON, the operation's named values escaped
  kPlain,      // GBK JSON as is
};

// A refusal: answered as "0|" + message, with every store change of the operation rolled back.
struct Refusal {
  std::string message;
};

struct UserRow {
  std::int64_t id = 0;
  std::string name;
  std::string tel, chname, alipay, qq, email;
  std::string question, answer;
  std::int64_t balance = 0;
  std::string level;
  std::int64_t points = 0;
  std::string token;
  std::string api_name;
};

struct Reply {
  std::string body;
  std::string content_type = "text/plain; charset=utf-8";
};

struct Call;
using Operation = Reply (*)(Call&);

struct OperationInfo {
  std::string_view act;
  BodyMode mode;
  bool needs_session;
  Operation run;
  // Values that arrive escaped on their own (the field mode, and the card-count query that the
  // client sends in either mode).
  std::vector<std::string_view> escaped_fields;
};

// Tables of operations, one per file.
const std::vector<OperationInfo>& AccountOperations();
const std::vector<OperationInfo>& NumberOperations();
const std::vector<OperationInfo>& RecordOperations();

// Constants that tests and operations share.
constexpr std::int64_t kSessionLifetimeMs = 30LL * 60 * 1000;
constexpr std::int64_t kRentalLifetimeMs = 20LL * 60 * 1000;
constexpr std::int64_t kCaptchaLifetimeMs = 10LL * 60 * 1000;
constexpr size_t kMaxCaptchas = 20000;
constexpr size_t kMaxBodyBytes = 256 * 1024;
constexpr int kMaxJsonDepth = 16;
// Wrong passwords in a row after which an account takes no login for kLoginLockMs.
constexpr int kMaxLoginFailures = 5;
constexpr std::int64_t kLoginLockMs = 60 * 1000;

}  // namespace platform_sim

struct PlatformSim::Impl {
  PlatformSimOptions options;
  std::unique_ptr<platform_sim::HttpServer> server;
  std::atomic<int> port{0};
  std::atomic<std::int64_t> clock_offset_ms{0};

  // The store has one connection; every operation holds this lock for its whole length, which
  // also serialises the random source below.
  std::mutex store_mutex;
  platform_sim::Store store;
  std::mt19937_64 rng{std::random_device{}()};
  std::unordered_map<std::int64_t, std::int64_t> last_sweep_ms;  // user id -> last timeout sweep
  struct LoginFailures {
    int count = 0;
    std::int64_t locked_until = 0;
  };
  // Per existing account (so bounded by the accounts), under store_mutex like the logins.
  std::unordered_map<std::string, LoginFailures> login_failures;

  struct Captcha {
    std::string text;
    std::int64_t issued_ms;
  };
  mutable std::mutex captcha_mutex;
  std::unordered_map<std::string, Captcha> captchas;
  std::deque<std::string> captcha_order;
  std::mt19937 captcha_rng{std::random_device{}()};

  // Test hook: "PhoneGetSmsCode" requests under way per Phone_ID (from decoding to answer), the
  // most there ever were for one number at the same moment, and how many each number had.
  std::mutex polls_mutex;
  std::unordered_map<std::string, int> polls_under_way;
  std::unordered_map<std::string, int> polls_answered;
  int most_polls_at_once = 0;
  // The faults put on answers, and the draw that picks which answers get one.
  std::mutex fault_mutex;
  SimFaults faults;
  std::mt19937_64 fault_rng{1};

  std::mutex stop_mutex;
  std::condition_variable stop_cv;
  bool running = false;
  bool started = false;

  std::int64_t NowMs() const;
  platform_sim::HttpResponse Serve(const platform_sim::HttpRequest& req);
  // Answers a request to /yui.ashx. Once the operation is known, draws whether its answer gets
  // a fault (into *fault); a fault that means the platform never saw the request returns
  // before the operation runs.
  platform_sim::Reply Dispatch(const platform_sim::HttpRequest& req, std::optional<SimFault>* fault);
  std::optional<SimFault> DrawFault(std::string_view act);
  // Puts a drawn fault on the answer to a request.
  void Spoil(SimFault fault, platform_sim::HttpResponse& res);
  static std::string ErrorBody(int status);
  std::string IssueCaptcha(const std::string& id);  // returns the PNG
  bool CheckCaptcha(const std::string& id, const std::string& text);
};

namespace platform_sim {

// One operation being answered.
struct Call {
  PlatformSim::Impl& sim;
  const nlohmann::json& body;
  std::string host;  // the Host header, for addresses the client is to fetch
  std::int64_t now;
  UserRow user;      // the session's user, for operations that need a session

  // The text value of a member. A missing member is refused with a message naming it.
  std::string Field(std::string_view name) const;
  // Like Field, but a missing member reads as the empty text.
  std::string OptionalField(std::string_view name) const;
  Store& store() const { return sim.store; }
};

// Gives back, free of charge, the user's numbers that waited too long for their first result.
void ExpireRentals(Store& store, std::int64_t user_id, std::int64_t now);

// Helpers shared by the operation files.
std::string Trim(std::string_view text);
// At most the first 40 characters of a text the request supplied, for quoting it in a message
// without echoing a hostile amount back.
std::string Excerpt(std::string_view text);
std::string FormatMoney(std::int64_t cents);
std::string FormatTime(std::int64_t ms);     // 2024-01-02 03:04:05, local time
std::string FormatIsoTime(std::int64_t ms);  // 2024-01-02T03:04:05
// Reads a date ("2024-01-02") or date-time ("2024-01-02 03:04:05") filter in local time. An
// empty text is no bound (nullopt); a bare date is the start of the day, or its end when
// end_of_day. A text that is neither is refused.
std::optional<std::int64_t> ParseTimeBound(std::string_view text, bool end_of_day);
// Reads a decimal integer; nothing when the text is not one.
std::optional<std::int64_t> ParseInt(std::string_view text);
std::string RandomHex(std::mt19937_64& rng, int digits);
UserRow LoadUser(Store& store, std::int64_t id);
// Number of bytes the text has in GBK, the unit the client counts lengths in.
size_t GbkLength(std::string_view utf8);

// Paging of a listing: page and size read from curPage and sizes.
struct Paging {
  std::int64_t page = 1;
  std::int64_t size = 20;
  std::int64_t offset() const { return (page - 1) * size; }
};
Paging ReadPaging(const Call& call);
// header "total,pages" followed by the rows.
std::string PagedText(std::int64_t total, const Paging& paging, const nlohmann::json& rows);

}  // namespace platform_sim
