/*
 * Offers byte-offset text helpers over UTF-8 that never split a character. Searches report 1-based
 * positions, or -1 when nothing is found, and accept a match only when both its ends fall on
 * character boundaries; a byte outside any well-formed sequence counts as a character of its own.
 * SequenceLength and IsBoundary decide those boundaries, and SearchForward and SearchBackward
 * build on them; Find, Replace, Split and the TextLeftOf, TextRightOf and TextBetween extractors
 * all search through those two. Left and Right cut only at a boundary, Trim strips ASCII and
 * full-width spaces, and NumberToText and TextToNumber always use '.' as the decimal mark.
 */
#include "net/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace sms::text {

namespace {

// A byte of the form 10xxxxxx continues a sequence; ASCII bytes and lead bytes fail this test.
bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence starting at p, or 0 when the bytes there are not
// one (stray continuation byte, bad lead, overlong form, surrogate, truncated sequence).
std::size_t SequenceLength(std::string_view s, std::size_t p) {
  const auto b = static_cast<unsigned char>(s[p]);
  if (b < 0x80) return 1;
  std::size_t n = 0;
  // C0 and C1 could only start overlong two-byte forms, and F5 and above would encode past
  // U+10FFFF, so neither is accepted as a lead.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, so nothing is read past the end.
  if (p + n > s.size()) return 0;
  const auto b1 = static_cast<unsigned char>(s[p + 1]);
  // These are the second-byte ranges the lead alone cannot rule out. E0 below A0 and F0 below 90
  // are overlong, ED above 9F would encode a surrogate, and F4 above 8F goes past U+10FFFF.
  // Example: E0 80 80 gives 0.
  if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 > 0x9F) || (b == 0xF0 && b1 < 0x90) ||
      (b == 0xF4 && b1 > 0x8F)) {
    return 0;
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(s[p + i]))) return 0;
  }
  return n;
}

// True when byte offset p starts a character: a byte that is not part of a well-formed
// multi-byte sequence begun before it. Invalid bytes are characters of their own.
bool IsBoundary(std::string_view s, std::size_t p) {
  if (p == 0 || p >= s.size()) return true;
  if (!IsContinuation(static_cast<unsigned char>(s[p]))) return true;
  // Looks back at most three bytes for a lead; p lies inside that sequence only when the lead's
  // length reaches past p. Example: with E4 B8 AD at offsets 0..2, p=2 finds the lead at k=2 with
  // length 3 > 2, so it is not a boundary. With "a" followed by 80, the lead at q=0 has length 1
  // <= 1, so the stray byte is a boundary.
  for (std::size_t k = 1; k <= 3 && k <= p; ++k) {
    const std::size_t q = p - k;
    if (IsContinuation(static_cast<unsigned char>(s[q]))) continue;
    return SequenceLength(s, q) <= k;
  }
  // A run of more than three continuation bytes has no lead within reach, so p counts as a
  // character of its own.
  return true;
}

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// 0-based offset of the first whole-character match at or after `from`, or npos.
std::size_t SearchForward(std::string_view text, std::string_view what, std::size_t from,
                          bool ignoreCase) {
  // The test uses <= so that an empty pattern can still match at from, even when from equals the
  // text's length.
  while (from <= text.size()) {
    std::size_t pos;
    if (ignoreCase) {
      auto it =
          std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), what.begin(),
                      what.end(), [](char a, char b) { return FoldAscii(a) == FoldAscii(b); });
      pos = it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
    } else {
      pos = text.find(what, from);
    }
    if (pos == std::string_view::npos) return pos;
    if (IsBoundary(text, pos) && IsBoundary(text, pos + what.size())) return pos;
    // A match that starts or ends inside a character is skipped, and the search resumes one byte
    // later. This way a pattern cannot match the tail of a multi-byte character.
    from = pos + 1;
  }
  return std::string_view::npos;
}

bool MatchesAt(std::string_view text, std::string_view what, std::size_t pos, bool ignoreCase) {
  if (pos + what.size() > text.size()) return false;
  for (std::size_t i = 0; i < what.size(); ++i) {
    char a = text[pos + i], b = what[i];
    if (ignoreCase ? FoldAscii(a) != FoldAscii(b) : a != b) return false;
  }
  return true;
}

// 0-based offset of the last whole-character match starting at or after `minPos`, or npos.
std::size_t SearchBackward(std::string_view text, std::string_view what, std::size_t minPos,
                           bool ignoreCase) {
  if (what.empty() || what.size() > text.size()) return std::string_view::npos;
  // Counts down from the last start where the pattern still fits, stopping at minPos. The
  // decrement in the condition lets pos reach 0 without wrapping.
  for (std::size_t pos = text.size() - what.size() + 1; pos-- > minPos;) {
    if (MatchesAt(text, what, pos, ignoreCase) && IsBoundary(text, pos) &&
        IsBoundary(text, pos + what.size())) {
      return pos;
    }
  }
  return std::string_view::npos;
}

long long FindImpl(std::string_view text, std::string_view what, long long start, bool ignoreCase) {
  // start is 1-based, and anything below 1 means the first byte. A start past the end gives -1;
  // that check runs before the empty-pattern case.
  if (start < 1) start = 1;
  if (static_cast<unsigned long long>(start - 1) >= text.size()) return -1;
  const auto from = static_cast<std::size_t>(start - 1);
  if (what.empty()) return 1;
  const std::size_t pos = SearchForward(text, what, from, ignoreCase);
  return pos == std::string_view::npos ? -1 : static_cast<long long>(pos) + 1;
}

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";

}  // namespace

// An invalid byte counts as length 1, so a caller walking the text always moves forward.
std::size_t CharLengthAt(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return 0;
  const std::size_t n = SequenceLength(text, offset);
  return n == 0 ? 1 : n;
}

long long Find(std::string_view text, std::string_view what, long long start) {
  return FindImpl(text, what, start, false);
}

long long FindNoCase(std::string_view text, std::string_view what, long long start) {
  return FindImpl(text, what, start, true);
}

long long FindLast(std::string_view text, std::string_view what, bool ignoreCase) {
  const std::size_t pos = SearchBackward(text, what, 0, ignoreCase);
  return pos == std::string_view::npos ? -1 : static_cast<long long>(pos) + 1;
}

std::string Replace(std::string_view text, std::string_view what, std::string_view with,
                    bool ignoreCase) {
  // An empty pattern returns the text unchanged rather than matching at every position.
  if (what.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (;;) {
    const std::size_t pos = SearchForward(text, what, from, ignoreCase);
    if (pos == std::string_view::npos) break;
    out.append(text.substr(from, pos - from));
    out.append(with);
    // The search resumes after the replaced match, so matches never overlap: replacing "aa" in
    // "aaa" with "b" gives "ba".
    from = pos + what.size();
  }
  out.append(text.substr(from));
  return out;
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> pieces;
  // Empty text gives no pieces. A trailing delimiter adds no empty last piece, but adjacent
  // delimiters give empty pieces: "a,,b," splits into "a", "", "b".
  if (text.empty()) return pieces;
  if (delimiter.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  std::size_t from = 0;
  for (;;) {
    const std::size_t pos = SearchForward(text, delimiter, from, false);
    if (pos == std::string_view::npos) break;
    pieces.emplace_back(text.substr(from, pos - from));
    from = pos + delimiter.size();
  }
  if (from < text.size()) pieces.emplace_back(text.substr(from));
  return pieces;
}

// Only ASCII blanks and the full-width space are stripped; tabs and line breaks stay.
std::string Trim(std::string_view text) {
  for (;;) {
    if (text.starts_with(' ')) {
      text.remove_prefix(1);
    } else if (text.starts_with(kFullWidthSpace)) {
      text.remove_prefix(kFullWidthSpace.size());
    } else {
      break;
    }
  }
  for (;;) {
    if (text.ends_with(' ')) {
      text.remove_suffix(1);
    } else if (text.ends_with(kFullWidthSpace)) {
      text.remove_suffix(kFullWidthSpace.size());
    } else {
      break;
    }
  }
  return std::string(text);
}

std::string Left(std::string_view text, long long n) {
  if (n <= 0) return {};
  if (static_cast<unsigned long long>(n) >= text.size()) return std::string(text);
  auto cut = static_cast<std::size_t>(n);
  while (!IsBoundary(text, cut)) --cut;
  return std::string(text.substr(0, cut));
}

std::string Right(std::string_view text, long long n) {
  if (n <= 0) return {};
  if (static_cast<unsigned long long>(n) >= text.size()) return std::string(text);
  auto cut = text.size() - static_cast<std::size_t>(n);
  while (!IsBoundary(text, cut)) ++cut;
  return std::string(text.substr(cut));
}

std::string NumberToText(double value) {
  // 2^63: beyond it a double no longer fits a long long.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18) {
    return std::to_string(static_cast<long long>(value));
  }
  // to_chars, unlike printf, ignores the C locale: the decimal mark is always '.'.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 13);
  return std::string(buf, res.ptr);
}

double TextToNumber(std::string_view text) {
  // Translate the front of the text to ASCII: full-width forms U+FF01-U+FF5E and the
  // full-width space read as their ASCII twins. Stops at the first other character.
  std::string ascii;
  std::size_t p = 0;
  while (p < text.size()) {
    const auto b = static_cast<unsigned char>(text[p]);
    char c;
    if (b < 0x80) {
      c = static_cast<char>(b);
      ++p;
    } else {
      // Only a three-byte character can be a full-width form or the full-width space, so any other
      // non-ASCII character ends the number.
      if (SequenceLength(text, p) != 3) break;
      const unsigned cp = ((b & 0x0Fu) << 12) |
                          ((static_cast<unsigned char>(text[p + 1]) & 0x3Fu) << 6) |
                          (static_cast<unsigned char>(text[p + 2]) & 0x3Fu);
      if (cp == 0x3000) {
        c = ' ';
      } else if (cp >= 0xFF01 && cp <= 0xFF5E) {
        // Subtracting 0xFEE0 maps each full-width form onto its ASCII twin, e.g. U+FF10 becomes
        // '0' (0x30).
        c = static_cast<char>(cp - 0xFEE0);
      } else {
        break;
      }
      p += 3;
    }
    // Only these characters can belong to the number or the spaces before it.
    if (!(c == ' ' || (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' ||
          c == 'E')) {
      // The scan stops at the first character that cannot be part of a number, so "12abc" reads as
      // 12 and "abc" reads as 0.
      break;
    }
    ascii.push_back(c);
  }

  std::size_t i = 0;
  while (i < ascii.size() && ascii[i] == ' ') ++i;
  // The sign is taken off here and applied at the end, so from_chars only ever sees an unsigned
  // number.
  bool negative = false;
  if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) {
    negative = ascii[i] == '-';
    ++i;
  }
  auto isDigit = [&](std::size_t k) {
    return k < ascii.size() && ascii[k] >= '0' && ascii[k] <= '9';
  };
  const std::size_t intBegin = i;
  while (isDigit(i)) ++i;
  std::string number(ascii, intBegin, i - intBegin);
  bool anyDigit = !number.empty();
  if (i < ascii.size() && ascii[i] == '.') {
    const std::size_t fracBegin = ++i;
    while (isDigit(i)) ++i;
    if (i > fracBegin) {
      number += '.';
      number.append(ascii, fracBegin, i - fracBegin);
      anyDigit = true;
    }
  }
  // With no digit on either side of the point, as in "." or "-", the result is 0. An exponent with
  // no digits, as in "1e", is dropped, leaving 1.
  if (!anyDigit) return 0;
  if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
    std::size_t k = i + 1;
    std::string exponent = "e";
    if (k < ascii.size() && (ascii[k] == '+' || ascii[k] == '-')) exponent += ascii[k++];
    if (isDigit(k)) {
      while (isDigit(k)) exponent += ascii[k++];
      number += exponent;
    }
  }
  if (number.front() == '.') number.insert(number.begin(), '0');
  double value = 0;
  auto res = std::from_chars(number.data(), number.data() + number.size(), value);
  // A value out of range, such as "1e999", also gives 0.
  if (res.ec != std::errc()) return 0;
  return negative ? -value : value;
}

std::string TextLeftOf(std::string_view text, std::string_view marker, long long start,
                       bool ignoreCase) {
  // Takes the first match at or after start, but returns everything from offset 0 up to it:
  // TextLeftOf("a=b=c", "=") gives "a".
  if (marker.empty()) return {};
  const long long pos = FindImpl(text, marker, start, ignoreCase);
  if (pos < 1) return {};
  return std::string(text.substr(0, static_cast<std::size_t>(pos - 1)));
}

std::string TextRightOf(std::string_view text, std::string_view marker, long long start,
                        bool ignoreCase) {
  if (marker.empty()) return {};
  // Takes the last match at or after start: TextRightOf("a=b=c", "=") gives "c".
  const std::size_t minPos = start < 1 ? 0 : static_cast<std::size_t>(start - 1);
  const std::size_t pos = SearchBackward(text, marker, minPos, ignoreCase);
  if (pos == std::string_view::npos) return {};
  return std::string(text.substr(pos + marker.size()));
}

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        long long start, bool ignoreCase) {
  // "#引号" lets a caller name a double quote inside a marker.
  const std::string l = Replace(left, "#引号", "\"");
  const std::string r = Replace(right, "#引号", "\"");
  if (l.empty() || r.empty()) return {};
  const long long lp = FindImpl(text, l, start, ignoreCase);
  if (lp < 1) return {};
  const std::size_t from = static_cast<std::size_t>(lp - 1) + l.size();
  // The right marker is searched for only after the left marker ends, so TextBetween("x[1][2]",
  // "[", "]") gives "1". Without a right marker the result is empty.
  const long long rp = FindImpl(text, r, static_cast<long long>(from) + 1, ignoreCase);
  if (rp < 1) return {};
  return std::string(text.substr(from, static_cast<std::size_t>(rp - 1) - from));
}

}  // namespace sms::text
