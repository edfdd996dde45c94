// libFuzzer target: the simulator server's reading of a request: the head, then a chunked
// body, which must read the same whether its bytes arrive at once or one by one.
// Input: "<head>\r\n\r\n<body bytes>".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "http_parsing.h"

using namespace platform_sim;
using sms::fuzz::Check;

namespace {

struct BodyRead {
  ChunkedBodyReader::Step step;
  int status;
  std::string body;
  std::string rest;
};

// Feeds the bytes in pieces of `piece` bytes (all at once for 0), as the socket would.
BodyRead ReadChunked(std::string_view bytes, std::size_t piece, const HttpLimits& limits) {
  ChunkedBodyReader reader;
  BodyRead r{ChunkedBodyReader::Step::kNeedMore, 0, {}, {}};
  std::size_t at = 0;
  do {
    const std::size_t n = piece == 0 ? bytes.size() : std::min(piece, bytes.size() - at);
    r.rest.append(bytes.substr(at, n));
    at += n;
    r.step = reader.Read(r.rest, r.body, limits);
  } while (r.step == ChunkedBodyReader::Step::kNeedMore && at < bytes.size());
  r.rest.append(bytes.substr(at));  // what the next request starts with
  r.status = reader.RefusedWith();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find("\r\n\r\n");
  const std::string_view head = input.substr(0, end);
  const std::string_view body = end == std::string_view::npos ? "" : input.substr(end + 4);
  HttpLimits limits;
  limits.max_head_bytes = 256;  // small, so the fuzzer reaches the limits
  limits.max_body_bytes = 512;

  RequestHead parsed;
  const int status = ParseRequestHead(head, limits, parsed);
  Check(status == 0 || status == 400 || status == 413, "a head is served or refused as bad or large");
  if (status != 0) return 0;
  const HttpRequest& req = parsed.request;
  Check(!req.method.empty() && req.path.starts_with('/'), "a served request has a method and path");
  for (const auto& [name, value] : req.headers) {
    for (char c : name) Check(!(c >= 'A' && c <= 'Z'), "header names are kept in lower case");
    Check(req.Header(name) == value, "a header reads back by its name");
  }
  Check(!(parsed.chunked && parsed.content_length != 0), "a body is chunked or has a length");
  Check(parsed.content_length <= limits.max_body_bytes, "an announced body stays within the limit");
  if (!parsed.chunked) return 0;

  const BodyRead whole = ReadChunked(body, 0, limits);
  Check(whole.body.size() <= limits.max_body_bytes, "a chunked body stays within the limit");
  if (whole.step == ChunkedBodyReader::Step::kRefused)
    Check(whole.status == 400 || whole.status == 413 || whole.status == 431, "a refusal has a status");
  for (std::size_t piece : {1, 7}) {
    const BodyRead split = ReadChunked(body, piece, limits);
    Check(split.step == whole.step && split.status == whole.status,
          "a body reads the same in pieces as at once");
    if (whole.step == ChunkedBodyReader::Step::kDone)
      Check(split.body == whole.body && split.rest == whole.rest, "the same body and the same rest");
  }
  return 0;
}
