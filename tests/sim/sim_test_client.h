#pragma once
// A small client for driving platform-sim over real HTTP in tests: it builds request bodies the
// way the desktop client does (envelope text with values written as they are, then one of the
// three escapings) and posts them with the client's cookie and headers.

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "protocol/password_cipher.h"
#include "platform_sim.h"
#include "request_decoding.h"

namespace simtest {

enum class Mode { kWholeText, kField, kPlain };

using Fields = std::vector<std::pair<std::string, std::string>>;

// Decodes one UTF-8 character at s[i], advancing i.
inline std::uint32_t NextCodePoint(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
  std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len && i + static_cast<size_t>(k) < s.size(); ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
  }
  i += static_cast<size_t>(len);
  return cp;
}

// The client's escaping of a text: apostrophe to U+2019, the script string literal's backslash
// escapes decoded, escape(), then the JSON structure characters restored and %u made \u.
inline std::string Escape(const std::string& text) {
  std::vector<std::uint32_t> cps;
  for (size_t i = 0; i < text.size();) {
    std::uint32_t cp = NextCodePoint(text, i);
    if (cp == '\'') cp = 0x2019;
    if (cp == '\\' && i < text.size()) {
      char n = text[i];
      if (n == 'u' && i + 5 <= text.size()) {
        cp = static_cast<std::uint32_t>(std::stoul(text.substr(i + 1, 4), nullptr, 16));
        i += 5;
      } else if (n == 'n') {
        cp = '\n', ++i;
      } else if (n == 'r') {
        cp = '\r', ++i;
      } else if (n == 't') {
        cp = '\t', ++i;
      } else {
        cp = static_cast<unsigned char>(n), ++i;
      }
    }
    if (cp >= 0x10000) {  // escape() works on UTF-16 units
      cp -= 0x10000;
      cps.push_back(0xD800 + (cp >> 10));
      cps.push_back(0xDC00 + (cp & 0x3FF));
    } else {
      cps.push_back(cp);
    }
  }
  std::string out;
  char buf[16];
  for (std::uint32_t cp : cps) {
    bool keep = (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') ||
                (cp < 0x80 && std::string("@*_+-./").find(static_cast<char>(cp)) != std::string::npos);
    if (keep) {
      out += static_cast<char>(cp);
    } else if (cp < 0x100) {
      std::snprintf(buf, sizeof buf, "%%%02X", cp);
      out += buf;
    } else {
      std::snprintf(buf, sizeof buf, "%%u%04X", cp);
      out += buf;
    }
  }
  auto replace_all = [&](const std::string& from, const std::string& to) {
    for (size_t p = 0; (p = out.find(from, p)) != std::string::npos; p += to.size()) out.replace(p, from.size(), to);
  };
  for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"%7B", "{"}, {"%7D", "}"}, {"%5B", "["}, {"%5D", "]"}, {"%28", "("}, {"%29", ")"},
           {"%3A", ":"}, {"%2C", ","}, {"%22", "\""}, {"%u", "\\u"}}) {
    replace_all(from, to);
  }
  return out;
}

// The envelope's JSON text: members in order, every value a string written as it is.
inline std::string EnvelopeText(const Fields& members) {
  std::string out = "{";
  for (size_t i = 0; i < members.size(); ++i) {
    if (i > 0) out += ",";
    out += "\"" + members[i].first + "\":\"" + members[i].second + "\"";
  }
  return out + "}";
}

// Body bytes of an envelope in a mode; `escaped` names the values escaped in the field mode.
inline std::string Body(const Fields& members, Mode mode, const std::vector<std::string>& escaped = {}) {
  if (mode == Mode::kWholeText) {
    std::string escaped = Escape(EnvelopeText(members));
    std::string body;
    for (size_t i = 0; i < escaped.size(); ++i) {
      if (escaped.compare(i, 3, "%20") == 0) {
        body += ' ';
        i += 2;
      } else {
        body += escaped[i];
      }
    }
    return body;
  }
  Fields copy = members;
  if (mode == Mode::kField) {
    for (auto& [name, value] : copy) {
      for (const auto& e : escaped) {
        if (e == name) value = Escape(value);
      }
    }
  }
  return platform_sim::Utf8ToGbk(EnvelopeText(copy));
}

inline const char* kCookie = "a=1704135845007;b=clit;c=exe;d=";

struct Http {
  int port;
  // Posts raw body bytes; the reply body, or "<no reply>" when the exchange failed.
  std::string Post(const std::string& body, const char* cookie = kCookie) const {
    httplib::Client cli("127.0.0.1", port);
    cli.set_connection_timeout(10, 0);
    cli.set_read_timeout(30, 0);
    httplib::Headers headers;
    if (cookie != nullptr) headers.emplace("Cookie", cookie);
    headers.emplace("User-Agent", "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)");
    auto res = cli.Post("/yui.ashx", headers, body, "text/html;application/orbclient");
    if (!res) return "<no reply: " + httplib::to_string(res.error()) + ">";
    return res->body;
  }
};

// A logged-in session with the platform.
struct Session {
  Http http;
  std::string name;
  std::string token;

  std::string Call(const std::string& act, const Fields& fields = {}, Mode mode = Mode::kWholeText,
                   const std::vector<std::string>& escaped = {}) const {
    Fields members = {{"Token", token}, {"Name", name}, {"act", act}};
    members.insert(members.end(), fields.begin(), fields.end());
    return http.Post(Body(members, mode, escaped));
  }
};

inline std::string NewCaptchaId(std::mt19937& rng) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) id += kHex[rng() % 16];
  return id;
}

// Fetches a captcha picture; true when the reply is a PNG.
inline bool FetchCaptcha(const Http& http, const std::string& id) {
  std::string png = http.Post("{\"act\":\"verifyCode\",\"verifyCodeID\":\"" + id + "\"}");
  return png.rfind("\x89PNG", 0) == 0;
}

// Logs in the way the client does and returns the raw reply.
inline std::string LoginReply(const Http& http, const std::string& captcha_id, const std::string& captcha,
                              const std::string& name, const std::string& cipher) {
  Fields members = {{"act", "Login"}, {"VerifyCodeID", captcha_id}, {"VerifyCode", captcha},
                    {"Name", name}, {"Password", cipher}};
  return http.Post(Body(members, Mode::kWholeText));
}

// Logs in with a fresh captcha read from the simulator; the token is empty when refused.
inline Session LogIn(PlatformSim& sim, const std::string& name, const std::string& password) {
  static std::mt19937 rng(12345);
  Http http{sim.Port()};
  std::string id = NewCaptchaId(rng);
  FetchCaptcha(http, id);
  std::string reply =
      LoginReply(http, id, sim.CaptchaText(id), name, sms::protocol::PasswordCipher(password));
  auto rows = nlohmann::json::parse(reply, nullptr, false);
  Session s{http, name, ""};
  if (rows.is_array() && !rows.empty()) s.token = rows[0].value("User_Token", "");
  return s;
}

// Fields of a "|"-separated reply.
inline std::vector<std::string> SplitBar(const std::string& reply) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (true) {
    size_t bar = reply.find('|', pos);
    out.push_back(reply.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  return out;
}

// A paged reply: the "total,pages" header and the parsed rows.
struct Paged {
  std::string header;
  nlohmann::json rows;
};
inline Paged ParsePaged(const std::string& reply) {
  size_t bracket = reply.find('[');
  if (bracket == std::string::npos) return {reply, nlohmann::json()};
  return {reply.substr(0, bracket), nlohmann::json::parse(reply.substr(bracket), nullptr, false)};
}

}  // namespace simtest
