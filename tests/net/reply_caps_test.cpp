// What the transport refuses to take: bodies and headers over their caps, and redirects that
// leave the request's origin. Both request facilities share the transport; each case runs
// through the one the program uses for that kind of answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "net/connection_request.h"
#include "net/http_request.h"
#include "net/reply_caps.h"
#include "support/fake_platform.h"
#include "support/streaming_server.h"

using namespace sms::net;

namespace {

using namespace std::chrono_literals;

enum class Facility { Reply, Picture };

struct Outcome {
  std::string body;
  std::string headers;
  int status = 0;  // the reply facility's status; the picture facility reports none
};

// Runs the exchange on another thread so a hang fails the test instead of stalling it.
Outcome Fetch(Facility facility, const std::string& url, int method = 0,
              const std::string& body = {}) {
  auto done = std::async(std::launch::async, [&] {
    Outcome out;
    if (facility == Facility::Reply) {
      HttpRequest r;
      r.url = url;
      r.method = method;
      r.byteBody = body;
      HttpResponse resp = SendHttpRequest(r);
      out.body = std::move(resp.body);
      out.headers = std::move(resp.returnedHeaders);
      out.status = resp.statusCode;
    } else {
      ConnectionRequest r;
      r.url = url;
      r.method = method;
      r.byteBody = body;
      ConnectionResponse resp = SendConnectionRequest(r);
      out.body = std::move(resp.body);
      out.headers = std::move(resp.returnedHeaders);
    }
    return out;
  });
  if (done.wait_for(60s) != std::future_status::ready) {
    ADD_FAILURE() << "the exchange did not end";
    std::abort();
  }
  return done.get();
}

const char* Name(Facility f) {
  return f == Facility::Reply ? "reply" : "picture";
}

TEST(ReplyCapsTest, BodiesUpToTheCapArriveWholeAndOneByteMoreIsNoAnswer) {
  StreamingServer server;
  for (Facility facility : {Facility::Reply, Facility::Picture}) {
    const std::size_t cap = facility == Facility::Reply ? kMaxReplyBytes : kMaxPictureBytes;
    for (const char* framing : {"length", "close", "chunked"}) {
      for (std::size_t size : {cap, cap + 1}) {
        SCOPED_TRACE(std::string(Name(facility)) + " " + framing + " " + std::to_string(size));
        const std::string url = server.base() + "/" + framing + "/" + std::to_string(size);
        Outcome out = Fetch(facility, url);
        if (size <= cap) {
          EXPECT_EQ(out.body.size(), size);
          EXPECT_NE(out.headers, "");
          if (facility == Facility::Reply) {
            EXPECT_EQ(out.status, 200);
          }
        } else {
          EXPECT_EQ(out.body, "");
          EXPECT_EQ(out.headers, "");
          EXPECT_EQ(out.status, 0);
        }
      }
    }
  }
}

TEST(ReplyCapsTest, AHugeReplyIsAbandonedEarlyNotReadToTheEnd) {
  constexpr std::size_t kHuge = std::size_t{50} << 20;
  for (const char* framing : {"length", "close", "chunked"}) {
    SCOPED_TRACE(framing);
    // A server of its own per case, so its count holds this exchange alone.
    StreamingServer server;
    Outcome out = Fetch(Facility::Reply, server.base() + "/" + framing + "/" + std::to_string(kHuge), 1,
                        "{\"act\":\"X\"}");
    EXPECT_EQ(out.body, "");
    EXPECT_EQ(out.status, 0);
    // What the server got rid of before the client hung up: the cap, plus what the two
    // sockets' buffers swallowed; nowhere near the whole reply.
    EXPECT_LT(server.BytesSent(), kHuge / 2);
  }
}

TEST(ReplyCapsTest, ResponseHeadersOverTheirCapAreNoAnswer) {
  StreamingServer server;
  for (Facility facility : {Facility::Reply, Facility::Picture}) {
    // About 1000 bytes a line.
    for (std::size_t lines : {std::size_t{20}, kMaxResponseHeaderBytes / 1000 + 1}) {
      SCOPED_TRACE(std::string(Name(facility)) + " " + std::to_string(lines));
      Outcome out = Fetch(facility, server.base() + "/headers/" + std::to_string(lines));
      const bool fits = lines * 1000 < kMaxResponseHeaderBytes;
      EXPECT_EQ(out.headers.find("X-Filler-0: hhh") != std::string::npos, fits);
      if (facility == Facility::Reply) {
        EXPECT_EQ(out.status, fits ? 200 : 0);
      }
    }
  }
}

// The redirect statuses and what the repeated request carries on the same origin: 307 and
// 308 repeat the POST with its body, the others turn it into a GET without one.
TEST(RedirectTest, SameOriginRedirectsAreFollowedWithTheRightMethod) {
  FakePlatform fp;
  fp.Reply("/new", "moved here");
  const struct {
    int status;
    const char* method;
    const char* body;
  } cases[] = {{301, "GET", ""},
               {302, "GET", ""},
               {303, "GET", ""},
               {307, "POST", "secret=1"},
               {308, "POST", "secret=1"}};
  for (Facility facility : {Facility::Reply, Facility::Picture}) {
    for (const auto& c : cases) {
      // Relative and absolute forms of the same origin (host letter case does not matter).
      for (std::string location : {std::string("/new"), "http://127.0.0.1:" + std::to_string(fp.port()) + "/new",
                                   "HTTP://127.0.0.1:" + std::to_string(fp.port()) + "/new"}) {
        SCOPED_TRACE(std::string(Name(facility)) + " " + std::to_string(c.status) + " " + location);
        fp.ClearRequests();
        fp.ClearReplies();
        fp.Reply("/new", "moved here");
        fp.Reply("/old", FakeReply::Redirect(location, c.status));
        Outcome out = Fetch(facility, fp.base() + "/old", 1, "secret=1");
        EXPECT_EQ(out.body, "moved here");
        auto moved = fp.Requests("/new");
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0].method, c.method);
        EXPECT_EQ(moved[0].body, c.body);
      }
    }
  }
}

TEST(RedirectTest, ARedirectOffTheOriginIsNoAnswerAndNothingGoesThere) {
  FakePlatform fp;
  FakePlatform other;
  other.Default(FakeReply::Text("elsewhere"));
  fp.Default(FakeReply::Text("should not be asked"));
  const std::string port = std::to_string(fp.port());
  const std::string elsewhere[] = {
      other.base() + "/new",                  // another port
      "http://localhost:" + port + "/new",    // another host name, same port
      "https://127.0.0.1:" + port + "/new",   // another scheme
      "ftp://127.0.0.1:" + port + "/new",     // not even HTTP
  };
  for (Facility facility : {Facility::Reply, Facility::Picture}) {
    for (int status : {302, 307}) {
      for (const std::string& location : elsewhere) {
        SCOPED_TRACE(std::string(Name(facility)) + " " + std::to_string(status) + " " + location);
        fp.ClearRequests();
        fp.ClearReplies();
        fp.Reply("/old", FakeReply::Redirect(location, status));
        Outcome out = Fetch(facility, fp.base() + "/old", 1, "password=cipher");
        EXPECT_EQ(out.body, "");
        EXPECT_EQ(out.headers, "");
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(fp.RequestCount(), 1u);
        EXPECT_EQ(other.RequestCount(), 0u);
      }
    }
  }
}

TEST(RedirectTest, AnEndlessChainOnTheOriginEndsAsNoAnswer) {
  FakePlatform fp;
  fp.Reply("/loop", FakeReply::Redirect("/loop", 302));
  Outcome out = Fetch(Facility::Reply, fp.base() + "/loop");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.headers, "");
  EXPECT_EQ(fp.RequestCount(), static_cast<std::size_t>(kMaxRedirects) + 1);
}

}  // namespace
