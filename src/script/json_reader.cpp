// Reading JSON text into a value.
#include <charconv>
#include <unordered_map>
#include <utility>

#include "script/json_internal.h"
#include "util/utf8.h"

namespace sms::script {

namespace json_internal {

bool IsJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (!IsJsonSpace(c)) return false;
  }
  return true;
}

// A strict JSON parser (RFC 8259): replies are data, never script, so texts that only a script
// engine would take (apostrophe strings, bare member names) are refused. Nesting is limited, so
// the recursion is bounded; strings must be valid UTF-8; numbers that do not fit a double fail.
//
// Why not nlohmann's own parser (bench/json/json_reader_bench, held to the same depth cap): it
// takes a NUL byte for the end of the text, so a reply with garbage after a NUL passes; it looks
// each member name up linearly in an ordered object, so a reply with thousands of members costs
// quadratic time (20x to 33x ours at 5000 members); and on ordinary record pages and the platform
// parameters it is 1.5x to 2.4x slower. It refuses lone surrogates, invalid UTF-8 and numbers
// out of range as we do.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  std::optional<Json> Run() {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a byte-order mark some servers send
    SkipSpace();
    Json v;
    if (!Value(v, 0)) return std::nullopt;
    SkipSpace();
    if (pos_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  bool AtEnd() const { return pos_ >= s_.size(); }
  char Peek() const { return s_[pos_]; }

  void SkipSpace() {
    while (!AtEnd() && IsJsonSpace(Peek())) ++pos_;
  }

  bool Literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool Value(Json& out, int depth) {
    if (AtEnd()) return false;
    switch (Peek()) {
      case '{':
        return Object(out, depth + 1);
      case '[':
        return Array(out, depth + 1);
      case '"': {
        std::string text;
        if (!String(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        out = true;
        return Literal("true");
      case 'f':
        out = false;
        return Literal("false");
      case 'n':
        out = nullptr;
        return Literal("null");
      default:
        return Number(out);
    }
  }

  bool Object(Json& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++pos_;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    SkipSpace();
    if (!AtEnd() && Peek() == '}') {
      ++pos_;
      return true;
    }
    members.reserve(8);  // records are small objects; spare most regrowth
    for (;;) {
      SkipSpace();
      if (AtEnd() || Peek() != '"') return false;
      std::string name;
      if (!String(name)) return false;
      SkipSpace();
      if (AtEnd() || Peek() != ':') return false;
      ++pos_;
      SkipSpace();
      Json value;
      if (!Value(value, depth)) return false;
      // A repeated name keeps its first place and takes the later value.
      Json* existing = nullptr;
      if (members.size() < kLinearLookup) {
        for (auto& m : members) {
          if (m.first == name) existing = &m.second;
        }
      } else {
        if (index_.size() <= static_cast<std::size_t>(depth)) index_.resize(depth + 1);
        auto& index = index_[depth];
        if (members.size() == kLinearLookup) {
          index.clear();
          for (std::size_t k = 0; k < members.size(); ++k)
            index.emplace(members.begin()[k].first, k);
        }
        auto it = index.find(name);
        if (it != index.end()) {
          existing = &members.begin()[it->second].second;
        } else {
          index.emplace(name, members.size());
        }
      }
      if (existing != nullptr) {
        *existing = std::move(value);
      } else {
        members.emplace_back(std::move(name), std::move(value));
      }
      SkipSpace();
      if (AtEnd()) return false;
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      if (Peek() != '}') return false;
      ++pos_;
      if (members.size() >= kLinearLookup && static_cast<std::size_t>(depth) < index_.size()) {
        index_[depth].clear();
      }
      return true;
    }
  }

  bool Array(Json& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++pos_;
    out = Json::array();
    auto& elements = out.get_ref<Json::array_t&>();
    SkipSpace();
    if (!AtEnd() && Peek() == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipSpace();
      if (!Value(elements.emplace_back(), depth)) return false;
      SkipSpace();
      if (AtEnd()) return false;
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      if (Peek() != ']') return false;
      ++pos_;
      return true;
    }
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool Hex4(std::uint32_t& out) {
    if (s_.size() - pos_ < 4) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = Hex(s_[pos_++]);
      if (h < 0) return false;
      out = out << 4 | static_cast<std::uint32_t>(h);
    }
    return true;
  }

    bool String(std::string& out) {
    ++pos_;  // opening quote
    for (;;) {
      // Copy runs of plain characters at once.
      std::size_t run = pos_;
      while (run < s_.size()) {
        const unsigned char c = static_cast<unsigned char>(s_[run]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++run;
      }
      out.append(s_.substr(pos_, run - pos_));
      pos_ = run;
      if (AtEnd()) return false;
      const unsigned char c = static_cast<unsigned char>(Peek());
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t n = Utf8SequenceLength(s_, pos_);
        if (n == 0) return false;
        out.append(s_.substr(pos_, n));
        pos_ += n;
        continue;
      }
      // Backslash escape.
      ++pos_;
      if (AtEnd()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t cp;
          if (!Hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a lone low surrogate
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low;
            if (s_.substr(pos_, 2) != "\\u") return false;
            pos_ += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          util::AppendUtf8(out, cp);
          break;
        }
        default:
          return false;
      }
    }
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  bool Number(Json& out) {
    const std::size_t start = pos_;
    if (!AtEnd() && Peek() == '-') ++pos_;
    if (AtEnd() || !IsDigit(Peek())) return false;
    // Decimal exponent of the first significant digit, used to tell underflow from overflow.
    long lead = 0;
    bool significant = false;
    if (Peek() == '0') {
      ++pos_;
    } else {
      while (!AtEnd() && IsDigit(Peek())) {
        if (significant) ++lead;
        significant = true;
        ++pos_;
      }
    }
    if (!AtEnd() && Peek() == '.') {
      ++pos_;
      if (AtEnd() || !IsDigit(Peek())) return false;
      while (!AtEnd() && IsDigit(Peek())) {
        if (!significant) {
          --lead;
          if (Peek() != '0') significant = true;
        }
        ++pos_;
      }
    }
    long exponent = 0;
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      ++pos_;
      bool negative = false;
      if (!AtEnd() && (Peek() == '+' || Peek() == '-')) negative = s_[pos_++] == '-';
      if (AtEnd() || !IsDigit(Peek())) return false;
      while (!AtEnd() && IsDigit(Peek())) {
        if (exponent < 100000) exponent = exponent * 10 + (Peek() - '0');
        ++pos_;
      }
      if (negative) exponent = -exponent;
    }
    double d = 0;
    const char* first = s_.data() + start;
    const char* last = s_.data() + pos_;
    const auto res = std::from_chars(first, last, d);
    if (res.ec == std::errc::result_out_of_range) {
      // Too small for a double reads as zero, as in the script language; too large fails.
      if (!significant || lead + exponent < 0) {
        d = s_[start] == '-' ? -0.0 : 0.0;
      } else {
        return false;
      }
    } else if (res.ec != std::errc() || res.ptr != last) {
      return false;
    }
    out = d;
    return true;
  }

  static constexpr std::size_t kLinearLookup = 32;

  std::string_view s_;
  std::size_t pos_ = 0;
  // Per nesting level, the names of a large object being read, so repeated names stay cheap.
  std::vector<std::unordered_map<std::string, std::size_t>> index_;
};

std::optional<Json> ParseJson(std::string_view text) {
  try {
    return Parser(text).Run();
  } catch (const std::exception&) {  // allocation failure
    return std::nullopt;
  }
}

}  // namespace json_internal

}  // namespace sms::script
