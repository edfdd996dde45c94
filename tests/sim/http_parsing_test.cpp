// A chunked body's reading must not depend on how its bytes arrive: a socket hands over any
// split, and the same request may not be served one time and refused the next.
#include "http_parsing.h"

#include <gtest/gtest.h>

#include <string>

using platform_sim::ChunkedBodyReader;
using platform_sim::HttpLimits;

namespace {

struct Outcome {
  ChunkedBodyReader::Step step;
  int status;
  std::string body;
};

Outcome Read(const std::string& bytes, std::size_t piece) {
  HttpLimits limits;
  ChunkedBodyReader reader;
  std::string in;
  std::string body;
  ChunkedBodyReader::Step step = ChunkedBodyReader::Step::kNeedMore;
  for (std::size_t at = 0; at < bytes.size() && step == ChunkedBodyReader::Step::kNeedMore;
       at += piece) {
    in.append(bytes, at, piece);
    step = reader.Read(in, body, limits);
  }
  return {step, reader.RefusedWith(), body};
}

TEST(ChunkedBodyReader, ReadsTheSameWholeAndByteByByte) {
  const std::string extension(2000, 'x');
  const struct {
    const char* name;
    std::string bytes;
    ChunkedBodyReader::Step step;
  } cases[] = {
      {"plain", "5\r\nhello\r\n0\r\n\r\n", ChunkedBodyReader::Step::kDone},
      {"short extension", "5;a=b\r\nhello\r\n0\r\n\r\n", ChunkedBodyReader::Step::kDone},
      // A size line longer than the reader keeps was once refused only when it arrived in
      // pieces and accepted when it arrived at once.
      {"overlong size line", "5;" + extension + "\r\nhello\r\n0\r\n\r\n",
       ChunkedBodyReader::Step::kRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome whole = Read(c.bytes, c.bytes.size());
    EXPECT_EQ(whole.step, c.step);
    for (std::size_t piece : {1u, 7u}) {
      const Outcome split = Read(c.bytes, piece);
      EXPECT_EQ(split.step, whole.step) << "pieces of " << piece;
      EXPECT_EQ(split.status, whole.status) << "pieces of " << piece;
      EXPECT_EQ(split.body, whole.body) << "pieces of " << piece;
    }
  }
}

}  // namespace
