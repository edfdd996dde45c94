#pragma once
// A loopback HTTP server whose answers are made up while they are sent, so a test or a
// benchmark can hand the client a reply of any size without holding that reply itself.
//
//   /length/<n>    n bytes, announced by Content-Length
//   /close/<n>     n bytes without a length, ended by closing the connection
//   /chunked/<n>   n bytes in chunks
//   /headers/<n>   an empty body after n extra header lines of about 1000 bytes each
//
// GET and POST alike. Users link PkgConfig::HTTPLIB.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

class StreamingServer {
 public:
  static constexpr std::size_t kPiece = 64 * 1024;

  StreamingServer() : filler_(kPiece, 'x') {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      ++requests_;
      const std::string kind = req.matches[1];
      const std::size_t n = std::stoull(req.matches[2]);
      if (kind == "headers") {
        for (std::size_t i = 0; i < n; ++i)
          res.set_header("X-Filler-" + std::to_string(i), std::string(1000, 'h'));
        res.set_content("", "text/plain");
        return;
      }
      auto piece = [this, n](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= n) {
          sink.done();
          return true;
        }
        return Write(sink, std::min(kPiece, n - offset));
      };
      if (kind == "length") {
        res.set_content_provider(
            n, "application/octet-stream",
            [this](std::size_t, std::size_t length, httplib::DataSink& sink) {
              return Write(sink, std::min(kPiece, length));
            });
      } else if (kind == "close") {
        res.set_content_provider("application/octet-stream", piece);
      } else {
        res.set_chunked_content_provider("application/octet-stream", piece);
      }
    };
    const char* pattern = R"(/(length|close|chunked|headers)/(\d+))";
    server_.Get(pattern, handler);
    server_.Post(pattern, handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Bound and listening already: connections wait in the backlog until the loop runs.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~StreamingServer() {
    server_.stop();
    thread_.join();
  }
  StreamingServer(const StreamingServer&) = delete;
  StreamingServer& operator=(const StreamingServer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Body bytes handed to the socket so far.
  std::size_t BytesSent() const { return sent_; }
  std::size_t Requests() const { return requests_; }

 private:
  bool Write(httplib::DataSink& sink, std::size_t k) {
    if (!sink.write(filler_.data(), k)) return false;
    sent_ += k;
    return true;
  }

  const std::string filler_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<std::size_t> sent_{0};
  std::atomic<std::size_t> requests_{0};
};
