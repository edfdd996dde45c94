#include "protocol/password_cipher.h"

#include <gtest/gtest.h>

#include <string>

using namespace sms::protocol;

namespace {

// Expected texts computed separately with
//   printf '%s' "$password" | openssl enc -des-cbc -K 4b45535452454c41 -iv 4b45535452454c41
struct Vector {
  const char* password;
  const char* cipher;
};

const Vector kVectors[] = {
    {"", "E8D14FA0DF984B31"},
    {"abcdefg", "0524C19CA4236307"},
    {"abcdefgh", "7C7A65E1116B7F3873A10E471BD95021"},
    {"password1234567", "1560435E88A468E463A9A4D8F6B6B642"},
    {"密码123", "C9473BB810E4B69F5BF2B99AAE88AC77"},  // UTF-8 bytes, 9 of them
    {"it's\\x", "B257D8CE8F2BDE83"},                  // apostrophe and backslash as typed
    {"demo123", "9CC74F8EBF1A5EC1"},                  // the simulator's demo account
    {"张三", "3464B77124C55F58"},
};

TEST(PasswordCipherTest, MatchesIndependentlyComputedVectorsAndRoundTrips) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.password);
    EXPECT_EQ(PasswordCipher(v.password), v.cipher);
    EXPECT_EQ(PasswordDecipher(v.cipher), std::string(v.password));
  }
}

TEST(PasswordCipherTest, LengthFollowsWholeBlocksOfPadding) {
  for (std::size_t n = 0; n <= 17; ++n) {
    SCOPED_TRACE(n);
    const std::string password(n, 'p');
    const std::string cipher = PasswordCipher(password);
    EXPECT_EQ(cipher.size(), 16 * (n / 8 + 1));
    EXPECT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(PasswordDecipher(cipher), password);
  }
}

TEST(PasswordCipherTest, DecipherRejectsTextsThatAreNoCipherText) {
  const char* bad[] = {
      "",                    // nothing
      "E8D14FA0DF984B3",     // odd length
      "E8D14FA0DF984B31E8",  // not whole blocks
      "E8D14FA0DF984BZ1",    // not hexadecimal
      "0524C19CA4236308",    // padding no longer valid
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(PasswordDecipher(text), std::nullopt);
  }
  EXPECT_EQ(PasswordDecipher("e8d14fa0df984b31"), std::string());
}

}  // namespace
