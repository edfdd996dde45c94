/*
 * Serves the simulator's HTTP traffic: Serve routes POST /yui.ashx to Dispatch and a few GET paths
 * to the payment picture, the API help page and, in lenient mode, captcha texts. Dispatch checks
 * cookies and size, decodes a GBK or escaped JSON body under a nesting cap, finds the operation by
 * its act and may draw a fault. It then runs session upkeep and the operation, each in its own
 * transaction, under store_mutex, and turns every Refusal or error into a "0|message" reply. Spoil
 * alters the finished response for the drawn fault. Captchas share captcha_mutex, the fault
 * settings and their generator share fault_mutex, and Start opens the store before binding while
 * Stop stops the server before closing it.
 */
#include "platform_sim.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ctime>

#include "api_help.h"
#include "picture.h"
#include "request_decoding.h"
#include "sim_server.h"

using nlohmann::json;
using namespace platform_sim;

namespace {

// Searches the account, number and record tables in that order and returns the first entry whose
// act matches; null makes Dispatch refuse the act as unknown.
const OperationInfo* FindOperation(std::string_view act) {
  for (const auto* table : {&AccountOperations(), &NumberOperations(), &RecordOperations()}) {
    for (const auto& op : *table) {
      if (op.act == act) return &op;
    }
  }
  return nullptr;
}

// Every refusal has the shape "0|message", the same shape ErrorBody uses for server-level errors.
Reply Refuse(std::string_view message) { return Reply{"0|" + std::string(message)}; }

// The cookies the client always sends: a (a millisecond timestamp), b=clit, c=exe and d (empty).
bool CookieIsComplete(const std::string& header) {
  bool a = false, b = false, c = false, d = false;
  size_t pos = 0;
  // Splits on ';' and trims each piece; pieces without '=' are ignored and a later piece of the
  // same name overrides an earlier one, so "a=1; a=x" fails. d only has to be present, with any
  // value. Example: "a=1700000000000; b=clit; c=exe; d=" passes.
  while (pos <= header.size()) {
    size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string piece = Trim(std::string_view(header).substr(pos, end - pos));
    size_t eq = piece.find('=');
    if (eq != std::string::npos) {
      std::string name = Trim(std::string_view(piece).substr(0, eq));
      std::string value = Trim(std::string_view(piece).substr(eq + 1));
      if (name == "a") {
        a = !value.empty() && value.size() <= 20 &&
            value.find_first_not_of("0123456789") == std::string::npos;
      } else if (name == "b") {
        b = value == "clit";
      } else if (name == "c") {
        c = value == "exe";
      } else if (name == "d") {
        d = true;
      }
    }
    pos = end + 1;
  }
  return a && b && c && d;
}

// A session needs a row matching both token and name; the three refusals tell an empty token, an
// unknown token/name pair and an expired one apart. now already includes the AdvanceClock offset.
std::optional<UserRow> SessionUser(Store& store, const std::string& token, const std::string& name,
                                   std::int64_t now, std::string* refusal) {
  if (token.empty()) {
    *refusal = "未登录,请先登录";
    return std::nullopt;
  }
  auto q = store.Prepare("SELECT id, token_expires FROM users WHERE token = ? AND name = ?");
  q.Bind(1, token).Bind(2, name);
  if (!q.Step()) {
    *refusal = "登录已失效,请重新登录";
    return std::nullopt;
  }
  std::int64_t id = q.Int(0);
  std::int64_t expires = q.Int(1);
  if (expires < now) {
    *refusal = "登录已过期,请重新登录";
    return std::nullopt;
  }
  // Sliding expiry, written at most once a minute so that polling stays read-only.
  if (expires - now < kSessionLifetimeMs - 60 * 1000) {
    store.Prepare("UPDATE users SET token_expires = ? WHERE id = ?").Bind(1, now + kSessionLifetimeMs).Bind(2, id).Run();
  }
  return LoadUser(store, id);
}

// Gives every text of the request its apostrophes back. Walks with a stack of its own: the depth
// is capped before parsing, but a walk must not be what a hostile text can overflow.
void RestoreApostrophes(json& root) {
  std::vector<json*> pending{&root};
  while (!pending.empty()) {
    json* value = pending.back();
    pending.pop_back();
    // Only string values change; object keys stay as parsed.
    if (value->is_string()) {
      *value = ApostropheToAscii(value->get<std::string>());
    } else if (value->is_structured()) {
      for (auto& item : *value) pending.push_back(&item);
    }
  }
}

}  // namespace

namespace platform_sim {

// A number is returned as its JSON text, so 12 gives "12"; booleans, null, arrays and objects
// refuse with a format error, and an absent name refuses as missing.
std::string Call::Field(std::string_view name) const {
  auto it = body.find(name);
  if (it == body.end()) throw Refusal{"缺少参数" + std::string(name)};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  throw Refusal{"参数" + std::string(name) + "格式错误"};
}

// Absence gives an empty string, but a present field of the wrong type still refuses through
// Field.
std::string Call::OptionalField(std::string_view name) const {
  if (body.find(name) == body.end()) return {};
  return Field(name);
}

// Strips spaces, tabs, CR and LF at both ends; a text of only these gives an empty string.
std::string Trim(std::string_view text) {
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(b, e - b + 1));
}

// Keeps the first 40 characters: at the 41st lead byte it cuts before that byte and appends "...";
// a text of 40 characters or fewer comes back whole.
std::string Excerpt(std::string_view text) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Count lead bytes only, so the cut never falls inside a UTF-8 character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++chars > 40) {
      return std::string(text.substr(0, i)) + "...";
    }
  }
  return std::string(text);
}

// The sign is printed apart so that quotient and remainder are non-negative: -5 gives "-0.05",
// 12345 gives "123.45".
std::string FormatMoney(std::int64_t cents) {
  char buf[32];
  std::int64_t a = cents < 0 ? -cents : cents;
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(a / 100),
                static_cast<long long>(a % 100));
  return buf;
}

namespace {
// Renders in the host's local time zone; the milliseconds are dropped.
std::string FormatWith(std::int64_t ms, const char* pattern) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, pattern, &tm);
  return buf;
}
}  // namespace

std::string FormatTime(std::int64_t ms) { return FormatWith(ms, "%Y-%m-%d %H:%M:%S"); }
std::string FormatIsoTime(std::int64_t ms) { return FormatWith(ms, "%Y-%m-%dT%H:%M:%S"); }

// Accepts exactly "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD"; blank gives no bound, anything else
// refuses. A date-only start bound means midnight, a date-only end bound 23:59:59.999, and an
// explicit end time also gets its last 999 ms.
std::optional<std::int64_t> ParseTimeBound(std::string_view text, bool end_of_day) {
  std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  int consumed = 0;
  bool has_time = false;
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &consumed) == 6 &&
      static_cast<size_t>(consumed) == t.size()) {
    has_time = true;
  } else if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) == 3 &&
             static_cast<size_t>(consumed) == t.size()) {
    has_time = false;
  } else {
    throw Refusal{"日期格式错误:" + Excerpt(t)};
  }
  // A second of 60 is let through for a leap second.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60) {
    throw Refusal{"日期格式错误:" + Excerpt(t)};
  }
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  // -1 lets mktime decide whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  if (has_time) {
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
  } else if (end_of_day) {
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 59;
  }
  std::time_t when = std::mktime(&tm);
  std::int64_t ms = static_cast<std::int64_t>(when) * 1000;
  // An end bound covers its whole last second.
  return end_of_day ? ms + 999 : ms;
}

// At most 15 characters (an optional '-' and digits only, no '+') keeps the value well inside
// int64, so stoll cannot overflow; "-" alone gives no value.
std::optional<std::int64_t> ParseInt(std::string_view text) {
  std::string t = Trim(text);
  if (t.empty() || t.size() > 15) return std::nullopt;
  size_t i = (t[0] == '-') ? 1 : 0;
  if (i == t.size()) return std::nullopt;
  for (size_t k = i; k < t.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return std::nullopt;
  }
  return std::stoll(t);
}

std::string RandomHex(std::mt19937_64& rng, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Each digit comes from the low four bits of a 64-bit draw.
  for (int i = 0; i < digits; ++i) out += kHex[rng() % 16];
  return out;
}

UserRow LoadUser(Store& store, std::int64_t id) {
  auto q = store.Prepare(
      "SELECT id, name, tel, chname, alipay, qq, email, question, answer, balance, level, points, "
      "token, api_name FROM users WHERE id = ?");
  q.Bind(1, id);
  if (!q.Step()) throw Refusal{"账号不存在"};
  UserRow u;
  u.id = q.Int(0);
  u.name = q.Text(1);
  u.tel = q.Text(2);
  u.chname = q.Text(3);
  u.alipay = q.Text(4);
  u.qq = q.Text(5);
  u.email = q.Text(6);
  u.question = q.Text(7);
  u.answer = q.Text(8);
  u.balance = q.Int(9);
  u.level = q.Text(10);
  u.points = q.Int(11);
  u.token = q.Text(12);
  u.api_name = q.Text(13);
  return u;
}

// Length in bytes of the text once converted to GBK, where ASCII takes one byte and a Chinese
// character two.
size_t GbkLength(std::string_view utf8) { return Utf8ToGbk(utf8).size(); }

Paging ReadPaging(const Call& call) {
  Paging p;
  // Missing, non-numeric, zero or negative values keep the Paging defaults; sizes is capped at 100
  // (500 gives 100) and the page at 1000000.
  if (auto page = ParseInt(call.OptionalField("curPage")); page && *page > 0) p.page = *page;
  if (auto size = ParseInt(call.OptionalField("sizes")); size && *size > 0) p.size = std::min<std::int64_t>(*size, 100);
  p.page = std::min<std::int64_t>(p.page, 1000000);
  return p;
}

std::string PagedText(std::int64_t total, const Paging& paging, const json& rows) {
  // Pages round up: total 25 with size 10 gives 3, and the text "25,3[...]" with the rows' JSON
  // right after the comma-separated counts. paging.size must be positive.
  std::int64_t pages = (total + paging.size - 1) / paging.size;
  return std::to_string(total) + "," + std::to_string(pages) + rows.dump();
}

}  // namespace platform_sim

// Wall-clock time plus the offset AdvanceClock accumulates; every expiry, captcha age and sweep
// interval is measured on this clock.
std::int64_t PlatformSim::Impl::NowMs() const {
  auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  return real + clock_offset_ms.load();
}

std::string PlatformSim::Impl::IssueCaptcha(const std::string& id) {
  std::lock_guard<std::mutex> lock(captcha_mutex);
  std::string text = MakeCaptchaText(captcha_rng);
  std::int64_t now = NowMs();
  // Forget the oldest captchas first: a client that never logs in must not fill the memory.
  while (captchas.size() >= kMaxCaptchas && !captcha_order.empty()) {
    captchas.erase(captcha_order.front());
    captcha_order.pop_front();
  }
  // Reissuing under a known id replaces its text but keeps its place in the queue. CheckCaptcha
  // removes ids from the map only, so the queue can hold ids already gone; erasing those is a
  // no-op.
  if (captchas.find(id) == captchas.end()) captcha_order.push_back(id);
  captchas[id] = Captcha{text, now};
  // The picture's jitter draws from the same generator, still under the lock.
  return CaptchaPng(text, captcha_rng);
}

bool PlatformSim::Impl::CheckCaptcha(const std::string& id, const std::string& text) {
  // Lenient mode accepts without consuming the captcha.
  if (options.lenient_captcha) return true;
  std::lock_guard<std::mutex> lock(captcha_mutex);
  auto it = captchas.find(id);
  if (it == captchas.end()) return false;
  Captcha c = it->second;
  // Erased before the age and text checks, so a late or wrong try also uses it up.
  captchas.erase(it);  // one try per captcha, so it cannot be guessed
  if (NowMs() - c.issued_ms > kCaptchaLifetimeMs) return false;
  std::string typed = Trim(text);
  if (typed.size() != c.text.size()) return false;
  for (size_t i = 0; i < typed.size(); ++i) {
    // Only the typed text is upper-cased, so "ab3cd" matches "AB3CD"; blanks around it were
    // trimmed.
    if (std::toupper(static_cast<unsigned char>(typed[i])) != c.text[i]) return false;
  }
  return true;
}

Reply PlatformSim::Impl::Dispatch(const HttpRequest& req, std::optional<SimFault>* fault) {
  // The cookie, emptiness and size checks run before any decoding or parsing.
  if (!CookieIsComplete(req.Header("Cookie"))) return Refuse("请求无效:缺少客户端Cookie");
  if (req.body.empty()) return Refuse("请求内容为空");
  if (req.body.size() > kMaxBodyBytes) return Refuse("请求内容过大");
  // ASCII is the same in GBK and UTF-8, and every escaped body is ASCII: only other bodies
  // need converting.
  bool ascii = std::all_of(req.body.begin(), req.body.end(), [](char c) { return (c & 0x80) == 0; });
  std::optional<std::string> text = ascii ? std::optional<std::string>(req.body) : GbkToUtf8(req.body);
  if (!text) return Refuse("请求内容无法解码(不是有效的GBK文本)");
  static constexpr std::string_view kTooDeep = "请求格式错误:嵌套过深";
  if (JsonNestingDepth(*text) > kMaxJsonDepth) return Refuse(kTooDeep);
  // Escapes can hide brackets (%5B is "["): the depth that counts is that of the text actually
  // parsed, so the decoded text is measured again before it is parsed.
  std::optional<std::string> decoded;
  // Decodes at most once and caches the result in decoded; both callers below share it, and each
  // gets null when the decoded text nests too deep.
  auto decode = [&]() -> const std::string* {
    if (!decoded) decoded = DecodeEscapedJsonText(*text);
    return JsonNestingDepth(*decoded) > kMaxJsonDepth ? nullptr : &*decoded;
  };

  // Parsing without exceptions yields a discarded value on bad input, so the is_object test
  // catches both bad JSON and a non-object; the decoded text is tried only when the plain text
  // fails.
  json raw = json::parse(*text, nullptr, false);
  if (!raw.is_object()) {
    const std::string* d = decode();
    if (d == nullptr) return Refuse(kTooDeep);
    raw = json::parse(*d, nullptr, false);
  }
  if (!raw.is_object()) return Refuse("请求格式错误:不是有效的JSON对象");
  auto act_it = raw.find("act");
  if (act_it == raw.end() || !act_it->is_string()) return Refuse("缺少参数act");
  std::string act = act_it->get<std::string>();
  const OperationInfo* op = FindOperation(act);
  if (op == nullptr) return Refuse("未知的操作:" + Excerpt(act));
  *fault = DrawFault(act);
  if (*fault == SimFault::Refuse || *fault == SimFault::Html500) return Reply{};

  json body;
  // For whole-text operations any '%' means the values carry escapes, so the decoded text is
  // parsed even when the plain text parsed; other modes keep the parsed text and decode only their
  // escaped_fields.
  if (op->mode == BodyMode::kWholeText && text->find('%') == std::string::npos) {
    body = std::move(raw);  // nothing to decode: the text parsed already is the request
  } else if (op->mode == BodyMode::kWholeText) {
    const std::string* d = decode();
    if (d == nullptr) return Refuse(kTooDeep);
    body = json::parse(*d, nullptr, false);
    if (!body.is_object()) return Refuse("请求格式错误:无法解码");
  } else {
    body = std::move(raw);
  }
  // The client's escaping turns every apostrophe into U+2019 (so that it cannot end a script
  // string); escaped values get their apostrophes back, so what the user typed is stored.
  if (op->mode == BodyMode::kWholeText) RestoreApostrophes(body);
  for (std::string_view field : op->escaped_fields) {
    auto it = body.find(field);
    // Absent or non-string fields are left as they are.
    if (it != body.end() && it->is_string()) *it = ApostropheToAscii(PercentDecode(it->get<std::string>()));
  }

  std::string host = req.Header("Host");
  // Without a Host header the reply's host is the configured address and bound port.
  if (host.empty()) host = options.host + ":" + std::to_string(port.load());

  // All operations run one at a time under store_mutex; now is read after taking it, so it
  // reflects when the operation actually runs.
  std::lock_guard<std::mutex> lock(store_mutex);
  std::int64_t now = NowMs();
  // Whatever an earlier request left behind (it cannot, but a store error must never outlive the
  // request it hit), this one starts on a clean connection.
  store.Recover();
  Call call{*this, body, host, now, {}};
  try {
    if (op->needs_session) {
      // The session's upkeep (its expiry, numbers that timed out) is kept whatever the
      // operation then answers.
      Transaction upkeep(store);
      std::string why;
      auto user = SessionUser(store, call.OptionalField("Token"), call.OptionalField("Name"), now, &why);
      if (!user) return Refuse(why);
      // Timed-out numbers are looked for at most once a second per user: polling stays cheap.
      std::int64_t& swept = last_sweep_ms[user->id];
      if (now - swept >= 1000 || now < swept) {
        ExpireRentals(store, user->id, now);
        swept = now;
      }
      upkeep.Commit();
      call.user = std::move(*user);
    }
    // Every operation runs in one transaction: a refusal or a failure half way leaves the
    // store as it was.
    Transaction tx(store);
    // call.user is filled only for operations that need a session.
    Reply reply = op->run(call);
    tx.Commit();
    return reply;
  } catch (const Refusal& r) {
    return Refuse(r.message);
  } catch (const StoreError& e) {
    std::fprintf(stderr, "platform-sim: store error in %s: %s\n", act.c_str(), e.message.c_str());
    if (e.busy) return Refuse("服务器繁忙,请稍后再试");
    return Refuse("服务器内部错误,请稍后再试");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "platform-sim: error in %s: %s\n", act.c_str(), e.what());
    return Refuse("服务器内部错误,请稍后再试");
  }
}

HttpResponse PlatformSim::Impl::Serve(const HttpRequest& req) {
  HttpResponse res;
  if (req.method == "POST" && req.path == "/yui.ashx") {
    Reply reply;
    std::optional<SimFault> fault;
    try {
      // Any escape from Dispatch still gets a "0|" reply, so every POST is answered.
      reply = Dispatch(req, &fault);
    } catch (...) {
      reply = Refuse("服务器内部错误,请稍后再试");
    }
    res.body = std::move(reply.body);
    res.content_type = std::move(reply.content_type);
    // Applied after the reply is copied in, also to the empty reply of a Refuse or Html500 draw.
    if (fault) Spoil(*fault, res);
  } else if (req.method == "GET" && req.path == "/pic/alipay.png") {
    // Drawn once, on the first request, and reused for every later one.
    static const std::string png = PaymentPng();
    res.body = png;
    res.content_type = "image/png";
  } else if (req.method == "GET" && (req.path == kApiHelpPath || req.path == "/api.html")) {
    res.body = ApiHelpPage();
    res.content_type = "text/html; charset=utf-8";
  } else if (req.method == "GET" && req.path == "/sim/captcha" && options.lenient_captcha) {
    std::lock_guard<std::mutex> lock(captcha_mutex);
    auto it = captchas.find(req.Param("id"));
    res.body = it == captchas.end() ? std::string() : it->second.text;
  } else {
    res.status = 404;
    res.body = ErrorBody(404);
  }
  return res;
}

std::optional<SimFault> PlatformSim::Impl::DrawFault(std::string_view act) {
  std::lock_guard<std::mutex> lock(fault_mutex);
  // Written as !(rate > 0) so that a NaN rate also draws nothing.
  if (!(faults.rate > 0)) return std::nullopt;
  if (!faults.acts.empty() && std::find(faults.acts.begin(), faults.acts.end(), act) == faults.acts.end()) {
    return std::nullopt;
  }
  // One real draw decides whether, then one integer draw picks the kind uniformly, so for a seed
  // the kinds follow the order of requests.
  if (std::uniform_real_distribution<double>(0.0, 1.0)(fault_rng) >= faults.rate) return std::nullopt;
  const std::vector<SimFault>& kinds = faults.kinds.empty() ? AllSimFaults() : faults.kinds;
  return kinds[fault_rng() % kinds.size()];
}

namespace {

// Bytes that are neither UTF-8 nor GBK: 0x80 and 0xFF start no character in either.
constexpr std::string_view kBadBytes = "\xFF\x80\xFE";

// The reply with bad bytes at the start of every field after the status, or of every string
// value of a JSON reply: the shape a client looks for stays, the text in it does not decode.
std::string WithBadBytes(const std::string& body) {
  std::string out;
  // A body without '|' is treated as JSON and the bytes go after each "\":\"", at the start of a
  // string value. Example: "1|ab|cd" becomes "1|", bad bytes, "ab|", bad bytes, "cd".
  bool json_reply = body.find('|') == std::string::npos;
  std::string_view after = json_reply ? std::string_view("\":\"") : std::string_view("|");
  size_t pos = 0;
  for (;;) {
    size_t hit = body.find(after, pos);
    if (hit == std::string::npos) break;
    out.append(body, pos, hit + after.size() - pos);
    out += kBadBytes;
    pos = hit + after.size();
  }
  out.append(body, pos, std::string::npos);
  if (out == body) out += kBadBytes;  // nothing to put them in: they end the reply
  return out;
}

// The reply without its last "|" field; a reply without fields loses its second half.
std::string WithoutLastField(const std::string& body) {
  // "1|a|b" gives "1|a"; "abcd" gives "ab"; an empty body stays empty.
  size_t bar = body.rfind('|');
  if (bar != std::string::npos) return body.substr(0, bar);
  return body.substr(0, body.size() / 2);
}

}  // namespace

void PlatformSim::Impl::Spoil(SimFault fault, HttpResponse& res) {
  switch (fault) {
    case SimFault::Refuse:
      res.delivery = Delivery::kNoReply;
      res.body.clear();
      break;
    case SimFault::Late: {
      // Late and Garbage read the settings or the generator that SetFaults can replace while
      // serving, so they take fault_mutex.
      std::lock_guard<std::mutex> lock(fault_mutex);
      res.delay_ms = faults.late_ms > 0 ? faults.late_ms : kDefaultLateMs;
      break;
    }
    case SimFault::DropMidBody:
      res.delivery = Delivery::kCutBody;
      break;
    case SimFault::Html500:
      res.status = 500;
      res.content_type = "text/html; charset=utf-8";
      res.body =
          "<!DOCTYPE html><html><head><title>500 - 内部服务器错误</title></head><body>"
          "<h1>Server Error in '/' Application.</h1><p>Runtime Error</p></body></html>";
      break;
    case SimFault::Garbage: {
      std::lock_guard<std::mutex> lock(fault_mutex);
      // From 1 to 64 random bytes, never an empty body.
      size_t length = 1 + fault_rng() % 64;
      res.body.clear();
      for (size_t i = 0; i < length; ++i) res.body += static_cast<char>(fault_rng() & 0xFF);
      res.content_type = "application/octet-stream";
      break;
    }
    case SimFault::BadEncoding:
      res.body = WithBadBytes(res.body);
      break;
    case SimFault::ExtraFields:
      res.body += "|附加字段|0";
      break;
    case SimFault::MissingFields:
      res.body = WithoutLastField(res.body);
      break;
    case SimFault::Empty:
      res.body.clear();
      break;
  }
}

// Passed to the HTTP server for errors before Dispatch runs; 413 gets the same message as
// Dispatch's own size check.
std::string PlatformSim::Impl::ErrorBody(int status) {
  if (status == 413) return "0|请求内容过大";
  return "0|请求无效(HTTP " + std::to_string(status) + ")";
}

PlatformSim::PlatformSim() : impl_(std::make_unique<Impl>()) {}

PlatformSim::~PlatformSim() { Stop(); }

bool PlatformSim::Start(const PlatformSimOptions& options, std::string* error) {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> lock(s.stop_mutex);
    // One PlatformSim serves once, so that a test never sees state of an earlier run.
    if (s.running || s.started) {
      if (error != nullptr) *error = s.running ? "already running" : "already served once; use a new PlatformSim";
      return false;
    }
  }
  s.options = options;
  SetFaults(options.faults);
  // Negative minimum becomes 0, and a maximum below the minimum is raised to it: min 5000, max
  // 3000 gives both 5000.
  if (s.options.code_delay_min_ms < 0) s.options.code_delay_min_ms = 0;
  if (s.options.code_delay_max_ms < s.options.code_delay_min_ms) s.options.code_delay_max_ms = s.options.code_delay_min_ms;
  {
    std::lock_guard<std::mutex> lock(s.store_mutex);
    if (!s.store.Open(options.db_path, s.NowMs(), options.busy_timeout_ms, error)) return false;
  }

  HttpLimits limits;
  limits.max_body_bytes = kMaxBodyBytes;
  limits.request_deadline_ms = options.request_deadline_ms;
  limits.idle_timeout_ms = options.idle_timeout_ms;
  // The handler holds a reference to the Impl; the destructor calls Stop, which stops the server
  // before the Impl goes away with impl_.
  s.server = std::make_unique<HttpServer>(limits, [&s](const HttpRequest& req) { return s.Serve(req); });
  s.server->SetErrorBody(&Impl::ErrorBody);
  // On a bind failure the already opened store is closed again, so a failed Start leaves nothing
  // open.
  if (!s.server->Bind(options.host, options.port, error)) {
    s.server.reset();
    std::lock_guard<std::mutex> lock(s.store_mutex);
    s.store.Close();
    return false;
  }
  // Read back from the server, so port 0 becomes the port the system picked.
  s.port = s.server->Port();
  {
    std::lock_guard<std::mutex> lock(s.stop_mutex);
    s.running = true;
    // Set only after the bind succeeds and before serving starts, so a failed Start leaves both
    // flags false.
    s.started = true;
  }
  s.server->Start();
  return true;
}

int PlatformSim::Port() const { return impl_->port.load(); }

void PlatformSim::Stop() {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> lock(s.stop_mutex);
    // Clearing running under the lock lets only the first caller go on; later calls return at
    // once.
    if (!s.running) return;
    s.running = false;
  }
  // Stops taking connections and lets the requests under way finish before the store closes.
  if (s.server) s.server->Stop();
  {
    std::lock_guard<std::mutex> lock(s.store_mutex);
    s.store.Close();
  }
  s.port = 0;
  // running was cleared under stop_mutex before this, so a waiter that checks its predicate
  // afterwards cannot miss the stop.
  s.stop_cv.notify_all();
}

void PlatformSim::WaitUntilStopped() {
  std::unique_lock<std::mutex> lock(impl_->stop_mutex);
  impl_->stop_cv.wait(lock, [this] { return !impl_->running; });
}

// Looks the text up without consuming the captcha.
std::string PlatformSim::CaptchaText(const std::string& captcha_id) const {
  std::lock_guard<std::mutex> lock(impl_->captcha_mutex);
  auto it = impl_->captchas.find(captcha_id);
  return it == impl_->captchas.end() ? std::string() : it->second.text;
}

// Added to the atomic offset NowMs reads; a negative count moves the clock back.
void PlatformSim::AdvanceClock(std::chrono::milliseconds by) { impl_->clock_offset_ms += by.count(); }

void PlatformSim::SetFaults(const SimFaults& faults) {
  std::lock_guard<std::mutex> lock(impl_->fault_mutex);
  impl_->faults = faults;
  // Reseeding restarts the sequence of draws whenever faults are set.
  impl_->fault_rng.seed(faults.seed);
}

namespace {

struct FaultName {
  SimFault kind;
  const char* name;
};
// In enum declaration order; names, AllSimFaults and the list in ParseSimFaults's error all come
// from this table.
constexpr FaultName kFaultNames[] = {
    {SimFault::Refuse, "refuse"},         {SimFault::Late, "late"},
    {SimFault::DropMidBody, "drop-mid-body"}, {SimFault::Html500, "html-500"},
    {SimFault::Garbage, "garbage"},       {SimFault::BadEncoding, "bad-encoding"},
    {SimFault::ExtraFields, "extra-fields"}, {SimFault::MissingFields, "missing-fields"},
    {SimFault::Empty, "empty"},
};

}  // namespace

const char* SimFaultName(SimFault kind) {
  for (const auto& f : kFaultNames) {
    if (f.kind == kind) return f.name;
  }
  // An unlisted kind gives an empty name.
  return "";
}

bool SimFaultFromName(const std::string& name, SimFault* out) {
  for (const auto& f : kFaultNames) {
    if (name == f.name) {
      *out = f.kind;
      return true;
    }
  }
  return false;
}

const std::vector<SimFault>& AllSimFaults() {
  static const std::vector<SimFault> all = [] {
    std::vector<SimFault> v;
    for (const auto& f : kFaultNames) v.push_back(f.kind);
    return v;
  }();
  return all;
}

bool ParseSimFaults(const std::string& text, SimFaults* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  std::vector<std::string> parts;
  size_t pos = 0;
  // Splits on every comma and keeps empty pieces, so "0.5," yields an empty kind name that fails
  // as unknown; an empty text yields one empty piece, rejected as a rate.
  for (;;) {
    size_t comma = text.find(',', pos);
    parts.push_back(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  const std::string& rate_text = parts[0];
  // Digits and one point only: strtod alone would also take "inf", "nan", hex and blanks.
  if (rate_text.empty() || rate_text.find_first_not_of("0123456789.") != std::string::npos ||
      std::count(rate_text.begin(), rate_text.end(), '.') > 1 || rate_text == ".") {
    return fail("the rate must be a number from 0 to 1, not \"" + rate_text + "\"");
  }
  // The check above leaves only forms like "1", "0.25", ".5" or "5.", so strtod reads the whole
  // text; values above 1 are then refused.
  double rate = std::strtod(rate_text.c_str(), nullptr);
  if (rate > 1) return fail("the rate must be a number from 0 to 1, not \"" + rate_text + "\"");
  std::vector<SimFault> kinds;
  for (size_t i = 1; i < parts.size(); ++i) {
    SimFault kind{};
    if (!SimFaultFromName(parts[i], &kind)) {
      std::string known;
      for (const auto& f : kFaultNames) known += std::string(known.empty() ? "" : ", ") + f.name;
      return fail("unknown fault \"" + parts[i] + "\" (known: " + known + ")");
    }
    // Repeated kinds are kept once, in first order: "0.2,late,garbage,late" gives Late then
    // Garbage.
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  // Only rate and kinds are written; seed, late_ms and acts in *out keep their values.
  out->rate = rate;
  out->kinds = std::move(kinds);
  return true;
}
