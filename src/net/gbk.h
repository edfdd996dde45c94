// GBK (code page 936) at the program's edges: request bodies, Config.ini, byte-count limits.
// Inside the program every text is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sms::net {

// GBK bytes of a UTF-8 text. A character GBK lacks, and every byte of invalid UTF-8,
// becomes "?".
std::string Utf8ToGbk(std::string_view utf8);

// UTF-8 text of GBK bytes. A byte or byte pair that is not valid GBK becomes "?"; never
// reads past the input.
std::string GbkToUtf8(std::string_view gbk);

// Number of bytes the UTF-8 text takes in GBK: 1 per ASCII character, 2 per Chinese
// character, 1 for a character that would become "?".
std::size_t GbkLength(std::string_view utf8);

// The first / last n GBK bytes of a UTF-8 text, returned as UTF-8. A double-byte character
// that would be cut in half is left out. n <= 0 gives the empty text.
std::string GbkLeft(std::string_view utf8, long long n);
std::string GbkRight(std::string_view utf8, long long n);

}  // namespace sms::net
