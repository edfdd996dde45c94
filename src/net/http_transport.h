// The libcurl exchange both request facilities are built on. Internal to src/net.
#pragma once

#include <string>
#include <vector>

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
  bool followRedirects = true;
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
  std::string body;
  long status = 0;
  // Lines of the final response header block: status line first, no CR LF, no empty line.
  std::vector<std::string> headerLines;
};

// The time-out plan for a time-out in seconds as the request facilities take it: -1 the
// transport's defaults, 1 or more seconds, anything else 15 s.
void ApplyTimeoutSeconds(TransportPlan& plan, int timeoutSeconds);

// Runs one exchange on an easy handle (a borrowed one is reset first). Never throws.
TransportResult PerformExchange(void* curlHandle, const TransportPlan& plan);

// "GET", "POST", ... for an index; outside 0..7 gives "GET".
const char* MethodName(int method);
int ClampMethod(int method);

// Cookies of the Set-Cookie lines of a header text (lines separated by CR LF): each line's
// first name=value item, trimmed, joined by "; ".
std::string CollectSetCookies(const std::string& headerText);
