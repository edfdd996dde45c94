// The libcurl exchange both request facilities are built on. Internal to src/net.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/reply_caps.h"

namespace sms::net {

// libcurl's process-wide set-up, once (the public declaration, with its rules, is in
// net/http_request.h; both request facilities call it).
void InitHttpTransport();

struct TransportPlan {
  std::string url;
  // 0..7 as in the method table; already clamped.
  int method = 0;
  bool sendBody = false;
  std::string body;
  // Header lines in wire order, each "Name: value" (an empty value is sent as "Name:").
  std::vector<std::string> headerLines;
  // Extra lines for the proxy's CONNECT of a tunnelled (https) exchange.
  std::vector<std::string> proxyHeaderLines;
  // Redirects are followed only while they stay on the request's scheme, host and port; one
  // that leads anywhere else fails the exchange before anything is sent there.
  bool followRedirects = true;
  // A response body longer than this fails the exchange (also when its Content-Length says so
  // up front); response headers are capped at kMaxResponseHeaderBytes.
  std::size_t maxBodyBytes = kMaxReplyBytes;
  // Close the connection after the exchange instead of keeping it for the handle's next one.
  bool forbidReuse = false;
  std::string proxy;
  bool proxyCredentials = false;
  bool serverCredentials = false;
  std::string user;
  std::string password;
  // Time-outs: connecting (resolve included), no progress while sending or receiving, and
  // the whole exchange (0: none).
  long connectMs = 15000;
  long idleMs = 15000;
  long totalMs = 60000;
};

struct TransportResult {
  bool ok = false;         // the exchange completed
  bool responded = false;  // at least one complete response header block arrived
  // The answer broke a cap or redirected to another origin: nothing of it is kept.
  bool refused = false;
  std::string body;
  long status = 0;
  // Lines of the final response header block: status line first, no CR LF, no empty line.
  std::vector<std::string> headerLines;
};

// The time-out plan for a time-out in seconds as the request facilities take it: -1 the
// transport's defaults, 1 or more seconds, anything else 15 s.
void ApplyTimeoutSeconds(TransportPlan& plan, int timeoutSeconds);

// True when both addresses name the same scheme, host and port (default ports filled in).
bool SameOrigin(const std::string& a, const std::string& b);

// Runs one exchange on an easy handle; a handle that served before is reset first. Never throws.
TransportResult PerformExchange(void* curlHandle, const TransportPlan& plan, bool freshHandle);

// "GET", "POST", ... for an index; outside 0..7 gives "GET".
const char* MethodName(int method);
int ClampMethod(int method);

// Case-insensitive (ASCII) search, without allocating: the header helpers run on every exchange.
bool ContainsNoCase(std::string_view text, std::string_view what);

// Appends CR LF and the line unless a case-insensitive search of headers finds name + ":".
void AppendMissingHeader(std::string& headers, std::string_view name, std::string_view line);

// True when NormalizeHeaderNames would give the text back unchanged (the usual case: the
// program's own header texts are written in capitalised form).
bool HeaderNamesAreNormal(std::string_view headerText);

// The CR LF separated lines of a text, in order, without copying.
std::vector<std::string_view> HeaderLines(std::string_view text);

// Cookies of the Set-Cookie lines of a header text (lines separated by CR LF): each line's
// first name=value item, trimmed, joined by "; ".
std::string CollectSetCookies(const std::string& headerText);

}  // namespace sms::net
