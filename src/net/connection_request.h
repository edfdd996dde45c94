// The connection-style HTTP request used for picture downloads (captcha, payment picture).
// Same transport as SendHttpRequest, but with its own header rules: the user agent is taken
// from a User-Agent line of the headers (or a fixed one) instead of being completed as a
// header line, the cookie text is appended as a header line, and a GET never sends a body.
//
// Failures are absorbed: an unusable URL or a failed connection gives empty bytes and leaves
// the output fields as they were; a transfer that breaks off or times out gives empty bytes
// (never a truncated picture), with returnedHeaders holding what arrived. A body over its cap
// or a redirect to another scheme, host or port is refused like no answer at all: empty
// bytes and empty returnedHeaders. Nothing throws.
#pragma once

#include <optional>
#include <string>

#include "net/reply_caps.h"

namespace sms::net {

struct ConnectionRequest {
  std::string url;
  // Method index as for HttpRequest (0 GET ... 7 CONNECT; anything else GET).
  int method = 0;
  // Body when byteBody is empty and the method is not GET.
  std::string textBody;
  // Cookie text; when present no stored cookie is ever added. A text starting with
  // "Cookie:" is appended to the headers as it is, any other non-empty text as
  // "Cookie: " + text.
  std::optional<std::string> cookies;
  // Extra header lines separated by CR LF. On return: the header text actually sent.
  std::string headers;
  bool noRedirect = false;
  std::string byteBody;
  std::string proxy;
  bool mergeCookies = true;
  // Adds "Accept: */*", "Referer: <url>", "Accept-Language: zh-cn" and, for POST,
  // "Content-Type: application/x-www-form-urlencoded" when missing (no User-Agent line).
  bool completeHeaders = true;
  bool normalizeHeaderCase = true;
  // Not part of the classic argument list: -1 (default) uses the transport's defaults
  // (60 s to connect, 30 s without progress); 1 or more bounds each phase in seconds.
  int timeoutSeconds = -1;
  // A response body longer than this (announced or counted) fails the exchange.
  std::size_t maxBodyBytes = kMaxPictureBytes;
};

struct ConnectionResponse {
  std::string body;
  std::string returnedCookies;
  // The raw response header block: status line first, lines ended by CR LF, then an empty
  // line. Only the final response of a redirect chain.
  std::string returnedHeaders;
};

// The user agent sent when the headers name none.
inline constexpr const char* kDefaultConnectionUserAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

ConnectionResponse SendConnectionRequest(ConnectionRequest& request);

}  // namespace sms::net
