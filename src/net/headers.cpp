/*
 * Pure text helpers for the HTTP code: splitting and recasing header lines, Base64 encoding, and
 * merging cookie texts. The cookie merge relies on RemoveDuplicates for its last step.
 */
#include "net/headers.h"

#include <unordered_set>

#include "net/text.h"

using namespace sms::text;

namespace sms::net {

namespace {

std::string Capitalise(std::string piece) {
  // Only an ASCII lowercase first letter changes, since 32 is the distance from 'a' to 'A'. Every
  // other first byte, UTF-8 lead bytes included, stays as it is.
  if (!piece.empty() && piece[0] >= 'a' && piece[0] <= 'z')
    piece[0] = static_cast<char>(piece[0] - 32);
  return piece;
}

std::string CookieName(std::string_view item) {
  const std::size_t eq = item.find('=');
  // A cookie without "=" is named by its whole trimmed text.
  return Trim(eq == std::string_view::npos ? item : item.substr(0, eq));
}

}  // namespace

std::string HeaderName(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  return Trim(line.substr(0, colon));
}

std::string HeaderValue(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  return Trim(line.substr(colon + 1));
}

std::string NormalizeHeaderNames(std::string_view headerText) {
  std::string out;
  bool first = true;
  for (const std::string& line : Split(headerText, "\r\n")) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    std::string newName;
    // For example "content-type: text/html" gives the pieces content and type and the 12-byte name
    // Content-Type. The old line is then carried over from byte 12, giving ": text/html".
    if (name.find('-') != std::string::npos) {
      bool firstPiece = true;
      for (const std::string& piece : Split(name, "-")) {
        if (!firstPiece) newName += '-';
        newName += Capitalise(piece);
        firstPiece = false;
      }
    } else {
      newName = Capitalise(name);
    }
    // The new name replaces as many bytes of the old line as it is long; for ordinary names
    // that is exactly the old name, so the value is carried over byte for byte.
    if (!first) out += "\r\n";
    out += newName;
    if (newName.size() < line.size()) out.append(line, newName.size(), std::string::npos);
    first = false;
  }
  return out;
}

std::string Base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Each full group of three bytes becomes four characters of six bits each, highest bits first.
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte gives two characters and "=="; two give three characters and "=". For
  // example the single byte 0x4D gives "TQ==".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string MergeCookies(std::string& older, std::string& newer) {
  older = Trim(older);
  newer = Trim(newer);
  // A text ending in ";" would otherwise glue its last item to the separator.
  if (older.ends_with(';')) older += ' ';
  if (newer.ends_with(';')) newer += ' ';

  // For example older "a=1; b=2" and newer "b=3; c=4" give "b=3; c=4; a=1".
  std::vector<std::string> items = Split(newer, "; ");
  std::unordered_set<std::string> newerNames;
  for (const std::string& item : items) newerNames.insert(CookieName(item));
  for (std::string& item : Split(older, "; ")) {
    // An older cookie is dropped whenever the newer text has the same name, even if that newer
    // item is then skipped as deleted. So a newer "sid=deleted" removes sid from the result
    // altogether.
    if (!newerNames.contains(CookieName(item))) items.push_back(std::move(item));
  }

  std::string joined;
  for (const std::string& item : items) {
    // An empty item (from "; ;" or a separator at the end) is no cookie; kept, it would
    // leave a dangling separator in the Cookie header.
    if (item.empty() || item.ends_with("=deleted")) continue;
    joined += item;
    joined += "; ";
  }
  // Cuts the final "; "; with no items the text stays empty.
  joined = joined.size() < 2 ? std::string() : joined.substr(0, joined.size() - 2);
  // Exact repeats such as two "b=3" items collapse here; two newer items of one name with
  // different values both remain.
  older = RemoveDuplicates(joined, "; ");
  return older;
}

std::string RemoveDuplicates(std::string_view text, std::string_view separator) {
  std::unordered_set<std::string> seen;
  std::string out;
  bool first = true;
  for (std::string& piece : Split(text, separator)) {
    // Pieces compare byte for byte, so letter case and blanks make them distinct.
    if (!seen.insert(piece).second) continue;
    if (!first) out += separator;
    out += piece;
    first = false;
  }
  return out;
}

}  // namespace sms::net
