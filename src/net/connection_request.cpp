/*
 * Sends one connection-style HTTP exchange. The URL is rebuilt from its host, port and path, and
 * the header text is normalized, completed and given its cookie line. The plan runs through
 * PerformExchange on a request object of its own, and the reply's header lines are joined into one
 * block. Its Set-Cookie values are collected and, when asked, merged with the cookies that were
 * sent.
 */
#include "net/connection_request.h"

#include <curl/curl.h>

#include "net/headers.h"
#include "net/http_request.h"
#include "net/http_transport.h"
#include "net/text.h"
#include "net/url.h"

using namespace sms::text;

namespace sms::net {

ConnectionResponse SendConnectionRequest(ConnectionRequest& request) {
  ConnectionResponse response;
  InitHttpTransport();

  if (request.normalizeHeaderCase) request.headers = NormalizeHeaderNames(request.headers);
  const int method = ClampMethod(request.method);
  const bool secure = FindNoCase(Left(request.url, 8), "https://") == 1;

  std::string userAgent;
  // Whether the header text names a user agent anywhere decides whether a User-Agent line is
  // appended after the header lines.
  const bool headersNameAgent = FindNoCase(request.headers, "User-Agent:") > 0;
  if (headersNameAgent) {
    userAgent = Trim(TextBetween(request.headers + "\r\n", "User-Agent:", "\r\n"));
    if (userAgent.empty()) userAgent = HeaderValue(request.headers);
  } else {
    userAgent = kDefaultConnectionUserAgent;
  }

  const std::string host = UrlHost(request.url);
  const int port = UrlPort(request.url);
  if (host.empty() || port <= 0 || port > 65535) return response;
  HttpRequestObject object;
  if (!object.Handle()) return response;

  TransportPlan plan;
  plan.url = std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) +
             UrlPath(request.url);
  plan.method = method;
  plan.proxy = request.proxy;
  plan.followRedirects = !request.noRedirect;
  plan.maxBodyBytes = request.maxBodyBytes;
  ApplyTimeoutSeconds(plan, request.timeoutSeconds);

  if (request.completeHeaders) {
    // An empty header text first becomes the Accept line, so the Accept check that follows finds
    // it and adds nothing.
    if (request.headers.empty()) request.headers = "Accept: */*";
    AppendMissingHeader(request.headers, "Accept", "Accept: */*");
    AppendMissingHeader(request.headers, "Referer", "Referer: " + request.url);
    AppendMissingHeader(request.headers, "Accept-Language", "Accept-Language: zh-cn");
    if (method == 1)
      AppendMissingHeader(request.headers, "Content-Type",
                          "Content-Type: application/x-www-form-urlencoded");
  }
  if (request.cookies && !request.cookies->empty()) {
    request.headers += Find(*request.cookies, "Cookie:") > 0 ? "\r\n" + *request.cookies
                                                             : "\r\nCookie: " + *request.cookies;
  }

  // The header text goes out line by line as it stands; the user agent follows it unless the
  // text carries its own.
  for (const auto& line : Split(request.headers, "\r\n")) {
    // This also drops the empty first line left behind when a cookie line is appended to an empty
    // header text.
    if (line.find(':') == std::string::npos) continue;
    plan.headerLines.push_back(line);
  }
  if (!headersNameAgent) plan.headerLines.push_back("User-Agent: " + userAgent);

  // Method 0 sends no body even when one is given; any other method sends byteBody, or textBody
  // when byteBody is empty.
  if (method != 0) {
    plan.sendBody = true;
    plan.body = !request.byteBody.empty() ? request.byteBody : request.textBody;
  }

  TransportResult result = PerformExchange(object.Handle(), plan, true);
  if (result.ok) response.body = std::move(result.body);
  // Every received line, the first included, gets its CR LF, and a further CR LF ends the block.
  for (const auto& line : result.headerLines) response.returnedHeaders += line + "\r\n";
  if (!response.returnedHeaders.empty()) response.returnedHeaders += "\r\n";

  response.returnedCookies = CollectSetCookies(response.returnedHeaders);
  if (request.mergeCookies && request.cookies) {
    // Merge the cookies themselves: a "Cookie:" prefix is header syntax, not a cookie name.
    std::string sent = Replace(*request.cookies, "Cookie:", "");
    // Only the local copy is merged; request.cookies keeps the text as given.
    response.returnedCookies = MergeCookies(sent, response.returnedCookies);
  }
  return response;
}

}  // namespace sms::net
