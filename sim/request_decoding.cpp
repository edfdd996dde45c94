#include "request_decoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>
#include "util/utf8.h"

namespace platform_sim {
namespace {

// Owns one iconv descriptor. iconv_open reports failure as (iconv_t)-1, which ok() tests so the
// destructor never closes a descriptor that was not opened; copying is deleted so the descriptor
// is closed once.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads n hexadecimal digits at text[pos]; -1 when they are not all there.
long ReadHex(std::string_view text, size_t pos, size_t n) {
  // Comparing pos + n with the size makes a read past the end fail rather than index out of range:
  // for "%4" at pos 1 with n 2, 3 > 2 gives -1.
  if (pos + n > text.size()) return -1;
  long v = 0;
  for (size_t i = 0; i < n; ++i) {
    int h = HexValue(text[pos + i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// One escape at text[pos] ('%' or '\\'): its code unit and length, or length 0 when there is
// no complete escape there. `backslash_u` says whether \uXXXX counts as an escape.
struct Unit {
  long value = -1;
  size_t length = 0;
};

Unit ReadEscape(std::string_view text, size_t pos, bool backslash_u) {
  char c = text[pos];
  if (c == '%') {
    // %u is tried first. Without four hex digits after it, the text is retried as %XX, which fails
    // on 'u', so "%uZZ" stays as text. "%41" gives {0x41, 3} and "%u4E2D" gives {0x4E2D, 6}.
    if (pos + 1 < text.size() && text[pos + 1] == 'u') {
      long v = ReadHex(text, pos + 2, 4);
      if (v >= 0) return {v, 6};
    }
    long v = ReadHex(text, pos + 1, 2);
    if (v >= 0) return {v, 3};
  } else if (c == '\\' && backslash_u && pos + 1 < text.size() && text[pos + 1] == 'u') {
    long v = ReadHex(text, pos + 2, 4);
    if (v >= 0) return {v, 6};
  }
  return {};
}

// Walks the text, calling emit(code point) for each escape (surrogates joined) and copying
// everything else through `copy`.
template <typename Emit>
std::string DecodeEscapes(std::string_view text, bool backslash_u, Emit emit) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    Unit u = (text[i] == '%' || text[i] == '\\') ? ReadEscape(text, i, backslash_u) : Unit{};
    if (u.length == 0) {
      out += text[i++];
      continue;
    }
    i += u.length;
    auto cp = static_cast<std::uint32_t>(u.value);
    // A high half joins only a following six-character low-half escape: %uD83D%uDE00 gives 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600. Otherwise it becomes U+FFFD, and the unconsumed next
    // escape is decoded on its own in the next round.
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      Unit low = (i < text.size()) ? ReadEscape(text, i, backslash_u) : Unit{};
      if (low.length == 6 && low.value >= 0xDC00 && low.value <= 0xDFFF) {
        i += low.length;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low.value) - 0xDC00);
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    emit(out, cp);
  }
  return out;
}

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
  Iconv cd("UTF-8", "GBK");
  if (!cd.ok()) return std::nullopt;
  // A GBK character is one byte (one UTF-8 byte) or two (at most three UTF-8 bytes for BMP text),
  // so 1.5 times plus slack usually fits; E2BIG below doubles it otherwise.
  std::string out(gbk.size() * 3 / 2 + 8, '\0');
  char* in = const_cast<char*>(gbk.data());
  size_t in_left = gbk.size();
  char* dst = out.data();
  size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd.get(), &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) {
      if (errno == E2BIG) {
        // The written length is kept as an offset because the resize may move the buffer;
        // conversion resumes where in and in_left stopped.
        size_t used = static_cast<size_t>(dst - out.data());
        out.resize(out.size() * 2);
        dst = out.data() + used;
        out_left = out.size() - used;
        continue;
      }
      return std::nullopt;  // EILSEQ or EINVAL: not GBK, or cut inside a character
    }
  }
  out.resize(static_cast<size_t>(dst - out.data()));
  return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
  Iconv cd("GBK", "UTF-8");
  if (!cd.ok()) return std::string(utf8);
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    // One UTF-8 character at a time, so a character GBK lacks becomes "?" and the rest goes on.
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // Lead byte 110xxxxx means two bytes, 1110xxxx three and 11110xxx four; a stray or invalid
    // byte counts as one, so the scan always advances. For example, 0xE4 >> 4 == 14 gives three.
    size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    if (i + len > utf8.size()) len = utf8.size() - i;
    char buf[8];
    char* in = const_cast<char*>(utf8.data() + i);
    size_t in_left = len;
    char* dst = buf;
    size_t out_left = sizeof buf;
    if (iconv(cd.get(), &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) {
      out += '?';
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    } else {
      out.append(buf, static_cast<size_t>(dst - buf));
    }
    i += len;
  }
  return out;
}

std::string PercentDecode(std::string_view text) {
  return DecodeEscapes(text, true,
                       [](std::string& out, std::uint32_t cp) { sms::util::AppendUtf8(out, cp); });
}

std::string DecodeEscapedJsonText(std::string_view text) {
  return DecodeEscapes(text, false, [](std::string& out, std::uint32_t cp) {
    if (cp == '"') {
      out += "\\\"";
    } else if (cp == '\\') {
      out += "\\\\";
    } else if (cp < 0x20 || cp == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
      out += buf;
    } else {
      sms::util::AppendUtf8(out, cp);
    }
  });
}

// Inside a string a backslash skips the next character, so \" does not end it. A closer without an
// opener leaves depth at zero. [{"a":"[["}] gives 2.
int JsonNestingDepth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    }
  }
  return deepest;
}

std::string ApostropheToAscii(std::string_view text) {
  static constexpr std::string_view kRightQuote = "\xE2\x80\x99";  // U+2019
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // substr clamps at the end, so a partial match near the end fails and its bytes are copied
    // singly.
    if (text.substr(i, kRightQuote.size()) == kRightQuote) {
      out += '\'';
      i += kRightQuote.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace platform_sim
