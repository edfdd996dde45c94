// The platform exchange: every operation is one POST of a JSON envelope to the endpoint.
//
// Endpoint: ApiCall sends to the process-wide endpoint URL set with SetApiEndpoint (the
// session's start-up sets it once from SessionState; tests point it at a fake platform).
// The overloads taking a URL ignore that setting.
//
// Failures never throw: no connection or any transport error gives the empty reply; the
// HTTP status is not examined, so an error page's body comes back like a reply.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "script/json_document.h"

namespace sms::protocol {

enum class BodyMode {
  WholeTextEscape,  // the whole JSON text through PlatformEscape, "%20" back to blanks
  FieldEscape,      // the caller escaped the fields it names; the JSON text goes as GBK bytes
  PlainBody,        // nothing escaped; the JSON text goes as GBK bytes
};

// The JSON object of one operation: every member a JSON string, in the order set.
class ApiEnvelope {
 public:
  ApiEnvelope() = default;
  // Token, Name and act, in this order: the head of almost every envelope.
  ApiEnvelope(std::string_view token, std::string_view name, std::string_view act);

  // Sets a member to a text (appended at the end when new). Backslashes are kept as they
  // are, so a pre-escaped value such as "\u6536\u7801" reaches the platform as JSON escapes.
  ApiEnvelope& Set(std::string_view member, std::string_view value);
  // Sets PlatformEscape(value): the form FieldEscape operations use for their named fields.
  ApiEnvelope& SetEscaped(std::string_view member, std::string_view value);

  // The JSON text, without blanks between tokens.
  std::string ToText() const;
  sms::script::JsonDocument& Document() { return doc_; }
  const sms::script::JsonDocument& Document() const { return doc_; }

 private:
  sms::script::JsonDocument doc_;
};

// Process-wide endpoint URL, e.g. "http://host/yui.ashx". Thread-safe.
void SetApiEndpoint(std::string_view url);
std::string ApiEndpoint();

// Process-wide time-out of every exchange, in seconds as the request facility takes it (0: its
// default of 15 s). Tests shorten it to see a platform that answers too late without waiting
// for the default. Thread-safe; an exchange under way keeps the time-out it started with.
void SetApiTimeoutSeconds(int seconds);

// One exchange; returns the reply decoded from UTF-8 (characters GBK cannot hold, and
// invalid bytes, become "?"). Blocking, callable from any thread at the same time.
std::string ApiCall(const ApiEnvelope& envelope, BodyMode mode);
std::string ApiCall(std::string_view url, const ApiEnvelope& envelope, BodyMode mode);
// The same exchange with a fixed body sent byte for byte (PagPara: {"act":"PagPara"}).
std::string ApiCallRaw(std::string_view body);
std::string ApiCallRaw(std::string_view url, std::string_view body);

// The body bytes of an envelope in a mode.
std::string ApiRequestBody(const ApiEnvelope& envelope, BodyMode mode);

// 13-digit request timestamp: whole seconds from local 1970-01-01 08:00:00 to the local
// date-time, then the millisecond as three digits, "0"s appended up to 13 characters.
std::string ApiRequestTimestamp();
std::string ApiRequestTimestamp(const std::tm& localDateTime, int millisecond);

// "Cookie: a=<fresh timestamp>;b=clit;c=exe;d=" and the two fixed header lines; also used
// by the captcha download, which goes through SendConnectionRequest.
std::string ApiCookieText();
inline constexpr const char* kApiExtraHeaders =
    "Content-Type: text/html;application/orbclient\r\n"
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)";

// Reply conventions: the status is the text before the first "|", the message the text after
// the last "|"; both empty when the reply has no "|".
std::string ReplyStatus(std::string_view reply);
std::string ReplyMessage(std::string_view reply);

}  // namespace sms::protocol
