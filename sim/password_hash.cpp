/*
 * Turns a password into a self-describing PBKDF2-HMAC-SHA256 record, and checks passwords against
 * such records. HashPassword draws a 16-byte salt and derives 32 bytes with nettle at the built-in
 * iteration count. It then joins the scheme, the count, the salt hex and the hash hex with dollar
 * signs. VerifyPassword parses that text back, derives again with the stored count and salt, and
 * compares in constant time, so records written with another count still verify.
 */
#include "password_hash.h"

#include <nettle/memops.h>
#include <nettle/pbkdf2.h>
#include <sys/random.h>

#include <cstdint>
#include <random>
#include <vector>

namespace platform_sim {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256$";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

// Lower-case hex, high nibble first: byte 0xA7 becomes a7.
std::string Hex(const std::uint8_t* data, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

// Inverse of Hex. It accepts only even-length lower-case digits, so upper-case input is rejected;
// out is cleared first and may hold some bytes after a failure.
bool FromHex(std::string_view hex, std::vector<std::uint8_t>& out) {
  if (hex.size() % 2 != 0) return false;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return true;
}

void Derive(std::string_view password, unsigned iterations, const std::uint8_t* salt,
            size_t salt_len, std::uint8_t* out) {
  pbkdf2_hmac_sha256(password.size(), reinterpret_cast<const std::uint8_t*>(password.data()),
                     iterations, salt_len, salt, kHashBytes, out);
}

}  // namespace

std::string HashPassword(std::string_view password) {
  std::uint8_t salt[kSaltBytes];
  size_t got = 0;
  // getrandom may return fewer bytes than asked for, so it is called again until the salt is full
  // or a call fails.
  while (got < kSaltBytes) {
    ssize_t n = getrandom(salt + got, kSaltBytes - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < kSaltBytes) {
    // getrandom cannot fail on a running Linux system; should it, a salt from the C++ source
    // still keeps equal passwords apart.
    std::random_device rd;
    for (auto& b : salt) b = static_cast<std::uint8_t>(rd());
  }
  std::uint8_t hash[kHashBytes];
  Derive(password, kPasswordHashIterations, salt, kSaltBytes, hash);
  return std::string(kScheme) + std::to_string(kPasswordHashIterations) + "$" +
         Hex(salt, kSaltBytes) + "$" + Hex(hash, kHashBytes);
}

bool IsPasswordHash(std::string_view stored) {
  return stored.substr(0, kScheme.size()) == kScheme;
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
  if (!IsPasswordHash(stored)) return false;
  std::string_view rest = stored.substr(kScheme.size());
  size_t d1 = rest.find('$');
  size_t d2 = d1 == std::string_view::npos ? d1 : rest.find('$', d1 + 1);
  if (d2 == std::string_view::npos) return false;
  std::string_view iter_text = rest.substr(0, d1);
  // At most seven digits keeps the count at or below 9999999, well within unsigned.
  if (iter_text.empty() || iter_text.size() > 7 ||
      iter_text.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  unsigned iterations = static_cast<unsigned>(std::stoul(std::string(iter_text)));
  std::vector<std::uint8_t> salt, expected;
  if (iterations == 0 || !FromHex(rest.substr(d1 + 1, d2 - d1 - 1), salt) ||
      !FromHex(rest.substr(d2 + 1), expected) || expected.size() != kHashBytes) {
    return false;
  }
  std::uint8_t hash[kHashBytes];
  Derive(password, iterations, salt.data(), salt.size(), hash);
  // nettle_memeql_sec takes the same time wherever the bytes differ.
  return nettle_memeql_sec(hash, expected.data(), kHashBytes) != 0;
}

}  // namespace platform_sim
