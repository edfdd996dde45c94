// One synchronous HTTP exchange over libcurl, used for every platform operation.
//
// The request carries exactly the headers described here, in this order, plus the
// transport's own Host and Content-Length lines: libcurl adds no Accept, no form
// Content-Type, no Expect: 100-continue of its own.
//
// Failures are absorbed: a failed exchange (unresolvable host, refused connection,
// time-out, dropped connection, invalid URL, a reply over its cap, a redirect to another
// origin) gives an empty body, status 0 and empty returned headers. Nothing here throws.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/reply_caps.h"

namespace sms::net {

// Call once at program start, before any thread is started. SendHttpRequest and
// SendConnectionRequest also call it themselves (thread-safe, only the first call counts),
// so forgetting it is not fatal.
void InitHttpTransport();

// A reusable transport handle. Lending the same object to several exchanges lets them
// share one connection; one object must not be used by two threads at once.
class HttpRequestObject {
 public:
  // keepConnections false closes each exchange's connection, as a fresh object would, while
  // still saving the cost of setting up a transport handle for every exchange.
  explicit HttpRequestObject(bool keepConnections = true);
  ~HttpRequestObject();
  HttpRequestObject(const HttpRequestObject&) = delete;
  HttpRequestObject& operator=(const HttpRequestObject&) = delete;
  // The underlying CURL easy handle (nullptr when it could not be created).
  void* Handle() const;
  bool KeepsConnections() const { return keepConnections_; }

 private:
  void* handle_;
  bool keepConnections_;
};

struct HttpRequest {
  std::string url;
  // 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT; anything else GET.
  int method = 0;
  // Sent when byteBody is empty.
  std::string textBody;
  // Cookie text to send; nullopt sends no Cookie header, an empty text sends an empty one.
  // Every "Cookie:" (any case) is removed and the rest goes out as "Cookie: " + rest, so
  // "Cookie: a=1" is sent as "Cookie:  a=1" (the value keeps its leading blank). It is the
  // first header after Host (and Proxy-Authorization). On return: the text actually sent, or
  // the merged cookie text when cookies were merged.
  std::optional<std::string> cookies;
  // Extra request headers, "Name: value" lines separated by CR LF. On return: the completed
  // and normalised text.
  std::string headers;
  // Redirects are followed only to the same scheme, host and port; a redirect elsewhere fails
  // the exchange without a byte going to the other address.
  bool noRedirect = false;
  // Raw body bytes; wins over textBody when not empty.
  std::string byteBody;
  // Proxy address ("host:port" or a URL); empty: no proxy.
  std::string proxy;
  // -1: the transport's defaults (60 s to connect, 30 s without progress while sending or
  // receiving); 1 or more: seconds; anything else: 15 s. Applies to resolving, connecting,
  // sending and receiving.
  int timeoutSeconds = 0;
  std::string proxyUser;
  std::string proxyPassword;
  // 1: the credentials are for the proxy, and a Basic Proxy-Authorization header is sent;
  // 0: they are for the server.
  int proxyFlag = 1;
  // Borrowed transport handle; nullptr: a fresh one for this exchange.
  HttpRequestObject* requestObject = nullptr;
  bool mergeCookies = true;
  // Append "Accept: */*", "Referer: <url>", "Accept-Language: zh-cn",
  // "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)" and, for POST,
  // "Content-Type: application/x-www-form-urlencoded" when headers lacks them.
  bool completeHeaders = true;
  // Capitalise header names (content-type -> Content-Type).
  bool normalizeHeaderCase = true;
  // A response body longer than this (announced or counted) fails the exchange.
  std::size_t maxBodyBytes = kMaxReplyBytes;
};

struct HttpResponse {
  std::string body;             // the response body bytes
  std::string returnedCookies;  // "name=value; name=value" from Set-Cookie lines (merged)
  std::string returnedHeaders;  // the final response's header lines, each ended by CR LF
  int statusCode = 0;           // 0 when no response came
};

// Performs the exchange; updates request.cookies and request.headers as described above.
// Blocks the calling thread at most for the time-outs.
HttpResponse SendHttpRequest(HttpRequest& request);

}  // namespace sms::net
