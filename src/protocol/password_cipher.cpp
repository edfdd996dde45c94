/*
 * Encrypts and decrypts the login password with nettle's DES in CBC mode, using one fixed byte
 * array as both key and IV. Encryption pads, encrypts and writes upper-case hex. Decryption
 * reverses those steps and returns nothing for any malformed input instead of garbage. Each call
 * builds its own key context and its own copy of the IV, so calls share no state.
 */
#include "protocol/password_cipher.h"

#include <nettle/cbc.h>
#include <nettle/des.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sms::protocol {

namespace {

// Key and IV of the platform's login cipher: the same eight ASCII bytes.
constexpr std::array<std::uint8_t, DES_BLOCK_SIZE> kKeyAndIv = {'K', 'E', 'S', 'T',
                                                                'R', 'E', 'L', 'A'};

// Adapters that give nettle's DES routines the generic block-cipher signature nettle_cbc_encrypt
// and nettle_cbc_decrypt expect.
void EncryptBlocks(const void* ctx, size_t length, std::uint8_t* dst, const std::uint8_t* src) {
  nettle_des_encrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

void DecryptBlocks(const void* ctx, size_t length, std::uint8_t* dst, const std::uint8_t* src) {
  nettle_des_decrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

// Any result other than 1 from nettle makes both callers give up: an empty string or nullopt.
bool MakeKey(des_ctx& ctx) {
  return nettle_des_set_key(&ctx, kKeyAndIv.data()) == 1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PasswordCipher(std::string_view password) {
  des_ctx ctx;
  if (!MakeKey(ctx)) return {};
  // PKCS#7: always at least one byte of padding, a whole block for an exact multiple.
  const std::size_t pad = DES_BLOCK_SIZE - password.size() % DES_BLOCK_SIZE;
  std::vector<std::uint8_t> plain(password.begin(), password.end());
  plain.insert(plain.end(), pad, static_cast<std::uint8_t>(pad));
  std::vector<std::uint8_t> cipher(plain.size());
  // nettle advances the IV buffer in place, so it works on a copy.
  auto iv = kKeyAndIv;  // the mode overwrites its IV
  nettle_cbc_encrypt(&ctx, EncryptBlocks, DES_BLOCK_SIZE, iv.data(), plain.size(), cipher.data(),
                     plain.data());
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(cipher.size() * 2);
  for (std::uint8_t b : cipher) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

std::optional<std::string> PasswordDecipher(std::string_view cipher_hex) {
  // Each block is 16 hex digits, so an empty text or a partial block is refused before any
  // decoding.
  if (cipher_hex.empty() || cipher_hex.size() % (2 * DES_BLOCK_SIZE) != 0) return std::nullopt;
  std::vector<std::uint8_t> cipher(cipher_hex.size() / 2);
  for (std::size_t i = 0; i < cipher.size(); ++i) {
    const int hi = HexValue(cipher_hex[2 * i]);
    const int lo = HexValue(cipher_hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    cipher[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  des_ctx ctx;
  if (!MakeKey(ctx)) return std::nullopt;
  std::vector<std::uint8_t> plain(cipher.size());
  auto iv = kKeyAndIv;
  nettle_cbc_decrypt(&ctx, DecryptBlocks, DES_BLOCK_SIZE, iv.data(), cipher.size(), plain.data(),
                     cipher.data());
  // A wrong key or a corrupted text almost always fails this check; the earlier size check
  // guarantees at least 8 bytes, so plain.size() - pad cannot wrap.
  const std::uint8_t pad = plain.back();
  if (pad < 1 || pad > DES_BLOCK_SIZE) return std::nullopt;
  for (std::size_t i = plain.size() - pad; i < plain.size(); ++i) {
    if (plain[i] != pad) return std::nullopt;
  }
  return std::string(plain.begin(), plain.end() - pad);
}

}  // namespace sms::protocol
