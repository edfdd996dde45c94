#include "net/url.h"

#include <cctype>

#include "net/text.h"

using namespace sms::text;

namespace sms::net {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string UrlHostAndPort(std::string_view url) {
  std::string u = Lower(url);
  // The slash gives TextBetween a right marker even when nothing follows the host: "example.org"
  // becomes "example.org/".
  if (u.empty() || u.back() != '/') u += '/';
  if (u.rfind("https://", 0) == 0) return TextBetween(u, "https://", "/");
  if (Find(u, "http://") < 0) u = "http://" + u;
  return TextBetween(u, "http://", "/");
}

std::string UrlHost(std::string_view url) {
  std::string hostAndPort = UrlHostAndPort(url);
  auto colon = hostAndPort.find(':');
  return colon == std::string::npos ? hostAndPort : hostAndPort.substr(0, colon);
}

int UrlPort(std::string_view url) {
  std::string hostAndPort = UrlHostAndPort(url);
  auto colon = hostAndPort.rfind(':');
  // Find gives 1 only when the address itself starts with "https", in any case.
  if (colon == std::string::npos) return FindNoCase(url, "https") == 1 ? 443 : 80;
  // Characters after the last colon that are not a number give port 0.
  return static_cast<int>(TextToNumber(std::string_view(hostAndPort).substr(colon + 1)));
}

std::string UrlPath(std::string_view url) {
  std::string host = UrlHost(url);
  // The host is lowercased, so it is searched without case in the original address.
  long long at = FindNoCase(url, host);
  if (host.empty() || at < 0) return "/";
  auto slash = url.find('/', static_cast<std::size_t>(at - 1));
  if (slash == std::string_view::npos) return "/";
  return std::string(url.substr(slash));
}

}  // namespace sms::net
