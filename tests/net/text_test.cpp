#include "net/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace sms::text;

namespace {

TEST(TextFind, Cases) {
  struct Case {
    std::string text, what;
    long long start, expected;
  };
  const Case cases[] = {
      {"abcabc", "bc", 1, 2},
      {"abcabc", "bc", 3, 5},
      {"abcabc", "x", 1, -1},
      {"abc", "c", 0, 3},    // a start below 1 counts as 1
      {"abc", "a", 99, -1},  // start beyond the text
      {"abc", "", 1, 1},     // empty search text with text remaining
      {"abc", "", 3, 1},
      {"abc", "", 4, -1},  // nothing remains at the start position
      {"", "", 1, -1},
      {"", "a", 1, -1},
      {"中文中", "文", 1, 4},          // positions are UTF-8 byte offsets
      {"中文中", "中", 2, 7},          // a start inside a character finds the next whole one
      {"中", "\xB8\xAD", 1, -1},       // the tail of a character is no match
      {"中", "\xE4", 1, -1},           // nor is its lead byte alone
      {"\xFF\xB8\xAD", "\xB8", 1, 2},  // stray bytes are characters of their own
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Find(c.text, c.what, c.start), c.expected) << c.text << " / " << c.what;
  }
}

TEST(TextFind, NoCaseFoldsAsciiOnly) {
  EXPECT_EQ(FindNoCase("Content-TYPE: x", "content-type"), 1);
  EXPECT_EQ(FindNoCase("xxSET-cookie", "set-COOKIE", 2), 3);
  EXPECT_EQ(Find("Content-TYPE", "content-type"), -1);
  EXPECT_EQ(FindNoCase("ÄB", "äb"), -1);  // only ASCII letters fold
}

TEST(TextFind, LastOccurrence) {
  EXPECT_EQ(FindLast("a;b;c", ";"), 4);
  EXPECT_EQ(FindLast("a;b;c", "x"), -1);
  EXPECT_EQ(FindLast("abc", ""), -1);
  EXPECT_EQ(FindLast("ab", "abc"), -1);
  EXPECT_EQ(FindLast("中文中", "中"), 7);
  EXPECT_EQ(FindLast("xABxab", "AB", true), 5);
}

TEST(TextReplace, Cases) {
  struct Case {
    std::string text, what, with;
    bool ignoreCase;
    std::string expected;
  };
  const Case cases[] = {
      {"a.b.c", ".", "-", false, "a-b-c"},
      {"aaa", "aa", "b", false, "ba"},  // non-overlapping, left to right
      {"a-b", "-", "", false, "ab"},
      {"abc", "", "x", false, "abc"},
      {"AbaB", "ab", "x", true, "xx"},
      {"AbaB", "ab", "x", false, "AbaB"},
      {"%20a%20", "%20", " ", false, " a "},
      {"中文", "\xB8\xAD", "x", false, "中文"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Replace(c.text, c.what, c.with, c.ignoreCase), c.expected) << c.text;
  }
  EXPECT_EQ(Replace("a,b", ","), "ab");  // the replacement defaults to nothing
}

TEST(TextSplit, Cases) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text, delimiter;
    V expected;
  };
  const Case cases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {"a,,b", ",", {"a", "", "b"}},
      {"a,b,", ",", {"a", "b"}},  // no empty piece after a trailing delimiter
      {"", ",", {}},
      {",a", ",", {"", "a"}},
      {",", ",", {""}},
      {"a=1; b=2; ", "; ", {"a=1", "b=2"}},
      {"abc", ",", {"abc"}},
      {"abc", "", {"abc"}},
      {"1|中文|3", "|", {"1", "中文", "3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text, c.delimiter), c.expected) << c.text;
}

TEST(TextTrim, SpacesAndFullWidthSpacesOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"}, {"\ta\t", "\ta\t"}, {"\r\na\r\n", "\r\na\r\n"},
      {"　a　", "a"},     {" 　 a 　", "a"},  {"   ", ""},
      {"", ""},           {" \t ", "\t"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Trim(in), out) << in;
}

TEST(TextLeftRight, Cases) {
  struct Case {
    std::string text;
    long long n;
    std::string left, right;
  };
  const Case cases[] = {
      {"hello", 2, "he", "lo"},
      {"hello", 0, "", ""},
      {"hello", -3, "", ""},
      {"hello", 5, "hello", "hello"},
      {"hello", 99, "hello", "hello"},
      {"", 3, "", ""},
      {"中文", 3, "中", "文"},
      {"中文", 4, "中", "文"},  // never half a character
      {"中文", 2, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Left(c.text, c.n), c.left) << c.text << " " << c.n;
    EXPECT_EQ(Right(c.text, c.n), c.right) << c.text << " " << c.n;
  }
}

TEST(TextNumbers, NumberToText) {
  const std::pair<double, std::string> cases[] = {
      {5.0, "5"},
      {-3.0, "-3"},
      {0.0, "0"},
      {-0.0, "0"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333"},
      {123456789.125, "123456789.125"},
      {1e-5, "1e-05"},
      {1e20, "1e+20"},
      {1234567890123.0, "1234567890123"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(NumberToText(value), text) << text;
  EXPECT_EQ(NumberToText(42), "42");
  EXPECT_EQ(NumberToText(-7LL), "-7");
}

TEST(TextNumbers, TextToNumber) {
  const std::pair<std::string, double> cases[] = {
      {"12abc", 12}, {"  3.5", 3.5}, {"１２３", 123}, {"　４５", 45}, {"－１．５", -1.5},
      {"abc", 0},    {"", 0},        {"-7", -7},      {"+8", 8},      {"1e3x", 1000},
      {"1e", 1},     {"1e+", 1},     {".5", 0.5},     {"5.", 5},      {"1e999", 0},
      {"0x10", 0},   {"\t5", 0},     {"12 34", 12},   {"1|ok", 1},    {"--1", 0},
      {"3中", 3},
  };
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(TextToNumber(text), value) << text;
}

TEST(TextMarkers, LeftRightAndBetween) {
  EXPECT_EQ(TextLeftOf("a|b|c", "|"), "a");  // the first occurrence
  EXPECT_EQ(TextLeftOf("abc", "|"), "");
  EXPECT_EQ(TextLeftOf("abc", ""), "");
  EXPECT_EQ(TextRightOf("a|b|c", "|"), "c");  // the last occurrence
  EXPECT_EQ(TextRightOf("abc", "|"), "");
  EXPECT_EQ(TextRightOf("1|ok", "|"), "ok");
  EXPECT_EQ(TextRightOf("a|b|c", "|", 5), "");  // occurrences before the start are ignored

  struct Case {
    std::string text, left, right, expected;
  };
  const Case cases[] = {
      {"x[1]y[2]", "[", "]", "1"},
      {"abc]", "[", "]", ""},   // no left marker
      {"]abc[", "[", "]", ""},  // the right marker only before the left one
      {"[abc", "[", "]", ""},
      {"name=\"v\";", "name=#引号", "#引号", "v"},  // a marker naming a double quote
      {"http://host:80/path", "http://", "/", "host:80"},
      {"Set-Cookie: a=1; path=/", "Set-Cookie:", ";", " a=1"},
      {"User-Agent: UA\r\nX: y", "User-Agent:", "\r\n", " UA"},
      {"2024-01-02T03", "-", "T", "01-02"},
      {"[]", "[", "]", ""},
      {"abc", "", "c", ""},
      {"abc", "a", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextBetween(c.text, c.left, c.right), c.expected) << c.text;
  }
}

// Arbitrary bytes (invalid UTF-8 included) must never break the invariants that callers
// build on: a found position really matches, cuts stay inside the text, splits rejoin.
TEST(TextRobustness, ArbitraryBytesKeepInvariants) {
  std::mt19937 rng(12345);
  const std::string alphabet[] = {"a", ";", " ", "中", "　", "\xE4", "\xB8", "\xFF", "; "};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int parts = static_cast<int>(rng() % 40);
    for (int i = 0; i < parts; ++i) text += alphabet[rng() % std::size(alphabet)];
    for (const std::string& what : {std::string(";"), std::string("中"), std::string("\xB8")}) {
      const long long pos = Find(text, what);
      if (pos > 0) {
        EXPECT_EQ(text.compare(static_cast<std::size_t>(pos - 1), what.size(), what), 0);
      }
      const auto pieces = Split(text, what);
      std::string joined;
      for (std::size_t i = 0; i < pieces.size(); ++i) joined += (i ? what : "") + pieces[i];
      // Only a trailing delimiter is lost.
      EXPECT_TRUE(joined == text || joined + what == text) << text;
    }
    for (long long n = -1; n <= static_cast<long long>(text.size()) + 1; ++n) {
      const std::string l = Left(text, n), r = Right(text, n);
      EXPECT_TRUE(text.starts_with(l));
      EXPECT_TRUE(text.ends_with(r));
      EXPECT_LE(static_cast<long long>(l.size()), std::max(n, 0LL));
    }
    EXPECT_TRUE(text.find(Trim(text)) != std::string::npos);
    (void)TextToNumber(text);
  }
}

TEST(TextRobustness, HugeInput) {
  const std::string huge(4 << 20, '9');
  EXPECT_EQ(Find(huge, "8"), -1);
  EXPECT_EQ(Split(huge, ",").size(), 1u);
  EXPECT_EQ(TextToNumber(huge), 0);  // beyond the range of a double
  EXPECT_EQ(TextBetween(huge, "9", "8"), "");
}

}  // namespace
