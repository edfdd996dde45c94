#include "protocol/platform_escape.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sms::protocol {

namespace {

using Units = std::vector<char16_t>;

// One character of UTF-8 text at i: its code point and byte length. An invalid byte stands
// for U+FFFD and is one byte long.
std::uint32_t DecodeOne(std::string_view s, std::size_t i, std::size_t& len) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  len = 1;
  if (c < 0x80) return c;
  std::size_t need = c >= 0xF0 && c <= 0xF4  ? 4
                     : c >= 0xE0 && c < 0xF0 ? 3
                     : c >= 0xC2 && c < 0xE0 ? 2
                                             : 0;
  if (!need || i + need > s.size()) return 0xFFFD;
  std::uint32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < need; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0xFFFD;
    v = (v << 6) | (cc & 0x3F);
  }
  static const std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[need] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0xFFFD;
  len = need;
  return v;
}

template <class Sink>
void EmitUnits(std::uint32_t cp, Sink&& sink) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    sink(static_cast<char16_t>(0xD800 + (cp >> 10)));
    sink(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    sink(static_cast<char16_t>(cp));
  }
}

// UTF-8 to UTF-16 code units.
Units ToUnits(std::string_view s) {
  Units out;
  out.reserve(s.size());
  for (std::size_t i = 0, len = 0; i < s.size(); i += len)
    EmitUnits(DecodeOne(s, i, len), [&](char16_t u) { out.push_back(u); });
  return out;
}

bool IsLineTerminator(char16_t c) {
  return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsOctal(char16_t c) {
  return c >= u'0' && c <= u'7';
}

// The value of the units as the body of a single-quoted script string literal; nullopt when
// such a literal would not compile.
std::optional<Units> DecodeLiteral(const Units& in) {
  Units out;
  out.reserve(in.size());
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < n; ++i) {
    char16_t c = in[i];
    if (IsLineTerminator(c)) return std::nullopt;
    if (c != u'\\') {
      out.push_back(c);
      continue;
    }
    if (++i >= n) return std::nullopt;  // the backslash would swallow the closing quote
    c = in[i];
    switch (c) {
      case u'b':
        out.push_back(u'\b');
        break;
      case u'f':
        out.push_back(u'\f');
        break;
      case u'n':
        out.push_back(u'\n');
        break;
      case u'r':
        out.push_back(u'\r');
        break;
      case u't':
        out.push_back(u'\t');
        break;
      case u'v':
        out.push_back(u'\v');
        break;
      case u'\r':
        if (i + 1 < n && in[i + 1] == u'\n') ++i;
        break;
      case u'\n':
      case 0x2028:
      case 0x2029:
        break;
      case u'x': {
        if (i + 2 >= n) return std::nullopt;
        int a = HexValue(in[i + 1]), b = HexValue(in[i + 2]);
        if (a < 0 || b < 0) return std::nullopt;
        out.push_back(static_cast<char16_t>(a * 16 + b));
        i += 2;
        break;
      }
      case u'u': {
        if (i + 1 < n && in[i + 1] == u'{') {
          // \u{hex...}: any number of digits, value up to U+10FFFF.
          std::size_t k = i + 2;
          std::uint32_t v = 0;
          while (k < n && HexValue(in[k]) >= 0) {
            v = v * 16 + static_cast<std::uint32_t>(HexValue(in[k]));
            if (v > 0x10FFFF) return std::nullopt;
            ++k;
          }
          if (k == i + 2 || k >= n || in[k] != u'}') return std::nullopt;
          if (v >= 0x10000) {
            v -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
          } else {
            out.push_back(static_cast<char16_t>(v));
          }
          i = k;
          break;
        }
        if (i + 4 >= n) return std::nullopt;
        int v = 0;
        for (std::size_t k = 1; k <= 4; ++k) {
          int h = HexValue(in[i + k]);
          if (h < 0) return std::nullopt;
          v = v * 16 + h;
        }
        out.push_back(static_cast<char16_t>(v));
        i += 4;
        break;
      }
      default:
        if (IsOctal(c)) {
          // Legacy octal escape: up to three digits, at most 0377.
          int v = c - u'0';
          std::size_t maxDigits = c <= u'3' ? 3 : 2;
          std::size_t k = 1;
          while (k < maxDigits && i + 1 < n && IsOctal(in[i + 1])) {
            v = v * 8 + (in[i + 1] - u'0');
            ++i;
            ++k;
          }
          out.push_back(static_cast<char16_t>(v));
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

bool StaysAsIs(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
  switch (c) {
    case u'@':
    case u'*':
    case u'_':
    case u'+':
    case u'-':
    case u'.':
    case u'/':
    // JSON structure characters, restored after escaping.
    case u'{':
    case u'}':
    case u'[':
    case u']':
    case u'(':
    case u')':
    case u':':
    case u',':
    case u'"':
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

const char kHex[] = "0123456789ABCDEF";

// Writes the escaped form of one code unit at p (at most six characters); returns the end.
char* WriteEscaped(char* p, char16_t c) {
  if (StaysAsIs(c)) {
    *p++ = static_cast<char>(c);
  } else if (c < 0x100) {
    *p++ = '%';
    *p++ = kHex[c >> 4];
    *p++ = kHex[c & 0xF];
  } else {
    *p++ = '\\';
    *p++ = 'u';
    *p++ = kHex[(c >> 12) & 0xF];
    *p++ = kHex[(c >> 8) & 0xF];
    *p++ = kHex[(c >> 4) & 0xF];
    *p++ = kHex[c & 0xF];
  }
  return p;
}

// Without backslashes or line breaks a literal gives its text back unchanged, so the
// characters can be escaped as they are read (the common case: every request text).
bool LiteralIsPlain(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' || c == '\n' || c == '\r') return false;
    // U+2028 and U+2029 end a script line too.
    if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9'))
      return false;
  }
  return true;
}

}  // namespace

std::string PlatformEscape(std::string_view text) {
  std::string out;
  if (LiteralIsPlain(text)) {
    // Every byte yields at most six characters (a three-byte character one escape of six,
    // a four-byte one two of six).
    out.resize(text.size() * 6);
    char* p = out.data();
    for (std::size_t i = 0, len = 0; i < text.size(); i += len) {
      std::uint32_t cp = DecodeOne(text, i, len);
      // An apostrophe would end the script literal early.
      if (cp == '\'') cp = 0x2019;
      EmitUnits(cp, [&](char16_t u) { p = WriteEscaped(p, u); });
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
    return out;
  }
  Units units = ToUnits(text);
  // An apostrophe would end the script literal early.
  for (char16_t& c : units)
    if (c == u'\'') c = 0x2019;
  std::optional<Units> decoded = DecodeLiteral(units);
  const Units& source = decoded ? *decoded : units;
  out.resize(source.size() * 6);
  char* p = out.data();
  for (char16_t c : source) p = WriteEscaped(p, c);
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

}  // namespace sms::protocol
