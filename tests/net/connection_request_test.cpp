/*
 * Checks SendConnectionRequest against a local FakePlatform: which headers it completes and in
 * what order, how cookie text becomes a Cookie line, which body goes out, how redirects and
 * returned cookies are handled, and that failed exchanges give an empty body. Each test fills a
 * ConnectionRequest, sends it and reads the single recorded request back through Only, comparing
 * exact wire lines. Host is always the first header line, and Content-Length, when sent, the last.
 * The call also rewrites the request's own header text, which some tests check after the send.
 */
#include "net/connection_request.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "support/fake_platform.h"

using namespace sms::net;

namespace {

using namespace std::chrono_literals;

// These headers already carry Content-Type and User-Agent, so neither default is added when they
// are given.
const char kPlatformHeaders[] =
    "Content-Type: text/html;application/orbclient\r\n"
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)";
// The User-Agent added when the caller names none; it differs from the one in kPlatformHeaders.
const char kClassicAgent[] = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// The exchange runs on another thread with a 30 second bound. On a hang the test aborts, because
// the std::async future would otherwise block in its destructor waiting for the stuck thread.
ConnectionResponse SendBounded(ConnectionRequest& request) {
  auto done = std::async(std::launch::async, [&] { return SendConnectionRequest(request); });
  if (done.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << "the exchange did not end";
    std::abort();
  }
  return done.get();
}

class ConnectionRequestTest : public ::testing::Test {
 protected:
  // When nothing was recorded the size check fails and a default RecordedRequest comes back, so
  // later checks fail instead of reading past the end.
  RecordedRequest Only() {
    auto all = fp.Requests();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? RecordedRequest{} : all.front();
  }
  // The Host line carries the FakePlatform's loopback address and the port it listens on.
  std::string Host() const { return "Host: 127.0.0.1:" + std::to_string(fp.port()); }
  FakePlatform fp;
};

TEST_F(ConnectionRequestTest, CaptchaPostCarriesThePlatformHeadersAndCookieLine) {
  // The picture contains NUL bytes, so its length of 16 is given explicitly and the body is
  // compared with == to prove binary bytes come back intact.
  const std::string picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  fp.Reply("verifyCode", picture);
  ConnectionRequest r;
  r.url = fp.url();
  r.method = 1;
  r.cookies = "Cookie: a=1704135845007;b=clit;c=exe;d=";
  r.headers = kPlatformHeaders;
  r.byteBody = R"({"act":"verifyCode","verifyCodeID":"0123abcd"})";
  ConnectionResponse resp = SendConnectionRequest(r);

  EXPECT_TRUE(resp.body == picture);
  RecordedRequest req = Only();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/yui.ashx");
  // Order on the wire: Host, the caller's lines, the added Accept, Referer (the request URL
  // itself) and Accept-Language, then the Cookie line, and Content-Length last.
  const std::vector<std::string> expected = {
      Host(),
      "Content-Type: text/html;application/orbclient",
      "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)",
      "Accept: */*",
      "Referer: " + fp.url(),
      "Accept-Language: zh-cn",
      "Cookie: a=1704135845007;b=clit;c=exe;d=",
      "Content-Length: " + std::to_string(r.byteBody.size())};
  EXPECT_EQ(req.headerLines, expected);
  EXPECT_EQ(req.body, R"({"act":"verifyCode","verifyCodeID":"0123abcd"})");
  // The request's header text is rewritten in place with the completed headers and the cookie line
  // appended, but without Host or Content-Length.
  EXPECT_EQ(r.headers, std::string(kPlatformHeaders) + "\r\nAccept: */*\r\nReferer: " + fp.url() +
                           "\r\nAccept-Language: zh-cn\r\nCookie: a=1704135845007;b=clit;c=exe;d=");
}

TEST_F(ConnectionRequestTest, PictureGetSendsDefaultsAndTheClassicUserAgentWithoutABody) {
  fp.Reply("/pay.png", "PICTURE");
  ConnectionRequest r;
  r.url = fp.base() + "/pay.png";
  // A GET sends no body, so this text never reaches the wire and the raw request ends at the blank
  // line.
  r.textBody = "ignored for GET";
  ConnectionResponse resp = SendConnectionRequest(r);

  EXPECT_EQ(resp.body, "PICTURE");
  EXPECT_EQ(resp.returnedHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(resp.returnedHeaders.substr(resp.returnedHeaders.size() - 4), "\r\n\r\n");
  RecordedRequest req = Only();
  EXPECT_EQ(req.method, "GET");
  const std::vector<std::string> expected = {Host(), "Accept: */*", "Referer: " + r.url,
                                             "Accept-Language: zh-cn", kClassicAgent};
  EXPECT_EQ(
      req.raw, "GET /pay.png HTTP/1.1\r\n" + [&] {
        std::string head;
        for (const auto& line : expected) head += line + "\r\n";
        return head;
      }() + "\r\n");
}

TEST_F(ConnectionRequestTest, HeaderAndCookieRules) {
  struct Case {
    const char* what;
    int method;
    std::optional<std::string> cookies;
    std::string headers;
    bool complete;
    // Even with completeHeaders false the classic agent is added unless the caller names a
    // User-Agent. An empty cookie string sends no Cookie line here, and a bare "a=1; b=2" gets the
    // Cookie: prefix. Only the POST completion case adds the form Content-Type.
    std::vector<std::string> sent;  // after Host, before Content-Length
  };
  const Case cases[] = {
      {"cookie line kept",
       0,
       "Cookie: a=1",
       "X-A: 1",
       false,
       {"X-A: 1", "Cookie: a=1", kClassicAgent}},
      {"cookie prefixed",
       0,
       "a=1; b=2",
       "X-A: 1",
       false,
       {"X-A: 1", "Cookie: a=1; b=2", kClassicAgent}},
      {"empty cookie sends none", 0, "", "X-A: 1", false, {"X-A: 1", kClassicAgent}},
      {"user agent of the caller",
       0,
       std::nullopt,
       "user-agent: Tool/1\r\nx-b: 2",
       false,
       {"User-Agent: Tool/1", "X-B: 2"}},
      {"post completion",
       1,
       std::nullopt,
       "",
       true,
       {"Accept: */*", "Referer: " + fp.url(), "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded", kClassicAgent}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fp.ClearRequests();
    ConnectionRequest r;
    r.url = fp.url();
    r.method = c.method;
    r.cookies = c.cookies;
    r.headers = c.headers;
    r.completeHeaders = c.complete;
    SendConnectionRequest(r);
    RecordedRequest req = Only();
    std::vector<std::string> sent;
    // Starting at 1 skips Host, and Content-Length is dropped because its value depends on the
    // method.
    for (std::size_t i = 1; i < req.headerLines.size(); ++i)
      if (req.headerLines[i].rfind("Content-Length:", 0) != 0) sent.push_back(req.headerLines[i]);
    EXPECT_EQ(sent, c.sent);
  }
}

TEST_F(ConnectionRequestTest, PostSendsTheTextBodyWhenNoBytesAreGiven) {
  ConnectionRequest r;
  r.url = fp.url();
  r.method = 1;
  r.textBody = "text body";
  SendConnectionRequest(r);
  EXPECT_EQ(Only().body, "text body");
}

TEST_F(ConnectionRequestTest, FollowsRedirectsUnlessToldAndReturnsTheFinalHeaders) {
  FakeReply moved = FakeReply::Redirect("/new");
  moved.headers.emplace_back("Set-Cookie", "r=1; path=/");
  fp.Reply("/old", moved);
  FakeReply arrived = FakeReply::Text("new body");
  arrived.headers.emplace_back("Set-Cookie", "n=2");
  fp.Reply("/new", arrived);

  ConnectionRequest follow;
  follow.url = fp.base() + "/old";
  follow.cookies = "Cookie: n=0; k=7";
  ConnectionResponse resp = SendConnectionRequest(follow);
  EXPECT_EQ(resp.body, "new body");
  EXPECT_EQ(resp.returnedHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  // The final reply's n=2 replaces the sent n=0 while k=7 stays; r=1, set by the redirect hop, is
  // not in the result.
  EXPECT_EQ(resp.returnedCookies, "n=2; k=7");

  fp.ClearRequests();
  ConnectionRequest stay;
  stay.url = fp.base() + "/old";
  stay.noRedirect = true;
  resp = SendConnectionRequest(stay);
  EXPECT_EQ(resp.body, "");
  EXPECT_EQ(resp.returnedHeaders.rfind("HTTP/1.1 302 Found\r\n", 0), 0u);
  // Without following, the 302's own headers come back and its cookie appears without the path
  // attribute.
  EXPECT_EQ(resp.returnedCookies, "r=1");
  EXPECT_EQ(fp.Requests().size(), 1u);
}

TEST_F(ConnectionRequestTest, FailuresGiveNoBytes) {
  // The FakePlatform is destroyed when its scope ends, so the port it held is left with nothing
  // listening.
  int closedPort;
  {
    FakePlatform gone;
    closedPort = gone.port();
  }
  struct Case {
    const char* what;
    std::string url;
    std::optional<FakeReply::Fault> fault;
  };
  const Case cases[] = {
      {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/x", std::nullopt},
      {"no host", "http:///x", std::nullopt},
      {"dropped mid-body", fp.url(), FakeReply::Fault::DropMidBody},
      {"never answers", fp.url(), FakeReply::Fault::NeverAnswer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fault case switches the platform's default reply to the fault; the first two cases never
    // reach it.
    if (c.fault) fp.Default(FakeReply::Dropped(*c.fault));
    ConnectionRequest r;
    r.url = c.url;
    // A one second timeout keeps the never-answer case far inside SendBounded's 30 second bound.
    r.timeoutSeconds = 1;
    ConnectionResponse resp = SendBounded(r);
    EXPECT_EQ(resp.body, "");
  }
}

}  // namespace
