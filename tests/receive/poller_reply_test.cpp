// The reading of "PhoneGetSmsCode" replies and NumberRecords, case by case, and the alert's
// format.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "receive/alert_sound.h"
#include "receive/poll_reply.h"

namespace {

using namespace sms::receive;
using Kind = PollReply::Kind;

// Only "0|" and "1|" lead anywhere; anything else, even an empty transport failure, is Waiting.
// For "0|", the text after the last bar is "等待验证码" for Waiting, and any other text, even empty, is
// FinalError. For "1|", two fields set code and SMS to the same value, three fields split them,
// and four or more fields leave both empty.
TEST(PollReplyTest, ClassifiesEveryShapeOfReply) {
  struct Case {
    const char* reply;
    Kind kind;
    const char* code;
    const char* sms;
    const char* message;
  } cases[] = {
      {"0|等待验证码", Kind::Waiting, "", "", ""},
      {"0|x|等待验证码", Kind::Waiting, "", "", ""},  // the message is after the last bar
      {"", Kind::Waiting, "", "", ""},                // transport failure
      {"<html>502</html>", Kind::Waiting, "", "", ""},
      {"2|whatever", Kind::Waiting, "", "", ""},
      {"1", Kind::Waiting, "", "", ""},  // no bar: not a status reply at all
      {"0|号码已释放", Kind::FinalError, "", "", "号码已释放"},
      {"0|a|超时未收到短信", Kind::FinalError, "", "", "超时未收到短信"},
      {"0|", Kind::FinalError, "", "", ""},
      {"1|X", Kind::Success, "X", "X", ""},
      {"1|123456|您的验证码是123456", Kind::Success, "123456", "您的验证码是123456", ""},
      {"1|a|b|c", Kind::Success, "", "", ""},
      {"1|a|b|c|d", Kind::Success, "", "", ""},
      {"1|", Kind::Success, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const PollReply r = ClassifyPollReply(c.reply);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.sms, c.sms);
    EXPECT_EQ(r.message, c.message);
  }
}

// Five fields at least; Phone_ID is field 2 and the phone is field 5, so a four-field record is
// invalid and its fields come back empty.
TEST(PollReplyTest, NumberRecordNeedsFiveFields) {
  struct Case {
    const char* record;
    bool valid;
    const char* phoneId;
    const char* phone;
  } cases[] = {
      {"1|77|2024-05-06T12:34:56|COM3|13800000001|移动", true, "77", "13800000001"},
      {"1|77|t|p|13800000001", true, "77", "13800000001"},
      {"1|77|t|p", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const PollTarget t = ParseNumberRecord(c.record);
    EXPECT_EQ(t.valid, c.valid);
    EXPECT_EQ(t.phoneId, c.phoneId);
    EXPECT_EQ(t.phone, c.phone);
  }
}

// Only the digits at the start are read: "7x" gives 7, while "" and "x7" give 0.
TEST(PollReplyTest, LeadingNumberReadsOnlyLeadingDigits) {
  EXPECT_EQ(LeadingNumber("12"), 12);
  EXPECT_EQ(LeadingNumber("7x"), 7);
  EXPECT_EQ(LeadingNumber(""), 0);
  EXPECT_EQ(LeadingNumber("x7"), 0);
}

// Reads bytes little-endian, last byte first: the bytes 0x11, 0x2B, 0x00, 0x00 give 0x2B11 =
// 11025.
std::uint32_t Le(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The header is the standard 44 bytes; byte rate 11025 × 2 bytes = 22050, and the RIFF size is the
// total minus the 8 bytes of "RIFF" and the size field.
TEST(CodeAlertSoundTest, IsMonoPcmAt11025HzWith18990BytesOfAudibleSamples) {
  const std::string& wav = CodeAlertSound();
  ASSERT_EQ(wav.size(), 44u + 18990u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le(wav, 20, 2), 1u);      // PCM
  EXPECT_EQ(Le(wav, 22, 2), 1u);      // mono
  EXPECT_EQ(Le(wav, 24, 4), 11025u);  // rate
  EXPECT_EQ(Le(wav, 28, 4), 22050u);  // byte rate
  EXPECT_EQ(Le(wav, 32, 2), 2u);      // block align
  EXPECT_EQ(Le(wav, 34, 2), 16u);     // bits
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(Le(wav, 40, 4), 18990u);
  // Audible but not clipped, starting and ending near silence (no clicks).
  int peak = 0;
  // The samples are 16-bit, so the step is 2, and the cast to int16 restores the sign before abs.
  for (std::size_t i = 44; i < wav.size(); i += 2) {
    peak = std::max(peak, std::abs(static_cast<std::int16_t>(Le(wav, i, 2))));
  }
  EXPECT_GT(peak, 8000);
  EXPECT_LT(peak, 32767);
  // The first and last samples must be under 500 in size.
  EXPECT_LT(std::abs(static_cast<std::int16_t>(Le(wav, 44, 2))), 500);
  EXPECT_LT(std::abs(static_cast<std::int16_t>(Le(wav, wav.size() - 2, 2))), 500);
}

}  // namespace
