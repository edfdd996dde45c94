#include "net/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "net/text.h"

using namespace sms::text;

namespace sms::net {

void InitHttpTransport() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

namespace {

struct Exchange {
  std::string body;
  std::vector<std::string> lines;  // header block being received
  std::vector<std::string> finalLines;
  bool complete = false;  // lines hold a full block (the blank line arrived)
  // Caps: the body of the response being received, and every header byte of this transfer.
  std::size_t maxBody = kMaxReplyBytes;
  std::size_t headerBytes = 0;
  bool expectBody = true;  // false for HEAD: its Content-Length describes a body never sent
  bool overCap = false;
  // Idle detection: the last time any byte moved in either direction.
  curl_off_t lastDown = -1;
  curl_off_t lastUp = -1;
  std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
  long idleMs = 0;
};

// Returning anything but the byte count makes libcurl abort the transfer at once.
constexpr size_t kStop = 0;

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  if (n > ex->maxBody - ex->body.size()) {
    ex->overCap = true;
    return kStop;
  }
  // Grow in powers of two, never past the cap: the caps are powers of two too, so the last
  // step goes straight to the cap and at most one and a half caps are ever held at once.
  if (ex->body.size() + n > ex->body.capacity())
    ex->body.reserve(std::min(ex->maxBody, std::bit_ceil(ex->body.size() + n)));
  ex->body.append(data, n);
  return n;
}

// The value of a "Content-Length:" line; nullopt for any other line or a value that is not
// a plain decimal number.
std::optional<unsigned long long> ContentLength(std::string_view line) {
  constexpr std::string_view kName = "content-length:";
  if (line.size() <= kName.size()) return std::nullopt;
  for (std::size_t i = 0; i < kName.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != kName[i]) return std::nullopt;
  }
  std::string_view value = line.substr(kName.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  unsigned long long n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size()) {
    // Too long to hold: certainly over any cap.
    if (ec == std::errc::result_out_of_range) return ~0ULL;
    return std::nullopt;
  }
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  ex->headerBytes += n;
  if (ex->headerBytes > kMaxResponseHeaderBytes) {
    ex->overCap = true;
    return kStop;
  }
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after an interim 1xx or a proxy's CONNECT answer).
    ex->lines.clear();
    ex->complete = false;
    ex->body.clear();
  }
  if (ex->expectBody) {
    if (auto length = ContentLength(line)) {
      // Announced over the cap: refuse before a byte of the body is read.
      if (*length > ex->maxBody) {
        ex->overCap = true;
        return kStop;
      }
      ex->body.reserve(static_cast<std::size_t>(*length));
    }
  }
  if (line.empty()) {
    ex->complete = true;
    ex->finalLines = ex->lines;
  } else {
    ex->lines.push_back(std::move(line));
  }
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* ex = static_cast<Exchange*>(user);
  auto now = std::chrono::steady_clock::now();
  if (dlnow != ex->lastDown || ulnow != ex->lastUp) {
    ex->lastDown = dlnow;
    ex->lastUp = ulnow;
    ex->lastActivity = now;
    return 0;
  }
  auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - ex->lastActivity).count();
  return (ex->idleMs > 0 && idle >= ex->idleMs) ? 1 : 0;
}

// libcurl drops a custom header whose value is empty; "Name;" is its way to send "Name:".
// A lone CR or LF inside a line would start a header of its own on the wire: it becomes a
// blank, so a value can never smuggle in another header.
std::string CurlHeaderLine(std::string line) {
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  auto colon = line.find(':');
  if (colon == std::string::npos) return line;
  std::string_view rest(line);
  rest.remove_prefix(colon + 1);
  if (rest.find_first_not_of(" \t") == std::string_view::npos) return line.substr(0, colon) + ";";
  return line;
}

bool HasHeader(const std::vector<std::string>& lines, std::string_view name) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (const auto& l : lines) {
    std::string_view line(l);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view n = line.substr(0, colon);
    while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(),
                                              [&](char a, char b) { return lower(a) == lower(b); }))
      return true;
  }
  return false;
}

struct SList {
  curl_slist* list = nullptr;
  ~SList() { curl_slist_free_all(list); }
  bool Add(const std::string& s) {
    curl_slist* n = curl_slist_append(list, s.c_str());
    if (!n) return false;
    list = n;
    return true;
  }
};

}  // namespace

bool ContainsNoCase(std::string_view text, std::string_view what) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::search(text.begin(), text.end(), what.begin(), what.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end() ||
         what.empty();
}

void AppendMissingHeader(std::string& headers, std::string_view name, std::string_view line) {
  std::string_view text(headers);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t at = 0; at + name.size() < text.size(); ++at) {
    if (text[at + name.size()] != ':') continue;
    if (std::equal(name.begin(), name.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                   [&](char a, char b) { return lower(a) == lower(b); }))
      return;
  }
  headers += "\r\n";
  headers += line;
}

std::vector<std::string_view> HeaderLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return lines;
}

bool HeaderNamesAreNormal(std::string_view headerText) {
  if (headerText.empty()) return true;
  // A trailing CR LF or an empty line would be dropped.
  if (headerText.size() >= 2 && headerText.substr(headerText.size() - 2) == "\r\n") return false;
  for (std::string_view line : HeaderLines(headerText)) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    // Every "-"-separated piece of the name must already start with a non-lower-case letter.
    bool pieceStart = true;
    for (std::size_t i = 0; i < colon; ++i) {
      if (pieceStart && line[i] >= 'a' && line[i] <= 'z') return false;
      pieceStart = line[i] == '-';
    }
  }
  return true;
}

const char* MethodName(int method) {
  static const char* const kNames[] = {"GET",     "POST",   "HEAD",  "PUT",
                                       "OPTIONS", "DELETE", "TRACE", "CONNECT"};
  return kNames[ClampMethod(method)];
}

int ClampMethod(int method) {
  return (method < 0 || method > 7) ? 0 : method;
}

void ApplyTimeoutSeconds(TransportPlan& plan, int timeoutSeconds) {
  if (timeoutSeconds == -1) {
    // The defaults of the classic Windows HTTP stack, with an overall ceiling so that a
    // server trickling bytes cannot hold a thread forever.
    plan.connectMs = 60000;
    plan.idleMs = 30000;
    plan.totalMs = 180000;
    return;
  }
  long t =
      timeoutSeconds >= 1 ? static_cast<long>(std::min(timeoutSeconds, 86400)) * 1000L : 15000L;
  plan.connectMs = t;
  plan.idleMs = t;
  // Resolve, connect, send and receive each get t.
  plan.totalMs = 4 * t;
}

std::string CollectSetCookies(const std::string& headerText) {
  std::string collected;
  for (std::string_view line : HeaderLines(headerText)) {
    if (line.substr(0, 12) != "Set-Cookie: ") continue;
    std::string cookie = Find(line, ";") > 0 ? TextBetween(line, "Set-Cookie:", ";")
                                             : Replace(line, "Set-Cookie:", "", true);
    collected += Trim(cookie);
    collected += "; ";
  }
  if (collected.size() >= 2 && collected.compare(collected.size() - 2, 2, "; ") == 0)
    collected.resize(collected.size() - 2);
  return collected;
}

namespace {

struct UrlHandle {
  CURLU* url = curl_url();
  ~UrlHandle() { curl_url_cleanup(url); }
  std::string Part(CURLUPart part, unsigned flags = 0) const {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
    std::string out(text);
    curl_free(text);
    return out;
  }
};

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Scheme, host and port of an address, lower case, default port filled in; empty when the
// address cannot be parsed.
std::string Origin(const std::string& address) {
  UrlHandle u;
  if (!u.url ||
      curl_url_set(u.url, CURLUPART_URL, address.c_str(), CURLU_GUESS_SCHEME) != CURLUE_OK)
    return {};
  std::string scheme = LowerAscii(u.Part(CURLUPART_SCHEME));
  std::string host = LowerAscii(u.Part(CURLUPART_HOST));
  std::string port = u.Part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (scheme.empty() || host.empty() || port.empty()) return {};
  return scheme + "://" + host + ":" + port;
}

bool IsFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Sets the method (and body) of one request on the handle.
void SetMethod(CURL* h, int method, bool sendBody, const std::string& body) {
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  if (method == 2) {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (sendBody) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    if (method != 1) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, MethodName(method));
  } else if (method == 0) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, MethodName(method));
  }
}

}  // namespace

bool SameOrigin(const std::string& a, const std::string& b) {
  const std::string origin = Origin(a);
  return !origin.empty() && origin == Origin(b);
}

TransportResult PerformExchange(void* handle, const TransportPlan& plan, bool freshHandle) {
  TransportResult result;
  CURL* h = static_cast<CURL*>(handle);
  if (!h) return result;
  InitHttpTransport();
  if (!freshHandle) curl_easy_reset(h);

  Exchange ex;
  ex.idleMs = plan.idleMs;
  ex.maxBody = plan.maxBodyBytes;
  ex.expectBody = ClampMethod(plan.method) != 2;
  const bool secure = FindNoCase(plan.url, "https://") == 1;

  SList headers;
  SList proxyHeaders;
  bool ok = true;
  for (const auto& l : plan.headerLines) ok = ok && headers.Add(CurlHeaderLine(l));
  // Keep libcurl from adding anything of its own besides Host and Content-Length.
  for (const char* own : {"Accept", "Content-Type", "Expect", "Proxy-Connection"}) {
    if (!HasHeader(plan.headerLines, own)) ok = ok && headers.Add(std::string(own) + ":");
  }
  for (const auto& l : plan.proxyHeaderLines) ok = ok && proxyHeaders.Add(CurlHeaderLine(l));
  if (!ok) return result;

  curl_easy_setopt(h, CURLOPT_URL, plan.url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  if (plan.forbidReuse) curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYHOST, 0L);
  // An empty proxy also shuts out proxy settings from the environment.
  curl_easy_setopt(h, CURLOPT_PROXY, plan.proxy.c_str());
  if (plan.proxyCredentials && !plan.proxy.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, plan.user.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, plan.password.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
  }
  if (plan.serverCredentials) {
    curl_easy_setopt(h, CURLOPT_USERNAME, plan.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, plan.password.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
  if (secure && proxyHeaders.list) {
    curl_easy_setopt(h, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
    curl_easy_setopt(h, CURLOPT_PROXYHEADER, proxyHeaders.list);
  }

  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, plan.connectMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, plan.totalMs);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);

  // Redirects are followed here rather than by libcurl, which would send the request (body
  // and credentials included) wherever a Location points before anyone could look at it.
  int method = ClampMethod(plan.method);
  bool sendBody = plan.sendBody;
  SetMethod(h, method, sendBody, plan.body);
  std::string url = plan.url;
  CURLcode code = CURLE_OK;
  long status = 0;
  bool refused = false;
  for (int hop = 0;; ++hop) {
    code = curl_easy_perform(h);
    if (ex.overCap) refused = true;
    if (code != CURLE_OK) break;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (!plan.followRedirects || !IsFollowedRedirect(status)) break;
    char* location = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    if (!location) {
      // A Location that cannot be followed is refused like one to another origin; without
      // any Location this answer is the final one.
      refused = HasHeader(ex.finalLines, "Location");
      break;
    }
    const std::string next(location);
    if (hop == kMaxRedirects || !SameOrigin(url, next)) {
      refused = true;
      break;
    }
    url = next;
    // As browsers do: 303 turns anything but HEAD into a GET, 301 and 302 turn a POST into
    // one; 307 and 308 repeat the request as it was.
    if ((status == 303 && method != 2) || ((status == 301 || status == 302) && method == 1)) {
      method = 0;
      sendBody = false;
    }
    SetMethod(h, method, sendBody, plan.body);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    ex.headerBytes = 0;
    ex.expectBody = method != 2;
    ex.finalLines.clear();
  }
  result.refused = refused;
  result.ok = code == CURLE_OK && !refused;
  result.responded = !refused && !ex.finalLines.empty();
  if (result.responded) result.headerLines = std::move(ex.finalLines);
  if (result.ok) {
    result.body = std::move(ex.body);
    result.status = status;
  }
  // A borrowed handle must not keep pointers into this call's header lists.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_PROXYHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
  return result;
}

}  // namespace sms::net
