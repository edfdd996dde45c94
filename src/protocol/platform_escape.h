// The escaping every platform request text goes through.
#pragma once

#include <string>
#include <string_view>

namespace sms::protocol {

// Escapes a text for the platform:
//  1. every apostrophe becomes U+2019;
//  2. backslash sequences are decoded the way a single-quoted script string literal decodes
//     them (\\ \" \n \r \t \b \f \v \0 \xHH \uHHHH, legacy octal, line continuations, any
//     other escaped character stands for itself);
//  3. the result is escaped like the script function escape(): A-Z a-z 0-9 @ * _ + - . /
//     stay, other characters below U+0100 become %XX, the rest \uXXXX (upper-case hex),
//     except that { } [ ] ( ) : , and the double quote stay as they are.
// A text that a script literal could not hold (a bare line break, a trailing backslash, a
// malformed \x or \u sequence) is escaped as typed, without step 2, so no input is lost.
// Characters beyond U+FFFF are escaped as their two UTF-16 halves. Input is UTF-8.
std::string PlatformEscape(std::string_view text);

}  // namespace sms::protocol
