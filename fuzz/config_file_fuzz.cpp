// libFuzzer target: Config.ini as the client reads and rewrites it: GBK bytes to text, one key
// set, the text back to GBK, and every key read again.
// Input: "<value>\0<file bytes>"; the value's first byte also picks the key written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "net/gbk.h"
#include "session/config_file.h"

using namespace sms::session;
using sms::fuzz::Check;
using sms::net::GbkToUtf8;
using sms::net::Utf8ToGbk;

namespace {

const char* const kKeys[] = {kConfigUserName, kConfigPassword, kConfigRemember, "key"};

// A value is kept on one line, whatever line breaks it held.
std::string OnOneLine(std::string value) {
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [valueBytes, fileBytes] =
      sms::fuzz::TwoParts({reinterpret_cast<const char*>(data), size});
  const std::string value(valueBytes);
  const std::string key = kKeys[value.empty() ? 0 : static_cast<unsigned char>(value[0]) % 4];

  const std::string text = GbkToUtf8(fileBytes);
  Check(sms::fuzz::IsUtf8(text), "the file reads as well-formed text");
  const std::string written = ProfileWrite(text, kConfigSection, key, value);
  Check(ProfileRead(written, kConfigSection, key) == OnOneLine(value), "a written key reads back");
  for (const char* other : kKeys) {
    if (other == key) continue;
    Check(ProfileRead(written, kConfigSection, other) == ProfileRead(text, kConfigSection, other),
          "writing one key leaves the others as they were");
  }
  // Through the file's encoding: what GBK can hold comes back, and only the key written changed.
  const std::string reread = GbkToUtf8(Utf8ToGbk(written));
  Check(ProfileRead(reread, kConfigSection, key) == GbkToUtf8(Utf8ToGbk(OnOneLine(value))),
        "a written key reads back from the file");
  // Writing the same value again changes nothing.
  Check(ProfileWrite(written, kConfigSection, key, value) == written, "a second write is a no-op");
  return 0;
}
