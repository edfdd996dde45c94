/*
 * Checks the captcha helpers: the MD5 hex digest against known digests, the shape and uniqueness
 * of fresh captcha IDs, and the JSON body of a verifyCode request.
 */
#include "session/captcha.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace sms::session;

namespace {

TEST(Captcha, Md5MatchesTheReferenceDigests) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Captcha, IdsAreLowerCaseHexAndDoNotRepeat) {
  std::set<std::string> seen;
  const std::regex shape("[0-9a-f]{32}");
  // Each of 200 IDs must be 32 lowercase hex characters, and the set must end with all 200, so no
  // ID repeats.
  for (int i = 0; i < 200; ++i) {
    std::string id = NewCaptchaId();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Captcha, BodyIsTheFixedTwoMemberObject) {
  EXPECT_EQ(CaptchaRequestBody("0123456789abcdef0123456789abcdef"),
            "{\"act\":\"verifyCode\",\"verifyCodeID\":\"0123456789abcdef0123456789abcdef\"}");
}

}  // namespace
