// Paths into a document: reading them, walking them, assigning through them.
#include "script/json_internal.h"

namespace sms::script {

namespace json_internal {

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

ResolvedPath ResolvePath(const Json& root, std::string_view raw, bool want_absolute) {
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

}  // namespace json_internal

}  // namespace sms::script
