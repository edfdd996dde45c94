// How much of an answer the client is willing to hold. The platform's replies are a few
// kilobytes and its pictures (captcha, payment picture) a few hundred kilobytes; the caps
// leave a wide margin above both while
// keeping a broken or hostile server from growing the client without bound. An answer over
// its cap is a failed exchange, the same as no answer: nothing more of it is read.
#pragma once

#include <cstddef>

namespace sms::net {

// Body of a platform reply (SendHttpRequest's default).
inline constexpr std::size_t kMaxReplyBytes = std::size_t{1} << 20;  // 1 MiB
// Body of a picture or other binary download (SendConnectionRequest's default).
inline constexpr std::size_t kMaxPictureBytes = std::size_t{8} << 20;  // 8 MiB
// All response header lines of one exchange together (every hop of a redirect chain counts
// on its own).
inline constexpr std::size_t kMaxResponseHeaderBytes = std::size_t{64} << 10;  // 64 KiB
// Redirects followed in one exchange before it counts as failed.
inline constexpr int kMaxRedirects = 10;

}  // namespace sms::net
