/*
 * Exercises SendHttpRequest against a local FakePlatform that answers "reply" unless told
 * otherwise. The tests cover choosing the method by number, the default headers it completes and
 * writes back into the request, the filtering and title-casing of caller headers, the Cookie line
 * and merging of returned cookies, body choice and size, redirects, error statuses, failures, the
 * timeout mapping, proxy credentials and reuse of one HttpRequestObject. Most tests read the
 * single recorded request back through Only and compare exact header lines, with Host always
 * first. Exchanges that could hang go through SendBounded.
 */
#include "net/http_request.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "net/headers.h"
#include "net/http_transport.h"
#include "support/fake_platform.h"

using namespace sms::net;

namespace {

using namespace std::chrono_literals;

// A port nothing listens on: bound by us, then closed again.
int ClosedPort() {
  // Binding to port 0 makes the system pick a free loopback port; once the socket is closed
  // nothing listens there.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Runs the exchange on another thread so a hang fails the test instead of stalling it.
HttpResponse SendBounded(HttpRequest& request) {
  // On a hang the test aborts, because the std::async future would otherwise block in its
  // destructor until the stuck thread ends.
  auto done = std::async(std::launch::async, [&] { return SendHttpRequest(request); });
  if (done.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << "the exchange did not end";
    std::abort();
  }
  return done.get();
}

class HttpRequestTest : public ::testing::Test {
 protected:
  // Every test starts with this default reply unless it replaces it.
  HttpRequestTest() { fp.Default(FakeReply::Text("reply")); }

  RecordedRequest Only() {
    auto all = fp.Requests();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? RecordedRequest{} : all.front();
  }
  FakePlatform fp;
};

TEST_F(HttpRequestTest, SendsTheMethodOfTheTableAndGetOutsideIt) {
  // Numbers 0 to 7 pick a method from the table; 9 and -1 fall back to GET. HEAD (2) still gets
  // status 200 but an empty body.
  const std::pair<int, const char*> cases[] = {
      {0, "GET"},    {1, "POST"},  {2, "HEAD"},    {3, "PUT"}, {4, "OPTIONS"},
      {5, "DELETE"}, {6, "TRACE"}, {7, "CONNECT"}, {9, "GET"}, {-1, "GET"}};
  for (const auto& [method, name] : cases) {
    SCOPED_TRACE(method);
    fp.ClearRequests();
    HttpRequest r;
    r.url = fp.url();
    r.method = method;
    HttpResponse resp = SendHttpRequest(r);
    EXPECT_EQ(resp.statusCode, 200);
    EXPECT_EQ(resp.body, method == 2 ? "" : "reply");
    EXPECT_EQ(Only().method, name);
  }
}

// With no caller headers the request is completed with Accept, Referer (the request URL),
// Accept-Language and the classic User-Agent; a POST also gets the form Content-Type and
// Content-Length: 0. The completed text is written back into the request's headers without Host or
// Content-Length, and nothing else is sent.
TEST_F(HttpRequestTest, CompletesEmptyHeadersInOrderAndSendsNothingOfTheTransportsOwn) {
  for (int method : {0, 1}) {
    SCOPED_TRACE(method);
    fp.ClearRequests();
    HttpRequest r;
    r.url = fp.url();
    r.method = method;
    SendHttpRequest(r);
    RecordedRequest req = Only();
    std::vector<std::string> expected = {
        "Host: 127.0.0.1:" + std::to_string(fp.port()), "Accept: */*", "Referer: " + fp.url(),
        "Accept-Language: zh-cn", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"};
    if (method == 1) {
      expected.push_back("Content-Type: application/x-www-form-urlencoded");
      expected.push_back("Content-Length: 0");
    }
    EXPECT_EQ(req.headerLines, expected);
    EXPECT_EQ(r.headers,
              "Accept: */*\r\nReferer: " + fp.url() +
                  "\r\nAccept-Language: zh-cn\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; "
                  "Windows NT 6.1)" +
                  (method == 1 ? "\r\nContent-Type: application/x-www-form-urlencoded" : ""));
  }
}

TEST_F(HttpRequestTest, CallersHeadersSuppressDefaultsAndAreNormalised) {
  struct Case {
    const char* headers;
    bool complete;
    bool normalise;
    std::vector<std::string> sent;  // after Host
  };
  // A caller's Accept takes the place of the default one. Without normalisation the lower-case
  // names go out as given. Connection: keep-alive is dropped from a multi-line block but
  // Connection: close stays. Spaces around the name and value are trimmed and an empty value keeps
  // its bare colon.
  const Case cases[] = {
      {"accept: text/plain",
       true,
       true,
       {"Accept: text/plain", "Referer: R", "Accept-Language: zh-cn",
        "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"}},
      {"accept: text/plain\r\nx-my-header: b",
       false,
       false,
       {"accept: text/plain", "x-my-header: b"}},
      {"X-A: 1\r\nConnection: keep-alive\r\nX-B: 2", false, true, {"X-A: 1", "X-B: 2"}},
      {"X-A: 1\r\nConnection: close", false, true, {"X-A: 1", "Connection: close"}},
      // A single line is set as it is, keep-alive included.
      {"Connection: keep-alive", false, true, {"Connection: keep-alive"}},
      {"X-Empty:\r\nX-Spaced :  v  ", false, false, {"X-Empty:", "X-Spaced: v"}},
      // A bare line break inside a value cannot start a header of its own.
      {"X-A: 1\nInjected: 2\r\nX-B: 3", false, true, {"X-A: 1 Injected: 2", "X-B: 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers);
    fp.ClearRequests();
    HttpRequest r;
    r.url = fp.base() + "/R";
    r.headers = c.headers;
    r.completeHeaders = c.complete;
    r.normalizeHeaderCase = c.normalise;
    SendHttpRequest(r);
    RecordedRequest req = Only();
    // The Host line is skipped because its port varies from run to run.
    std::vector<std::string> sent(req.headerLines.begin() + 1, req.headerLines.end());
    std::vector<std::string> expected = c.sent;
    // "Referer: R" stands for the full request URL, which holds the port known only at run time.
    for (auto& line : expected)
      if (line == "Referer: R") line = "Referer: " + r.url;
    EXPECT_EQ(sent, expected);
  }
}

TEST(HeaderNamesTest, TheShortcutAgreesWithNormalisation) {
  // A true answer promises that NormalizeHeaderNames would return the text unchanged, and each
  // true case is checked against it. Lower-case names, trailing or leading line breaks, empty
  // lines and lines without a colon all give false.
  const std::pair<const char*, bool> cases[] = {{"Accept: */*\r\nX-My-Header: b", true},
                                                {"ACCEPT: x", true},
                                                {"accept: x", false},
                                                {"X-my: 1", false},
                                                {"X--y: 1", false},
                                                {"Accept: x\r\n", false},
                                                {"\r\nAccept: x", false},
                                                {"A: 1\r\n\r\nB: 2", false},
                                                {"no colon", false},
                                                {" accept: x", true},
                                                {"", true},
                                                {"Referer: http://a/b-c", true}};
  for (const auto& [text, normal] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(HeaderNamesAreNormal(text), normal);
    if (normal) {
      EXPECT_EQ(NormalizeHeaderNames(text), text);
    }
  }
}

TEST_F(HttpRequestTest, SendsTheCookieTextAsItsFirstHeader) {
  struct Case {
    std::optional<std::string> cookies;
    std::optional<std::string> line;  // the Cookie line on the wire
    std::string after;                // request.cookies on return (merged with nothing)
  };
  // The Cookie line comes right after Host and ahead of the caller's headers, and on return the
  // request keeps the cookie text without its Cookie: prefix. An empty string still sends a bare
  // "Cookie:" line, unlike SendConnectionRequest, and an absent one sends none.
  const Case cases[] = {
      {"Cookie: a=1", "Cookie:  a=1", "a=1"}, {"cookie:a=1;b=2", "Cookie: a=1;b=2", "a=1;b=2"},
      {"x=1", "Cookie: x=1", "x=1"},          {"", "Cookie:", ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cookies.value_or("<omitted>"));
    fp.ClearRequests();
    HttpRequest r;
    r.url = fp.url();
    r.method = 1;
    r.cookies = c.cookies;
    r.headers = "X-A: 1";
    SendHttpRequest(r);
    RecordedRequest req = Only();
    if (c.line) {
      ASSERT_GE(req.headerLines.size(), 3u);
      EXPECT_EQ(req.headerLines[1], *c.line);
      EXPECT_EQ(req.headerLines[2], "X-A: 1");
      EXPECT_EQ(r.cookies.value_or("<omitted>"), c.after);
    } else {
      EXPECT_FALSE(req.Header("Cookie"));
      EXPECT_FALSE(r.cookies);
    }
  }
}

TEST_F(HttpRequestTest, CollectsSetCookiesAndMergesThemWithTheSentOnes) {
  FakeReply reply = FakeReply::Text("ok");
  // Only Set-Cookie headers are collected, in the order received and without attributes such as
  // path; X-Set-Cookie is ignored.
  reply.headers = {{"Set-Cookie", "s=1; path=/"}, {"Set-Cookie", "t=2"}, {"X-Set-Cookie", "u=3"}};
  fp.Default(reply);

  HttpRequest plain;
  plain.url = fp.url();
  HttpResponse resp = SendHttpRequest(plain);
  EXPECT_EQ(resp.returnedCookies, "s=1; t=2");
  EXPECT_NE(resp.returnedHeaders.find("Set-Cookie: s=1; path=/\r\n"), std::string::npos);

  HttpRequest sent;
  sent.url = fp.url();
  sent.cookies = "Cookie: s=0; v=9";
  resp = SendHttpRequest(sent);
  // The returned s=1 replaces the sent s=0, v=9 is kept, and the merged text is also written back
  // into the request.
  EXPECT_EQ(resp.returnedCookies, "s=1; t=2; v=9");
  EXPECT_EQ(*sent.cookies, "s=1; t=2; v=9");

  HttpRequest unmerged;
  unmerged.url = fp.url();
  unmerged.cookies = "v=9";
  // Without merging, the request's own cookie text is left alone and only the returned cookies
  // come back.
  unmerged.mergeCookies = false;
  resp = SendHttpRequest(unmerged);
  EXPECT_EQ(resp.returnedCookies, "s=1; t=2");
  EXPECT_EQ(*unmerged.cookies, "v=9");
}

TEST_F(HttpRequestTest, SendsTheByteBodyBeforeTheTextBodyAndNeverAsksToContinue) {
  struct Case {
    int method;
    std::string bytes;
    std::string text;
    std::string sent;
  };
  // A body over 2 MiB checks that a large upload still goes out whole, with no Expect header and a
  // matching Content-Length.
  const std::string big(2 * 1024 * 1024 + 3, 'x');
  // The byte body wins over the text body even when it holds NUL and 0xFF bytes; a GET with only a
  // text body sends that text, unlike SendConnectionRequest.
  const Case cases[] = {
      {1, std::string("b\0y\xff", 4), "text", std::string("b\0y\xff", 4)},
      {1, "", "text", "text"},
      {0, "", "query-body", "query-body"},
      {1, big, "", big},
  };
  for (const auto& c : cases) {
    fp.ClearRequests();
    HttpRequest r;
    r.url = fp.url();
    r.method = c.method;
    r.byteBody = c.bytes;
    r.textBody = c.text;
    SendHttpRequest(r);
    RecordedRequest req = Only();
    EXPECT_TRUE(req.body == c.sent) << "body of " << c.sent.size() << " bytes differs";
    EXPECT_FALSE(req.Header("Expect"));
    EXPECT_EQ(req.Header("Content-Length"), std::to_string(c.sent.size()));
  }
}

TEST_F(HttpRequestTest, FollowsRedirectsUnlessTold) {
  // Following the redirect sends exactly one request to /new; with noRedirect the 302 itself comes
  // back with its Location header and only one request is made.
  fp.Reply("/old", FakeReply::Redirect("/new"));
  fp.Reply("/new", "moved here");

  HttpRequest follow;
  follow.url = fp.base() + "/old";
  HttpResponse resp = SendHttpRequest(follow);
  EXPECT_EQ(resp.statusCode, 200);
  EXPECT_EQ(resp.body, "moved here");
  EXPECT_EQ(fp.Requests("/new").size(), 1u);

  fp.ClearRequests();
  HttpRequest stay;
  stay.url = fp.base() + "/old";
  stay.noRedirect = true;
  resp = SendHttpRequest(stay);
  EXPECT_EQ(resp.statusCode, 302);
  EXPECT_NE(resp.returnedHeaders.find("Location: /new"), std::string::npos);
  EXPECT_EQ(fp.Requests().size(), 1u);
}

TEST_F(HttpRequestTest, ReturnsAnErrorPagesBodyWithItsStatus) {
  // An error status is not treated as a failure: its body and code both come back.
  fp.Default(FakeReply::Text("server trouble", 500));
  HttpRequest r;
  r.url = fp.url();
  HttpResponse resp = SendHttpRequest(r);
  EXPECT_EQ(resp.statusCode, 500);
  EXPECT_EQ(resp.body, "server trouble");
}

TEST_F(HttpRequestTest, FailedExchangesGiveNothing) {
  struct Case {
    const char* what;
    FakeReply::Fault fault;
  };
  // Each fault must give status 0 with an empty body and empty headers, not a partial reply.
  const Case cases[] = {{"dropped before the reply", FakeReply::Fault::DropBeforeReply},
                        {"dropped mid-body", FakeReply::Fault::DropMidBody},
                        {"never answers", FakeReply::Fault::NeverAnswer}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fp.Default(FakeReply::Dropped(c.fault));
    HttpRequest r;
    r.url = fp.url();
    r.method = 1;
    r.cookies = "a=1";
    r.timeoutSeconds = 1;
    HttpResponse resp = SendBounded(r);
    EXPECT_EQ(resp.body, "");
    EXPECT_EQ(resp.statusCode, 0);
    EXPECT_EQ(resp.returnedHeaders, "");
  }

  // A port with no listener, an unparsable address, a file URL and an empty string all fail the
  // same way: status 0 and an empty body.
  const std::string unusable[] = {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
                                  "not a url", "file:///etc/passwd", ""};
  for (const auto& url : unusable) {
    SCOPED_TRACE(url);
    HttpRequest r;
    r.url = url;
    r.timeoutSeconds = 1;
    HttpResponse resp = SendBounded(r);
    EXPECT_EQ(resp.body, "");
    EXPECT_EQ(resp.statusCode, 0);
  }
}

TEST_F(HttpRequestTest, TimeOutSecondsMapToMilliseconds) {
  // A positive n gives n times 1000 ms for connect and idle and four times that in total, so 20
  // gives 20000, 20000 and 80000. Zero and other negatives give 15000, except -1, which leaves the
  // plan's defaults of 60000 and 30000.
  const std::pair<int, long> cases[] = {{0, 15000}, {-7, 15000}, {1, 1000}, {20, 20000}};
  for (const auto& [seconds, ms] : cases) {
    TransportPlan plan;
    ApplyTimeoutSeconds(plan, seconds);
    EXPECT_EQ(plan.connectMs, ms);
    EXPECT_EQ(plan.idleMs, ms);
    EXPECT_EQ(plan.totalMs, 4 * ms);
  }
  TransportPlan defaults;
  ApplyTimeoutSeconds(defaults, -1);
  EXPECT_EQ(defaults.connectMs, 60000);
  EXPECT_EQ(defaults.idleMs, 30000);
}

TEST_F(HttpRequestTest, SendsBasicProxyCredentialsToTheProxy) {
  // The fake platform plays the proxy: a proxied request names the full address.
  HttpRequest r;
  // Through a proxy the target is the full URL and Host comes from that URL. The
  // Proxy-Authorization line carries Basic credentials built from proxyUser and proxyPassword,
  // followed by the Cookie line and the caller's header. No defaults are added because
  // completeHeaders is false.
  r.url = "http://platform.example/yui.ashx";
  r.proxy = "127.0.0.1:" + std::to_string(fp.port());
  r.proxyUser = "user";
  r.proxyPassword = "pw";
  r.cookies = "a=1";
  r.completeHeaders = false;
  r.headers = "X-A: 1";
  HttpResponse resp = SendHttpRequest(r);
  EXPECT_EQ(resp.body, "reply");
  RecordedRequest req = Only();
  EXPECT_EQ(req.target, "http://platform.example/yui.ashx");
  const std::vector<std::string> expected = {
      "Host: platform.example", "Proxy-Authorization: Basic dXNlcjpwdw==", "Cookie: a=1", "X-A: 1"};
  EXPECT_EQ(req.headerLines, expected);

  // Credentials for the server are not sent ahead of a challenge.
  fp.ClearRequests();
  r.proxyFlag = 0;
  SendHttpRequest(r);
  EXPECT_FALSE(Only().Header("Proxy-Authorization"));
}

TEST_F(HttpRequestTest, ABorrowedRequestObjectServesSeveralExchanges) {
  // One object is lent to three exchanges that alternate GET and POST, and all three reach the
  // platform.
  HttpRequestObject object;
  for (int i = 0; i < 3; ++i) {
    HttpRequest r;
    r.url = fp.url();
    r.requestObject = &object;
    r.method = i % 2;
    EXPECT_EQ(SendHttpRequest(r).body, "reply");
  }
  EXPECT_EQ(fp.RequestCount(), 3u);
}

}  // namespace
