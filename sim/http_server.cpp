/*
 * Runs an HTTP/1.1 server with one epoll event thread and a pool of worker threads. The event
 * thread accepts connections, reads each request until its head and body are complete, and queues
 * it as a Job. A worker runs the handler, serializes the reply into a Done entry and wakes the
 * event thread through the eventfd. The event thread then writes that reply, holds it until its
 * send time, or closes the connection. Only the event thread touches each Conn, whose meaning of
 * deadline depends on its Phase and is enforced by Sweep; the two queues and the counters are
 * shared under their own mutexes.
 */
#include "http_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform_sim {
namespace {

// Monotonic milliseconds, so deadlines do not move when the wall clock is changed.
std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The unsigned char cast keeps tolower defined for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips only spaces and tabs, the blanks allowed around a header value or a chunk size.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

const char* StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    default:
      // Any status not listed still gets a well-formed status line, with this generic phrase.
      return "Status";
  }
}

// Accepts either case; -1 is what every caller treats as a refusal.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes a path or query piece: "a%2Fb+c" gives "a/b c". A '%' without two hex digits after it is
// kept as it is, so "50%" stays "50%".
std::string UrlDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 &&
               HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Serialize(const HttpResponse& res, bool close) {
  std::string out =
      "HTTP/1.1 " + std::to_string(res.status) + " " + StatusText(res.status) + "\r\n";
  out += "Content-Type: " + res.content_type + "\r\n";
  // Always the full body size; kCutBody relies on this when it later trims the body but keeps the
  // head.
  out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
  out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  out += res.body;
  return out;
}

enum class Phase {
  kIdle,      // between requests: waiting for the first byte
  kHead,      // reading the request line and headers
  kBody,      // reading the body
  kHandling,  // a worker has the request
  kDelayed,   // the reply is ready but held back until the deadline
  kWriting,   // writing the reply
  kLinger,    // reply written, connection closing: unread input is drained, then closed
};

// kSize reads a size line, kData copies that many bytes, kDataEnd expects the CRLF after them, and
// kTrailer reads trailer lines until an empty one.
enum class ChunkStep { kSize, kData, kDataEnd, kTrailer };

// The deadline means the idle timeout in kIdle, the whole-request deadline in kHead and kBody, the
// send time in kDelayed, the write deadline in kWriting and the end of lingering in kLinger; it is
// ignored in kHandling.
struct Conn {
  int fd = -1;
  // Tells a connection apart from a later one given the same descriptor, so a worker's reply for a
  // closed connection is dropped.
  std::uint64_t id = 0;
  Phase phase = Phase::kIdle;
  std::int64_t deadline = 0;
  // The interest mask last given to epoll, letting SetInterest skip calls that would change
  // nothing.
  std::uint32_t events = 0;
  std::string in;
  size_t scanned = 0;  // how much of `in` was searched for the end of the head
  HttpRequest req;
  bool close_after = false;
  bool chunked = false;
  size_t content_length = 0;
  ChunkStep chunk_step = ChunkStep::kSize;
  size_t chunk_left = 0;
  size_t trailer_bytes = 0;
  // Set when the socket reports an event while a worker has its request; the reply is then
  // discarded and the connection closed.
  bool peer_gone = false;
  std::string out;
  size_t out_off = 0;
  // Bytes read and thrown away while lingering.
  size_t drained = 0;
};

// kDispatched and kClosed both tell the caller to stop reading: the request went to a worker, or
// an error reply is queued and the connection will close.
enum class Parsed { kNeedMore, kDispatched, kClosed };

constexpr int kLingerMs = 2000;
// A closing connection lingers at most two seconds and four MiB of discarded input.
constexpr size_t kMaxLingerBytes = 4 * 1024 * 1024;
// Longest chunk size line, extensions included, accepted while its CRLF has not arrived.
constexpr size_t kMaxChunkLine = 1024;

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  // Header names are stored in lower case, so lowering the looked-up name makes the lookup
  // case-blind.
  auto it = headers.find(Lower(name));
  return it == headers.end() ? std::string() : it->second;
}

std::string HttpRequest::Param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

struct HttpServer::Impl {
  HttpLimits limits;
  Handler handler;
  int listen_fd = -1;
  int port = 0;
  int epoll_fd = -1;
  // An eventfd through which workers and Stop wake the event thread.
  int wake_fd = -1;
  // A descriptor held in reserve so that one more connection can still be accepted and closed when
  // the process runs out of descriptors.
  int spare_fd = -1;
  std::thread io;
  std::vector<std::thread> workers;
  std::atomic<bool> stopping{false};
  bool started = false;

  // Touched by the event thread only.
  std::unordered_map<int, Conn> conns;
  std::uint64_t next_id = 1;

  struct Job {
    int fd;
    std::uint64_t id;
    HttpRequest req;
    bool close;
  };
  struct Done {
    int fd;
    std::uint64_t id;
    std::string bytes;
    bool close;
    bool no_reply;        // close without writing
    std::int64_t send_at;  // steady ms; 0 = at once
  };
  std::mutex jobs_mutex;
  std::condition_variable jobs_cv;
  std::deque<Job> jobs;
  std::mutex done_mutex;
  std::deque<Done> done;

  mutable std::mutex counters_mutex;
  Counters counters;

  // Takes a pointer to a Counters member so every caller names its counter under the one lock.
  void Count(std::uint64_t Counters::*field) {
    std::lock_guard<std::mutex> lock(counters_mutex);
    ++(counters.*field);
  }

  void SetInterest(Conn& c, std::uint32_t events) {
    if (c.events == events) return;
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = c.fd;
    // With interest 0, epoll still reports errors and hang-ups.
    epoll_ctl(epoll_fd, EPOLL_CTL_MOD, c.fd, &ev);
    c.events = events;
  }

  void Close(int fd) {
    // Removed from epoll before closing; after this the Conn is erased and any reference to it
    // must not be used.
    epoll_ctl(epoll_fd, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    conns.erase(fd);
  }

  // Makes room by closing the connection that is least likely to be a live client: one that has
  // sent nothing, else the request that has been arriving for the longest.
  bool Evict() {
    Conn* victim = nullptr;
    for (auto& [fd, c] : conns) {
      // Only connections that are idle, lingering or still reading compete; those being handled,
      // delayed or written are never chosen.
      bool idle = c.phase == Phase::kIdle || c.phase == Phase::kLinger;
      bool reading = c.phase == Phase::kHead || c.phase == Phase::kBody;
      if (!idle && !reading) continue;
      if (victim == nullptr) {
        victim = &c;
        continue;
      }
      bool victim_idle = victim->phase == Phase::kIdle || victim->phase == Phase::kLinger;
      // An idle or lingering connection beats any reading one; between two of the same kind the
      // earlier deadline wins, e.g. 700 over 900.
      if ((idle && !victim_idle) || (idle == victim_idle && c.deadline < victim->deadline))
        victim = &c;
    }
    if (victim == nullptr) return false;
    Count(victim->phase == Phase::kIdle ? &Counters::dropped_idle : &Counters::dropped_slow);
    Close(victim->fd);
    return true;
  }

  void AcceptAll() {
    // Accepts until the backlog is empty, since one readiness report may stand for many waiting
    // connections.
    for (;;) {
      int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        // These concern one attempt only; the next connection may still be accepted.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE) {
          if (Evict()) continue;
          // Nothing to give up: accept with the spare descriptor and close at once, so that the
          // waiting connection is answered (refused) rather than left to spin the loop.
          if (spare_fd >= 0) {
            ::close(spare_fd);
            // Closing the spare freed one descriptor; this accept uses it, closes the connection
            // at once, then reopens the spare. A failed reopen leaves spare_fd negative and this
            // path unused.
            int refused = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (refused >= 0) ::close(refused);
            spare_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (refused >= 0) continue;
          }
        }
        return;  // EAGAIN, or nothing more to be done now
      }
      // At the limit a newcomer takes an evicted connection's place; with nothing evictable it is
      // closed unserved.
      if (conns.size() >= limits.max_connections && !Evict()) {
        ::close(fd);
        continue;
      }
      int yes = 1;
      // Sends small replies at once instead of waiting for more data to coalesce.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      Conn c;
      c.fd = fd;
      c.id = next_id++;
      c.phase = Phase::kIdle;
      c.deadline = SteadyMs() + limits.idle_timeout_ms;
      c.events = EPOLLIN | EPOLLRDHUP;
      epoll_event ev{};
      ev.events = c.events;
      ev.data.fd = fd;
      // A connection that cannot be registered is closed without being recorded.
      if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0) {
        ::close(fd);
        continue;
      }
      conns.emplace(fd, std::move(c));
    }
  }

  // Queues a reply of the server's own (an error) and closes the connection after it.
  Parsed RespondAndClose(Conn& c, int status, const std::string& body) {
    HttpResponse res;
    res.status = status;
    res.body = body;
    c.out = Serialize(res, true);
    c.out_off = 0;
    c.close_after = true;
    c.phase = Phase::kWriting;
    c.deadline = SteadyMs() + limits.write_deadline_ms;
    SetInterest(c, EPOLLOUT);
    // Write may finish and move to kLinger or close the connection and erase it, so the caller
    // must not touch c afterwards.
    Write(c);
    return Parsed::kClosed;
  }

  // Optional; when unset, the server's own error replies have an empty body.
  std::function<std::string(int)> error_body;

  Parsed Refuse(Conn& c, int status) {
    // Only size refusals are counted; 400 replies are not.
    if (status == 413 || status == 431) Count(&Counters::refused_large);
    return RespondAndClose(c, status, error_body ? error_body(status) : std::string());
  }

  // Reads the head once it is complete. kNeedMore when it has not all arrived.
  Parsed ParseHead(Conn& c) {
    // Resumes the search three bytes before where the last one stopped, so a terminator split
    // across reads is found without rescanning: scanned 100 means searching from 97.
    size_t from = c.scanned > 3 ? c.scanned - 3 : 0;
    size_t end = c.in.find("\r\n\r\n", from);
    if (end == std::string::npos) {
      c.scanned = c.in.size();
      // Without a terminator yet, the head is refused once the buffered bytes pass the limit.
      if (c.in.size() > limits.max_head_bytes) return Refuse(c, 431);
      return Parsed::kNeedMore;
    }
    // The head with its blank line must fit: with a limit of 16384, a terminator at 16381 gives
    // 16385 and is refused.
    if (end + 4 > limits.max_head_bytes) return Refuse(c, 431);
    std::string_view head(c.in.data(), end);
    size_t line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    size_t sp1 = line.find(' ');
    // A request line needs two spaces; with one, sp2 is npos and the request is refused.
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return Refuse(c, 400);
    HttpRequest req;
    req.method = std::string(line.substr(0, sp1));
    std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    // Everything after the second space, so a request line with a third space fails the version
    // check.
    std::string_view version = line.substr(sp2 + 1);
    // Only targets starting with '/' are accepted.
    if (req.method.empty() || target.empty() || target[0] != '/') return Refuse(c, 400);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return Refuse(c, 400);
    size_t q = target.find('?');
    req.path = UrlDecode(target.substr(0, q));
    if (q != std::string_view::npos) {
      std::string_view query = target.substr(q + 1);
      // Pairs split on '&' and each on its first '='; empty pairs such as in "a=1&&b" are skipped,
      // a key without '=' gets an empty value, and a repeated key keeps its last value.
      while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        size_t eq = pair.find('=');
        if (!pair.empty()) {
          req.params[UrlDecode(pair.substr(0, eq))] =
              eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
      }
    }
    bool has_length = false;
    // Header lines begin after the request line's CRLF.
    size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      size_t e = head.find("\r\n", pos);
      if (e == std::string_view::npos) e = head.size();
      std::string_view h = head.substr(pos, e - pos);
      pos = e + 2;
      size_t colon = h.find(':');
      // A line without a colon, or with nothing before it, is refused.
      if (colon == std::string_view::npos || colon == 0) return Refuse(c, 400);
      std::string name = Lower(h.substr(0, colon));
      std::string value(TrimBlanks(h.substr(colon + 1)));
      if (name == "content-length") {
        // Two lengths could be read two ways: refused rather than guessed.
        if (has_length) return Refuse(c, 400);
        has_length = true;
      }
      // For any other repeated header the last value wins.
      req.headers[name] = value;
    }
    // What follows the blank line stays in the buffer as body or as the next request.
    c.in.erase(0, end + 4);
    c.scanned = 0;

    std::string connection = Lower(req.Header("Connection"));
    // HTTP/1.0 stays open only when asked with "keep-alive"; HTTP/1.1 closes only on "close". The
    // whole value is compared, so a list of tokens matches neither.
    c.close_after = version == "HTTP/1.0" ? connection != "keep-alive" : connection == "close";
    std::string te = Lower(req.Header("Transfer-Encoding"));
    c.chunked = false;
    c.content_length = 0;
    if (!te.empty()) {
      // Only a bare "chunked" is accepted, and never together with Content-Length: "gzip, chunked"
      // is refused.
      if (te != "chunked" || has_length) return Refuse(c, 400);
      c.chunked = true;
      c.chunk_step = ChunkStep::kSize;
      c.trailer_bytes = 0;
    } else if (has_length) {
      std::string cl = req.Header("Content-Length");
      // Digits only and at most 15 of them, so stoull cannot overflow or meet a sign or blank.
      if (cl.empty() || cl.size() > 15 || cl.find_first_not_of("0123456789") != std::string::npos) {
        return Refuse(c, 400);
      }
      c.content_length = static_cast<size_t>(std::stoull(cl));
      // Refused on the announced length, before any body byte is kept.
      if (c.content_length > limits.max_body_bytes) return Refuse(c, 413);
    }
    // The interim reply goes out only once the head has been accepted, so a refused request gets
    // its refusal instead.
    if (Lower(req.Header("Expect")) == "100-continue") {
      static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      // The socket's buffer is empty at this point, so the short interim line goes out whole.
      (void)!send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
    }
    c.req = std::move(req);
    // Even a request without a body enters kBody; Parse then dispatches it at once, since the
    // length is 0.
    c.phase = Phase::kBody;
    return Parsed::kNeedMore;
  }

  Parsed ParseChunks(Conn& c) {
    for (;;) {
      switch (c.chunk_step) {
        case ChunkStep::kSize: {
          size_t e = c.in.find("\r\n");
          if (e == std::string::npos) {
            // A size line still without its CRLF past this length is refused rather than buffered
            // further.
            if (c.in.size() > kMaxChunkLine) return Refuse(c, 400);
            return Parsed::kNeedMore;
          }
          std::string_view size_text(c.in.data(), e);
          // Extensions after ';' are dropped: "1A;name=x" gives 26.
          size_text = TrimBlanks(size_text.substr(0, size_text.find(';')));
          // At most 15 hex digits keeps the size below 2^60.
          if (size_text.empty() || size_text.size() > 15) return Refuse(c, 400);
          size_t size = 0;
          for (char ch : size_text) {
            int h = HexDigit(ch);
            if (h < 0) return Refuse(c, 400);
            size = size * 16 + static_cast<size_t>(h);
          }
          c.in.erase(0, e + 2);
          if (size == 0) {
            c.chunk_step = ChunkStep::kTrailer;
          } else {
            // Refused on the announcement, before the chunk's data is kept.
            if (size > limits.max_body_bytes - c.req.body.size()) return Refuse(c, 413);
            c.chunk_left = size;
            c.chunk_step = ChunkStep::kData;
          }
          break;
        }
        case ChunkStep::kData: {
          // Takes whatever of the chunk has arrived; the rest comes with later reads.
          size_t take = std::min(c.chunk_left, c.in.size());
          c.req.body.append(c.in, 0, take);
          c.in.erase(0, take);
          c.chunk_left -= take;
          if (c.chunk_left > 0) return Parsed::kNeedMore;
          c.chunk_step = ChunkStep::kDataEnd;
          break;
        }
        case ChunkStep::kDataEnd:
          if (c.in.size() < 2) return Parsed::kNeedMore;
          // The chunk's data must be followed by exactly CRLF.
          if (c.in.compare(0, 2, "\r\n") != 0) return Refuse(c, 400);
          c.in.erase(0, 2);
          c.chunk_step = ChunkStep::kSize;
          break;
        case ChunkStep::kTrailer: {
          size_t e = c.in.find("\r\n");
          if (e == std::string::npos) {
            // Trailer lines count against the head limit, the unfinished line included.
            if (c.in.size() + c.trailer_bytes > limits.max_head_bytes) return Refuse(c, 431);
            return Parsed::kNeedMore;
          }
          c.trailer_bytes += e + 2;
          if (c.trailer_bytes > limits.max_head_bytes) return Refuse(c, 431);
          c.in.erase(0, e + 2);
          // An empty line ends the trailer; the trailer lines themselves are discarded.
          if (e == 0) return Dispatch(c);
          break;
        }
      }
    }
  }

  Parsed Parse(Conn& c) {
    if (c.phase == Phase::kHead) {
      Parsed p = ParseHead(c);
      // Goes on to the body in the same call only when the head was accepted; a refusal is
      // returned as it is.
      if (p != Parsed::kNeedMore || c.phase != Phase::kBody) return p;
    }
    if (c.phase != Phase::kBody) return Parsed::kNeedMore;
    if (c.chunked) return ParseChunks(c);
    // Bytes past the announced length stay in the buffer for the next request.
    if (c.in.size() < c.content_length) return Parsed::kNeedMore;
    c.req.body.assign(c.in, 0, c.content_length);
    c.in.erase(0, c.content_length);
    return Dispatch(c);
  }

  Parsed Dispatch(Conn& c) {
    c.phase = Phase::kHandling;
    // Nothing more is read until the reply is out; a hang-up is still reported.
    SetInterest(c, 0);
    {
      std::lock_guard<std::mutex> lock(jobs_mutex);
      // The id travels with the job so the reply is matched to this connection and not to a later
      // one on the same descriptor.
      jobs.push_back(Job{c.fd, c.id, std::move(c.req), c.close_after});
    }
    // Reset after the move so the next request starts from an empty one.
    c.req = HttpRequest();
    jobs_cv.notify_one();
    return Parsed::kDispatched;
  }

  void StartNextRequest(Conn& c) {
    c.phase = Phase::kIdle;
    // Back to the idle timeout between requests.
    c.deadline = SteadyMs() + limits.idle_timeout_ms;
    c.scanned = 0;
    SetInterest(c, EPOLLIN | EPOLLRDHUP);
    if (!c.in.empty()) {
      // The client sent its next request before this reply: read it now.
      c.phase = Phase::kHead;
      c.deadline = SteadyMs() + limits.request_deadline_ms;
      // Parse handles its own outcome: it dispatches, refuses, or waits for more bytes from the
      // next read.
      Parse(c);
    }
  }

  void Write(Conn& c) {
    while (c.out_off < c.out.size()) {
      ssize_t w = send(c.fd, c.out.data() + c.out_off, c.out.size() - c.out_off, MSG_NOSIGNAL);
      if (w > 0) {
        c.out_off += static_cast<size_t>(w);
      } else if (w < 0 && errno == EINTR) {
        continue;
      } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // The socket's buffer is full: resume from out_off when it reports room.
        SetInterest(c, EPOLLOUT);
        return;
      } else {
        // A zero or failed send closes the connection; c is gone after this.
        Close(c.fd);
        return;
      }
    }
    // Counted for each reply written whole, the server's own error replies and cut bodies
    // included.
    Count(&Counters::served);
    c.out.clear();
    c.out_off = 0;
    if (c.close_after) {
      // Close gently: the client may still be sending a body we refused, and closing with unread
      // input would reset the connection before it reads the reply.
      shutdown(c.fd, SHUT_WR);
      c.phase = Phase::kLinger;
      c.deadline = SteadyMs() + kLingerMs;
      c.drained = 0;
      // Input still buffered is discarded, not parsed.
      c.in.clear();
      SetInterest(c, EPOLLIN | EPOLLRDHUP);
      return;
    }
    StartNextRequest(c);
  }

  void Read(Conn& c) {
    // Up to 64 KiB per recv; the loop repeats until the socket has no more.
    char buf[65536];
    for (;;) {
      ssize_t r = recv(c.fd, buf, sizeof buf, 0);
      if (r > 0) {
        if (c.phase == Phase::kLinger) {
          c.drained += static_cast<size_t>(r);
          // Lingering input is only counted and dropped; past four MiB the connection is closed
          // outright.
          if (c.drained > kMaxLingerBytes) return Close(c.fd);
          continue;
        }
        if (c.phase == Phase::kIdle) {
          // The deadline runs from the request's first byte and is not extended by later ones.
          c.phase = Phase::kHead;
          c.deadline = SteadyMs() + limits.request_deadline_ms;
        }
        c.in.append(buf, static_cast<size_t>(r));
        Parsed p = Parse(c);
        if (p != Parsed::kNeedMore) return;  // handed over or closing: read no further now
        continue;
      }
      // The peer closed its side: closed in every phase, lingering included.
      if (r == 0) return Close(c.fd);
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      return Close(c.fd);
    }
  }

  void OnEvent(int fd, std::uint32_t events) {
    auto it = conns.find(fd);
    if (it == conns.end()) return;
    Conn& c = it->second;
    // With interest 0 set by Dispatch, the only events reported here are hang-ups and errors.
    if (c.phase == Phase::kHandling) {
      // Hung up while its request is answered: stop watching; closed when the reply is ready.
      c.peer_gone = true;
      epoll_ctl(epoll_fd, EPOLL_CTL_DEL, fd, nullptr);
      return;
    }
    // Hung up while its reply is held back: nobody is left to read it.
    if (c.phase == Phase::kDelayed) return Close(fd);
    if ((events & EPOLLERR) != 0) return Close(fd);
    if (c.phase == Phase::kWriting) {
      // A hang-up also goes through Write, so the send's own result decides whether to close.
      if ((events & (EPOLLOUT | EPOLLHUP)) != 0) Write(c);
      return;
    }
    // Idle, head, body and linger phases all read.
    Read(c);
  }

  void DrainDone() {
    std::uint64_t ignored = 0;
    (void)!read(wake_fd, &ignored, sizeof ignored);
    std::deque<Done> ready;
    {
      std::lock_guard<std::mutex> lock(done_mutex);
      // Takes every finished reply under the lock and handles them without holding it.
      ready.swap(done);
    }
    for (Done& d : ready) {
      auto it = conns.find(d.fd);
      // The connection was closed meanwhile, or its descriptor now belongs to a newer one.
      if (it == conns.end() || it->second.id != d.id) continue;
      Conn& c = it->second;
      if (c.peer_gone || d.no_reply) {
        Close(c.fd);
        continue;
      }
      c.out = std::move(d.bytes);
      c.out_off = 0;
      c.close_after = d.close;
      if (d.send_at > SteadyMs()) {
        // Sweep writes it when its time comes; a client that hangs up first is let go.
        c.phase = Phase::kDelayed;
        c.deadline = d.send_at;
        // Only a hang-up is watched while the reply waits, and OnEvent closes the connection on
        // it.
        SetInterest(c, EPOLLRDHUP);
        continue;
      }
      c.phase = Phase::kWriting;
      c.deadline = SteadyMs() + limits.write_deadline_ms;
      Write(c);
    }
  }

  void Sweep() {
    std::int64_t now = SteadyMs();
    std::vector<int> expired;
    std::vector<int> due;
    for (auto& [fd, c] : conns) {
      // A connection whose request a worker has never expires here.
      if (c.phase == Phase::kHandling || now < c.deadline) continue;
      if (c.phase == Phase::kDelayed) {
        due.push_back(fd);
        continue;
      }
      if (c.phase == Phase::kIdle) Count(&Counters::dropped_idle);
      if (c.phase == Phase::kHead || c.phase == Phase::kBody) Count(&Counters::dropped_slow);
      // Expired writing and lingering connections are closed without being counted.
      expired.push_back(fd);
    }
    // Closed after the scan, since Close erases from the map being iterated.
    for (int fd : expired) Close(fd);
    for (int fd : due) {
      // Due and expired connections are disjoint, so each due one is still in the map.
      Conn& c = conns.at(fd);
      c.phase = Phase::kWriting;
      c.deadline = now + limits.write_deadline_ms;
      Write(c);
    }
  }

  void Loop() {
    epoll_event events[256];
    std::int64_t last_sweep = SteadyMs();
    while (!stopping.load()) {
      // With no connection there is nothing to expire, so the wait has no timeout.
      int timeout = conns.empty() ? -1 : 100;
      int n = epoll_wait(epoll_fd, events, 256, timeout);
      // Any error other than an interrupted wait ends the event thread.
      if (n < 0 && errno != EINTR) break;
      for (int i = 0; i < n; ++i) {
        int fd = events[i].data.fd;
        if (fd == listen_fd) {
          AcceptAll();
        } else if (fd == wake_fd) {
          DrainDone();
        } else {
          OnEvent(fd, events[i].events);
        }
      }
      std::int64_t now = SteadyMs();
      // Sweeps at most every 100 ms, however often events arrive.
      if (now - last_sweep >= 100) {
        Sweep();
        last_sweep = now;
      }
    }
  }

  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(jobs_mutex);
        jobs_cv.wait(lock, [this] { return stopping.load() || !jobs.empty(); });
        // When stopping, workers still take queued jobs and return only once the queue is empty.
        if (jobs.empty()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      HttpResponse res;
      try {
        res = handler(job.req);
      } catch (...) {
        res.status = 500;
        res.body = error_body ? error_body(500) : std::string();
      }
      Done d{job.fd, job.id, {}, job.close, false, 0};
      if (res.delivery == Delivery::kNoReply) {
        d.no_reply = true;
      } else if (res.delivery == Delivery::kCutBody) {
        // The head announces the whole body; half of it arrives before the connection ends.
        d.close = true;
        d.bytes = Serialize(res, true);
        // Keeps the head and half of the body: a 10-byte body is announced as 10 bytes and 5 are
        // written before the close.
        d.bytes.resize(d.bytes.size() - res.body.size() + res.body.size() / 2);
      } else {
        d.bytes = Serialize(res, job.close);
      }
      // The send time is taken when the worker finishes, not when the request arrived.
      if (res.delay_ms > 0) d.send_at = SteadyMs() + res.delay_ms;
      {
        std::lock_guard<std::mutex> lock(done_mutex);
        done.push_back(std::move(d));
      }
      std::uint64_t one = 1;
      (void)!write(wake_fd, &one, sizeof one);
    }
  }
};

HttpServer::HttpServer(HttpLimits limits, Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->handler = std::move(handler);
}

HttpServer::~HttpServer() {
  Stop();
  Impl& s = *impl_;
  // Stop closes the listening socket only when the server was started; otherwise it is closed
  // here.
  if (s.listen_fd >= 0) ::close(s.listen_fd);
  s.listen_fd = -1;
}

void HttpServer::SetErrorBody(std::function<std::string(int status)> body) {
  impl_->error_body = std::move(body);
}

bool HttpServer::Bind(const std::string& host, int port, std::string* error) {
  Impl& s = *impl_;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  // An empty host with AI_PASSIVE binds the wildcard address.
  int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    if (error != nullptr) *error = "cannot bind " + host + ":" + service + ": " + gai_strerror(rc);
    return false;
  }
  // Keeps the latest failure, reported when no address binds.
  std::string why = "no address";
  // The first address that both binds and listens is kept; the rest are not tried.
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    // SO_REUSEADDR only (no SO_REUSEPORT): a quick restart binds, a second server on the port is
    // refused instead of silently sharing its requests.
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
      why = std::strerror(errno);
      ::close(fd);
      continue;
    }
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    // Reads the bound port back, so port 0 reports the one the system chose.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    if (addr.ss_family == AF_INET) s.port = ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6)
      s.port = ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    s.listen_fd = fd;
    break;
  }
  freeaddrinfo(found);
  if (s.listen_fd < 0) {
    if (error != nullptr) *error = "cannot bind " + host + ":" + service + ": " + why;
    return false;
  }
  return true;
}

int HttpServer::Port() const {
  return impl_->port;
}

void HttpServer::Start() {
  Impl& s = *impl_;
  // Runs once, and only after a successful Bind.
  if (s.started || s.listen_fd < 0) return;
  s.started = true;
  s.epoll_fd = epoll_create1(EPOLL_CLOEXEC);
  s.wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  s.spare_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Both are registered level-triggered: readiness is reported until drained.
  for (int fd : {s.listen_fd, s.wake_fd}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(s.epoll_fd, EPOLL_CTL_ADD, fd, &ev);
  }
  // The threads hold a reference to Impl, which Stop joins before it is released.
  s.io = std::thread([&s] { s.Loop(); });
  // At least one worker, even when the limit asks for none.
  for (int i = 0; i < std::max(1, s.limits.workers); ++i)
    s.workers.emplace_back([&s] { s.Work(); });
}

void HttpServer::Stop() {
  Impl& s = *impl_;
  // The exchange lets only the first call go on; later calls return at once.
  if (!s.started || s.stopping.exchange(true)) return;
  std::uint64_t one = 1;
  (void)!write(s.wake_fd, &one, sizeof one);
  // The event thread is joined first, then the workers are woken to finish the queued jobs; their
  // replies are not written since the event thread has stopped.
  if (s.io.joinable()) s.io.join();
  s.jobs_cv.notify_all();
  for (auto& w : s.workers) w.join();
  s.workers.clear();
  // Closed directly: the epoll instance itself is closed below.
  for (auto& [fd, c] : s.conns) ::close(fd);
  s.conns.clear();
  if (s.listen_fd >= 0) ::close(s.listen_fd);
  s.listen_fd = -1;
  for (int* fd : {&s.epoll_fd, &s.wake_fd, &s.spare_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

HttpServer::Counters HttpServer::GetCounters() const {
  std::lock_guard<std::mutex> lock(impl_->counters_mutex);
  // Returns a copy taken under the lock.
  return impl_->counters;
}

}  // namespace platform_sim
