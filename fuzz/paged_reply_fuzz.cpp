// libFuzzer target: the paged record views' reply split (header and page count, then the rows'
// JSON array) and the reading of each row's members.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "records/paged_view.h"
#include "script/json_document.h"

using sms::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const sms::records::PagedReply split = sms::records::SplitPagedReply(reply);
  if (!split.usable) {
    Check(split.pageCount == 0 && split.arrayText.empty(), "an unusable reply carries nothing");
    return 0;
  }
  const std::size_t bracket = reply.find('[');
  Check(bracket != std::string_view::npos, "a usable reply has an array part");
  Check(reply.substr(0, bracket).find(',') != std::string_view::npos, "a usable reply has a header");
  Check(split.arrayText == reply.substr(bracket), "the rows are the reply from its first bracket");
  Check(split.pageCount >= 0, "a page count is never negative");

  // What a view then does with the rows.
  sms::script::JsonDocument rows;
  if (!rows.Parse(split.arrayText)) return 0;
  const int n = rows.Count("");
  for (int i = 0; i < n && i < 20; ++i) {
    (void)sms::records::ElementField(rows, i, "User_Name");
    (void)sms::records::ElementField(rows, i, "");
    (void)sms::records::ElementField(rows, i, "a']['b");
  }
  return 0;
}
