/*
 * Table tests for the header and cookie helpers: splitting a header line into name and value,
 * title-casing names across a block of lines, Base64 encoding, merging two cookie strings and
 * dropping repeated items. Each case pairs an input with the exact expected output, so missing
 * colons, empty items and deleted cookies are pinned down case by case. Cookie merging is also
 * checked for what it writes back into both of its arguments.
 */
#include "net/headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sms::net;

namespace {

TEST(HeaderLine, NameAndValue) {
  struct Case {
    std::string line, name, value;
  };
  // The split is at the first colon and only spaces are trimmed; a line without a colon gives an
  // empty name and an empty value.
  const Case cases[] = {
      {"Content-Type: text/html", "Content-Type", "text/html"},
      {"  Host  :  example.com  ", "Host", "example.com"},
      {"Referer: http://a.b:8080/x", "Referer", "http://a.b:8080/x"},  // value keeps colons
      {"no colon here", "", ""},
      {"", "", ""},
      {"X:", "X", ""},
      {":v", "", "v"},
      {"Name:\tv\t", "Name", "\tv\t"},  // tabs are not trimmed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeaderName(c.line), c.name) << c.line;
    EXPECT_EQ(HeaderValue(c.line), c.value) << c.line;
  }
}

TEST(HeaderText, NormalizeNames) {
  // Only the first letter of each dash-separated part is raised and the rest is kept, so ACCEPT
  // stays as it is and "1st" stays lower-case. Empty lines and lines without a colon are dropped,
  // and the kept lines are joined by CRLF with no trailing break.
  const std::pair<std::string, std::string> cases[] = {
      {"content-type: a\r\nx-my-header: b", "Content-Type: a\r\nX-My-Header: b"},
      {"ACCEPT: */*", "ACCEPT: */*"},
      {"referer: http://x/y-z", "Referer: http://x/y-z"},  // values untouched
      {"a: 1\r\n\r\nno colon\r\nb: 2\r\n", "A: 1\r\nB: 2"},
      {"", ""},
      {"just text", ""},
      {"x-: v", "X-: v"},
      {"-a: v", "-A: v"},
      {"1st-header: v", "1st-Header: v"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeHeaderNames(in), out) << in;
}

TEST(Base64, KnownVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFF\xFE\x00", 3), "//4A"},
      {"user:pass", "dXNlcjpwYXNz"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64Encode(in), out) << out;
  EXPECT_EQ(Base64Encode(std::vector<unsigned char>{0xFB, 0xFF}), "+/8=");
  // 57 input bytes give 76 output characters, the length at which MIME-style encoders break a
  // line; here no line break is inserted.
  EXPECT_EQ(Base64Encode(std::string(57, 'a')).find('\n'), std::string::npos);
}

TEST(Cookies, Merge) {
  struct Case {
    std::string older, newer, result, newerAfter;
  };
  // The merge writes its result into the older string and tidies the newer one in place. Newer
  // items come first and then older items whose names were not overridden; a value of "deleted"
  // removes that cookie from the result.
  const Case cases[] = {
      {"a=1; b=2", "b=3; c=4", "b=3; c=4; a=1", "b=3; c=4"},
      {"a=1; b=2", "b=deleted", "a=1", "b=deleted"},  // a deleted cookie disappears
      {"a=1", "b=2; c=deleted", "b=2; a=1", "b=2; c=deleted"},
      {" a=1; ", "", "a=1", ""},
      {"", "", "", ""},
      {"a=1; a=1", "", "a=1", ""},
      {"a=1", " b=2;", "b=2; a=1", "b=2; "},  // trimmed and re-separated in place
      {"a =1", "a=2", "a=2", "a=2"},          // names compare trimmed
      {"flag; a=1", "flag", "flag; a=1", "flag"},
      {"中=一", "中=二", "中=二", "中=二"},
      // Empty items leave no dangling separator behind.
      {"; ;", "x=1", "x=1", "x=1"},
      {"a=1; ; b=2", "", "a=1; b=2", ""},
  };
  for (const auto& c : cases) {
    std::string older = c.older, newer = c.newer;
    EXPECT_EQ(MergeCookies(older, newer), c.result) << c.older << " + " << c.newer;
    EXPECT_EQ(older, c.result);
    EXPECT_EQ(newer, c.newerAfter);
  }
}

TEST(Cookies, RemoveDuplicates) {
  struct Case {
    std::string text, separator, expected;
  };
  // The first occurrence of each item is kept and later exact repeats are dropped; a trailing
  // empty item disappears.
  const Case cases[] = {
      {"a; b; a; c; b", "; ", "a; b; c"},
      {"", "; ", ""},
      {"a,a,", ",", "a"},
      {"a,,b,", ",", "a,,b"},
      {"A,a", ",", "A,a"},  // exact comparison
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveDuplicates(c.text, c.separator), c.expected);
}

}  // namespace
