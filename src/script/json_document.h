#pragma once
// One JSON value (the root) with textual path access, used by every platform operation to build
// its request envelope and to read the reply.
//
// Paths: "" is the root; "Token" or "data" is a member of the root; "[0]['Item_ID']" and
// "[0].Count1" walk into a reply array; a path that starts with "da" and already names a value
// (as in "da[0]") is taken as absolute. Reads of a null or absent value fail, assignments never
// create intermediate containers. Every failure gives the zero value (false, 0, empty text).
//
// Text stored by Set (text form) keeps its backslashes as U+2400 inside the document: it reads
// back exactly, and ToText writes each of them as one unescaped backslash, which is what the
// platform expects in request envelopes. Backslashes that came in through Parse are written
// escaped as usual.
//
// Texts in and out are UTF-8. A document belongs to one thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sms::script {

// The shared value store behind one or more handles (opaque).
struct JsonEngine;

class JsonDocument {
 public:
  // TypeOf codes.
  enum Type : int {
    kNullOrAbsent = 0,
    kBoolean = 1,
    kNumber = 2,
    kObject = 4,
    kArray = 5,
    kString = 6,
    kOther = -1,
  };

  // Runs Initialize: the root is an empty object.
  JsonDocument();
  ~JsonDocument();
  // Handles are shared only on purpose, through Copy.
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;

  // 0. Releases this handle's reference; the handle is inert afterwards.
  void Destroy();
  // 1. A second handle on the same store and root (no deep copy).
  JsonDocument Copy() const;
  // 2. A new store for this handle, root an empty object.
  void Initialize();
  // 3. Replaces the document with the value of a JSON text (a fresh store for this handle;
  //    other handles keep the old one). True when the root is then neither null nor absent.
  //    Invalid text leaves a null root, empty text an absent one.
  bool Parse(std::string_view text);
  // 4. Root becomes an empty object.
  void Clear();
  // 5. The root serialised as JSON: "null" for a null root, empty text for an absent one.
  std::string ToText() const;
  // 6. Text form: the member at the path becomes a string equal to value. JSON form: value
  //    (empty = "{}") is parsed and merged into an existing value, or assigned.
  bool Set(std::string_view path, std::string_view value, bool as_json = false);
  // 7. The path is assigned the value of the JSON text, with no merge.
  bool SetRaw(std::string_view path, std::string_view json_text);
  // 8. Rewrites path to its absolute form; true when it names a value neither null nor absent.
  bool Resolve(std::string& path) const;
  // 9. One of the Type codes.
  int TypeOf(std::string_view path) const;
  // 10. Plain form: the value as the script language turns it into text (arrays joined by
  //     commas, objects "[object Object]"); JSON form: the value serialised.
  std::string GetText(std::string_view path, bool as_json = false) const;
  // 11. Fills names with the member names of the object at the path; returns their number.
  int MemberNames(std::string_view path, std::vector<std::string>& names) const;
  // 12. Length of the array at the path, 0 for anything else.
  int Count(std::string_view path) const;
  // 13. A new, independent document holding a copy of the value at the path.
  JsonDocument GetDocument(std::string_view path) const;
  // 14. Appends to the array at the path (a non-array there is first replaced by []).
  //     Text form appends the text exactly as given.
  bool Append(std::string_view value, std::string_view path, bool as_json = false);
  // 15. A new, independent document holding a copy of element index of the array at the path.
  JsonDocument GetElementDocument(int index, std::string_view path) const;
  // 16. JSON form: element index serialised; plain form: the element if it is a string.
  std::string GetElementText(int index, std::string_view path, bool as_json = false) const;
  // 17. Element index of the array at the path is assigned the value (text form as Append).
  bool SetElement(int index, std::string_view path, std::string_view value, bool as_json = false);
  // 18. Removes element index; later elements move down by one.
  bool RemoveElement(int index, std::string_view path);
  // 19. Removes the member at the path; an array element becomes absent, the length stays.
  bool Delete(std::string_view path);
  // 20. The member at the path becomes the number.
  bool SetNumber(std::string_view path, double value);
  // 21. The number at the path; 0 when there is none.
  double GetNumber(std::string_view path) const;
  // 22. The value at the path serialised as JSON.
  std::string GetJson(std::string_view path) const;
  // 23. A new reference to this handle's store (null for an inert handle).
  std::shared_ptr<JsonEngine> Engine() const;

 private:
  explicit JsonDocument(std::shared_ptr<JsonEngine> engine);
  std::shared_ptr<JsonEngine> engine_;
};

}  // namespace sms::script
