#include "net/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "net/text.h"

using namespace sms::text;

namespace sms::net {

namespace {

// One conversion descriptor for the length of a call; iconv_t is not shareable between
// threads, and opening one is cheap next to what the callers do with the result.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of `in` as it can, appending to `out`. Stops at the first input it
  // cannot convert and returns how many input bytes were consumed.
  std::size_t Convert(std::string_view in, std::string& out) {
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buf[1024];
    while (inLeft > 0) {
      char* outPtr = buf;
      std::size_t outLeft = sizeof buf;
      const std::size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buf, static_cast<std::size_t>(outPtr - buf));
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) break;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return in.size() - inLeft;
  }

 private:
  iconv_t cd_;
};

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Converts UTF-8 to GBK, giving each character the converter rejects a "?" of its own.
// iconv stops at the first character the target lacks, hence the restart after each one.
std::string ToGbk(std::string_view utf8, Converter& cv) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t p = 0;
  while (p < utf8.size()) {
    p += cv.ok() ? cv.Convert(utf8.substr(p), out) : 0;
    if (p >= utf8.size()) break;
    if (static_cast<unsigned char>(utf8[p]) < 0x80) {  // only without a converter
      out += utf8[p++];
      continue;
    }
    out += '?';
    p += CharLengthAt(utf8, p);
  }
  return out;
}

// GBK byte length of each character of a UTF-8 text.
std::vector<std::pair<std::size_t, std::size_t>> CharsWithGbkLength(std::string_view utf8) {
  Converter cv("CP936", "UTF-8");
  std::vector<std::pair<std::size_t, std::size_t>> chars;  // (utf8 length, gbk length)
  for (std::size_t p = 0; p < utf8.size();) {
    const std::size_t n = CharLengthAt(utf8, p);
    std::size_t g = 1;
    if (static_cast<unsigned char>(utf8[p]) >= 0x80) {
      g = ToGbk(utf8.substr(p, n), cv).size();
    }
    chars.emplace_back(n, g);
    p += n;
  }
  return chars;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  Converter cv("CP936", "UTF-8");
  return ToGbk(utf8, cv);
}

std::string GbkToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  Converter cv("UTF-8", "CP936");
  std::string out;
  out.reserve(gbk.size() * 3 / 2);
  std::size_t p = 0;
  while (p < gbk.size()) {
    p += cv.ok() ? cv.Convert(gbk.substr(p), out) : 0;
    if (p >= gbk.size()) break;
    // An invalid or truncated byte pair: replace the lead byte only, so an ASCII byte that
    // follows it still comes through.
    out += static_cast<unsigned char>(gbk[p]) < 0x80 ? gbk[p] : '?';
    ++p;
  }
  return out;
}

std::size_t GbkLength(std::string_view utf8) {
  if (IsAscii(utf8)) return utf8.size();
  return Utf8ToGbk(utf8).size();
}

std::string GbkLeft(std::string_view utf8, long long n) {
  if (n <= 0) return {};
  std::size_t bytes = 0, used = 0;
  for (const auto& [len, g] : CharsWithGbkLength(utf8)) {
    if (static_cast<unsigned long long>(used + g) > static_cast<unsigned long long>(n)) break;
    used += g;
    bytes += len;
  }
  return std::string(utf8.substr(0, bytes));
}

std::string GbkRight(std::string_view utf8, long long n) {
  if (n <= 0) return {};
  const auto chars = CharsWithGbkLength(utf8);
  std::size_t bytes = 0, used = 0;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    if (static_cast<unsigned long long>(used + it->second) > static_cast<unsigned long long>(n)) {
      break;
    }
    used += it->second;
    bytes += it->first;
  }
  return std::string(utf8.substr(utf8.size() - bytes));
}

}  // namespace sms::net
