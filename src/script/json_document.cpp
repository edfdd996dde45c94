/*
 * Implements JsonDocument as a handle on a shared JsonEngine that holds one root value. Each
 * operation resolves a textual path through json_internal (ResolvePath or LookupPath, then Walk,
 * Assign or Parent) and reads or writes that root. Copy shares the engine, so a write through one
 * handle is seen by the other; Initialize and Parse give this handle a fresh engine, while
 * GetDocument and GetElementDocument return a document with a new engine of its own. A handle
 * whose engine_ is null, after Destroy or a move, fails every operation with the zero result.
 */
#include "script/json_document.h"

#include <optional>
#include <utility>

#include "script/json_internal.h"

namespace sms::script {

using namespace json_internal;

// The store shared by every handle made with Copy; a new engine starts with an empty object as its
// root.
struct JsonEngine {
  Json root = Json::object();
};

namespace {

// Value at a path, or null when the read fails (null and absent values included).
const Json* ReadValue(const std::shared_ptr<JsonEngine>& engine, std::string_view path,
                      std::optional<int> element = std::nullopt) {
  if (!engine) return nullptr;
  // HasValue also rejects a null value, so readers built on this treat null and absent alike.
  const Lookup l = LookupPath(engine->root, path, element);
  return l.HasValue() ? l.value : nullptr;
}

// Serialised value at a path: "null" for a null value, empty text when the read fails.
std::string JsonAt(const std::shared_ptr<JsonEngine>& engine, std::string_view path,
                   std::optional<int> element = std::nullopt) {
  if (!engine) return {};
  const Lookup l = LookupPath(engine->root, path, element);
  // Unlike ReadValue, only a failed walk or an absent value is rejected here, so a null value
  // still serialises as "null".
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
  // The old engine is left untouched, so handles made by Copy keep the previous root.
  auto fresh = std::make_shared<JsonEngine>();
  if (IsBlank(text)) {
    // A discarded root stands for "absent": ToText then gives empty text and every walk from the
    // root fails.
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
    // Backslashes are stored as kMarker: "a\b" is kept as "a", the marker, then "b". GetText and
    // GetElementText turn the marker back, and SerialiseForOutput writes it out as a backslash.
    return Assign(engine_->root, *p.chain, Json(ReplaceAll(ValidUtf8(value), "\\", kMarker)));
  }
  auto parsed = ParseJson(value.empty() ? std::string_view("{}") : value);
  if (!parsed) return false;
  // Only an existing value that is neither null nor absent is merged; otherwise the parsed value
  // is assigned as it is.
  const Lookup existing = Walk(engine_->root, *p.chain);
  if (existing.HasValue()) {
    // The merge works on a copy, so a failing Extend leaves the document unchanged. An existing
    // string, number or boolean makes Extend fail, so Set returns false there.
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
  // The absolute form is written back even when the result is false: "data" becomes "da.data" and
  // "[0]" becomes "da[0]".
  path = p.absolute;
  return p.chain && Walk(engine_->root, *p.chain).HasValue();
}

int JsonDocument::TypeOf(std::string_view path) const {
  const Json* v = ReadValue(engine_, path);
  if (v == nullptr) return kNullOrAbsent;
  // Null and absent values were already filtered out by ReadValue, so the default case covers only
  // the remaining library types.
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
  // AppendPlain leaves stored markers in place; they become backslashes only afterwards.
  AppendPlain(out, *v);
  return MarkersToBackslashes(std::move(out));
}

int JsonDocument::MemberNames(std::string_view path, std::vector<std::string>& names) const {
  names.clear();
  const Json* v = ReadValue(engine_, path);
  if (v == nullptr || !v->is_object()) return 0;
  for (const auto& [name, member] : v->items()) {
    // Holes are skipped so that the returned count matches the names actually listed.
    if (!member.is_discarded()) names.push_back(name);
  }
  return static_cast<int>(names.size());
}

int JsonDocument::Count(std::string_view path) const {
  const Json* v = ReadValue(engine_, path);
  if (v == nullptr || !v->is_array()) return 0;
  // Holes left by Delete still count: an array [1, hole, 3] gives 3.
  return static_cast<int>(v->size());
}

JsonDocument JsonDocument::GetDocument(std::string_view path) const {
  auto engine = std::make_shared<JsonEngine>();
  // When the lookup fails, the returned document keeps this absent root, so its ToText is empty
  // and its reads fail.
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
  // Checked before anything changes: the path length, one level for the array, and the item's
  // depth. A chain of 2 with the item {"a":[1]} gives 2+1+2 = 5.
  if (p.chain->size() + 1 + static_cast<std::size_t>(DepthOf(*item)) > kMaxDepth) return false;
  const Lookup l = Walk(engine_->root, *p.chain);
  if (!(l.ok && l.value && l.value->is_array())) {
    // A null, absent or non-array value is overwritten by an empty array. Assign fails when the
    // parent container is missing.
    if (!Assign(engine_->root, *p.chain, Json::array())) return false;
  }
  // The walk is repeated because Assign may have replaced the value. The const_cast is needed
  // because Walk only returns a const pointer into the mutable root.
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
      // A negative index gets is_index false, so it never matches an array element; on an object
      // it looks up a member named, say, "-1".
      const Lookup l = Walk(engine_->root, WithElement(std::move(*p.chain), index));
      if (l.ok && l.value) engine->root = DetachedCopy(*l.value);
    }
  }
  return JsonDocument(std::move(engine));
}

std::string JsonDocument::GetElementText(int index, std::string_view path, bool as_json) const {
  if (as_json) return JsonAt(engine_, path, index);
  const Json* v = ReadValue(engine_, path, index);
  // Plain form returns only string elements: a number element gives empty text, unlike GetText.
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
  // An index past the end pads the gap with holes, up to kMaxArrayGrowth. Index 5 on an array of
  // size 2 leaves holes at 2, 3 and 4, then the value.
  return Assign(engine_->root, WithElement(std::move(*p.chain), index), std::move(*item));
}

bool JsonDocument::RemoveElement(int index, std::string_view path) {
  // A negative index is rejected here, before it is cast to size_t.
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
  // The root itself (empty chain) cannot be deleted.
  if (!p.chain || p.chain->empty()) return false;
  Json* parent = Parent(engine_->root, *p.chain);
  if (parent == nullptr) return false;
  const Accessor& last = p.chain->back();
  if (parent->is_object()) {
    // Erasing a name the object does not have still reports success.
    parent->erase(last.name);
    return true;
  }
  if (parent->is_array()) {
    // Only an in-range index becomes a hole, so the length stays the same; any other accessor on
    // an array still returns true.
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
  // Every number set here is stored as a double.
  return Assign(engine_->root, *p.chain, Json(value));
}

double JsonDocument::GetNumber(std::string_view path) const {
  const Json* v = ReadValue(engine_, path);
  // A value that is not a number reads as 0, the same as a failed read.
  if (v == nullptr || !v->is_number()) return 0;
  return NumberOf(*v);
}

std::string JsonDocument::GetJson(std::string_view path) const {
  return JsonAt(engine_, path);
}

std::shared_ptr<JsonEngine> JsonDocument::Engine() const {
  return engine_;
}

}  // namespace sms::script
