// libFuzzer target: a reply text through Parse (checked against a reference parser), then reads
// by path.
// Input: "<path>\n<reply text>"; without a newline the whole input is the reply.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "script/json_document.h"

using namespace sms::script;

namespace {

int Depth(const nlohmann::ordered_json& v) {
  if (!v.is_structured()) return 0;
  int deepest = 0;
  for (const auto& e : v) deepest = std::max(deepest, Depth(e));
  return deepest + 1;
}

// nlohmann's parser serves as the reference: within our nesting limit, a text is accepted by
// both or by neither, and both give the same value.
void CompareWithReference(std::string_view text, bool parsed, const std::string& serialised) {
  // nlohmann takes a NUL byte for the end of the text; we refuse what follows it.
  if (text.find('\0') != std::string_view::npos) return;
  const auto ref = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
  if (!ref.is_discarded() && Depth(ref) > 500) return;
  const bool ref_parsed = !ref.is_discarded() && !ref.is_null();
  if (parsed != ref_parsed) __builtin_trap();
  if (!parsed) return;
  JsonDocument from_ref;
  from_ref.Parse(ref.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict));
  if (from_ref.ToText() != serialised) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view path;
  std::string_view text = input;
  if (const auto nl = input.find('\n'); nl != std::string_view::npos) {
    path = input.substr(0, nl);
    text = input.substr(nl + 1);
  }

  JsonDocument doc;
  const bool parsed = doc.Parse(text);
  const std::string serialised = doc.ToText();
  CompareWithReference(text, parsed, serialised);

  // What a reply handler does: count the records and read each field by path.
  const int count = doc.Count("");
  for (int i = 0; i < count && i < 4; ++i) {
    const std::string record = "[" + std::to_string(i) + "]";
    std::vector<std::string> names;
    doc.MemberNames(record, names);
    for (const auto& name : names) (void)doc.GetText(record + "['" + name + "']");
    (void)doc.GetText(record + ".Count1");
  }
  (void)doc.GetText(path);
  (void)doc.GetText(path, true);
  (void)doc.TypeOf(path);
  (void)doc.Count(path);
  (void)doc.GetNumber(path);
  (void)doc.GetElementText(0, path, true);
  std::string resolved(path);
  (void)doc.Resolve(resolved);
  (void)doc.GetDocument(path).ToText();
  (void)doc.Set(path, text);
  (void)doc.ToText();

  // A parsed document serialises to JSON that reads back to the same text. (A U+2400 in the
  // reply turns into a bare backslash on the way out, which need not be JSON.)
  if (parsed && text.find("\xE2\x90\x80") == std::string_view::npos) {
    JsonDocument again;
    if (!again.Parse(serialised) || again.ToText() != serialised) __builtin_trap();
  }
  return 0;
}
