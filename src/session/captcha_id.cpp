#include <nettle/md5.h>

#include <random>

#include "session/captcha.h"
#include "session/session_state.h"

namespace sms::session {

std::string Md5Hex(const std::string& bytes) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, sizeof digest, digest);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * MD5_DIGEST_SIZE);
  for (uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string NewCaptchaId() {
  // The ID must be unpredictable and differ between fetches: take the letters from the
  // operating system's random source rather than from a clock.
  thread_local std::random_device source;
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string letters;
  for (int i = 0; i < 10; ++i) letters += static_cast<char>(letter(source));
  return Md5Hex(letters);
}

std::string CaptchaRequestBody(const std::string& id) {
  return "{\"act\":\"verifyCode\",\"verifyCodeID\":\"" + id + "\"}";
}

}  // namespace sms::session
