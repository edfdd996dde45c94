// The simulator's HTTP server read from raw bytes: framing (lengths, chunks, pipelining,
// keep-alive), the refusals it makes itself, and the connections it ends.

#include "http_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

using platform_sim::HttpLimits;
using platform_sim::HttpRequest;
using platform_sim::HttpResponse;
using platform_sim::HttpServer;

namespace {

// Answers "<method> <path> id=<id> [<body>]"; the path /throw makes the handler fail.
HttpResponse Echo(const HttpRequest& req) {
  // Throwing drives the server's own failure path, which the tests expect to answer 500.
  if (req.path == "/throw") throw std::runtime_error("handler failed");
  HttpResponse res;
  // Param returns the decoded query value, so "x%20y" arrives as "x y", and a missing parameter
  // gives an empty string.
  res.body = req.method + " " + req.path + " id=" + req.Param("id") + " [" + req.body + "]";
  return res;
}

// Small limits let single requests cross them: a 1024-byte head, a 64-byte body and one second for
// both the request deadline and idle time. Error bodies read "error <status>", so replies can be
// compared byte for byte.
class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HttpLimits limits;
    limits.max_head_bytes = 1024;
    limits.max_body_bytes = 64;
    limits.request_deadline_ms = 1000;
    limits.idle_timeout_ms = 1000;
    server_ = std::make_unique<HttpServer>(limits, Echo);
    server_->SetErrorBody([](int status) { return "error " + std::to_string(status); });
    ASSERT_TRUE(server_->Bind("127.0.0.1", 0, nullptr));
    server_->Start();
  }

  // Sends the bytes on a new connection, then reads until the server closes it or five seconds
  // pass without data.
  std::string Exchange(const std::string& bytes) const {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server_->Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd);
      return "<no connection>";
    }
    // Five seconds outlasts the server's one-second limits, so a server close normally ends the
    // read before this timeout does.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[4096];
    for (;;) {
      ssize_t r = recv(fd, buf, sizeof buf, 0);
      if (r <= 0) break;
      out.append(buf, static_cast<size_t>(r));
    }
    close(fd);
    return out;
  }

  std::unique_ptr<HttpServer> server_;
};

// The exact bytes expected back, whose Connection header must match whether the server ends the
// connection after this reply.
std::string Reply(int status, const char* reason, const std::string& body, bool close) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) +
         (close ? "\r\nConnection: close\r\n\r\n" : "\r\nConnection: keep-alive\r\n\r\n") + body;
}

TEST_F(HttpServerTest, FramesRequestsAndRefusesWhatItCannotRead) {
  const std::string close = "Connection: close\r\n";
  struct Case {
    const char* what;
    std::string request;
    std::string reply;
  };
  // Each case runs on its own connection and the whole reply is compared. For chunks, "3;x=1" plus
  // "abc" and "2" plus "de" give "abcde" with the extension and trailer dropped. Past the limit,
  // 0x20 (32 bytes) fits in 64, but announcing 0x21 more (33) would make 65, so 413 comes before
  // that data.
  const Case cases[] = {
      {"length", "POST /a?id=x%20y&z HTTP/1.1\r\nContent-Length: 5\r\n" + close + "\r\nhello",
       Reply(200, "OK", "POST /a id=x y [hello]", true)},
      {"chunks with an extension and a trailer",
       "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n" + close +
           "\r\n3;x=1\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\n",
       Reply(200, "OK", "POST /a id= [abcde]", true)},
      {"two requests in one write, answered in order",
       "GET /1 HTTP/1.1\r\n\r\nGET /2 HTTP/1.1\r\n" + close + "\r\n",
       Reply(200, "OK", "GET /1 id= []", false) + Reply(200, "OK", "GET /2 id= []", true)},
      {"HTTP/1.0 closes by default", "GET /x HTTP/1.0\r\n\r\n",
       Reply(200, "OK", "GET /x id= []", true)},
      {"100-continue",
       "POST /c HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 1\r\n" + close + "\r\nz",
       "HTTP/1.1 100 Continue\r\n\r\n" + Reply(200, "OK", "POST /c id= [z]", true)},
      {"a failing handler", "GET /throw HTTP/1.1\r\n" + close + "\r\n",
       Reply(500, "Internal Server Error", "error 500", true)},
      {"no version", "GET /\r\n\r\n", Reply(400, "Bad Request", "error 400", true)},
      {"unknown version", "GET / HTTP/2.0\r\n\r\n", Reply(400, "Bad Request", "error 400", true)},
      {"header without a colon", "GET / HTTP/1.1\r\nbroken\r\n\r\n",
       Reply(400, "Bad Request", "error 400", true)},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
       Reply(400, "Bad Request", "error 400", true)},
      {"length and chunks",
       "POST / HTTP/1.1\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n",
       Reply(400, "Bad Request", "error 400", true)},
      {"unknown coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n",
       Reply(400, "Bad Request", "error 400", true)},
      {"length not a number", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
       Reply(400, "Bad Request", "error 400", true)},
      {"chunk size not hex", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       Reply(400, "Bad Request", "error 400", true)},
      {"chunk without its line end",
       "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\naXY",
       Reply(400, "Bad Request", "error 400", true)},
      {"length past the limit", "POST / HTTP/1.1\r\nContent-Length: 65\r\n\r\n",
       Reply(413, "Payload Too Large", "error 413", true)},
      {"chunks past the limit",
       "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + std::string(32, 'a') +
           "\r\n21\r\n",
       Reply(413, "Payload Too Large", "error 413", true)},
      {"head past the limit", "GET / HTTP/1.1\r\nX: " + std::string(2000, 'h') + "\r\n\r\n",
       Reply(431, "Request Header Fields Too Large", "error 431", true)},
  };
  for (const Case& c : cases) EXPECT_EQ(Exchange(c.request), c.reply) << c.what;
  // At least the two 413 cases and the 431 case are counted as oversized refusals.
  EXPECT_GE(server_->GetCounters().refused_large, 3u);
}

// A 10-byte body with only 3 bytes sent and a head that never ends both miss the one-second
// deadline, giving two slow drops. A connection that sends nothing is an idle drop.
TEST_F(HttpServerTest, EndsRequestsThatDoNotArriveInTimeAndSilentConnections) {
  // Each returns once the server closes the connection; nothing is answered.
  EXPECT_EQ(Exchange("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"), "");
  EXPECT_EQ(Exchange("GET / HTTP/1.1\r\n"), "");
  EXPECT_EQ(Exchange(""), "");
  auto counters = server_->GetCounters();
  EXPECT_EQ(counters.dropped_slow, 2u);
  EXPECT_EQ(counters.dropped_idle, 1u);
  // A kept-alive connection gets its reply and is then closed for idling.
  EXPECT_EQ(Exchange("GET /k HTTP/1.1\r\n\r\n"), Reply(200, "OK", "GET /k id= []", false));
  EXPECT_EQ(server_->GetCounters().dropped_idle, 2u);
}

}  // namespace
