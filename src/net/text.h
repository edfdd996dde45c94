// Text primitives every other layer cuts, searches and trims its texts with.
//
// Texts are UTF-8 std::strings. Positions and counts are 1-based BYTE offsets into that
// UTF-8 text, so a position found by Find can be handed straight to Left/Right/substr.
// A failed search gives -1. A match never starts or ends inside a multi-byte character (an
// invalid byte counts as a character of its own), and Left/Right never cut a character in
// half: a count that would end inside a character stops before it.
//
// Lengths that users see as "bytes" (captcha, names, passwords) are GBK byte counts: use
// GbkLength from net/gbk.h for those, never size().
//
// None of these functions fails loudly: empty texts, absent markers and invalid UTF-8 give
// the empty text, -1 or 0.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sms::text {

// Position of the first occurrence of `what` at or after `start` (1-based; values below 1
// count as 1), or -1. An empty `what` gives 1 when any text remains at or after `start`,
// otherwise -1.
long long Find(std::string_view text, std::string_view what, long long start = 1);
// As Find, folding ASCII letters only.
long long FindNoCase(std::string_view text, std::string_view what, long long start = 1);
// Position of the last occurrence, or -1 (also for an empty `what`).
long long FindLast(std::string_view text, std::string_view what, bool ignoreCase = false);

// Replaces every non-overlapping occurrence, scanning left to right. An empty `what` leaves
// the text unchanged.
std::string Replace(std::string_view text, std::string_view what, std::string_view with = {},
                    bool ignoreCase = false);

// The pieces between delimiters. Adjacent delimiters give an empty piece; a trailing
// delimiter gives no empty last piece; the empty text gives no pieces. An empty delimiter
// gives the whole text as one piece.
std::vector<std::string> Split(std::string_view text, std::string_view delimiter);

// Removes ASCII spaces and the full-width space U+3000 at both ends; tabs and line breaks stay.
std::string Trim(std::string_view text);

// The first / last n bytes; n <= 0 gives the empty text, n beyond the length the whole text.
std::string Left(std::string_view text, long long n);
std::string Right(std::string_view text, long long n);

// Byte length (1-4) of the character starting at 0-based `offset`; a byte that does not
// begin a well-formed UTF-8 sequence is a character of length 1. 0 past the end.
std::size_t CharLengthAt(std::string_view text, std::size_t offset);

// Integers in plain decimal, fractions as "%.13g" (always with a '.' whatever the locale).
std::string NumberToText(double value);
template <std::integral T>
std::string NumberToText(T value) {
  return std::to_string(value);
}

// Reads the number at the front of the text: leading spaces skipped, full-width ASCII forms
// and the full-width space read as their ASCII twins, reading stops at the first character
// that cannot continue the number. No number in front, or one beyond the range of a double,
// gives 0.
double TextToNumber(std::string_view text);

// The text before the first occurrence of the marker (searched from `start`); empty when
// the marker is absent or empty.
std::string TextLeftOf(std::string_view text, std::string_view marker, long long start = 1,
                       bool ignoreCase = false);
// The text after the last occurrence of the marker (occurrences starting before `start` are
// ignored); empty when the marker is absent or empty.
std::string TextRightOf(std::string_view text, std::string_view marker, long long start = 1,
                        bool ignoreCase = false);
// The text between the left marker and the next right marker after it. "#引号" in a marker
// stands for a double quote. Empty when either marker is absent or empty.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        long long start = 1, bool ignoreCase = false);

}  // namespace sms::text
