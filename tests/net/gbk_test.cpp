#include "net/gbk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace sms::net;

namespace {

TEST(Gbk, Utf8ToGbk) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"", ""},
      {"中文", "\xD6\xD0\xCE\xC4"},
      {"　", "\xA1\xA1"},    // the full-width space
      {"a😀b", "a?b"},        // a character GBK lacks
      {"\xFF", "?"},         // invalid UTF-8
      {"x\xE4\xB8", "x??"},  // a truncated character
      {"等待验证码", "\xB5\xC8\xB4\xFD\xD1\xE9\xD6\xA4\xC2\xEB"},
  };
  for (const auto& [utf8, gbk] : cases) EXPECT_EQ(Utf8ToGbk(utf8), gbk) << utf8;
}

TEST(Gbk, GbkToUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xD6\xD0\xCE\xC4", "中文"},
      {"abc", "abc"},
      {"", ""},
      {"\x81\x20z", "? z"},  // an invalid pair keeps its ASCII second byte
      {"a\xD6", "a?"},       // a lead byte at the end
      {"\xFF\xFF", "??"},
  };
  for (const auto& [gbk, utf8] : cases) EXPECT_EQ(GbkToUtf8(gbk), utf8) << utf8;
}

TEST(Gbk, ArbitraryBytesGiveValidUtf8) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(rng() % 64, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() % 256);
    const std::string utf8 = GbkToUtf8(bytes);
    // Whatever came in, what goes out converts back without a single rejected character
    // beyond the "?" already in it.
    const std::string back = Utf8ToGbk(utf8);
    EXPECT_EQ(GbkToUtf8(back), utf8);
  }
}

TEST(Gbk, LengthCountsGbkBytes) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"abc", 3}, {"中文", 4}, {"a中", 3}, {"😀", 1}, {"", 0}, {"　", 2}, {"ab c1", 5},
  };
  for (const auto& [text, length] : cases) EXPECT_EQ(GbkLength(text), length) << text;
}

TEST(Gbk, LeftAndRightByGbkBytes) {
  struct Case {
    std::string text;
    long long n;
    std::string left, right;
  };
  const Case cases[] = {
      {"中文ab", 3, "中", "ab"}, {"ab中文", 3, "ab", "文"}, {"ab中文", 2, "ab", "文"},
      {"abcd12", 2, "ab", "12"}, {"abc", 0, "", ""},        {"abc", -1, "", ""},
      {"abc", 10, "abc", "abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GbkLeft(c.text, c.n), c.left) << c.text << " " << c.n;
    EXPECT_EQ(GbkRight(c.text, c.n), c.right) << c.text << " " << c.n;
  }
}

}  // namespace
