/*
 * Checks JsonDocument, an ordered JSON value addressed by path strings whose root is named da. A
 * value set as text is stored as a string and written with a fixed escape set. Parsed text keeps
 * its own escapes, and numbers print in a script-style shortest form. Parse replaces the whole
 * content, and after a failure the document refuses later Set calls. Copy shares the underlying
 * value with the original until one side parses, while GetDocument and GetElementDocument return
 * independent documents.
 */
#include "script/json_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sms::script;

namespace {

// A new document serialises as an empty object, and members print in insertion order.
TEST(JsonDocumentTest, EnvelopeKeepsMemberOrderAndStoresTexts) {
  JsonDocument doc;
  EXPECT_EQ(doc.ToText(), "{}");
  EXPECT_TRUE(doc.Set("Token", "t1"));
  EXPECT_TRUE(doc.Set("Name", "user"));
  EXPECT_TRUE(doc.Set("act", "PhoneGet"));
  // The count is stored as text, so it prints quoted and TypeOf reports kString below.
  EXPECT_TRUE(doc.Set("Count", "20"));
  EXPECT_EQ(doc.ToText(), R"({"Token":"t1","Name":"user","act":"PhoneGet","Count":"20"})");

  // Setting again keeps the place; a deleted member set again goes to the end.
  EXPECT_TRUE(doc.Set("Token", "t2"));
  EXPECT_TRUE(doc.Delete("Name"));
  EXPECT_TRUE(doc.Set("Name", "other"));
  EXPECT_EQ(doc.ToText(), R"({"Token":"t2","act":"PhoneGet","Count":"20","Name":"other"})");
  EXPECT_EQ(doc.TypeOf("Count"), JsonDocument::kString);

  // Clear returns the document to the empty object, not to empty text.
  doc.Clear();
  EXPECT_EQ(doc.ToText(), "{}");
}

TEST(JsonDocumentTest, SetValuesSerialiseWithTheirEscapesAndReadBackExactly) {
  struct Case {
    std::string value;
    std::string json;  // serialised member value
  };
  const std::vector<Case> cases = {
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\rb\nc", R"("a\rb\nc")"},
      {"C:\\temp", "\"C:\\temp\""},  // a stored backslash leaves unescaped
      {"tab\tff\fbs\b", R"("tab\tff\fbs\b")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f", R"("\u0001\u001f")"},
      {"del\x7f", R"("del\u007f")"},
      {"\xC2\x80\xC2\x9F", R"("\u0080\u009f")"},
      {"soft\xC2\xAD", R"("soft\u00ad")"},
      {"\xD8\x80\xDC\x8F", R"("\u0600\u070f")"},
      {"\xE2\x80\x8C\xE2\x80\xA8\xE2\x80\xAF", R"("\u200c\u2028\u202f")"},
      {"\xE2\x81\xA0\xEF\xBB\xBF\xEF\xBF\xB0", R"("\u2060\ufeff\ufff0")"},
      {"\xE2\x80\x8B", "\"\xE2\x80\x8B\""},  // U+200B is not in the escape set
      {"中文 é 😀", "\"中文 é 😀\""},
      {"it's / ok", R"("it's / ok")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    JsonDocument doc;
    ASSERT_TRUE(doc.Set("v", c.value));
    EXPECT_EQ(doc.ToText(), "{\"v\":" + c.json + "}");
    EXPECT_EQ(doc.GetText("v"), c.value);
    EXPECT_EQ(doc.GetJson("v"), c.json);
  }
}

// A backslash that arrived escaped in parsed text is written back escaped, unlike the Set case
// above. The marker character in "m" reads back and serialises as a single backslash.
TEST(JsonDocumentTest, ParsedBackslashesStayEscapedAndMarkerReadsAsBackslash) {
  JsonDocument doc;
  ASSERT_TRUE(doc.Parse(R"({"p":"C:\\temp","m":"a␀b"})"));
  EXPECT_EQ(doc.GetText("p"), "C:\\temp");
  EXPECT_EQ(doc.ToText(), R"({"p":"C:\\temp","m":"a\b"})");
  EXPECT_EQ(doc.GetText("m"), "a\\b");
}

// Negative zero prints as 0. Plain digits are used from 0.000001 up to 1e20; outside that range
// numbers switch to exponent form with an explicit sign, so 1e21 prints as 1e+21 and 1e-7 as 1e-7.
// Digits beyond double precision become zeros: 12345678901234567890 gives 12345678901234567000.
TEST(JsonDocumentTest, NumbersUseTheShortestScriptForm) {
  struct Case {
    const char* json;
    const char* text;
  };
  const Case cases[] = {
      {"0.5", "0.5"},
      {"5", "5"},
      {"-0", "0"},
      {"-0.0", "0"},
      {"0.1", "0.1"},
      {"1.5e2", "150"},
      {"123456789012", "123456789012"},
      {"1e20", "100000000000000000000"},
      {"1e21", "1e+21"},
      {"1.25e22", "1.25e+22"},
      {"0.000001", "0.000001"},
      {"1e-7", "1e-7"},
      {"-2.5e-8", "-2.5e-8"},
      {"12345678901234567890", "12345678901234567000"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"5e-324", "5e-324"},
      {"0.30000000000000004", "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    JsonDocument doc;
    // Wrapped in an array so the number can be read back as element [0].
    ASSERT_TRUE(doc.Parse(std::string("[") + c.json + "]"));
    EXPECT_EQ(doc.GetText("[0]"), c.text);
    EXPECT_EQ(doc.ToText(), std::string("[") + c.text + "]");
  }
  JsonDocument doc;
  // A non-finite number serialises as null, and GetNumber on a missing member gives 0.
  ASSERT_TRUE(doc.SetNumber("n", 1.0 / 0.0));
  ASSERT_TRUE(doc.SetNumber("x", 0.25));
  EXPECT_EQ(doc.ToText(), R"({"n":null,"x":0.25})");
  EXPECT_EQ(doc.GetNumber("x"), 0.25);
  EXPECT_EQ(doc.GetNumber("missing"), 0);
}

// One record holding every JSON type, read through both dot and bracket paths.
TEST(JsonDocumentTest, ReadsOfReplyRecords) {
  JsonDocument doc;
  ASSERT_TRUE(doc.Parse(R"([{"Item_ID":5,"Item_Name":"淘宝","Open":true,"Rate":0.5,"Memo":null,)"
                        R"("Count1":"7","List":[1,"a",null,[2,3],{}],"Obj":{"k":1}}])"));
  EXPECT_EQ(doc.Count(""), 1);
  struct Case {
    const char* path;
    const char* text;
    int type;
  };
  // As text, an array joins its items with commas: null becomes empty, nested arrays are flattened
  // and objects become [object Object]. Null, a missing member, a path through either and a
  // malformed path all give empty text and kNullOrAbsent. A leading da names the root, so da[0]
  // equals [0].
  const Case cases[] = {
      {"[0]['Item_ID']", "5", JsonDocument::kNumber},
      {"[1]['Item_ID']", "", JsonDocument::kNullOrAbsent},
      {"[0]['Item_Name']", "淘宝", JsonDocument::kString},
      {"[0].Open", "true", JsonDocument::kBoolean},
      {"[0].Rate", "0.5", JsonDocument::kNumber},
      {"[0]['Memo']", "", JsonDocument::kNullOrAbsent},
      {"[0]['Missing']", "", JsonDocument::kNullOrAbsent},
      {"[0].Count1", "7", JsonDocument::kString},
      {"[0].List", "1,a,,2,3,[object Object]", JsonDocument::kArray},
      {"[0].Obj", "[object Object]", JsonDocument::kObject},
      {"[0]['Obj']['k']", "1", JsonDocument::kNumber},
      {"[0].Memo.x", "", JsonDocument::kNullOrAbsent},   // through null
      {"[3].Item_ID", "", JsonDocument::kNullOrAbsent},  // through absent
      {"da[0].Item_ID", "5", JsonDocument::kNumber},
      {"[0]['Item_ID'", "", JsonDocument::kNullOrAbsent},  // not a path
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(doc.GetText(c.path), c.text);
    EXPECT_EQ(doc.TypeOf(c.path), c.type);
  }
  // With the JSON flag, GetText returns the serialised value; null gives "null" but a missing
  // member gives empty text.
  EXPECT_EQ(doc.GetText("[0].Obj", true), R"({"k":1})");
  EXPECT_EQ(doc.GetText("[0].Memo", true), "null");
  EXPECT_EQ(doc.GetText("[0].Missing", true), "");
  // Count is an array's length and 0 for an object.
  EXPECT_EQ(doc.Count("[0].List"), 5);
  EXPECT_EQ(doc.Count("[0].Obj"), 0);
}

// Each parse starts from a document already holding "old", so every case also shows that Parse
// replaces the content rather than merging into it.
TEST(JsonDocumentTest, ParseOutcomes) {
  struct Case {
    std::string text;
    bool ok;
    std::string serialised;
  };
  // Whitespace and a leading byte-order mark are skipped. A repeated name keeps its first place
  // with the last value, and underflowing numbers become 0, but 1e400 fails. Single quotes, bare
  // names, trailing commas, leading zeros, lone surrogates, raw control characters, invalid UTF-8
  // and anything after the value all fail. 200 levels of nesting parse; 600 do not. A bare null
  // reports failure though it leaves null behind, while empty or blank text leaves an empty
  // serialisation.
  const std::vector<Case> cases = {
      {"[]", true, "[]"},
      {" {\"a\" : [ 1 , 2 ] } ", true, R"({"a":[1,2]})"},
      {"\"just text\"", true, "\"just text\""},
      {"", false, ""},
      {" \r\n", false, ""},
      {"null", false, "null"},
      {"not json", false, "null"},
      {"[1,2", false, "null"},
      {"{'a':'b'}", false, "null"},  // script literals are not JSON
      {"{a:1}", false, "null"},
      {"[1] [2]", false, "null"},
      {"1e400", false, "null"},
      {R"(["\u00e9\ud83d\ude00\/\b"])", true, "[\"é😀/\\b\"]"},
      {"\xEF\xBB\xBF[1]", true, "[1]"},  // a leading byte-order mark
      {R"({"a":1,"b":2,"a":3})", true, R"({"a":3,"b":2})"},
      {"[1e-400,-1e-400,-0]", true, "[0,0,0]"},
      {R"(["\ud800"])", false, "null"},
      {R"(["\udc00x"])", false, "null"},
      {R"(["\x41"])", false, "null"},
      {"[\"a\tb\"]", false, "null"},  // raw control character
      {"[01]", false, "null"},
      {"[1.]", false, "null"},
      {"[.5]", false, "null"},
      {"[-]", false, "null"},
      {"[1,]", false, "null"},
      {"{\"a\":1,}", false, "null"},
      {"[true false]", false, "null"},
      {"[nul]", false, "null"},
      {"[0x10]", false, "null"},
      {"[NaN]", false, "null"},
      {std::string("[\"a\"]\0", 6), false, "null"},  // nothing may follow the value
      {"[\"\xff\xfe\"]", false, "null"},
      {"[\"\xC0\xAF\"]", false, "null"},
      {std::string(100000, '['), false, "null"},
      {std::string(600, '[') + std::string(600, ']'), false, "null"},
      {std::string(200, '[') + std::string(200, ']'), true,
       std::string(200, '[') + std::string(200, ']')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    JsonDocument doc;
    ASSERT_TRUE(doc.Set("old", "content"));
    EXPECT_EQ(doc.Parse(c.text), c.ok);
    EXPECT_EQ(doc.ToText(), c.serialised);
    // After a failed parse the old member is gone, Count is 0 and Set refuses, so the document
    // stays exactly as the failure left it.
    if (!c.ok) {
      EXPECT_EQ(doc.Count(""), 0);
      EXPECT_EQ(doc.GetText("old"), "");
      EXPECT_FALSE(doc.Set("x", "y"));
      EXPECT_EQ(doc.ToText(), c.serialised);
    }
  }
}

// Builds 100 members and then repeats k40. The repeat must replace the value at position 40 rather
// than move it, and the same name inside a nested object must stay untouched.
TEST(JsonDocumentTest, LargeObjectWithRepeatedNamesKeepsFirstPlaces) {
  std::string text = "{";
  std::string expected = "{";
  for (int i = 0; i < 100; ++i) {
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    expected += "\"k" + std::to_string(i) + "\":" + std::to_string(i == 40 ? -1 : i) + ",";
  }
  text += "\"k40\":-1,\"end\":{\"k40\":0}}";
  expected += "\"end\":{\"k40\":0}}";
  JsonDocument doc;
  ASSERT_TRUE(doc.Parse(text));
  EXPECT_EQ(doc.ToText(), expected);
}

// Count on an object root is 0; arrays report a length, as the member a does.
TEST(JsonDocumentTest, ObjectRootCountsZero) {
  JsonDocument doc;
  ASSERT_TRUE(doc.Parse(R"({"a":[1]})"));
  EXPECT_EQ(doc.Count(""), 0);
  EXPECT_EQ(doc.Count("a"), 1);
}

// Resolve rewrites a path in place to its absolute form under da and returns whether that form
// names an existing value.
TEST(JsonDocumentTest, PathResolution) {
  JsonDocument doc;
  ASSERT_TRUE(doc.Set("Token", "t"));
  struct Case {
    const char* path;
    const char* absolute;
    bool names_value;
  };
  // A path starting with da. kept its form here only when it named something. da.Missing gains a
  // second prefix and becomes da.da.Missing, and data is a member name, not the root.
  const Case cases[] = {
      {"", "da", true},        {"Token", "da.Token", true}, {"da.Token", "da.Token", true},
      {"da", "da", true},      {"data", "da.data", false},  {"da.Missing", "da.da.Missing", false},
      {"[0]", "da[0]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    EXPECT_EQ(doc.Resolve(path), c.names_value);
    EXPECT_EQ(path, c.absolute);
  }
  // "data" is a member of the root, not the root itself.
  ASSERT_TRUE(doc.Set("data", "d"));
  EXPECT_EQ(doc.GetText("data"), "d");
  // An absolute path to a missing member does not create it, nor do intermediate names.
  EXPECT_FALSE(doc.Set("da.New", "x"));
  EXPECT_FALSE(doc.Set("a.b", "x"));
  EXPECT_FALSE(doc.Set("Token.inner", "x"));
  EXPECT_FALSE(doc.Set("bad path", "x"));
  EXPECT_EQ(doc.ToText(), R"({"Token":"t","data":"d"})");
  // Bracket-quoted names allow a name containing a space.
  EXPECT_TRUE(doc.Set("['odd name']", "o"));
  EXPECT_EQ(doc.GetText("['odd name']"), "o");
}

// Copy gives a second handle on the same value and engine, so a Set through either handle is seen
// through both.
TEST(JsonDocumentTest, CopySharesParseDetachesAndGetDocumentIsIndependent) {
  JsonDocument doc;
  ASSERT_TRUE(doc.SetRaw("list", R"([{"a":1},{"a":2}])"));
  ASSERT_TRUE(doc.Set("path", "C:\\dir"));
  JsonDocument copy = doc.Copy();
  ASSERT_TRUE(copy.Set("shared", "yes"));
  EXPECT_EQ(doc.GetText("shared"), "yes");
  EXPECT_EQ(doc.Engine(), copy.Engine());

  // GetDocument returns an independent document, here of the whole root, so a Set on it stays
  // local.
  JsonDocument sub = doc.GetDocument("");
  ASSERT_TRUE(sub.Set("only", "sub"));
  EXPECT_EQ(doc.GetText("only"), "");
  EXPECT_EQ(sub.GetText("path"), "C:\\dir");
  EXPECT_EQ(doc.GetElementDocument(1, "list").ToText(), R"({"a":2})");
  // An out-of-range index or a missing path gives a document that serialises as empty text.
  EXPECT_EQ(doc.GetElementDocument(2, "list").ToText(), "");
  EXPECT_EQ(doc.GetDocument("missing.deeper").ToText(), "");

  // Parse on the copy detaches it; doc keeps its content, including the member set earlier through
  // the copy.
  ASSERT_TRUE(copy.Parse("[7]"));
  EXPECT_EQ(copy.ToText(), "[7]");
  EXPECT_EQ(doc.GetText("shared"), "yes");

  // After Destroy the document has no engine, serialises as empty text and refuses Parse and Set.
  doc.Destroy();
  EXPECT_EQ(doc.ToText(), "");
  EXPECT_FALSE(doc.Parse("[]"));
  EXPECT_FALSE(doc.Set("a", "b"));
  EXPECT_EQ(doc.Engine(), nullptr);
}

TEST(JsonDocumentTest, ArrayOperations) {
  JsonDocument doc;
  ASSERT_TRUE(doc.Set("rows", "not an array"));
  // A non-array is replaced; text is appended exactly as given.
  ASSERT_TRUE(doc.Append("it's C:\\n", "rows"));
  ASSERT_TRUE(doc.Append(R"({"k":[1]})", "rows", true));
  // Invalid JSON given with the JSON flag fails and appends nothing, so the array keeps its two
  // items before "last".
  EXPECT_FALSE(doc.Append("{bad", "rows", true));
  ASSERT_TRUE(doc.Append("last", "rows"));
  EXPECT_EQ(doc.ToText(), R"({"rows":["it's C:\\n",{"k":[1]},"last"]})");
  EXPECT_EQ(doc.GetElementText(0, "rows"), "it's C:\\n");
  // Without the JSON flag an object element reads as empty text; with it, the element reads as its
  // JSON.
  EXPECT_EQ(doc.GetElementText(1, "rows"), "");
  EXPECT_EQ(doc.GetElementText(1, "rows", true), R"({"k":[1]})");

  ASSERT_TRUE(doc.SetElement(1, "rows", "mid"));
  // Setting index 4 of a three-item array fills index 3 with null, which reads as kNullOrAbsent.
  ASSERT_TRUE(doc.SetElement(4, "rows", "[true]", true));
  EXPECT_EQ(doc.ToText(), R"({"rows":["it's C:\\n","mid","last",null,[true]]})");
  EXPECT_EQ(doc.TypeOf("rows[3]"), JsonDocument::kNullOrAbsent);
  // An index this far out is refused rather than padded.
  EXPECT_FALSE(doc.SetElement(1 << 30, "rows", "far"));

  // RemoveElement shifts later items down; an index past the end returns false.
  ASSERT_TRUE(doc.RemoveElement(0, "rows"));
  EXPECT_FALSE(doc.RemoveElement(9, "rows"));
  ASSERT_TRUE(doc.Delete("rows[0]"));  // leaves a hole, length unchanged
  EXPECT_EQ(doc.Count("rows"), 4);
  EXPECT_EQ(doc.ToText(), R"({"rows":[null,"last",null,[true]]})");
  EXPECT_EQ(doc.GetDocument("rows").ToText(), R"([null,"last",null,[true]])");
}

// MemberNames overwrites the given list, so stale entries vanish, and returns how many names it
// wrote. A path to a non-object gives 0 and an empty list.
TEST(JsonDocumentTest, MemberNamesAndJsonFormMerge) {
  JsonDocument doc;
  ASSERT_TRUE(doc.SetRaw("", R"({"s":"x","b":true,"o":{"n":1},"a":[1],"num":3})"));
  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(doc.MemberNames("", names), 5);
  EXPECT_EQ(names, (std::vector<std::string>{"s", "b", "o", "a", "num"}));
  EXPECT_EQ(doc.MemberNames("a", names), 0);
  EXPECT_TRUE(names.empty());

  // Set with the JSON flag on an existing object merges into it. Scalars are replaced, nested
  // objects merge member by member, arrays are concatenated and new members go to the end, so o
  // gains m and a becomes [1,2].
  ASSERT_TRUE(doc.Set("", R"({"s":"y","b":false,"o":{"m":2},"a":[2],"new":null})", true));
  EXPECT_EQ(doc.ToText(), R"({"s":"y","b":false,"o":{"n":1,"m":2},"a":[1,2],"num":3,"new":null})");
  // Merging into a number fails and leaves the document as it was.
  const std::string before = doc.ToText();
  // The change to o, which comes earlier in the same text, is not applied either; the merge is all
  // or nothing.
  EXPECT_FALSE(doc.Set("", R"({"o":{"x":1},"num":4})", true));
  EXPECT_EQ(doc.ToText(), before);
  // An empty JSON value is an empty object; on a missing member it is assigned.
  ASSERT_TRUE(doc.Set("fresh", "", true));
  EXPECT_EQ(doc.GetJson("fresh"), "{}");
  // SetRaw replaces rather than merges, so the object o becomes an empty array.
  ASSERT_TRUE(doc.SetRaw("o", "[]"));
  EXPECT_EQ(doc.GetJson("o"), "[]");
}

TEST(JsonDocumentTest, MalformedUtf8IsStoredAsReplacementCharacter) {
  JsonDocument doc;
  ASSERT_TRUE(doc.Set("v",
                      "a\xff"
                      "b"));
  EXPECT_EQ(doc.GetText("v"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(doc.ToText(), R"({"v":"a\ufffdb"})");
}

}  // namespace
