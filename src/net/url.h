// Splitting an address into host, port and path for a connection.
#pragma once

#include <string>
#include <string_view>

namespace sms::net {

// The host in lower case with its port, if the address names one ("example.org:8080").
// An address without a scheme is taken as http://.
std::string UrlHostAndPort(std::string_view url);
// The host in lower case, without port.
std::string UrlHost(std::string_view url);
// The digits after the last colon of UrlHostAndPort; without a colon 443 for an address
// starting with "https" (any case), 80 otherwise.
int UrlPort(std::string_view url);
// From the first "/" after the host to the end (query included, case kept); "/" when none.
std::string UrlPath(std::string_view url);

}  // namespace sms::net
