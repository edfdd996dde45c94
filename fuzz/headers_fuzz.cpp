// libFuzzer target: header lines, header texts and cookie texts from replies and callers, and
// Base64 checked against a decoder written here.
// Input: "<header text>\0<older cookies>\0<newer cookies>".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "net/headers.h"
#include "net/text.h"

using namespace sms::net;
using sms::fuzz::Check;
using sms::fuzz::Fail;

namespace {

// Splits at each CRLF and keeps a last piece that has none. Empty text gives no lines, and a
// trailing CRLF adds no empty line: "a\r\nb" gives {"a","b"}, and "a\r\n" gives {"a"}.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return lines;
}

// Each character adds 6 bits, and a byte is emitted whenever 8 or more are held. Leftover bits
// below 8 are dropped, and decoding stops at the first '='. Example: "TQ==" gives T=19 and Q=16,
// 12 bits held, so it emits (19<<6|16)>>4 = 77, which is 'M'.
std::string Base64Decode(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int held = 0;
  for (char c : text) {
    if (c == '=') break;
    const std::size_t v = kAlphabet.find(c);
    // Any character outside the 64-letter alphabet aborts the run, so an encoder that writes
    // others is caught.
    if (v == std::string_view::npos) Fail("Base64 holds only its alphabet");
    bits = (bits << 6) | static_cast<unsigned>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return out;
}

void HeaderText(std::string_view text) {
  for (std::string_view line : LinesOf(text)) {
    const std::string name = HeaderName(line), value = HeaderValue(line);
    // Only a colon makes a header line here; without one, both parts must come back empty.
    if (line.find(':') == std::string_view::npos) {
      Check(name.empty() && value.empty(), "a line without a colon has no name or value");
    } else {
      // This only checks that the name and the value occur somewhere in the line, not where.
      Check(line.find(name) != std::string_view::npos && line.find(value) != std::string_view::npos,
            "name and value come from the line");
    }
  }
  // Normalising only changes the case of the names' first letters; values travel byte for byte.
  const std::string normal = NormalizeHeaderNames(text);
  // The colon-bearing lines are collected in order, so they can be compared one by one with the
  // normalised lines.
  std::vector<std::string_view> kept;
  for (std::string_view line : LinesOf(text))
    if (line.find(':') != std::string_view::npos) kept.push_back(line);
  const std::vector<std::string_view> out = LinesOf(normal);
  Check(out.size() == kept.size(), "every line with a colon, and only those, is kept");
  for (std::size_t i = 0; i < out.size(); ++i) {
    Check(out[i].size() == kept[i].size(), "a normalised line keeps its length");
    const std::size_t colon = kept[i].find(':');
    for (std::size_t k = 0; k < kept[i].size(); ++k) {
      if (out[i][k] == kept[i][k]) continue;
      // A name piece starts at position 0 or right after '-', and only before the first colon. For
      // example, "content-type: x" may become "Content-Type: x".
      const bool pieceStart = k < colon && (k == 0 || kept[i][k - 1] == '-');
      Check(pieceStart && kept[i][k] >= 'a' && kept[i][k] <= 'z' && out[i][k] == kept[i][k] - 32,
            "only a name piece's first letter changes, to upper case");
    }
  }
}

void Cookies(std::string_view olderText, std::string_view newerText) {
  std::string older(olderText), newer(newerText);
  const std::string merged = MergeCookies(older, newer);
  // The merged text must also be left in `older`.
  Check(merged == older, "the merge is stored into the older text");
  for (const std::string& item : sms::text::Split(merged, "; "))
    Check(!item.ends_with("=deleted"), "deleted cookies are dropped");
  Check(RemoveDuplicates(merged, "; ") == merged, "a merge holds no duplicates");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Two splits give three texts. With no NUL at all, both cookie texts are empty.
  const auto [text, cookies] = sms::fuzz::TwoParts(input);
  const auto [older, newer] = sms::fuzz::TwoParts(cookies);
  HeaderText(text);
  Cookies(older, newer);
  const std::string b64 = Base64Encode(input);
  // The whole input is encoded, NULs included. For example, 4 bytes give (4+2)/3*4 = 8 characters.
  Check(b64.size() == (input.size() + 2) / 3 * 4, "Base64 pads to whole quads");
  Check(Base64Decode(b64) == input, "Base64 decodes back to the bytes");
  return 0;
}
