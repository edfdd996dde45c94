/*
 * Sends one HTTP exchange through the shared transport. An HttpRequest becomes a TransportPlan of
 * URL, method, limits, proxy credentials, cookie line and cleaned header lines. The plan runs on
 * the caller's request object or on one made for the call. The reply's body, status, headers and
 * cookies are copied into an HttpResponse, and the request's headers and cookies are rewritten in
 * place on the way.
 */
#include "net/http_request.h"

#include <curl/curl.h>

#include <optional>

#include "net/headers.h"
#include "net/http_transport.h"
#include "net/text.h"

using namespace sms::text;

namespace sms::net {

HttpRequestObject::HttpRequestObject(bool keepConnections) : keepConnections_(keepConnections) {
  InitHttpTransport();
  // A null handle from curl_easy_init is kept; Handle() then returns null and SendHttpRequest
  // gives an empty response.
  handle_ = curl_easy_init();
}

HttpRequestObject::~HttpRequestObject() {
  if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

void* HttpRequestObject::Handle() const {
  return handle_;
}

namespace {

// Trim as the text helpers define it (blanks and the full-width space), on a view.
std::string_view TrimView(std::string_view s) {
  for (;;) {
    if (!s.empty() && s.front() == ' ')
      s.remove_prefix(1);
    else if (s.substr(0, 3) == "\xE3\x80\x80")
      s.remove_prefix(3);
    else
      break;
  }
  for (;;) {
    if (!s.empty() && s.back() == ' ')
      s.remove_suffix(1);
    else if (s.size() >= 3 && s.substr(s.size() - 3) == "\xE3\x80\x80")
      s.remove_suffix(3);
    else
      break;
  }
  return s;
}

// The line as "HeaderName: HeaderValue"; nothing for a line without a name.
void AddHeaderLine(std::vector<std::string>& lines, std::string_view line) {
  // For example "  accept :  x " gives "accept: x"; a line whose name trims to nothing is dropped.
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  std::string_view name = TrimView(line.substr(0, colon));
  if (name.empty()) return;
  std::string_view value = TrimView(line.substr(colon + 1));
  std::string out;
  out.reserve(name.size() + 2 + value.size());
  out.append(name).append(": ").append(value);
  lines.push_back(std::move(out));
}

}  // namespace

HttpResponse SendHttpRequest(HttpRequest& request) {
  HttpResponse response;
  InitHttpTransport();

  std::optional<HttpRequestObject> own;
  HttpRequestObject* object = request.requestObject;
  // Without a caller's object, one is made for this call and released when the call returns.
  if (!object) object = &own.emplace();
  if (!object->Handle()) return response;

  TransportPlan plan;
  plan.url = request.url;
  plan.method = ClampMethod(request.method);
  ApplyTimeoutSeconds(plan, request.timeoutSeconds);
  plan.proxy = request.proxy;
  plan.followRedirects = !request.noRedirect;
  plan.maxBodyBytes = request.maxBodyBytes;
  // An object that does not keep connections makes the transport forbid reusing them.
  plan.forbidReuse = !object->KeepsConnections();

  // Unlike the connection request, completion here also adds a User-Agent line. Normalising runs
  // after it, so the added lines are checked too.
  if (request.completeHeaders) {
    AppendMissingHeader(request.headers, "Accept", "Accept: */*");
    AppendMissingHeader(request.headers, "Referer", "Referer: " + request.url);
    AppendMissingHeader(request.headers, "Accept-Language", "Accept-Language: zh-cn");
    AppendMissingHeader(request.headers, "User-Agent",
                        "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    if (plan.method == 1)
      AppendMissingHeader(request.headers, "Content-Type",
                          "Content-Type: application/x-www-form-urlencoded");
  }
  if (request.normalizeHeaderCase && !HeaderNamesAreNormal(request.headers))
    request.headers = NormalizeHeaderNames(request.headers);

  if (!request.proxy.empty() && !request.proxyUser.empty()) {
    // Flag 1 gives the credentials to the proxy, flag 0 gives them to the server, and any other
    // flag sets no credentials.
    if (request.proxyFlag == 1 || request.proxyFlag == 0) {
      plan.proxyCredentials = request.proxyFlag == 1;
      plan.serverCredentials = request.proxyFlag == 0;
      plan.user = request.proxyUser;
      plan.password = request.proxyPassword;
    }
    if (request.proxyFlag == 1) {
      std::string line = "Proxy-Authorization: Basic " +
                         Base64Encode(request.proxyUser + ":" + request.proxyPassword);
      // Through a tunnel the header belongs to the proxy's CONNECT, never to the server.
      if (FindNoCase(request.url, "https://") == 1)
        plan.proxyHeaderLines.push_back(line);
      else
        plan.headerLines.push_back(line);
    }
  }

  // A present cookie text always yields a Cookie line, even when empty; the stripped text stays in
  // request.cookies.
  if (request.cookies) {
    std::string& cookies = *request.cookies;
    if (!cookies.empty() && ContainsNoCase(cookies, "Cookie:"))
      cookies = Replace(cookies, "Cookie:", "", true);
    plan.headerLines.push_back("Cookie: " + cookies);
  }

  if (Find(request.headers, "\r\n") < 0) {
    AddHeaderLine(plan.headerLines, request.headers);
  } else {
    for (std::string_view line : HeaderLines(request.headers)) {
      if (line.empty()) continue;
      auto colon = line.find(':');
      // Only an exact "Connection: keep-alive", after trimming, is left out; other Connection
      // lines pass.
      if (colon != std::string_view::npos && TrimView(line.substr(0, colon)) == "Connection" &&
          TrimView(line.substr(colon + 1)) == "keep-alive")
        continue;
      AddHeaderLine(plan.headerLines, line);
    }
  }

  // POST always sends a body, possibly empty; other methods send one only when a body is given. So
  // unlike the connection request, a GET can carry one.
  plan.sendBody = plan.method == 1 || !request.byteBody.empty() || !request.textBody.empty();
  plan.body = !request.byteBody.empty() ? request.byteBody : request.textBody;

  TransportResult result = PerformExchange(object->Handle(), plan, own.has_value());
  if (result.ok) {
    response.body = std::move(result.body);
    response.statusCode = static_cast<int>(result.status);
    // The first received line is skipped, unlike SendConnectionRequest, which keeps it.
    for (std::size_t i = 1; i < result.headerLines.size(); ++i)
      response.returnedHeaders += result.headerLines[i] + "\r\n";
    if (!response.returnedHeaders.empty()) response.returnedHeaders += "\r\n";
  }

  response.returnedCookies = CollectSetCookies(response.returnedHeaders);
  // MergeCookies also writes the merged text back into request.cookies.
  if (request.mergeCookies && request.cookies)
    response.returnedCookies = MergeCookies(*request.cookies, response.returnedCookies);
  return response;
}

}  // namespace sms::net
