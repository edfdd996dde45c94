/*
 * These tests pin down how the protocol layer builds a request body from an ApiEnvelope under each
 * BodyMode, stamps the time and cookie, splits a reply into status and message, and exchanges
 * requests with a local FakePlatform. The pure-text tests call the builders directly.
 * ApiCallExchangeTest points the process-wide endpoint at its own FakePlatform for each test and
 * clears it afterwards. Each exchange test queues a reply by act name, calls ApiCall or
 * ApiCallRaw, then reads back the recorded request to compare its raw bytes, header order and
 * decoded fields. An oversize reply, a redirect, a dropped or refused connection each yield the
 * empty string.
 */
#include "protocol/api_call.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "net/gbk.h"
#include "net/reply_caps.h"
#include "support/fake_platform.h"

using namespace sms::net;

using namespace sms::script;

using namespace sms::protocol;

namespace {

// The constructor fills Token, Name and act in that order, and ToText joins them with no spaces.
// WholeTextEscape leaves this body unchanged because none of its characters needs escaping.
TEST(ApiEnvelopeTest, HeartbeatEnvelopeIsTokenNameActWithoutBlanks) {
  ApiEnvelope heartbeat("T0k3n", "abc", "UserHeartTick");
  const std::string json = R"({"Token":"T0k3n","Name":"abc","act":"UserHeartTick"})";
  EXPECT_EQ(heartbeat.ToText(), json);
  EXPECT_EQ(ApiRequestBody(heartbeat, BodyMode::WholeTextEscape), json);
}

// Each case picks Set or SetEscaped for the field and a body mode. It shows which mode turns
// spaces, '#', '&', the apostrophe and CJK text into escapes.
TEST(ApiEnvelopeTest, BodyModesEscapeAsTheyShould) {
  struct Case {
    const char* value;
    bool escapeField;
    BodyMode mode;
    std::string body;
  };
  const Case cases[] = {
      {"a b", false, BodyMode::WholeTextEscape, R"({"act":"X","K":"a b"})"},
      {"a b", true, BodyMode::FieldEscape, R"({"act":"X","K":"a%20b"})"},
      {"张三", false, BodyMode::WholeTextEscape, R"({"act":"X","K":"\u5F20\u4E09"})"},
      {"张三", true, BodyMode::FieldEscape, R"({"act":"X","K":"\u5F20\u4E09"})"},
      {"it's", false, BodyMode::WholeTextEscape, R"({"act":"X","K":"it\u2019s"})"},
      {"#1&2", false, BodyMode::WholeTextEscape, R"({"act":"X","K":"%231%262"})"},
      {"#1&2", true, BodyMode::FieldEscape, R"({"act":"X","K":"%231%262"})"},
      // Unescaped text leaves as GBK bytes.
      {"张三", false, BodyMode::PlainBody, "{\"act\":\"X\",\"K\":\"\xD5\xC5\xC8\xFD\"}"},
      {"a b", false, BodyMode::PlainBody, R"({"act":"X","K":"a b"})"},
      // A pre-escaped value travels as written.
      {"\\u6536\\u7801", false, BodyMode::FieldEscape, R"({"act":"X","K":"\u6536\u7801"})"},
      {"\\u6536\\u7801", false, BodyMode::WholeTextEscape, R"({"act":"X","K":"\u6536\u7801"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ApiEnvelope envelope;
    envelope.Set("act", "X");
    // SetEscaped escapes the value when it is stored, so FieldEscape can escape field by field.
    // Set keeps the value raw for the body mode to handle.
    if (c.escapeField)
      envelope.SetEscaped("K", c.value);
    else
      envelope.Set("K", c.value);
    EXPECT_EQ(ApiRequestBody(envelope, c.mode), c.body);
  }
}

// Seconds are counted as if the tm were eight hours ahead of UTC, then three millisecond digits
// follow. For example, 1999-12-31 23:59:59.500 gives 946655999 and 500, which is 12 digits, so a
// trailing 0 makes 13.
TEST(ApiCallTest, TimestampIsSecondsSinceLocalEightOClockPlusMilliseconds) {
  struct Case {
    int year, month, day, hour, minute, second, ms;
    const char* stamp;
  };
  const Case cases[] = {
      {2024, 1, 2, 3, 4, 5, 7, "1704135845007"},
      {2024, 2, 29, 23, 59, 59, 999, "1709222399999"},
      {2001, 9, 9, 9, 46, 40, 120, "1000000000120"},
      // Fewer than 13 digits are padded at the right.
      {1999, 12, 31, 23, 59, 59, 500, "9466559995000"},
      {1970, 1, 1, 8, 0, 0, 0, "0000000000000"},
  };
  for (const auto& c : cases) {
    std::tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(ApiRequestTimestamp(t, c.ms), c.stamp);
  }
  // The cookie's a= value is the same 13-digit stamp, taken from the current time, so only its
  // shape can be checked.
  EXPECT_TRUE(std::regex_match(ApiCookieText(), std::regex("Cookie: a=[0-9]{13};b=clit;c=exe;d=")));
}

TEST(ApiCallTest, ReplyStatusAndMessage) {
  struct Case {
    const char* reply;
    const char* status;
    const char* message;
  };
  // Status is the text before the first bar and message the text after the last one. "a|b|c" drops
  // the middle field, and a reply with no bar gives two empty texts.
  const Case cases[] = {{"", "", ""},        {"0|M", "0", "M"},  {"1|", "1", ""},
                        {"a|b|c", "a", "c"}, {"no bar", "", ""}, {"0|失败了", "0", "失败了"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(ReplyStatus(c.reply), c.status);
    EXPECT_EQ(ReplyMessage(c.reply), c.message);
  }
}

// The endpoint is process-wide state. Resetting it to empty afterwards keeps later tests from
// posting to a fake that has closed.
class ApiCallExchangeTest : public ::testing::Test {
 protected:
  ApiCallExchangeTest() { SetApiEndpoint(fp.url()); }
  ~ApiCallExchangeTest() override { SetApiEndpoint(""); }
  FakePlatform fp;
};

TEST_F(ApiCallExchangeTest, PostsTheExactRequestToTheEndpoint) {
  fp.Reply("UserHeartTick", "1|12.50|3|40");
  ApiEnvelope envelope("tok", "abc", "UserHeartTick");
  envelope.Set("Note", "a b#");
  // With WholeTextEscape the space in "a b#" stays and '#' becomes %23, as the body below shows.
  EXPECT_EQ(ApiCall(envelope, BodyMode::WholeTextEscape), "1|12.50|3|40");

  auto req = fp.WaitForRequest("UserHeartTick");
  ASSERT_TRUE(req);
  const std::string body = R"({"Token":"tok","Name":"abc","act":"UserHeartTick","Note":"a b%23"})";
  std::smatch stamp;
  // The timestamp is taken from the real clock, so it is captured from the raw request and spliced
  // into the expected text. The rest must match byte for byte, including the two spaces after
  // "Cookie:".
  ASSERT_TRUE(std::regex_search(req->raw, stamp, std::regex("a=([0-9]{13});")));
  const std::string expected =
      "POST /yui.ashx HTTP/1.1\r\n"
      "Host: 127.0.0.1:" +
      std::to_string(fp.port()) +
      "\r\n"
      "Cookie:  a=" +
      stamp[1].str() +
      ";b=clit;c=exe;d=\r\n"
      "Content-Type: text/html;application/orbclient\r\n"
      "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)\r\n"
      "Accept: */*\r\n"
      "Referer: " +
      fp.url() +
      "\r\n"
      "Accept-Language: zh-cn\r\n"
      "Content-Length: " +
      std::to_string(body.size()) +
      "\r\n"
      "\r\n" +
      body;
  EXPECT_EQ(req->raw, expected);
  // The fake decodes %23 back, so the field arrives as it was set.
  EXPECT_EQ(req->Field("Note"), "a b#");
}

// ApiCallRaw skips the envelope and escaping but must send the same headers in the same order as
// ApiCall.
TEST_F(ApiCallExchangeTest, RawBodyGoesOutByteForByteWithTheSameHeaders) {
  fp.Reply("PagPara", R"([{"Para_Key":"U_Regist","Para_Value":"1"}])");
  EXPECT_EQ(ApiCallRaw(R"({"act":"PagPara"})"), R"([{"Para_Key":"U_Regist","Para_Value":"1"}])");
  auto req = fp.WaitForRequest("PagPara");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->body, R"({"act":"PagPara"})");
  EXPECT_EQ(req->HeaderNames(),
            (std::vector<std::string>{"Host", "Cookie", "Content-Type", "User-Agent", "Accept",
                                      "Referer", "Accept-Language", "Content-Length"}));
}

TEST_F(ApiCallExchangeTest, FieldEscapeBodiesLeaveAsGbkAndDecodeOnTheFakePlatform) {
  fp.Reply("UserEdit", "1|");
  ApiEnvelope envelope("tok", "abc", "UserEdit");
  envelope.SetEscaped("User_ChName", "张 三");
  envelope.Set("Type", "\\u6536\\u7801");
  envelope.Set("Raw", "码");
  EXPECT_EQ(ApiCall(envelope, BodyMode::FieldEscape), "1|");
  auto req = fp.WaitForRequest("UserEdit");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->body,
            Utf8ToGbk(R"({"Token":"tok","Name":"abc","act":"UserEdit",)"
                      R"("User_ChName":"\u5F20%20\u4E09","Type":"\u6536\u7801","Raw":"码"})"));
  EXPECT_EQ(req->Field("User_ChName"), "张 三");
  EXPECT_EQ(req->Field("Type"), "收码");
  EXPECT_EQ(req->Field("Raw"), "码");
}

TEST_F(ApiCallExchangeTest, RepliesAreDecodedAndFailuresGiveTheEmptyText) {
  struct Case {
    const char* what;
    FakeReply reply;
    std::string expected;
  };
  // A login's body carries the password cipher: it must never follow a redirect elsewhere.
  FakePlatform elsewhere;
  // The target of the redirect answers anything, so a followed redirect would show up as a
  // non-empty reply and as a request counted at the end.
  elsewhere.Default(FakeReply::Text("1|stolen"));
  // A reply of exactly kMaxReplyBytes is returned whole; one byte more gives the empty text.
  const std::string atCap(kMaxReplyBytes, '1');
  const Case cases[] = {
      {"utf-8", FakeReply::Text("1|张三"), "1|张三"},
      {"at the cap", FakeReply::Text(atCap), atCap},
      {"over the cap", FakeReply::Text(std::string(kMaxReplyBytes + 1, '1')), ""},
      {"redirect elsewhere", FakeReply::Redirect(elsewhere.url(), 307), ""},
      {"outside GBK", FakeReply::Text("0|\xF0\x9F\x98\x80!"), "0|?!"},
      {"not utf-8", FakeReply::Text("0|\xD5\xC5"), "0|??"},
      {"error page", FakeReply::Text("<h1>oops</h1>", 500), "<h1>oops</h1>"},
      {"dropped", FakeReply::Dropped(FakeReply::Fault::DropBeforeReply), ""},
      {"dropped mid-body", FakeReply::Dropped(FakeReply::Fault::DropMidBody), ""},
      {"empty", FakeReply::Text(""), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Default answers every act, so the same call gets each case's reply in turn.
    fp.Default(c.reply);
    const std::string reply = ApiCall(ApiEnvelope("t", "n", "Anything"), BodyMode::WholeTextEscape);
    // Compared whole, shown short: a failing megabyte would drown the report.
    EXPECT_TRUE(reply == c.expected)
        << "got " << reply.size() << " bytes: " << reply.substr(0, 80) << "; expected "
        << c.expected.size() << " bytes: " << c.expected.substr(0, 80);
  }
  // Zero requests here proves no redirect case was followed.
  EXPECT_EQ(elsewhere.RequestCount(), 0u);
  std::string refusedUrl;
  {
    // The fake closes at the end of this block, leaving a URL where nothing listens, so the
    // overload taking a URL gets a refused connection.
    FakePlatform gone;
    refusedUrl = gone.url();
  }
  EXPECT_EQ(ApiCall(refusedUrl, ApiEnvelope("t", "n", "Anything"), BodyMode::PlainBody), "");
}

TEST_F(ApiCallExchangeTest, ManyThreadsEachGetTheirOwnReply) {
  // The handler echoes each request's Seq back, so a reply delivered to the wrong thread would
  // show up as a mismatch.
  fp.Handle("Echo",
            [](const RecordedRequest& req) { return FakeReply::Text("1|" + req.Field("Seq")); });
  constexpr int kThreads = 200;
  std::vector<std::string> replies(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([i, &replies] {
      ApiEnvelope envelope("tok", "abc", "Echo");
      envelope.Set("Seq", std::to_string(i));
      replies[i] = ApiCall(envelope, BodyMode::WholeTextEscape);
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(replies[i], "1|" + std::to_string(i));
  // Exactly one request per thread means no call was retried or sent twice.
  EXPECT_EQ(fp.RequestCount(), static_cast<std::size_t>(kThreads));
}

}  // namespace
