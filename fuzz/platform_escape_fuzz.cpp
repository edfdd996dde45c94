// libFuzzer target: PlatformEscape against a reference written here from its definition, step
// by step: apostrophes to U+2019, the text read as the body of a single-quoted script string
// literal (kept as typed when no literal could hold it), escape() over UTF-16 code units, then
// the JSON structure characters restored and "%u" turned into "\u", each over the whole text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "protocol/platform_escape.h"

using sms::fuzz::Check;

namespace {

using Units = std::u16string;

// Well-formed UTF-8 (see WellFormed) to code points.
std::vector<char32_t> CodePoints(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

void AppendUnits(Units& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    out += static_cast<char16_t>(0xD800 | ((cp - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 | ((cp - 0x10000) & 0x3FF));
  }
}

bool LineTerminator(char16_t c) {
  return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029;
}

std::optional<unsigned> Hex(const Units& s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return std::nullopt;
  unsigned v = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const char16_t c = s[at + k];
    unsigned d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * 16 + d;
  }
  return v;
}

bool Octal(const Units& s, std::size_t at) {
  return at < s.size() && s[at] >= '0' && s[at] <= '7';
}

// The string value of a single-quoted literal with this body; nothing when it is no literal.
std::optional<Units> LiteralValue(const Units& body) {
  Units value;
  std::size_t i = 0;
  while (i < body.size()) {
    const char16_t c = body[i];
    if (LineTerminator(c)) return std::nullopt;
    if (c != '\\') {
      value += c;
      ++i;
      continue;
    }
    if (i + 1 >= body.size()) return std::nullopt;
    const char16_t e = body[i + 1];
    i += 2;
    static const std::u16string_view kSingle = u"b\bf\fn\nr\rt\tv\v";
    if (const std::size_t at = kSingle.find(e); at != std::u16string_view::npos && at % 2 == 0) {
      value += kSingle[at + 1];
    } else if (e == '\r') {
      if (i < body.size() && body[i] == '\n') ++i;  // CR LF continues the line as one
    } else if (LineTerminator(e)) {
      // a line continuation stands for nothing
    } else if (e == 'x') {
      const auto v = Hex(body, i, 2);
      if (!v) return std::nullopt;
      value += static_cast<char16_t>(*v);
      i += 2;
    } else if (e == 'u' && i < body.size() && body[i] == '{') {
      std::size_t end = i + 1;
      while (end < body.size() && Hex(body, end, 1)) ++end;
      if (end == i + 1 || end >= body.size() || body[end] != '}') return std::nullopt;
      char32_t cp = 0;
      for (std::size_t k = i + 1; k < end; ++k) {
        cp = cp * 16 + *Hex(body, k, 1);
        if (cp > 0x10FFFF) return std::nullopt;
      }
      AppendUnits(value, cp);
      i = end + 1;
    } else if (e == 'u') {
      const auto v = Hex(body, i, 4);
      if (!v) return std::nullopt;
      value += static_cast<char16_t>(*v);
      i += 4;
    } else if (e >= '0' && e <= '7') {
      // Legacy octal: ZeroToThree takes up to two more digits, FourToSeven one more.
      const std::size_t more = e <= '3' ? 2 : 1;
      unsigned v = e - '0';
      for (std::size_t k = 0; k < more && Octal(body, i); ++k) v = v * 8 + (body[i++] - '0');
      value += static_cast<char16_t>(v);
    } else {
      value += e;  // \8, \9, \', \" and any other character stand for themselves
    }
  }
  return value;
}

std::string ScriptEscape(const Units& units) {
  static const std::string_view kKept =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@*_+-./";
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char16_t u : units) {
    if (u < 0x80 && kKept.find(static_cast<char>(u)) != std::string_view::npos) {
      out += static_cast<char>(u);
    } else if (u < 0x100) {
      out += {'%', kDigits[u >> 4], kDigits[u & 15]};
    } else {
      out += {'%', 'u', kDigits[u >> 12], kDigits[(u >> 8) & 15], kDigits[(u >> 4) & 15],
              kDigits[u & 15]};
    }
  }
  return out;
}

std::string ReplaceEvery(std::string text, std::string_view what, std::string_view with) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(what, from)) != std::string::npos; from = at + what.size())
    out.append(text, from, at - from).append(with);
  return out.append(text, from);
}

std::string Reference(std::string_view input) {
  Units typed;
  for (char32_t cp : CodePoints(sms::fuzz::WellFormed(input))) AppendUnits(typed, cp == '\'' ? 0x2019 : cp);
  const std::optional<Units> literal = LiteralValue(typed);
  std::string out = ScriptEscape(literal ? *literal : typed);
  const std::pair<std::string_view, std::string_view> kRestore[] = {
      {"%7B", "{"}, {"%7D", "}"}, {"%5B", "["}, {"%5D", "]"},  {"%28", "("},
      {"%29", ")"}, {"%3A", ":"}, {"%2C", ","}, {"%22", "\""}, {"%u", "\\u"}};
  for (const auto& [what, with] : kRestore) out = ReplaceEvery(out, what, with);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string escaped = sms::protocol::PlatformEscape(input);
  if (escaped != Reference(input)) sms::fuzz::Fail("PlatformEscape differs from its definition");
  for (char c : escaped) Check(c > 0x20 && c < 0x7F, "escaped text is printable ASCII");
  return 0;
}
