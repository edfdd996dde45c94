#include "protocol/platform_escape.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Units = std::vector<char16_t>;

// UTF-8 to UTF-16 code units; an invalid byte stands for U+FFFD.
Units ToUnits(std::string_view s) {
  Units out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else {
      std::size_t need = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      if (need && c < 0xF5 && i + need <= s.size()) {
        std::uint32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
        bool ok = true;
        for (std::size_t k = 1; k < need; ++k) {
          unsigned char cc = static_cast<unsigned char>(s[i + k]);
          if ((cc & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          v = (v << 6) | (cc & 0x3F);
        }
        static const std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && v >= kMin[need] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
          cp = v;
          len = need;
        }
      }
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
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

std::string PlatformEscape(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  Units units = ToUnits(text);
  // An apostrophe would end the script literal early.
  for (char16_t& c : units)
    if (c == u'\'') c = 0x2019;
  std::optional<Units> decoded = DecodeLiteral(units);
  const Units& source = decoded ? *decoded : units;

  std::string out;
  out.reserve(source.size() * 3);
  for (char16_t c : source) {
    if (StaysAsIs(c)) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x100) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out += "\\u";
      out.push_back(kHex[(c >> 12) & 0xF]);
      out.push_back(kHex[(c >> 8) & 0xF]);
      out.push_back(kHex[(c >> 4) & 0xF]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}
