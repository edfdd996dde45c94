#pragma once
// Reading the request bodies the client sends. Bodies arrive in one of three forms: the whole
// JSON text escaped once (ASCII: %XX for characters below U+0100, \uXXXX for the rest, the JSON
// structure characters and blanks left as they are), GBK JSON whose named values are escaped
// that way, or plain GBK JSON.

#include <optional>
#include <string>
#include <string_view>

namespace platform_sim {

// Strict GBK to UTF-8. Nothing when the bytes are not valid GBK.
std::optional<std::string> GbkToUtf8(std::string_view gbk);
// UTF-8 to GBK, characters GBK lacks becoming "?". Used by tests to build bodies.
std::string Utf8ToGbk(std::string_view utf8);

// Decodes the escapes of one escaped value: %XX is the character U+00XX, %uXXXX and \uXXXX the
// character U+XXXX (surrogate pairs joined, a lone surrogate becomes U+FFFD). Anything that is
// not a complete escape stays as it is. The result is UTF-8.
std::string PercentDecode(std::string_view text);

// Decodes the escapes of a whole escaped JSON text so that it can be parsed: every %XX / %uXXXX
// becomes the character it stands for, written so that it stays inside its JSON string (a
// backslash, a double quote or a control character is written as its JSON escape). The \uXXXX
// escapes are left for the JSON parser.
std::string DecodeEscapedJsonText(std::string_view text);

// The deepest nesting of arrays and objects in a JSON text (brackets inside strings ignored),
// so that hostile bodies can be refused before they are parsed.
int JsonNestingDepth(std::string_view text);

// The client's escaping sends every apostrophe as U+2019; this gives escaped values their
// apostrophes back.
std::string ApostropheToAscii(std::string_view text);

}  // namespace platform_sim
