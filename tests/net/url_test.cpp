/*
 * Checks the URL helpers on a table of addresses: for each one the host comes back lowercased, the
 * host-and-port form carries only a port written in the address, the port falls back to 80 for
 * http or no scheme and 443 for https, and the path keeps its case and query.
 */
#include "net/url.h"

#include <gtest/gtest.h>

using namespace sms::net;

namespace {

// One row per address, holding the expected result of each of the four helpers.
struct UrlCase {
  const char* url;
  const char* host;
  const char* hostAndPort;
  int port;
  const char* path;
};

// A missing path reads as "/", and a second address inside the query leaves the host and path
// untouched.
const UrlCase kCases[] = {
    {"HTTP://Example.ORG:8080/a/b?x=1", "example.org", "example.org:8080", 8080, "/a/b?x=1"},
    {"example.org/Pic.png", "example.org", "example.org", 80, "/Pic.png"},
    {"127.0.0.1:18080/yui.ashx", "127.0.0.1", "127.0.0.1:18080", 18080, "/yui.ashx"},
    {"https://Secure.Example.org", "secure.example.org", "secure.example.org", 443, "/"},
    {"HTTPS://h.org:8443/P/Q?R=S", "h.org", "h.org:8443", 8443, "/P/Q?R=S"},
    {"http://h.org", "h.org", "h.org", 80, "/"},
    {"http://h.org/", "h.org", "h.org", 80, "/"},
    {"http://a.org/x?next=http://b.org/y", "a.org", "a.org", 80, "/x?next=http://b.org/y"},
};

TEST(UrlTest, SplitsAddressesIntoHostPortAndPath) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(UrlHost(c.url), c.host);
    EXPECT_EQ(UrlHostAndPort(c.url), c.hostAndPort);
    EXPECT_EQ(UrlPort(c.url), c.port);
    EXPECT_EQ(UrlPath(c.url), c.path);
  }
}

}  // namespace
