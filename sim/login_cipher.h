#pragma once
// The login password arrives as DES-CBC cipher text (PKCS#7 padding, key and IV "KESTRELA", upper-
// case hexadecimal) of its UTF-8 bytes. The simulator reads it with its own code rather than the
// client's, so that the two sides check each other.

#include <optional>
#include <string>
#include <string_view>

namespace platform_sim {

// The password of a cipher text (hexadecimal, either case); nothing when the text is not a
// whole number of blocks, not hexadecimal, or its padding is wrong.
std::optional<std::string> DecryptLoginPassword(std::string_view cipher_hex);
// The cipher text of a password, for tests and tools.
std::string EncryptLoginPassword(std::string_view password);

}  // namespace platform_sim
