#pragma once
// The server's reading of HTTP/1.1 requests, apart from its sockets: the head once it has
// arrived whole, and a chunked body as its bytes arrive. Both refuse with a status instead of
// guessing at a request that could be read two ways.
#include <cstddef>
#include <string>
#include <string_view>

#include "http_server.h"

namespace platform_sim {

// What a request's head says about the request, its body and its connection.
struct RequestHead {
  HttpRequest request;  // method, path, query parameters and headers; the body comes later
  bool close_after = false;
  bool chunked = false;
  size_t content_length = 0;  // of a body that is not chunked
  bool expect_continue = false;
};

// Reads a head: the request line and the header lines, without the blank line that ends them.
// 0 when the request can be read on, else the status to refuse it with (400, or 413 for a
// body announced beyond the limit).
int ParseRequestHead(std::string_view head, const HttpLimits& limits, RequestHead& out);

// Reads a chunked body from the front of the bytes received so far, whatever pieces they
// arrive in; the chunks' data is appended to the body, the rest of the input kept for later.
class ChunkedBodyReader {
 public:
  enum class Step { kNeedMore, kDone, kRefused };
  Step Read(std::string& in, std::string& body, const HttpLimits& limits);
  // The status a refused body is answered with (400, 413 or 431).
  int RefusedWith() const { return refused_; }

 private:
  Step Refuse(int status) {
    refused_ = status;
    return Step::kRefused;
  }
  enum class Part { kSize, kData, kDataEnd, kTrailer } part_ = Part::kSize;
  size_t chunk_left_ = 0;
  size_t trailer_bytes_ = 0;
  int refused_ = 0;
};

}  // namespace platform_sim
