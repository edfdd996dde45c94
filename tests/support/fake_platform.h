// A loopback stand-in for the platform that records every raw request and answers from a
// script. It reads requests off the socket itself, so header order and exact bytes are
// visible to tests.
//
//   FakePlatform fp;                         // listens on 127.0.0.1, port picked by the OS
//   fp.Reply("Login", "1|...");              // queue a reply for an act
//   SetApiEndpoint(fp.url());                // http://127.0.0.1:<port>/yui.ashx
//   ... run the code under test ...
//   auto req = fp.WaitForRequest("Login");   // waits with a deadline
//   EXPECT_EQ(req->Field("Name"), "abc");
//
// Each connection carries one request (bodies by Content-Length) and is closed after the
// answer. Replies for one key are used in order; the last one keeps answering. A key is the act of
// the request body, or else the request path ("/pay.png"). Unscripted requests get a 404
// with an empty body.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct RecordedRequest {
  std::string method;                    // "POST"
  std::string target;                    // "/yui.ashx?x=1"
  std::string version;                   // "HTTP/1.1"
  std::vector<std::string> headerLines;  // raw lines in arrival order, without CR LF
  std::string body;                      // raw body bytes
  std::string raw;                       // the whole request as received
  std::string act;                       // act member of the body, empty when none

  // Names of the header lines, in order.
  std::vector<std::string> HeaderNames() const;
  // Value of the first header of that name (case-insensitive), leading blanks removed;
  // nullopt when absent.
  std::optional<std::string> Header(std::string_view name) const;
  // The body as JSON with every escape undone: GBK bytes read as GBK, %XX and \uXXXX
  // decoded. Null when it does not parse.
  nlohmann::ordered_json Json() const;
  // A member of Json() as text; empty when absent or not a string.
  std::string Field(std::string_view name) const;
};

struct FakeReply {
  int status = 200;
  std::string body;  // bytes, sent as they are
  // Extra response headers in order, e.g. {"Set-Cookie", "s=1; path=/"}.
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};  // wait before answering
  enum class Fault {
    None,
    DropBeforeReply,  // close the connection without answering
    DropMidBody,      // announce the full length, send half the body, close
    NeverAnswer,      // keep the connection open and silent until the server stops
  } fault = Fault::None;

  static FakeReply Text(std::string body, int status = 200);
  static FakeReply Redirect(std::string location, int status = 302);
  static FakeReply Dropped(Fault fault);
};

class FakePlatform {
 public:
  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  std::uint16_t port() const { return port_; }
  std::string base() const;  // "http://127.0.0.1:<port>"
  std::string url() const;   // base() + "/yui.ashx"

  // Queues a reply for a key (an act, or a path starting with "/").
  void Reply(std::string key, std::string body);
  void Reply(std::string key, FakeReply reply);
  // Computes each reply from the request; replaces queued replies for that key.
  void Handle(std::string key, std::function<FakeReply(const RecordedRequest&)> handler);
  // Reply for requests no key matches (instead of the 404).
  void Default(FakeReply reply);
  void ClearReplies();

  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> Requests(std::string_view act) const;
  std::size_t RequestCount() const;
  void ClearRequests();

  // Waits until at least `count` requests have arrived in all; false at the deadline.
  bool WaitForRequests(std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits for the n-th (0-based) request with this act (or path) and returns it.
  std::optional<RecordedRequest> WaitForRequest(
      std::string_view key, std::size_t n = 0,
      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
};

// Undoes the platform escaping of a request body: GBK bytes to UTF-8, %XX to the Latin-1
// character, then \uXXXX by the JSON reader. Exposed for tests of the escaping itself.
nlohmann::ordered_json DecodeRequestBody(std::string_view body);
