// Helpers for header lines, cookie texts and Base64, shared by both HTTP facilities.
// Pure functions on UTF-8 texts and byte strings; unusable input gives the empty text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sms::net {

// Trim of the text before / after the first colon; empty when the line has no colon.
std::string HeaderName(std::string_view line);
std::string HeaderValue(std::string_view line);

// Capitalises every "-"-separated piece of each header name (content-type -> Content-Type,
// ACCEPT stays ACCEPT), drops lines without a colon, keeps values unchanged, joins the
// lines with CR LF (none after the last).
std::string NormalizeHeaderNames(std::string_view headerText);

// RFC 4648 Base64, standard alphabet, "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
std::string Base64Encode(const std::vector<unsigned char>& bytes);

// Merges two "name=value; name=value" cookie texts. Both arguments are trimmed in place;
// a newer cookie replaces an older one of the same name and keeps its place, older cookies
// the newer text lacks follow in their order, items whose value ends in "=deleted" are
// dropped, and so are empty items; exact duplicates removed. The result is also stored into `older`.
std::string MergeCookies(std::string& older, std::string& newer);

// Keeps the first occurrence of each distinct separator-delimited piece, in order.
std::string RemoveDuplicates(std::string_view text, std::string_view separator);

}  // namespace sms::net
