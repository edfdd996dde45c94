/*
 * Checks the simulator's request decoding helpers case by case: percent and backslash-u escapes,
 * decoding a whole escaped JSON body so the values stay inside their strings, round trips between
 * UTF-8 and GBK, bracket depth counting and apostrophe folding. One test builds its bodies with
 * the test client's own escaping, so the decoder is checked against what the client sends.
 */
#include "request_decoding.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim_test_client.h"

using namespace platform_sim;

namespace {

// Short or malformed escapes are expected to pass through unchanged: a bare percent sign, one hex
// digit, non-hex digits, or a backslash-u with a non-hex digit. %25 must yield a single percent
// sign that is not decoded again.
TEST(PercentDecode, DecodesEveryEscapeFormAndLeavesTheRestAlone) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"a%20b", "a b"},
      {"%23%26", "#&"},
      {"%E9", "\xC3\xA9"},                         // a code point below U+0100, not a byte
      {"%u5F20%u4E09", "张三"},
      {"\\u5F20\\u4e09", "张三"},
      {"\\u2019", "\xE2\x80\x99"},                  // the apostrophe's stand-in stays as it came
      {"%uD83D%uDE00", "\xF0\x9F\x98\x80"},         // a surrogate pair joined
      {"%uD83Dx", "\xEF\xBF\xBDx"},                // a lone surrogate
      {"%", "%"},
      {"%2", "%2"},
      {"%ZZ", "%ZZ"},
      {"%u12", "%u12"},
      {"\\u12G4", "\\u12G4"},
      {"100%25", "100%"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentDecode(c.in), c.out) << c.in;
}

// A decoded backslash or newline must come out as a JSON escape, because JSON allows neither raw
// inside a string and the parse below would fail.
TEST(DecodeEscapedJsonText, KeepsDecodedCharactersInsideTheirStrings) {
  struct Case {
    const char* body;
    const char* value;  // the member v after parsing
  };
  const Case cases[] = {
      {R"({"v":"a b%23"})", "a b#"},
      {R"({"v":"\u5F20%21"})", "张!"},
      {R"({"v":"x%5Cy"})", "x\\y"},       // a backslash the user typed
      {R"({"v":"line%0Anext"})", "line\nnext"},
      {R"({"v":"%u5F20"})", "张"},
  };
  for (const Case& c : cases) {
    // With exceptions off, a bad body yields a discarded value, and the is_object check then
    // reports the body that failed.
    auto doc = nlohmann::json::parse(DecodeEscapedJsonText(c.body), nullptr, false);
    ASSERT_TRUE(doc.is_object()) << c.body;
    EXPECT_EQ(doc.at("v"), c.value) << c.body;
  }
}

TEST(DecodeEscapedJsonText, ReadsWhatTheClientEscapingProduces) {
  // Each value holds characters the client escapes: a space, an apostrophe, query punctuation,
  // non-ASCII letters, a plus sign and a tab.
  const std::string values[] = {"张三", "a b", "it's", "#&?=", "x/y@z", "é", "1+1", "tab\there"};
  for (const std::string& v : values) {
    std::string body = simtest::Body({{"act", "X"}, {"v", v}}, simtest::Mode::kWholeText);
    auto doc = nlohmann::json::parse(DecodeEscapedJsonText(body), nullptr, false);
    ASSERT_TRUE(doc.is_object()) << body;
    // The client's escaping turns the apostrophe into the right single quote, so that one value
    // comes back changed.
    std::string expected = v == "it's" ? "it\xE2\x80\x99s" : v;
    EXPECT_EQ(doc.at("v"), expected) << body;
  }
}

TEST(Gbk, StrictDecodingRefusesBytesThatAreNotGbk) {
  EXPECT_EQ(GbkToUtf8(Utf8ToGbk("收码 abc")), "收码 abc");
  // Each of the two Chinese characters takes two bytes in GBK.
  EXPECT_EQ(Utf8ToGbk("收码").size(), 4u);
  // A character GBK cannot hold becomes a question mark instead of failing the whole conversion.
  EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80" "b"), "a?b");
  EXPECT_FALSE(GbkToUtf8("\x81\x20"));  // lead byte without a trail byte
  EXPECT_FALSE(GbkToUtf8("\xFF"));
  EXPECT_FALSE(GbkToUtf8("ab\xD5"));    // cut inside a character
  // Empty input decodes to an empty string, not to a failure.
  EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(JsonNestingDepth, CountsBracketsOutsideStrings) {
  EXPECT_EQ(JsonNestingDepth("{}"), 1);
  EXPECT_EQ(JsonNestingDepth(R"({"a":[{"b":[]}]})"), 4);
  // Brackets inside a string value, including those after an escaped quote, are not counted.
  EXPECT_EQ(JsonNestingDepth(R"({"a":"[[[[\"[["})"), 1);
  EXPECT_EQ(JsonNestingDepth(std::string(1000, '[')), 1000);
  // Text without any brackets has a depth of zero.
  EXPECT_EQ(JsonNestingDepth("no json"), 0);
}

TEST(ApostropheToAscii, ReadsTheRightQuoteAsAnApostrophe) {
  EXPECT_EQ(ApostropheToAscii("it\xE2\x80\x99s \xE2\x80\x99"), "it's '");
  EXPECT_EQ(ApostropheToAscii("张三"), "张三");
}

}  // namespace
