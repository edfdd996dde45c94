#pragma once
// The few steps every workflow repeats around a platform request: the session envelope, the
// exchange made from a handler, and the "提示" box that tells the user how it went.
#include <string>
#include <string_view>

#include "protocol/api_call.h"

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::session {

// Said wherever a request got no reply at all, instead of an empty box.
inline constexpr const char* kNoAnswerText = "平台没有响应，请检查网络后重试";
// Said, followed by the address, where a link cannot be opened for want of a browser.
inline constexpr const char* kNoBrowserText = "无法打开浏览器，请手动访问：";

// Token, Name and act of the logged-in session: the head of almost every envelope.
sms::protocol::ApiEnvelope SessionEnvelope(std::string_view act);

// ApiCall for a handler. On the window thread the window keeps drawing and running its timers
// while the request is under way, but takes no input until the reply is there; on a worker it
// is a plain ApiCall.
std::string CallPlatform(sms::ui::FormCatalogue& model, const sms::protocol::ApiEnvelope& envelope,
                         sms::protocol::BodyMode mode);
std::string CallPlatformRaw(sms::ui::FormCatalogue& model, std::string_view body);

// True for a reply in the platform's own form: the status "0" or "1", a "|" and what follows.
// Anything else (nothing, an error page of a server on the way, bytes cut short) is no answer,
// whatever "|" it may happen to hold.
bool IsPlatformReply(std::string_view reply);

// The message to show for a reply: the platform's own message (the text after the last "|"),
// or kNoAnswerText when nothing usable came back (not a reply in the platform's form).
std::string ReplyMessageOrNoAnswer(std::string_view reply);

// The usual information box captioned "提示", owned by `owner`.
void Tell(sms::ui::FormCatalogue& model, std::string_view text,
          std::string_view owner = "MainWindow");
// Tell(ReplyMessageOrNoAnswer(reply)).
void TellReply(sms::ui::FormCatalogue& model, std::string_view reply,
               std::string_view owner = "MainWindow");

}  // namespace sms::session
