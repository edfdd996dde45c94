/*
 * Parses HTTP/1.x request heads and chunked request bodies for the simulator. ParseRequestHead
 * reads the request line, the query parameters and the headers into a RequestHead and decides how
 * the body is framed: chunked, by Content-Length, or none. It returns 0 on success, or otherwise
 * the HTTP status code to answer with. ChunkedBodyReader then consumes buffered bytes step by step
 * and keeps its place between calls, so a body split across reads decodes the same as one read at
 * once. Header names are stored lower-cased, so every lookup goes through Lower.
 */
#include "http_parsing.h"

#include <algorithm>
#include <cctype>

namespace platform_sim {
namespace {

// Longest chunk-size line: a hex size and any chunk extensions a client might add.
constexpr size_t kMaxChunkLine = 1024;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes '+' as a space and each "%XY" with two hex digits as one byte. A '%' not followed by two
// hex digits is copied as is. For example, "a%41+b" gives "aA b", while "a%4" stays "a%4" because
// the bound check fails.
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

}  // namespace

// The name asked for is lowered to match the stored keys. A missing header reads as an empty
// string, the same as a header present with an empty value.
std::string HttpRequest::Header(const std::string& name) const {
  auto it = headers.find(Lower(name));
  return it == headers.end() ? std::string() : it->second;
}

std::string HttpRequest::Param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

// out is reset first, so nothing from an earlier request survives. On a nonzero return it holds
// only what was parsed before the fault.
int ParseRequestHead(std::string_view head, const HttpLimits& limits, RequestHead& out) {
  out = RequestHead();
  HttpRequest& req = out.request;
  size_t line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  size_t sp1 = line.find(' ');
  size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // The request line needs two spaces, separating method, target and version. With one space or
  // none, the answer is 400.
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return 400;
  req.method = std::string(line.substr(0, sp1));
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = line.substr(sp2 + 1);
  if (req.method.empty() || target.empty() || target[0] != '/') return 400;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return 400;
  size_t q = target.find('?');
  req.path = UrlDecode(target.substr(0, q));
  if (q != std::string_view::npos) {
    std::string_view query = target.substr(q + 1);
    while (!query.empty()) {
      size_t amp = query.find('&');
      std::string_view pair = query.substr(0, amp);
      size_t eq = pair.find('=');
      // Empty pairs, as in "a=1&&b=2", are skipped. A pair without '=' maps its name to an empty
      // value, and a repeated name keeps its last value.
      if (!pair.empty()) {
        req.params[UrlDecode(pair.substr(0, eq))] =
            eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1));
      }
      if (amp == std::string_view::npos) break;
      query.remove_prefix(amp + 1);
    }
  }
  bool has_length = false;
  // Without a CRLF the head is only the request line, and the header loop is skipped.
  size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t e = head.find("\r\n", pos);
    if (e == std::string_view::npos) e = head.size();
    std::string_view h = head.substr(pos, e - pos);
    pos = e + 2;
    size_t colon = h.find(':');
    if (colon == std::string_view::npos || colon == 0) return 400;
    std::string name = Lower(h.substr(0, colon));
    std::string value(TrimBlanks(h.substr(colon + 1)));
    if (name == "content-length") {
      // Two lengths could be read two ways: refused rather than guessed.
      if (has_length) return 400;
      has_length = true;
    }
    req.headers[name] = value;
  }

  std::string connection = Lower(req.Header("Connection"));
  // HTTP/1.0 closes unless the client asks for keep-alive. HTTP/1.1 stays open unless the client
  // asks for close.
  out.close_after = version == "HTTP/1.0" ? connection != "keep-alive" : connection == "close";
  std::string te = Lower(req.Header("Transfer-Encoding"));
  if (!te.empty()) {
    // Only a bare "chunked" is accepted, and never together with Content-Length, since the two
    // framings could disagree about where the body ends.
    if (te != "chunked" || has_length) return 400;
    out.chunked = true;
  } else if (has_length) {
    std::string cl = req.Header("Content-Length");
    // Fifteen decimal digits keep the value below 10^15, so stoull cannot overflow. For example,
    // "20" becomes 20 and is then held against max_body_bytes.
    if (cl.empty() || cl.size() > 15 || cl.find_first_not_of("0123456789") != std::string::npos) {
      return 400;
    }
    out.content_length = static_cast<size_t>(std::stoull(cl));
    if (out.content_length > limits.max_body_bytes) return 413;
  }
  out.expect_continue = Lower(req.Header("Expect")) == "100-continue";
  return 0;
}

// Consumes what it can from in and appends chunk data to body, erasing bytes as they are used.
// part_, chunk_left_ and trailer_bytes_ carry the position into the next call. Once a refusal is
// recorded, every later call returns kRefused at once.
ChunkedBodyReader::Step ChunkedBodyReader::Read(std::string& in, std::string& body,
                                                const HttpLimits& limits) {
  if (refused_ != 0) return Step::kRefused;
  for (;;) {
    switch (part_) {
      case Part::kSize: {
        size_t e = in.find("\r\n");
        // The same line is refused however its bytes arrive: what is held without its end may
        // already include the line's "\r".
        if (e == std::string::npos) {
          // With kMaxChunkLine at 1024, holding 1025 bytes without a CRLF still waits, because the
          // 1025th byte may be the '\r'. Holding 1026 bytes is refused, matching the e > 1024 test
          // below.
          if (in.size() > kMaxChunkLine + 1) return Refuse(400);
          return Step::kNeedMore;
        }
        if (e > kMaxChunkLine) return Refuse(400);
        std::string_view size_text(in.data(), e);
        // Chunk extensions after ';' are dropped. For example, "1a;name=v" gives size 26.
        size_text = TrimBlanks(size_text.substr(0, size_text.find(';')));
        // At most 15 hex digits, so the size stays below 2^60 and the loop cannot wrap a 64-bit
        // size_t.
        if (size_text.empty() || size_text.size() > 15) return Refuse(400);
        size_t size = 0;
        for (char ch : size_text) {
          int h = HexDigit(ch);
          if (h < 0) return Refuse(400);
          size = size * 16 + static_cast<size_t>(h);
        }
        in.erase(0, e + 2);
        if (size == 0) {
          part_ = Part::kTrailer;
        } else {
          // Refused on the announcement, before the chunk's data is kept.
          if (size > limits.max_body_bytes - body.size()) return Refuse(413);
          chunk_left_ = size;
          part_ = Part::kData;
        }
        break;
      }
      case Part::kData: {
        // Takes only what has arrived. A chunk split across reads returns kNeedMore and is
        // finished on a later call.
        size_t take = std::min(chunk_left_, in.size());
        body.append(in, 0, take);
        in.erase(0, take);
        chunk_left_ -= take;
        if (chunk_left_ > 0) return Step::kNeedMore;
        part_ = Part::kDataEnd;
        break;
      }
      case Part::kDataEnd:
        if (in.size() < 2) return Step::kNeedMore;
        // Each chunk's data must end with CRLF. Any other two bytes refuse the body.
        if (in.compare(0, 2, "\r\n") != 0) return Refuse(400);
        in.erase(0, 2);
        part_ = Part::kSize;
        break;
      case Part::kTrailer: {
        size_t e = in.find("\r\n");
        if (e == std::string::npos) {
          // The trailer lines after the zero-size chunk count together against max_head_bytes,
          // including a line that has not yet ended.
          if (in.size() + trailer_bytes_ > limits.max_head_bytes) return Refuse(431);
          return Step::kNeedMore;
        }
        trailer_bytes_ += e + 2;
        if (trailer_bytes_ > limits.max_head_bytes) return Refuse(431);
        in.erase(0, e + 2);
        // An empty line ends the trailers and the body. Any bytes after it stay in `in` for the
        // caller.
        if (e == 0) return Step::kDone;
        break;
      }
    }
  }
}

}  // namespace platform_sim
