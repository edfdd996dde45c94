#pragma once
// The simulator's HTTP/1.1 server. Any process on the machine can reach the simulator, so the
// server is built to stay available to real clients whatever other connections do:
//
// - one event thread reads every connection without blocking; a worker only ever sees a request
//   that has arrived whole, so connections that send slowly or nothing at all cannot take the
//   workers away from real requests;
// - a request's head and body must arrive within one overall deadline (not a per-read time-out,
//   which a client sending one byte at a time never trips), and a connection that sends nothing
//   is dropped after an idle time;
// - a body, chunked or not, is refused as soon as it passes the size limit, before it is kept.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform_sim {

struct HttpRequest {
  std::string method;
  std::string path;                            // without the query
  std::map<std::string, std::string> params;   // the query's parameters, decoded
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  // The value of a header (name in any case), empty when absent.
  std::string Header(const std::string& name) const;
  std::string Param(const std::string& name) const;
};

// How a reply leaves the server. Anything but kWhole is a fault put on purpose, for clients to
// be tried against.
enum class Delivery {
  kWhole,            // the reply, then keep-alive or close as the request asked
  kNoReply,          // close the connection without writing anything
  kCutBody,          // the head (with the full length) and part of the body, then close
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  Delivery delivery = Delivery::kWhole;
  // The reply is held back this long after it is ready; the connection waits meanwhile
  // without holding a worker.
  int delay_ms = 0;
};

struct HttpLimits {
  size_t max_head_bytes = 16 * 1024;
  size_t max_body_bytes = 256 * 1024;
  // From a request's first byte until its last: a client that has not sent the whole request by
  // then is cut off.
  int request_deadline_ms = 10000;
  // A connection that has not started a request this long after it opened or after its last
  // reply is closed.
  int idle_timeout_ms = 5000;
  // A reply the client does not read within this time is abandoned with its connection.
  int write_deadline_ms = 10000;
  // Open connections at most; past it the longest-idle connection makes room for a new one.
  size_t max_connections = 4096;
  int workers = 8;
};

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  HttpServer(HttpLimits limits, Handler handler);
  ~HttpServer();  // stops
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The body of the replies the server makes itself (a refused head or body, a failed handler).
  void SetErrorBody(std::function<std::string(int status)> body);
  // Binds and listens; port 0 lets the system pick. False with a reason when the address cannot
  // be bound.
  bool Bind(const std::string& host, int port, std::string* error);
  int Port() const;
  // Starts the event thread and the workers. Connections are accepted from then on.
  void Start();
  // Closes the listening socket and every connection; requests being answered finish first.
  void Stop();

  struct Counters {
    std::uint64_t served = 0;         // replies written completely
    std::uint64_t dropped_slow = 0;   // requests cut off at their deadline
    std::uint64_t dropped_idle = 0;   // connections closed for sending nothing
    std::uint64_t refused_large = 0;  // heads or bodies refused for their size
  };
  Counters GetCounters() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform_sim
