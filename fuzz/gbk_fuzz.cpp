// libFuzzer target: GBK at the program's edges: bytes from outside decoded to text, text
// encoded back, and the GBK byte counts and cuts the length limits use.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "net/gbk.h"

using namespace sms::net;
using sms::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Decoding: any bytes give well-formed text, and text GBK can hold encodes back to itself.
  const std::string text = GbkToUtf8(bytes);
  Check(sms::fuzz::IsUtf8(text), "decoded GBK is well-formed UTF-8");
  const std::string again = Utf8ToGbk(text);
  Check(GbkToUtf8(again) == text, "decoded text survives a trip through GBK");

  // Encoding the bytes as if they were text: invalid UTF-8 never leaks through.
  const std::string encoded = Utf8ToGbk(bytes);
  Check(GbkLength(bytes) == encoded.size(), "the GBK length is the encoded size");
  Check(sms::fuzz::IsUtf8(GbkToUtf8(encoded)), "encoded text decodes to well-formed UTF-8");

  // Cuts by GBK bytes: a prefix or suffix of the text, within the count, never a split
  // character, and the whole text for a count that holds it.
  const long long whole = static_cast<long long>(encoded.size());
  for (long long n : {0LL, 1LL, 2LL, 3LL, whole / 2, whole - 1, whole, whole + 1}) {
    const std::string left = GbkLeft(bytes, n);
    const std::string right = GbkRight(bytes, n);
    Check(bytes.starts_with(left) && bytes.ends_with(right), "cuts come from the text's ends");
    Check(static_cast<long long>(GbkLength(left)) <= std::max(n, 0LL) &&
              static_cast<long long>(GbkLength(right)) <= std::max(n, 0LL),
          "a cut holds at most n GBK bytes");
    if (n >= whole) Check(left == bytes && right == bytes, "a count that holds the text cuts nothing");
  }
  return 0;
}
