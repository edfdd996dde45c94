// The parts of JsonDocument that live in files of their own: the reader (JSON text to a value),
// the writer (a value to JSON or to the script language's text form) and paths (walking and
// assigning by textual path). Internal to the script library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sms::script {

namespace json_internal {

using Json = nlohmann::ordered_json;

// Replies never nest deeply; anything deeper is refused so that neither the parser nor our own
// recursive walks can exhaust the stack.
constexpr int kMaxDepth = 512;
// Writing far past the end of an array would make every index in between a hole; refuse
// instead of allocating without bound.
constexpr std::size_t kMaxArrayGrowth = 1u << 16;

// Text stored by Set keeps each backslash as this character (UTF-8 of U+2400).
constexpr std::string_view kMarker = "\xE2\x90\x80";

// --- text --------------------------------------------------------------------------------------

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i);
bool IsValidUtf8(std::string_view s);
// Texts come from the program as UTF-8; a malformed sequence is kept as U+FFFD so that the
// document never holds text it cannot serialise.
std::string ValidUtf8(std::string_view s);
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);
std::string MarkersToBackslashes(std::string text);

// --- reader ------------------------------------------------------------------------------------

// True for text that holds nothing but JSON white space.
bool IsBlank(std::string_view text);
// The value of a JSON text, nothing when the text is not strict JSON (see json_reader.cpp).
std::optional<Json> ParseJson(std::string_view text);

// --- writer ------------------------------------------------------------------------------------

double NumberOf(const Json& v);
// The value serialised as JSON, stored backslashes turned back.
std::string SerialiseForOutput(const Json& v);
// The script language's to-text conversion (before the marker is turned back).
void AppendPlain(std::string& out, const Json& v);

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

// Outcome of walking a path from the root.
struct Lookup {
  bool ok = false;              // false: the walk hit a null or absent value on the way
  const Json* value = nullptr;  // null when the final value is absent
  bool HasValue() const { return ok && value && !value->is_null() && !value->is_discarded(); }
};

struct ResolvedPath {
  std::string absolute;        // filled only on request
  std::optional<Chain> chain;  // nothing when the text is not a path
};

int DepthOf(const Json& v);
// A copy for a new document: holes become null, as they would after a round trip through text.
Json DetachedCopy(const Json& v);
// Merges source into target (JSON-form Set).
bool Extend(Json& target, const Json& source);
Lookup Walk(const Json& root, const Chain& chain);
// The container that an assignment to the chain writes into, or null when it cannot be written.
Json* Parent(Json& root, const Chain& chain);
bool Assign(Json& root, const Chain& chain, Json value);
ResolvedPath ResolvePath(const Json& root, std::string_view raw, bool want_absolute = false);
Chain WithElement(Chain chain, int index);
// The value a path names, for reading: the path is walked straight from its text, with the
// same rules as ResolvePath. An element index, when given, is one more step.
Lookup LookupPath(const Json& root, std::string_view raw, std::optional<int> element);

}  // namespace json_internal

}  // namespace sms::script
