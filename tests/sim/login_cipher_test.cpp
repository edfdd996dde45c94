/*
 * Checks the login password cipher from outside. Each password must survive EncryptLoginPassword
 * and DecryptLoginPassword in both letter cases, come out as upper-case hex padded to whole 8-byte
 * blocks, and match DES-CBC reference values. Decryption must refuse texts that are not cipher
 * texts.
 */
#include "login_cipher.h"

#include <gtest/gtest.h>

using namespace platform_sim;

namespace {

TEST(LoginCipher, RoundTripsAndPadsToWholeBlocks) {
  struct Case {
    std::string password;
    size_t hex_digits;
  };
  // Two hex digits are one byte, so 16 digits is one 8-byte block and 32 is two. Padding always
  // adds at least one byte: the empty password fills one block, "12345678" needs a second, and
  // 密码密码密 (15 UTF-8 bytes) becomes 16.
  const Case cases[] = {{"", 16}, {"1234567", 16}, {"12345678", 32}, {"demo123", 16}, {"张三", 16}, {"密码密码密", 32},
                        {"it's \\n", 16}};
  for (const Case& c : cases) {
    std::string cipher = EncryptLoginPassword(c.password);
    EXPECT_EQ(cipher.size(), c.hex_digits) << c.password;
    EXPECT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos) << cipher;
    EXPECT_EQ(DecryptLoginPassword(cipher), c.password);
    // The same cipher is also fed back with every letter folded to lower case, which decryption
    // must accept too.
    std::string lower = cipher;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(DecryptLoginPassword(lower), c.password);
  }
}

TEST(LoginCipher, MatchesAnIndependentDesCbcImplementation) {
  // Reference values from `openssl enc -des-cbc -K 4B45535452454C41 -iv 4B45535452454C41`
  // (PKCS#7 padding) over the UTF-8 bytes of each password.
  EXPECT_EQ(EncryptLoginPassword("demo123"), "9C0D1BFF4BE6D769");
  EXPECT_EQ(EncryptLoginPassword("张三"), "34400E16E0DA9D37");
  // Chaining: equal plaintext blocks give different cipher blocks.
  std::string cipher = EncryptLoginPassword("AAAAAAAAAAAAAAAA");
  // Sixteen 'A' bytes make two data blocks, and padding adds a full third block: 24 bytes, written
  // as 48 hex digits.
  ASSERT_EQ(cipher.size(), 48u);
  EXPECT_NE(cipher.substr(0, 16), cipher.substr(16, 16));
}

TEST(LoginCipher, RefusesTextsThatAreNotCipherTexts) {
  std::string good = EncryptLoginPassword("demo123");
  // The wrong shapes are empty, too short, one digit short of a block, one digit over, a non-hex
  // letter, sixteen zero digits and 2048 digits.
  const std::string bad[] = {"", "ABC", good.substr(0, 15), good + "0", std::string(16, 'G'), std::string(16, '0'),
                             std::string(2048, 'A')};
  // Only the first 40 characters are printed, so the 2048-digit case does not flood a failure
  // message.
  for (const auto& b : bad) EXPECT_FALSE(DecryptLoginPassword(b)) << b.substr(0, 40);
}

}  // namespace
