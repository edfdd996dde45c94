// libFuzzer target: the simulator's reading of request bodies: GBK, the escapes of a whole
// escaped text and of single values, the nesting check made before parsing. Besides arbitrary
// bodies, the input's text is sent the way the client sends it and must arrive unchanged.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "net/gbk.h"
#include "net/text.h"
#include "protocol/platform_escape.h"
#include "request_decoding.h"

using sms::fuzz::Check;

namespace {

int Depth(const nlohmann::json& v) {
  if (!v.is_structured()) return 0;
  int deepest = 0;
  for (const auto& e : v) deepest = std::max(deepest, Depth(e));
  return deepest + 1;
}

void ArbitraryBody(std::string_view body) {
  const std::optional<std::string> strict = platform_sim::GbkToUtf8(body);
  if (strict) {
    Check(sms::fuzz::IsUtf8(*strict), "strict GBK decodes to well-formed UTF-8");
    Check(*strict == sms::net::GbkToUtf8(body), "the simulator and the client decode GBK alike");
  }
  if (sms::fuzz::IsUtf8(body)) {
    Check(platform_sim::Utf8ToGbk(body) == sms::net::Utf8ToGbk(body),
          "the simulator and the client encode GBK alike");
    Check(sms::fuzz::IsUtf8(platform_sim::PercentDecode(body)), "decoded values are well-formed");
    Check(sms::fuzz::IsUtf8(platform_sim::DecodeEscapedJsonText(body)), "decoded texts are well-formed");
  }
  (void)platform_sim::ApostropheToAscii(body);
  const int depth = platform_sim::JsonNestingDepth(body);
  const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
  // The parser takes a NUL byte for the end of the text; the check reads on, which only ever
  // refuses more.
  if (!parsed.is_discarded() && body.find('\0') == std::string_view::npos)
    Check(depth == Depth(parsed), "the nesting check measures as the parser does");
}

bool Has(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// The value as the client sends it, one field escaped and the whole text escaped, and as the
// simulator reads each back.
void RoundTrip(std::string_view input) {
  const std::string value = sms::fuzz::WellFormed(input);
  const std::string expected = platform_sim::ApostropheToAscii(value);
  // A backslash or a line break makes the client's escaping read the text as a script literal
  // would, which is not meant to survive.
  if (Has(value, "\\") || Has(value, "\n") || Has(value, "\r") || Has(value, "\xE2\x80\xA8") ||
      Has(value, "\xE2\x80\xA9"))
    return;
  const std::string field = sms::protocol::PlatformEscape(value);
  Check(platform_sim::ApostropheToAscii(platform_sim::PercentDecode(field)) == expected,
        "an escaped field arrives as typed");

  // A double quote or a control character travels as a JSON escape, which the whole-text
  // escaping decodes: also not meant to survive.
  for (char c : value)
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) return;
  const std::string json = "{\"act\":\"Act\",\"Value\":\"" + value + "\"}";
  const std::string body = sms::text::Replace(sms::protocol::PlatformEscape(json), "%20", " ");
  const nlohmann::json read =
      nlohmann::json::parse(platform_sim::DecodeEscapedJsonText(body), nullptr, false);
  Check(read.is_object() && read.contains("Value") && read["Value"].is_string(),
        "an escaped whole text parses");
  Check(platform_sim::ApostropheToAscii(read["Value"].get<std::string>()) == expected,
        "a value of an escaped whole text arrives as typed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ArbitraryBody(input);
  RoundTrip(input);
  return 0;
}
