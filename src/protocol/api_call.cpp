/*
 * Builds request bodies from JSON envelopes, posts them to the process-wide endpoint or a given
 * URL, and returns the reply text. Every ApiCall and ApiCallRaw overload ends in Exchange, which
 * attaches a cookie with a fresh timestamp and the fixed headers, then sends through a per-thread
 * transport. Unless the reply is only ASCII and basic CJK ideographs, Exchange passes it through a
 * GBK round trip. The endpoint is kept behind a mutex and the time-out in an atomic, so other
 * threads may change both during exchanges; each exchange reads them once, at its start.
 */
#include "protocol/api_call.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "net/gbk.h"
#include "net/http_request.h"
#include "net/text.h"
#include "protocol/platform_escape.h"

using namespace sms::text;

using namespace sms::net;

using namespace sms::script;

namespace sms::protocol {

namespace {

// Guards only g_endpoint; a std::string cannot be read and written from two threads without it.
std::mutex g_endpointMutex;
std::string g_endpoint;
// Zero is handed on unchanged, leaving the choice of time-out to the request facility.
std::atomic<int> g_timeoutSeconds{0};

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counting from March puts the leap day at the end of the computed year; for 1970-01-01, y
  // becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468 gives 0.
  y -= m <= 2;
  // Rounds the era down rather than toward zero for years before 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// True when every character is ASCII or a CJK unified ideograph of the basic block, all of
// which GBK holds: such a reply needs no trip through GBK (most replies are like this).
bool PlainlyInGbk(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Only a three-byte sequence can encode the basic ideograph block, so any other lead byte, or
    // a sequence cut short at the end, sends the reply through the round trip.
    if ((c & 0xF0) != 0xE0 || i + 3 > s.size()) return false;
    unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
    unsigned char c2 = static_cast<unsigned char>(s[i + 2]);
    if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80) return false;
    unsigned cp = ((c & 0x0Fu) << 12) | ((c1 & 0x3Fu) << 6) | (c2 & 0x3Fu);
    // Only U+4E00 to U+9FA5 count; any other three-byte character sends the reply through GBK.
    if (cp < 0x4E00 || cp > 0x9FA5) return false;
    i += 3;
  }
  return true;
}

std::string Exchange(std::string_view url, std::string body) {
  HttpRequest request;
  request.url = std::string(url);
  request.method = 1;
  request.cookies = ApiCookieText();
  request.headers = kApiExtraHeaders;
  request.byteBody = std::move(body);
  // Read once here, so a later SetApiTimeoutSeconds does not reach an exchange already under way.
  request.timeoutSeconds = g_timeoutSeconds.load();
  // One transport handle per thread, reset for every exchange; its connection is closed after
  // each exchange, so no state carries from one call to the next.
  thread_local HttpRequestObject transport(false);
  request.requestObject = &transport;
  HttpResponse response = SendHttpRequest(request);
  // A transport failure and an empty reply both arrive here and both give the empty string.
  if (response.body.empty()) return {};
  // Replies are UTF-8; the client keeps only what GBK can hold.
  if (PlainlyInGbk(response.body)) return std::move(response.body);
  // The round trip keeps only what GBK can encode.
  return GbkToUtf8(Utf8ToGbk(response.body));
}

}  // namespace

// Set appends new members, so this call order makes these three the first members of the JSON
// text.
ApiEnvelope::ApiEnvelope(std::string_view token, std::string_view name, std::string_view act) {
  Set("Token", token);
  Set("Name", name);
  Set("act", act);
}

ApiEnvelope& ApiEnvelope::Set(std::string_view member, std::string_view value) {
  doc_.Set(member, value);
  return *this;
}

ApiEnvelope& ApiEnvelope::SetEscaped(std::string_view member, std::string_view value) {
  return Set(member, PlatformEscape(value));
}

std::string ApiEnvelope::ToText() const {
  return doc_.ToText();
}

void SetApiEndpoint(std::string_view url) {
  std::lock_guard lock(g_endpointMutex);
  g_endpoint = std::string(url);
}

std::string ApiEndpoint() {
  std::lock_guard lock(g_endpointMutex);
  return g_endpoint;
}

void SetApiTimeoutSeconds(int seconds) {
  g_timeoutSeconds.store(seconds);
}

std::string ApiRequestBody(const ApiEnvelope& envelope, BodyMode mode) {
  std::string json = envelope.ToText();
  // A blank is not among the characters PlatformEscape keeps, so it comes out as "%20"; this mode
  // turns those back into blanks.
  if (mode == BodyMode::WholeTextEscape) return Replace(PlatformEscape(json), "%20", " ");
  // A body that is pure ASCII is byte-for-byte the same in GBK, so the conversion is skipped.
  if (std::all_of(json.begin(), json.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return json;
  return Utf8ToGbk(json);
}

std::string ApiCall(const ApiEnvelope& envelope, BodyMode mode) {
  return ApiCall(ApiEndpoint(), envelope, mode);
}

std::string ApiCall(std::string_view url, const ApiEnvelope& envelope, BodyMode mode) {
  return Exchange(url, ApiRequestBody(envelope, mode));
}

std::string ApiCallRaw(std::string_view body) {
  return ApiCallRaw(ApiEndpoint(), body);
}

std::string ApiCallRaw(std::string_view url, std::string_view body) {
  return Exchange(url, std::string(body));
}

std::string ApiRequestTimestamp(const std::tm& local, int millisecond) {
  // Treats the local date-time as if it were UTC, then subtracts eight hours, so local 1970-01-01
  // 08:00:00 gives 0.
  std::int64_t seconds =
      DaysFromCivil(static_cast<std::int64_t>(local.tm_year) + 1900,
                    static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)) *
          86400 +
      local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec - 8 * 3600;
  char ms[8];
  // The double modulo keeps a negative millisecond within 0..999; for example, -1 gives "999".
  std::snprintf(ms, sizeof ms, "%03d", ((millisecond % 1000) + 1000) % 1000);
  std::string stamp = std::to_string(seconds) + ms;
  // Padding only matters for short second counts: 0 seconds gives "0000", which is filled out to
  // thirteen characters.
  if (stamp.size() < 13) stamp.append(13 - stamp.size(), '0');
  return stamp;
}

std::string ApiRequestTimestamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  return ApiRequestTimestamp(local, static_cast<int>(ms % 1000));
}

std::string ApiCookieText() {
  return "Cookie: a=" + ApiRequestTimestamp() + ";b=clit;c=exe;d=";
}

std::string ReplyStatus(std::string_view reply) {
  return TextLeftOf(reply, "|");
}

std::string ReplyMessage(std::string_view reply) {
  return TextRightOf(reply, "|");
}

}  // namespace sms::protocol
