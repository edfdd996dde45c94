/*
 * Runs a loopback HTTP server for tests that records every request and answers it from scripted
 * replies. The constructor binds a free port and starts an acceptor thread. Each accepted
 * connection gets its own thread, which reads one request, picks a reply by the body's act member
 * or else by the path, records the request, wakes any waiters, then writes the reply or a scripted
 * fault and closes the connection. Scripts, recorded requests and the default reply share one
 * mutex and condition variable, while the connection list has a mutex of its own. A pipe written
 * by the destructor wakes the acceptor, delayed replies and silent connections.
 */
#include "support/fake_platform.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <deque>
#include <list>
#include <set>
#include <stdexcept>

#include "net/gbk.h"
#include "util/utf8.h"

using namespace sms::net;

namespace {

// Compares ASCII letters without regard to case. The sizes are compared first, so std::equal never
// reads past the end of b.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Strips only spaces and tabs from both ends; any other whitespace is kept.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Returns the value of one hex digit in either case, or -1 so the caller can reject a non-digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX back to the Latin-1 character it stands for, kept valid inside a JSON string.
std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    int a = -1, b = -1;
    // An escape needs two hex digits, and i + 2 < s.size() keeps the second one inside the string.
    // Anything that fails this test is copied byte by byte, so a trailing percent sign passes
    // through unchanged.
    if (s[i] == '%' && i + 2 < s.size() && (a = HexDigit(s[i + 1])) >= 0 &&
        (b = HexDigit(s[i + 2])) >= 0) {
      // Two hex digits give a value from 0 to 255; for example, %41 gives 4*16+1 = 65.
      unsigned cp = static_cast<unsigned>(a * 16 + b);
      if (cp == '\\') {
        out += "\\\\";
      } else if (cp < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04X", cp);
        out += buf;
      } else {
        // Every other value is written as the UTF-8 encoding of that code point, so %E9 yields two
        // bytes rather than one raw byte.
        sms::util::AppendUtf8(out, cp);
      }
      // Skips the two hex digits; the loop's own increment steps past the percent sign.
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// A body made only of bytes below 0x80 skips GBK conversion in DecodeRequestBody.
bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// Loops because send may write only part of the buffer. MSG_NOSIGNAL makes a closed peer return an
// error instead of raising SIGPIPE, and a zero or negative result returns false.
bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// Cuts each header line at its first colon and trims it. A line without a colon is returned whole
// as a name.
std::vector<std::string> RecordedRequest::HeaderNames() const {
  std::vector<std::string> names;
  for (const auto& line : headerLines)
    names.emplace_back(TrimBlanks(std::string_view(line).substr(0, line.find(':'))));
  return names;
}

// Returns the first header whose name matches without regard to case, with leading blanks removed
// from the value but trailing ones kept. Lines without a colon are skipped.
std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
  for (const auto& line : headerLines) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (!EqualsNoCase(TrimBlanks(std::string_view(line).substr(0, colon)), name)) continue;
    std::string_view value = std::string_view(line).substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    return std::string(value);
  }
  return std::nullopt;
}

// Decodes the body again on every call; nothing is cached.
nlohmann::ordered_json RecordedRequest::Json() const {
  return DecodeRequestBody(body);
}

// Returns empty both when the member is missing and when it is not a string, so callers cannot
// tell either case from an empty value.
std::string RecordedRequest::Field(std::string_view name) const {
  auto json = Json();
  if (!json.is_object()) return {};
  auto it = json.find(std::string(name));
  if (it == json.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

nlohmann::ordered_json DecodeRequestBody(std::string_view body) {
  // A body with any non-ASCII byte is treated as GBK and converted to UTF-8 before parsing.
  std::string text = IsAscii(body) ? std::string(body) : GbkToUtf8(body);
  // The percent-decoded text is tried first, so an escaped body parses; a plain body that decoding
  // spoils still parses on the second try. If neither parses, the result is JSON null.
  for (const std::string& candidate : {PercentDecode(text), text}) {
    auto json = nlohmann::ordered_json::parse(candidate, nullptr, false);
    if (!json.is_discarded()) return json;
  }
  return nullptr;
}

FakeReply FakeReply::Text(std::string body, int status) {
  FakeReply r;
  r.body = std::move(body);
  r.status = status;
  return r;
}

FakeReply FakeReply::Redirect(std::string location, int status) {
  FakeReply r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

// A faulted reply keeps a non-empty body, so DropMidBody has half a body to send.
FakeReply FakeReply::Dropped(Fault fault) {
  FakeReply r;
  r.fault = fault;
  r.body = "0123456789abcdefghijklmnopqrstuvwxyz";
  return r;
}

struct FakePlatform::Impl {
  // A key's handler, once set, takes precedence over its reply queue.
  struct Script {
    std::deque<FakeReply> queue;
    std::function<FakeReply(const RecordedRequest&)> handler;
  };
  // done is set by the serving thread as its last step, which lets Reap join it. fd becomes -1
  // once the thread closes the socket under connMutex.
  struct Connection {
    std::thread thread;
    std::atomic<bool> done{false};
    int fd = -1;
  };

  int listenFd = -1;
  // The destructor writes one byte to this pipe and nothing ever reads it. The read end therefore
  // stays readable, and every poll that watches it wakes.
  int wakeRead = -1;
  int wakeWrite = -1;
  std::atomic<bool> stopping{false};
  std::thread acceptor;

  std::mutex connMutex;
  std::list<Connection> connections;

  // Guards requests, scripts and defaultReply. The condition variable is notified after each
  // request is recorded.
  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  std::vector<RecordedRequest> requests;
  // Keyed by act name or by path. The transparent comparator allows lookups without first building
  // a key string.
  std::map<std::string, Script, std::less<>> scripts;
  std::optional<FakeReply> defaultReply;

  void AcceptLoop();
  void Serve(Connection& conn);
  bool ReadRequest(int fd, std::string& buffer, RecordedRequest& req);
  FakeReply Choose(const RecordedRequest& req);
  // Waits for the given time or until the server stops; true when it stops.
  bool WaitOrStop(int ms) {
    // Polls only the wake pipe. The result is above zero once the pipe turns readable, and zero
    // when the time runs out.
    pollfd p{wakeRead, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  // Joins finished connection threads and removes them from the list. It runs on each accept, so
  // closed connections do not pile up.
  void Reap() {
    std::lock_guard lock(connMutex);
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->done) {
        it->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }
};

FakePlatform::FakePlatform() : impl_(std::make_unique<Impl>()) {
  int fds[2];
  // The pipe must exist before the acceptor thread starts polling it.
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  impl_->wakeRead = fds[0];
  impl_->wakeWrite = fds[1];
  impl_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (impl_->listenFd < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(impl_->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the system for a free port, which getsockname then reads back into port_.
  addr.sin_port = 0;
  if (::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(impl_->listenFd, 1024) != 0)
    throw std::runtime_error("bind/listen");
  socklen_t len = sizeof addr;
  ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, once port_ and every descriptor are set.
  impl_->acceptor = std::thread([this] { impl_->AcceptLoop(); });
}

FakePlatform::~FakePlatform() {
  // The flag and the pipe byte together stop the acceptor: the byte ends a blocked poll, and the
  // flag catches a loop that is between polls.
  impl_->stopping = true;
  char b = 1;
  [[maybe_unused]] auto w = ::write(impl_->wakeWrite, &b, 1);
  impl_->acceptor.join();
  {
    std::lock_guard lock(impl_->connMutex);
    // Shutting down open sockets makes blocked recv calls return, so every serving thread can
    // finish and be joined.
    for (auto& c : impl_->connections)
      if (!c.done && c.fd >= 0) ::shutdown(c.fd, SHUT_RDWR);
  }
  // Joined without holding connMutex, because each thread takes that lock to close its own socket.
  // The acceptor has already stopped, so the list no longer grows.
  for (auto& c : impl_->connections) c.thread.join();
  ::close(impl_->listenFd);
  ::close(impl_->wakeRead);
  ::close(impl_->wakeWrite);
}

void FakePlatform::Impl::AcceptLoop() {
  while (!stopping) {
    pollfd p[2] = {{listenFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, is simply retried.
    if (::poll(p, 2, -1) < 0) continue;
    // Any event on the wake pipe ends the loop, even when a connection is waiting.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Called before connMutex is taken here, because Reap takes that lock itself.
    Reap();
    std::lock_guard lock(connMutex);
    // std::list keeps conn at a fixed address while other entries are added or erased, so the
    // thread can hold a reference to it.
    Connection& conn = connections.emplace_back();
    conn.fd = fd;
    // Serve takes connMutex before it sets done. While this lock is held, the entry therefore
    // cannot be reaped before its thread member is assigned.
    conn.thread = std::thread([this, &conn] { Serve(conn); });
  }
}

bool FakePlatform::Impl::ReadRequest(int fd, std::string& buffer, RecordedRequest& req) {
  std::size_t headEnd;
  char chunk[4096];
  // Reads until the blank line that ends the head. Any bytes past it stay in buffer as the start
  // of the body.
  while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  std::string head = buffer.substr(0, headEnd);
  std::size_t lineEnd = head.find("\r\n");
  std::string requestLine = head.substr(0, lineEnd);
  auto sp1 = requestLine.find(' ');
  // The target lies between the first and the last space; a request line with only one space is
  // refused.
  auto sp2 = requestLine.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  req.method = requestLine.substr(0, sp1);
  req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  req.version = requestLine.substr(sp2 + 1);
  std::size_t contentLength = 0;
  if (lineEnd != std::string::npos) {
    std::size_t pos = lineEnd + 2;
    // Each line after the request line becomes one header line. The head excludes the final CRLF,
    // so the last line ends at head.size().
    while (pos <= head.size()) {
      std::size_t next = head.find("\r\n", pos);
      if (next == std::string::npos) next = head.size();
      req.headerLines.push_back(head.substr(pos, next - pos));
      pos = next + 2;
    }
  }
  // Without a Content-Length header, the body is taken as empty.
  if (auto cl = req.Header("Content-Length")) contentLength = std::stoul(*cl);
  // For example, a 100-byte head plus the 4-byte blank line and a Content-Length of 20 needs 124
  // buffered bytes.
  std::size_t total = headEnd + 4 + contentLength;
  while (buffer.size() < total) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  req.body = buffer.substr(headEnd + 4, contentLength);
  req.raw = buffer.substr(0, total);
  buffer.erase(0, total);
  // act is read from the decoded body so that Choose and the Requests filters can match on it.
  auto json = DecodeRequestBody(req.body);
  if (json.is_object()) {
    auto it = json.find("act");
    if (it != json.end() && it->is_string()) req.act = it->get<std::string>();
  }
  return true;
}

FakeReply FakePlatform::Impl::Choose(const RecordedRequest& req) {
  std::function<FakeReply(const RecordedRequest&)> handler;
  {
    std::lock_guard lock(mutex);
    // The query string is dropped, so /yui.ashx?x=1 matches the key /yui.ashx.
    std::string path = req.target.substr(0, req.target.find('?'));
    // A script for the act name wins over one for the path. An empty act goes straight to the path
    // lookup.
    auto it = req.act.empty() ? scripts.end() : scripts.find(req.act);
    if (it == scripts.end()) it = scripts.find(path);
    // When no script matches, the default reply is used if one is set, and an empty 404 otherwise.
    if (it == scripts.end()) return defaultReply ? *defaultReply : FakeReply::Text("", 404);
    Script& s = it->second;
    if (!s.handler) {
      if (s.queue.empty()) return FakeReply::Text("", 404);
      FakeReply r = s.queue.front();
      // Queued replies are used once each, in order, and the last one is kept so it repeats for
      // every later request.
      if (s.queue.size() > 1) s.queue.pop_front();
      return r;
    }
    // Copied out so the handler can run after the lock is released.
    handler = s.handler;
  }
  // Outside the lock, so a handler may look at the recorded requests.
  return handler(req);
}

void FakePlatform::Impl::Serve(Connection& conn) {
  int fd = conn.fd;
  std::string buffer;
  // One request per connection: every answer closes it, as the platform does.
  RecordedRequest req;
  if (ReadRequest(fd, buffer, req)) {
    // The reply is chosen before the request is recorded, so a handler never sees its own request
    // in the list.
    FakeReply reply = Choose(req);
    {
      std::lock_guard lock(mutex);
      requests.push_back(req);
    }
    arrived.notify_all();
    // The delay is waited out on the wake pipe. The destructor can cut it short, and then no reply
    // is sent.
    bool stop = reply.delay.count() > 0 && WaitOrStop(static_cast<int>(reply.delay.count()));
    if (!stop) {
      switch (reply.fault) {
        // Closes the connection without sending anything.
        case FakeReply::Fault::DropBeforeReply:
          break;
        case FakeReply::Fault::NeverAnswer: {
          // Silent until the client gives up or the server stops.
          pollfd p[2] = {{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
          ::poll(p, 2, -1);
          break;
        }
        default: {
          // Content-Length always reflects the full body. DropMidBody therefore sends fewer bytes
          // than it announces, and a HEAD reply announces a body it does not send.
          std::string head =
              "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
          for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
          head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
          head += "Connection: close\r\n\r\n";
          std::string_view body = reply.body;
          if (req.method == "HEAD") body = {};
          if (reply.fault == FakeReply::Fault::DropMidBody) body = body.substr(0, body.size() / 2);
          // The body is sent only if the whole head went out.
          if (SendAll(fd, head)) SendAll(fd, body);
        }
      }
    }
  }
  ::shutdown(fd, SHUT_RDWR);
  {
    // The socket is closed and fd reset under connMutex, so the destructor never shuts down a
    // descriptor that was already closed and possibly reused.
    std::lock_guard lock(connMutex);
    ::close(fd);
    conn.fd = -1;
  }
  // Set last, after the socket is closed, so Reap only joins threads that are about to return.
  conn.done = true;
}

std::string FakePlatform::base() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}
std::string FakePlatform::url() const {
  return base() + "/yui.ashx";
}

void FakePlatform::Reply(std::string key, std::string body) {
  Reply(std::move(key), FakeReply::Text(std::move(body)));
}

// Appends to the key's queue; a handler already set for that key still takes precedence.
void FakePlatform::Reply(std::string key, FakeReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->scripts[key].queue.push_back(std::move(reply));
}

// Replaces any queued replies for the key with the handler.
void FakePlatform::Handle(std::string key,
                          std::function<FakeReply(const RecordedRequest&)> handler) {
  std::lock_guard lock(impl_->mutex);
  auto& s = impl_->scripts[key];
  s.queue.clear();
  s.handler = std::move(handler);
}

void FakePlatform::Default(FakeReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->defaultReply = std::move(reply);
}

// Recorded requests are kept; ClearRequests removes those.
void FakePlatform::ClearReplies() {
  std::lock_guard lock(impl_->mutex);
  impl_->scripts.clear();
  impl_->defaultReply.reset();
}

std::vector<RecordedRequest> FakePlatform::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::vector<RecordedRequest> FakePlatform::Requests(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<RecordedRequest> out;
  for (const auto& r : impl_->requests)
    if (r.act == key || r.target.substr(0, r.target.find('?')) == key) out.push_back(r);
  return out;
}

std::size_t FakePlatform::RequestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.size();
}

void FakePlatform::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

// Counts every recorded request, including those that arrived before this call.
bool FakePlatform::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->arrived.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

// Returns the n-th matching request, counting from 0, over everything recorded so far. The result
// is empty if none appears before the timeout.
std::optional<RecordedRequest> FakePlatform::WaitForRequest(
    std::string_view key, std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  std::optional<RecordedRequest> found;
  // The predicate scans the whole list again on every wake.
  impl_->arrived.wait_for(lock, timeout, [&] {
    std::size_t seen = 0;
    for (const auto& r : impl_->requests) {
      if (r.act == key || r.target.substr(0, r.target.find('?')) == key) {
        if (seen++ == n) {
          found = r;
          return true;
        }
      }
    }
    return false;
  });
  return found;
}
