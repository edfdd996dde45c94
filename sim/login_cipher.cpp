/*
 * Converts login passwords to and from hex text with DES in CBC mode, using Nettle, and pads each
 * value so its last byte holds the pad count, which every pad byte repeats. The same fixed
 * eight-byte key serves as both key and IV, so the two functions undo each other. Decryption
 * returns nullopt on any malformed input.
 */
#include "login_cipher.h"

#include <nettle/cbc.h>
#include <nettle/des.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace platform_sim {
namespace {

// Used both as the DES key and as the initial vector.
constexpr std::uint8_t kKey[8] = {'K', 'E', 'S', 'T', 'R', 'E', 'L', 'A'};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Adapters with the exact signature the CBC mode calls, instead of casting function pointers.
void DesDecryptBlocks(const void* ctx, size_t length, std::uint8_t* dst, const std::uint8_t* src) {
  des_decrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}
void DesEncryptBlocks(const void* ctx, size_t length, std::uint8_t* dst, const std::uint8_t* src) {
  des_encrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

}  // namespace

std::optional<std::string> DecryptLoginPassword(std::string_view cipher_hex) {
  // Whole 8-byte blocks only, as 16 hex digits each, up to 1024 digits or 512 bytes.
  if (cipher_hex.empty() || cipher_hex.size() % 16 != 0 || cipher_hex.size() > 1024) return std::nullopt;
  std::vector<std::uint8_t> cipher(cipher_hex.size() / 2);
  for (size_t i = 0; i < cipher.size(); ++i) {
    int hi = HexDigit(cipher_hex[2 * i]);
    int lo = HexDigit(cipher_hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    cipher[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  des_ctx ctx;
  des_set_key(&ctx, kKey);
  std::uint8_t iv[DES_BLOCK_SIZE];
  std::memcpy(iv, kKey, sizeof iv);
  std::vector<std::uint8_t> plain(cipher.size());
  cbc_decrypt(&ctx, DesDecryptBlocks, DES_BLOCK_SIZE, iv, cipher.size(),
              plain.data(), cipher.data());
  // The last byte gives the pad length, 1 to 8, and every pad byte must equal it: a 3-byte
  // password ends in five 0x05 bytes.
  std::uint8_t pad = plain.back();
  if (pad < 1 || pad > DES_BLOCK_SIZE) return std::nullopt;
  for (size_t i = plain.size() - pad; i < plain.size(); ++i) {
    if (plain[i] != pad) return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(plain.data()), plain.size() - pad);
}

std::string EncryptLoginPassword(std::string_view password) {
  // Always 1 to 8 bytes; a password whose length is a multiple of 8 gets a full block of eight
  // 0x08.
  size_t pad = DES_BLOCK_SIZE - password.size() % DES_BLOCK_SIZE;
  std::vector<std::uint8_t> plain(password.begin(), password.end());
  plain.insert(plain.end(), pad, static_cast<std::uint8_t>(pad));
  des_ctx ctx;
  des_set_key(&ctx, kKey);
  std::uint8_t iv[DES_BLOCK_SIZE];
  std::memcpy(iv, kKey, sizeof iv);
  std::vector<std::uint8_t> cipher(plain.size());
  cbc_encrypt(&ctx, DesEncryptBlocks, DES_BLOCK_SIZE, iv, plain.size(),
              cipher.data(), plain.data());
  // Upper-case hex; decryption accepts either case.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : cipher) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace platform_sim
