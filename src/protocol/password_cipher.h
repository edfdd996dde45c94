#pragma once
// The cipher text of the login password: DES-CBC with PKCS#7 padding over the UTF-8 bytes of
// the password, key and IV both "KESTRELA", as upper-case hexadecimal. Equal passwords give
// equal cipher texts, which is why a remembered cipher text can be sent again unchanged.

#include <optional>
#include <string>
#include <string_view>

namespace sms::protocol {

// Encrypts the password exactly as typed (apostrophes and backslashes included). The result has
// 16 * (bytes / 8 + 1) hexadecimal digits.
std::string PasswordCipher(std::string_view password);

// The inverse: the password of a cipher text in hexadecimal (either case), or nothing when the
// text is not a valid cipher text.
std::optional<std::string> PasswordDecipher(std::string_view cipher_hex);

}  // namespace sms::protocol
