#include "net/http_request.h"

#include <curl/curl.h>

#include <mutex>

#include "net/headers.h"
#include "net/http_transport.h"
#include "net/text.h"

void InitHttpTransport() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

HttpRequestObject::HttpRequestObject() {
  InitHttpTransport();
  handle_ = curl_easy_init();
}

HttpRequestObject::~HttpRequestObject() {
  if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

void* HttpRequestObject::Handle() const {
  return handle_;
}

namespace {

void AppendMissing(std::string& headers, std::string_view name, std::string_view line) {
  if (FindNoCase(headers, std::string(name) + ":") > 0) return;
  headers += "\r\n";
  headers += line;
}

void AddHeaderLine(std::vector<std::string>& lines, std::string_view line) {
  std::string name = HeaderName(line);
  if (name.empty()) return;
  lines.push_back(name + ": " + HeaderValue(line));
}

}  // namespace

HttpResponse SendHttpRequest(HttpRequest& request) {
  HttpResponse response;
  InitHttpTransport();

  HttpRequestObject own;
  HttpRequestObject* object = request.requestObject ? request.requestObject : &own;
  if (!object->Handle()) return response;

  TransportPlan plan;
  plan.url = request.url;
  plan.method = ClampMethod(request.method);
  ApplyTimeoutSeconds(plan, request.timeoutSeconds);
  plan.proxy = request.proxy;
  plan.followRedirects = !request.noRedirect;

  if (request.completeHeaders) {
    AppendMissing(request.headers, "Accept", "Accept: */*");
    AppendMissing(request.headers, "Referer", "Referer: " + request.url);
    AppendMissing(request.headers, "Accept-Language", "Accept-Language: zh-cn");
    AppendMissing(request.headers, "User-Agent",
                  "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    if (plan.method == 1)
      AppendMissing(request.headers, "Content-Type",
                    "Content-Type: application/x-www-form-urlencoded");
  }
  if (request.normalizeHeaderCase) request.headers = NormalizeHeaderNames(request.headers);

  if (!request.proxy.empty() && !request.proxyUser.empty()) {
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

  if (request.cookies) {
    std::string& cookies = *request.cookies;
    if (!cookies.empty() && FindNoCase(cookies, "Cookie:") > 0)
      cookies = Replace(cookies, "Cookie:", "", true);
    plan.headerLines.push_back("Cookie: " + cookies);
  }

  if (Find(request.headers, "\r\n") < 0) {
    AddHeaderLine(plan.headerLines, request.headers);
  } else {
    for (const auto& line : Split(request.headers, "\r\n")) {
      if (line.empty()) continue;
      if (HeaderName(line) == "Connection" && HeaderValue(line) == "keep-alive") continue;
      AddHeaderLine(plan.headerLines, line);
    }
  }

  plan.sendBody = plan.method == 1 || !request.byteBody.empty() || !request.textBody.empty();
  plan.body = !request.byteBody.empty() ? request.byteBody : request.textBody;

  TransportResult result = PerformExchange(object->Handle(), plan);
  if (result.ok) {
    response.body = std::move(result.body);
    response.statusCode = static_cast<int>(result.status);
    for (std::size_t i = 1; i < result.headerLines.size(); ++i)
      response.returnedHeaders += result.headerLines[i] + "\r\n";
    if (!response.returnedHeaders.empty()) response.returnedHeaders += "\r\n";
  }

  response.returnedCookies = CollectSetCookies(response.returnedHeaders);
  if (request.mergeCookies && request.cookies)
    response.returnedCookies = MergeCookies(*request.cookies, response.returnedCookies);
  return response;
}
