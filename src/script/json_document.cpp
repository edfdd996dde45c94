#include "script/json_document.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

using Json = nlohmann::ordered_json;

// Replies never nest deeply; anything deeper is refused so that neither the parser nor our own
// recursive walks can exhaust the stack.
constexpr int kMaxDepth = 512;
// Writing far past the end of an array would make every index in between a hole; refuse
// instead of allocating without bound.
constexpr std::size_t kMaxArrayGrowth = 1u << 16;

// Text stored by Set keeps each backslash as this character (UTF-8 of U+2400).
constexpr std::string_view kMarker = "\xE2\x90\x80";

// --- UTF-8 -------------------------------------------------------------------------------------

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// Texts come from the program as UTF-8; a malformed sequence is kept as U+FFFD so that the
// document never holds text it cannot serialise.
std::string ValidUtf8(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  bool clean = true;
  while (i < s.size()) {
    const std::size_t n = Utf8SequenceLength(s, i);
    if (n == 0) {
      if (clean) {
        out.assign(s.substr(0, i));
        clean = false;
      }
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (!clean) out.append(s.substr(i, n));
    i += n;
  }
  if (clean) return std::string(s);
  return out;
}

std::uint32_t DecodeAt(std::string_view s, std::size_t i, std::size_t n) {
  const auto b = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[k]));
  };
  switch (n) {
    case 1:
      return b(i);
    case 2:
      return ((b(i) & 0x1F) << 6) | (b(i + 1) & 0x3F);
    case 3:
      return ((b(i) & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    default:
      return ((b(i) & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) |
             (b(i + 3) & 0x3F);
  }
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  std::size_t pos = text.find(from);
  if (pos == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (pos != std::string::npos) {
    out.append(text, start, pos - start);
    out.append(to);
    start = pos + from.size();
    pos = text.find(from, start);
  }
  out.append(text, start, std::string::npos);
  return out;
}

std::string MarkersToBackslashes(std::string text) {
  return ReplaceAll(std::move(text), kMarker, "\\");
}

// --- numbers -----------------------------------------------------------------------------------

// The script language's number-to-text form: the shortest digits that read back as the same
// double, in plain notation unless the decimal exponent is 21 or more or below -6.
void AppendNumber(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity");
    return;
  }
  if (d == 0) {
    out += '0';
    return;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exp10 = 0;
  std::string_view exp_text = sci.substr(e + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);
  const int k = static_cast<int>(digits.size());
  const int n = exp10 + 1;  // position of the decimal point relative to the digits
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, static_cast<std::size_t>(n));
    out += '.';
    out.append(digits, static_cast<std::size_t>(n), std::string::npos);
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'e';
    out += (n - 1 >= 0) ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
}

// --- serialiser --------------------------------------------------------------------------------

bool MustEscapeAsHex(std::uint32_t cp) {
  return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x600 && cp <= 0x604) ||
         cp == 0x70F || cp == 0x17B4 || cp == 0x17B5 || (cp >= 0x200C && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202F) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
         (cp >= 0xFFF0 && cp <= 0xFFFF);
}

void AppendQuoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\b':
        out += "\\b";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\f':
        out += "\\f";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      default:
        break;
    }
    std::size_t n = Utf8SequenceLength(s, i);
    std::uint32_t cp = n ? DecodeAt(s, i, n) : 0xFFFD;
    if (n == 0) n = 1;
    if (MustEscapeAsHex(cp)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out += '"';
}

double NumberOf(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer:
      return static_cast<double>(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return static_cast<double>(v.get<std::uint64_t>());
    default:
      return v.get<double>();
  }
}

// Absent values (holes left by Delete) are written as null inside arrays.
void Serialise(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
      const double d = NumberOf(v);
      if (std::isfinite(d)) {
        AppendNumber(out, d);
      } else {
        out += "null";
      }
      return;
    }
    case Json::value_t::string:
      AppendQuoted(out, v.get_ref<const std::string&>());
      return;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ',';
        first = false;
        Serialise(out, e);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [name, member] : v.items()) {
        if (member.is_discarded()) continue;
        if (!first) out += ',';
        first = false;
        AppendQuoted(out, name);
        out += ':';
        Serialise(out, member);
      }
      out += '}';
      return;
    }
  }
}

std::string SerialiseForOutput(const Json& v) {
  std::string out;
  Serialise(out, v);
  return MarkersToBackslashes(std::move(out));
}

// The script language's to-text conversion (before the marker is turned back).
void AppendPlain(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      AppendNumber(out, NumberOf(v));
      return;
    case Json::value_t::string:
      out += v.get_ref<const std::string&>();
      return;
    case Json::value_t::array: {
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ',';
        first = false;
        AppendPlain(out, e);
      }
      return;
    }
    case Json::value_t::object:
      out += "[object Object]";
      return;
    case Json::value_t::binary:
      return;
  }
}

// --- parser ------------------------------------------------------------------------------------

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

  static void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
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
          AppendUtf8(out, cp);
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

int DepthOf(const Json& v) {
  if (!v.is_structured()) return 0;
  int deepest = 0;
  for (const auto& e : v) deepest = std::max(deepest, DepthOf(e));
  return deepest + 1;
}

// A copy for a new document: holes become null, as they would after a round trip through text.
Json DetachedCopy(const Json& v) {
  if (v.is_discarded()) return Json(nullptr);
  if (v.is_array()) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(DetachedCopy(e));
    return out;
  }
  if (v.is_object()) {
    Json out = Json::object();
    for (const auto& [name, member] : v.items()) {
      if (!member.is_discarded()) out[name] = DetachedCopy(member);
    }
    return out;
  }
  return v;
}

// Merges source into target: an array target takes the source's elements; otherwise each member
// of the source replaces an absent, null, string or boolean member, merges into an object or
// array member, and fails on a number member.
bool Extend(Json& target, const Json& source) {
  if (target.is_array()) {
    if (source.is_array()) {
      for (const auto& e : source) target.push_back(e);
    }
    return true;
  }
  if (!target.is_object()) return false;
  const auto merge_member = [&](const std::string& name, const Json& value) {
    auto it = target.find(name);
    if (it == target.end() || it->is_discarded() || it->is_null() || it->is_string() ||
        it->is_boolean()) {
      target[name] = value;
      return true;
    }
    if (it->is_structured()) return Extend(*it, value);
    return false;
  };
  if (source.is_object()) {
    for (const auto& [name, value] : source.items()) {
      if (!merge_member(name, value)) return false;
    }
  } else if (source.is_array()) {
    for (std::size_t i = 0; i < source.size(); ++i) {
      if (source[i].is_discarded()) continue;
      if (!merge_member(std::to_string(i), source[i])) return false;
    }
  }
  return true;
}

// --- paths -------------------------------------------------------------------------------------

// One step of a path, viewing the path text (or a scratch name) while it is being walked.
struct KeyView {
  std::string_view name;  // member name; for [N] the canonical decimal text
  bool is_index = false;  // an array index (from [N], or a name that is one)
  std::size_t index = 0;
};

// The same, owned, for paths kept past their text (assignments).
struct Accessor {
  std::string name;
  bool is_index = false;
  std::size_t index = 0;
  KeyView View() const { return KeyView{name, is_index, index}; }
};

using Chain = std::vector<Accessor>;

constexpr std::size_t kMaxIndexDigits = 9;

// Value of a run of at most kMaxIndexDigits decimal digits.
std::size_t DigitsValue(std::string_view digits) {
  std::size_t v = 0;
  for (char c : digits) v = v * 10 + static_cast<std::size_t>(c - '0');
  return v;
}

KeyView NameKey(std::string_view s) {
  KeyView k{s, false, 0};
  if (!s.empty() && s.size() <= kMaxIndexDigits && (s == "0" || s[0] != '0') &&
      s.find_first_not_of("0123456789") == std::string_view::npos) {
    k.is_index = true;
    k.index = DigitsValue(s);
  }
  return k;
}

bool IsIdentStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
}
bool IsIdentPart(unsigned char c) {
  return IsIdentStart(c) || (c >= '0' && c <= '9');
}

// Reads the accessors that follow the root name, handing each to visit(const KeyView&); false
// when the text is not a path. With leading_name the text starts with a member name and no dot,
// as a plain path does.
template <class Visit>
bool ForEachAccessor(std::string_view s, bool leading_name, Visit&& visit) {
  std::string scratch;
  std::size_t i = 0;
  while (i < s.size()) {
    if (leading_name || s[i] == '.') {
      if (!leading_name) ++i;
      leading_name = false;
      const std::size_t start = i;
      if (i >= s.size() || !IsIdentStart(static_cast<unsigned char>(s[i]))) return false;
      while (i < s.size() && IsIdentPart(static_cast<unsigned char>(s[i]))) ++i;
      visit(NameKey(s.substr(start, i - start)));
      continue;
    }
    if (s[i] != '[') return false;
    ++i;
    if (i >= s.size()) return false;
    if (s[i] >= '0' && s[i] <= '9') {
      const std::size_t start = i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      std::string_view digits = s.substr(start, i - start);
      while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
      if (digits.size() > kMaxIndexDigits) return false;
      visit(KeyView{digits, true, DigitsValue(digits)});
    } else if (s[i] == '\'' || s[i] == '"') {
      const char quote = s[i++];
      std::size_t end = i;
      while (end < s.size() && s[end] != quote && s[end] != '\\' && s[end] != '\n' &&
             s[end] != '\r') {
        ++end;
      }
      if (end < s.size() && s[end] == quote) {
        visit(NameKey(s.substr(i, end - i)));
        i = end + 1;
      } else {
        scratch.clear();
        for (;;) {
          if (i >= s.size()) return false;
          char c = s[i++];
          if (c == quote) break;
          if (c == '\n' || c == '\r') return false;
          if (c == '\\') {
            if (i >= s.size()) return false;
            c = s[i++];
            switch (c) {
              case 'n':
                c = '\n';
                break;
              case 'r':
                c = '\r';
                break;
              case 't':
                c = '\t';
                break;
              case 'b':
                c = '\b';
                break;
              case 'f':
                c = '\f';
                break;
              case 'v':
                c = '\v';
                break;
              case '0':
                c = '\0';
                break;
              case 'u':
              case 'x':
                return false;  // not needed by any caller
              default:
                break;
            }
          }
          scratch += c;
        }
        visit(NameKey(scratch));
      }
    } else {
      return false;
    }
    if (i >= s.size() || s[i] != ']') return false;
    ++i;
  }
  return true;
}

std::optional<Chain> ParseAccessors(std::string_view s, bool leading_name = false) {
  Chain chain;
  const bool ok = ForEachAccessor(s, leading_name, [&](const KeyView& k) {
    chain.push_back(Accessor{std::string(k.name), k.is_index, k.index});
  });
  if (!ok) return std::nullopt;
  return chain;
}

// Outcome of walking a path from the root.
struct Lookup {
  bool ok = false;              // false: the walk hit a null or absent value on the way
  const Json* value = nullptr;  // null when the final value is absent
  bool HasValue() const { return ok && value && !value->is_null() && !value->is_discarded(); }
};

const Json* Step(const Json& v, const KeyView& k) {
  if (v.is_object()) {
    auto it = v.find(k.name);
    if (it == v.end() || it->is_discarded()) return nullptr;
    return &*it;
  }
  if (v.is_array()) {
    if (!k.is_index || k.index >= v.size() || v[k.index].is_discarded()) return nullptr;
    return &v[k.index];
  }
  return nullptr;  // members of strings, numbers and booleans do not exist
}

// One more step on an outcome: fails through null and absent values.
Lookup StepLookup(Lookup l, const KeyView& k) {
  if (!l.ok || l.value == nullptr || l.value->is_null()) return Lookup{};
  l.value = Step(*l.value, k);
  return l;
}

Lookup Walk(const Json& root, const Chain& chain, std::size_t steps) {
  Lookup r{!root.is_discarded(), &root};
  for (std::size_t i = 0; i < steps && r.ok; ++i) r = StepLookup(r, chain[i].View());
  return r;
}

Lookup Walk(const Json& root, const Chain& chain) {
  return Walk(root, chain, chain.size());
}

// Walks a path text without keeping it; nothing when the text is not a path.
std::optional<Lookup> WalkText(const Json& root, std::string_view s, bool leading_name) {
  Lookup r{!root.is_discarded(), &root};
  const bool ok = ForEachAccessor(s, leading_name, [&](const KeyView& k) {
    if (r.ok) r = StepLookup(r, k);
  });
  if (!ok) return std::nullopt;
  return r;
}

// The container that an assignment to the chain writes into, or null when it cannot be written.
Json* Parent(Json& root, const Chain& chain) {
  const Lookup up = Walk(root, chain, chain.size() - 1);
  if (!up.HasValue()) return nullptr;
  return const_cast<Json*>(up.value);
}

bool Assign(Json& root, const Chain& chain, Json value) {
  if (chain.size() + static_cast<std::size_t>(DepthOf(value)) > kMaxDepth) return false;
  if (chain.empty()) {
    root = std::move(value);
    return true;
  }
  Json* parent = Parent(root, chain);
  if (parent == nullptr) return false;
  const Accessor& last = chain.back();
  if (parent->is_object()) {
    (*parent)[last.name] = std::move(value);  // an existing member keeps its place
    return true;
  }
  if (parent->is_array() && last.is_index) {
    if (last.index >= parent->size()) {
      if (last.index - parent->size() > kMaxArrayGrowth) return false;
      while (parent->size() < last.index) parent->push_back(Json(Json::value_t::discarded));
      parent->push_back(std::move(value));
    } else {
      (*parent)[last.index] = std::move(value);
    }
    return true;
  }
  return false;
}

struct ResolvedPath {
  std::string absolute;        // filled only on request
  std::optional<Chain> chain;  // nothing when the text is not a path
};

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = Utf8SequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

ResolvedPath ResolvePath(const Json& root, std::string_view raw, bool want_absolute = false) {
  std::string cleaned;
  std::string_view path = raw;
  if (!IsValidUtf8(raw)) {
    cleaned = ValidUtf8(raw);
    path = cleaned;
  }
  ResolvedPath r;
  if (path.size() >= 2 && path[0] == 'd' && path[1] == 'a') {
    // Taken as written when it already names a value.
    r.chain = ParseAccessors(path.substr(2));
    if (r.chain && Walk(root, *r.chain).HasValue()) {
      if (want_absolute) r.absolute = path;
      return r;
    }
  }
  if (path.empty()) {
    r.chain = Chain{};
  } else if (path[0] == '[') {
    r.chain = ParseAccessors(path);
  } else {
    r.chain = ParseAccessors(path, /*leading_name=*/true);
  }
  if (want_absolute) {
    r.absolute = "da";
    if (!path.empty() && path[0] != '[') r.absolute += '.';
    r.absolute += path;
  }
  return r;
}

// The key of element index, as the decimal text the index becomes inside a path.
Accessor ElementAccessor(int index) {
  Accessor a{std::to_string(index), index >= 0, 0};
  if (index >= 0) a.index = static_cast<std::size_t>(index);
  return a;
}

Chain WithElement(Chain chain, int index) {
  chain.push_back(ElementAccessor(index));
  return chain;
}

}  // namespace

struct JsonEngine {
  Json root = Json::object();
};

namespace {

// The value a path names, for reading: the path is walked straight from its text, with the
// same rules as ResolvePath. An element index, when given, is one more step.
Lookup LookupPath(const Json& root, std::string_view raw, std::optional<int> element) {
  std::string cleaned;
  std::string_view path = raw;
  if (!IsValidUtf8(raw)) {
    cleaned = ValidUtf8(raw);
    path = cleaned;
  }
  std::optional<Lookup> l;
  if (path.size() >= 2 && path[0] == 'd' && path[1] == 'a') {
    l = WalkText(root, path.substr(2), false);
    if (l && !l->HasValue()) l.reset();
  }
  if (!l) {
    if (path.empty()) {
      l = Lookup{!root.is_discarded(), &root};
    } else {
      l = WalkText(root, path, /*leading_name=*/path[0] != '[');
    }
  }
  if (!l) return Lookup{};
  if (element) {
    const Accessor a = ElementAccessor(*element);
    return StepLookup(*l, a.View());
  }
  return *l;
}

// Value at a path, or null when the read fails (null and absent values included).
const Json* ReadValue(const std::shared_ptr<JsonEngine>& engine, std::string_view path,
                      std::optional<int> element = std::nullopt) {
  if (!engine) return nullptr;
  const Lookup l = LookupPath(engine->root, path, element);
  return l.HasValue() ? l.value : nullptr;
}

// Serialised value at a path: "null" for a null value, empty text when the read fails.
std::string JsonAt(const std::shared_ptr<JsonEngine>& engine, std::string_view path,
                   std::optional<int> element = std::nullopt) {
  if (!engine) return {};
  const Lookup l = LookupPath(engine->root, path, element);
  if (!l.ok || l.value == nullptr) return {};
  return SerialiseForOutput(*l.value);
}

}  // namespace

JsonDocument::JsonDocument() {
  Initialize();
}
JsonDocument::JsonDocument(std::shared_ptr<JsonEngine> engine) : engine_(std::move(engine)) {}
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

void JsonDocument::Destroy() {
  engine_.reset();
}

JsonDocument JsonDocument::Copy() const {
  return JsonDocument(engine_);
}

void JsonDocument::Initialize() {
  engine_ = std::make_shared<JsonEngine>();
}

bool JsonDocument::Parse(std::string_view text) {
  if (!engine_) return false;
  auto fresh = std::make_shared<JsonEngine>();
  if (IsBlank(text)) {
    fresh->root = Json(Json::value_t::discarded);
  } else if (auto v = ParseJson(text)) {
    fresh->root = std::move(*v);
  } else {
    fresh->root = nullptr;
  }
  engine_ = std::move(fresh);
  return !engine_->root.is_null() && !engine_->root.is_discarded();
}

void JsonDocument::Clear() {
  if (engine_) engine_->root = Json::object();
}

std::string JsonDocument::ToText() const {
  if (!engine_ || engine_->root.is_discarded()) return {};
  return SerialiseForOutput(engine_->root);
}

bool JsonDocument::Set(std::string_view path, std::string_view value, bool as_json) {
  if (!engine_) return false;
  ResolvedPath p = ResolvePath(engine_->root, path);
  if (!p.chain) return false;
  if (!as_json) {
    return Assign(engine_->root, *p.chain, Json(ReplaceAll(ValidUtf8(value), "\\", kMarker)));
  }
  auto parsed = ParseJson(value.empty() ? std::string_view("{}") : value);
  if (!parsed) return false;
  const Lookup existing = Walk(engine_->root, *p.chain);
  if (existing.HasValue()) {
    Json merged = *existing.value;
    if (!Extend(merged, *parsed)) return false;
    return Assign(engine_->root, *p.chain, std::move(merged));
  }
  return Assign(engine_->root, *p.chain, std::move(*parsed));
}

bool JsonDocument::SetRaw(std::string_view path, std::string_view json_text) {
  if (!engine_) return false;
  ResolvedPath p = ResolvePath(engine_->root, path);
  if (!p.chain) return false;
  auto parsed = ParseJson(json_text);
  if (!parsed) return false;
  return Assign(engine_->root, *p.chain, std::move(*parsed));
}

bool JsonDocument::Resolve(std::string& path) const {
  if (!engine_) return false;
  ResolvedPath p = ResolvePath(engine_->root, path, /*want_absolute=*/true);
  path = p.absolute;
  return p.chain && Walk(engine_->root, *p.chain).HasValue();
}

int JsonDocument::TypeOf(std::string_view path) const {
  const Json* v = ReadValue(engine_, path);
  if (v == nullptr) return kNullOrAbsent;
  switch (v->type()) {
    case Json::value_t::boolean:
      return kBoolean;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return kNumber;
    case Json::value_t::object:
      return kObject;
    case Json::value_t::array:
      return kArray;
    case Json::value_t::string:
      return kString;
    default:
      return kOther;
  }
}

std::string JsonDocument::GetText(std::string_view path, bool as_json) const {
  if (as_json) return JsonAt(engine_, path);
  const Json* v = ReadValue(engine_, path);
  if (v == nullptr) return {};
  std::string out;
  AppendPlain(out, *v);
  return MarkersToBackslashes(std::move(out));
}

int JsonDocument::MemberNames(std::string_view path, std::vector<std::string>& names) const {
  names.clear();
  const Json* v = ReadValue(engine_, path);
  if (v == nullptr || !v->is_object()) return 0;
  for (const auto& [name, member] : v->items()) {
    if (!member.is_discarded()) names.push_back(name);
  }
  return static_cast<int>(names.size());
}

int JsonDocument::Count(std::string_view path) const {
  const Json* v = ReadValue(engine_, path);
  if (v == nullptr || !v->is_array()) return 0;
  return static_cast<int>(v->size());
}

JsonDocument JsonDocument::GetDocument(std::string_view path) const {
  auto engine = std::make_shared<JsonEngine>();
  engine->root = Json(Json::value_t::discarded);
  if (engine_) {
    ResolvedPath p = ResolvePath(engine_->root, path);
    if (p.chain) {
      const Lookup l = Walk(engine_->root, *p.chain);
      if (l.ok && l.value) engine->root = DetachedCopy(*l.value);
    }
  }
  return JsonDocument(std::move(engine));
}

namespace {

// An array element given as text: parsed when it is JSON, else stored as the text itself.
std::optional<Json> ItemFromText(std::string_view value, bool as_json) {
  if (as_json) return ParseJson(value);
  return Json(ValidUtf8(value));
}

}  // namespace

bool JsonDocument::Append(std::string_view value, std::string_view path, bool as_json) {
  if (!engine_) return false;
  ResolvedPath p = ResolvePath(engine_->root, path);
  if (!p.chain) return false;
  std::optional<Json> item = ItemFromText(value, as_json);
  if (!item) return false;
  if (p.chain->size() + 1 + static_cast<std::size_t>(DepthOf(*item)) > kMaxDepth) return false;
  const Lookup l = Walk(engine_->root, *p.chain);
  if (!(l.ok && l.value && l.value->is_array())) {
    if (!Assign(engine_->root, *p.chain, Json::array())) return false;
  }
  Json* array = const_cast<Json*>(Walk(engine_->root, *p.chain).value);
  array->push_back(std::move(*item));
  return true;
}

JsonDocument JsonDocument::GetElementDocument(int index, std::string_view path) const {
  auto engine = std::make_shared<JsonEngine>();
  engine->root = Json(Json::value_t::discarded);
  if (engine_) {
    ResolvedPath p = ResolvePath(engine_->root, path);
    if (p.chain) {
      const Lookup l = Walk(engine_->root, WithElement(std::move(*p.chain), index));
      if (l.ok && l.value) engine->root = DetachedCopy(*l.value);
    }
  }
  return JsonDocument(std::move(engine));
}

std::string JsonDocument::GetElementText(int index, std::string_view path, bool as_json) const {
  if (as_json) return JsonAt(engine_, path, index);
  const Json* v = ReadValue(engine_, path, index);
  if (v == nullptr || !v->is_string()) return {};
  return MarkersToBackslashes(v->get<std::string>());
}

bool JsonDocument::SetElement(int index, std::string_view path, std::string_view value,
                              bool as_json) {
  if (!engine_) return false;
  ResolvedPath p = ResolvePath(engine_->root, path);
  if (!p.chain) return false;
  std::optional<Json> item = ItemFromText(value, as_json);
  if (!item) return false;
  return Assign(engine_->root, WithElement(std::move(*p.chain), index), std::move(*item));
}

bool JsonDocument::RemoveElement(int index, std::string_view path) {
  if (!engine_ || index < 0) return false;
  ResolvedPath p = ResolvePath(engine_->root, path);
  if (!p.chain) return false;
  const Lookup l = Walk(engine_->root, *p.chain);
  if (!l.HasValue() || !l.value->is_array()) return false;
  Json& array = *const_cast<Json*>(l.value);
  if (static_cast<std::size_t>(index) >= array.size()) return false;
  array.erase(static_cast<std::size_t>(index));
  return true;
}

bool JsonDocument::Delete(std::string_view path) {
  if (!engine_) return false;
  ResolvedPath p = ResolvePath(engine_->root, path);
  if (!p.chain || p.chain->empty()) return false;
  Json* parent = Parent(engine_->root, *p.chain);
  if (parent == nullptr) return false;
  const Accessor& last = p.chain->back();
  if (parent->is_object()) {
    parent->erase(last.name);
    return true;
  }
  if (parent->is_array()) {
    if (last.is_index && last.index < parent->size()) {
      (*parent)[last.index] = Json(Json::value_t::discarded);
    }
    return true;
  }
  return false;
}

bool JsonDocument::SetNumber(std::string_view path, double value) {
  if (!engine_) return false;
  ResolvedPath p = ResolvePath(engine_->root, path);
  if (!p.chain) return false;
  return Assign(engine_->root, *p.chain, Json(value));
}

double JsonDocument::GetNumber(std::string_view path) const {
  const Json* v = ReadValue(engine_, path);
  if (v == nullptr || !v->is_number()) return 0;
  return NumberOf(*v);
}

std::string JsonDocument::GetJson(std::string_view path) const {
  return JsonAt(engine_, path);
}

std::shared_ptr<JsonEngine> JsonDocument::Engine() const {
  return engine_;
}
