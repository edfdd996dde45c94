#include "protocol/platform_escape.h"

#include <duktape.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace sms::protocol;

namespace {

struct EscapeCase {
  const char* text;
  const char* escaped;
};

TEST(PlatformEscapeTest, EscapesLikeTheScriptFunctionWithJsonCharactersRestored) {
  const EscapeCase cases[] = {
      {"abcXYZ019@*_+-./", "abcXYZ019@*_+-./"},
      {"张三", "\\u5F20\\u4E09"},
      {"it's", "it\\u2019s"},
      {"a b", "a%20b"},
      {"#1&2", "%231%262"},
      {"{\"k\":[1,2],(x)}", "{\"k\":[1,2],(x)}"},
      {"100%", "100%25"},
      {"~=?", "%7E%3D%3F"},
      {"é", "%E9"},
      {"€", "\\u20AC"},
      {"", ""},
      // A byte that is not UTF-8 stands for U+FFFD and never hides the next character.
      {"\xC3'", "\\uFFFD\\u2019"},
      // Backslash sequences are read as a script literal reads them.
      {"\\u6536\\u7801", "\\u6536\\u7801"},
      {"a\\nb\\tc", "a%0Ab%09c"},
      {"\\\\", "%5C"},
      {"\\\"", "\""},
      {"\\x41\\101\\q", "AAq"},
      {"\\u{1F600}", "\\uD83D\\uDE00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PlatformEscape(c.text), c.escaped);
  }
}

TEST(PlatformEscapeTest, KeepsTextAScriptLiteralCouldNotHold) {
  // A script would refuse these; the user's text still goes out, escaped as typed.
  const EscapeCase cases[] = {
      {"pass\\", "pass%5C"},
      {"line1\nline2", "line1%0Aline2"},
      {"\\x4G", "%5Cx4G"},
      {"a\\u12", "a%5Cu12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PlatformEscape(c.text), c.escaped);
  }
}

// The reference: the text run through a real script engine the classic way.
class DuktapeEscape {
 public:
  DuktapeEscape() : ctx_(duk_create_heap_default()) {}
  ~DuktapeEscape() { duk_destroy_heap(ctx_); }

  // escape() of the text as the body of a single-quoted literal; nullopt when it fails.
  std::optional<std::string> ThroughLiteral(const std::string& text) {
    std::string source = "(function xx(){var x='" + text + "';return escape(x);})()";
    std::optional<std::string> result;
    if (duk_peval_lstring(ctx_, source.data(), source.size()) == 0) result = Top();
    duk_pop(ctx_);
    return result;
  }
  // escape() of the text as a value.
  std::string OfValue(const std::string& text) {
    duk_get_global_string(ctx_, "escape");
    duk_push_lstring(ctx_, text.data(), text.size());
    duk_pcall(ctx_, 1);
    std::string result = Top();
    duk_pop(ctx_);
    return result;
  }

 private:
  std::string Top() {
    duk_size_t n = 0;
    const char* p = duk_get_lstring(ctx_, -1, &n);
    return p ? std::string(p, n) : std::string();
  }
  duk_context* ctx_;
};

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

std::string RestoreJsonCharacters(std::string s) {
  const std::pair<const char*, const char*> restore[] = {
      {"%7B", "{"}, {"%7D", "}"}, {"%5B", "["}, {"%5D", "]"},  {"%28", "("},
      {"%29", ")"}, {"%3A", ":"}, {"%2C", ","}, {"%22", "\""}, {"%u", "\\u"}};
  for (const auto& [from, to] : restore) s = ReplaceAll(s, from, to);
  return s;
}

TEST(PlatformEscapeTest, MatchesTheScriptEngineOverGeneratedTexts) {
  const std::vector<std::string> pieces = {
      "a",       "Z",       "7",     " ",       "'",          "\"",   "{",    "}",
      "[",       "]",       "(",     ")",       ":",          ",",    "%",    "#",
      "&",       "=",       "?",     "~",       "!",          "<",    ">",    "|",
      "@",       "*",       "_",     "+",       "-",          ".",    "/",    "\t",
      "é",       "ÿ",       "×",     "张",      "三",         "码",   "€",    "’",
      "、",      "　",      "\\n",   "\\t",     "\\r",        "\\\\", "\\\"", "\\'",
      "\\u4E00", "\\u00e9", "\\x41", "\\xff",   "\\0",        "\\08", "\\12", "\\377",
      "\\400",   "\\8",     "\\q",   "\\u{41}", "\\u{1F600}", "\\",   "\\x4", "\\u12",
      "\\u{}",   "\n",      "\r",    "\\\n",    "\\\r\n",     "%u",   "%20",  "\\u0025u0041"};
  std::mt19937 rng(20240102);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 12);
  DuktapeEscape engine;
  int refused = 0;
  for (int n = 0; n < 4000; ++n) {
    std::string text;
    for (int k = length(rng); k > 0; --k) text += pieces[pick(rng)];
    std::string quoted = ReplaceAll(text, "'", "’");
    std::optional<std::string> viaLiteral = engine.ThroughLiteral(quoted);
    if (!viaLiteral) ++refused;
    std::string expected = RestoreJsonCharacters(viaLiteral ? *viaLiteral : engine.OfValue(quoted));
    ASSERT_EQ(PlatformEscape(text), expected) << "text: " << text;
  }
  // The generator must reach the texts a literal cannot hold as well as the ordinary ones.
  EXPECT_GT(refused, 100);
  EXPECT_LT(refused, 3900);
}

}  // namespace
