/*
 * Keeps the province and city boxes of both number pages filled from the PagCity region table.
 * LoadRegions resets all four boxes, fetches the table and stores the raw reply. It then adds
 * every top-level entry to both province boxes, with its City_ID as the item value. FillCities
 * later reparses the stored reply and lists the entries whose parent is the selected province's
 * value. The latest counter under mu lets only the newest load write, and a mutex per page
 * serialises the city fills.
 */
#include "receive/region_lists.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>

#include "net/text.h"
#include "receive/phone_entry.h"
#include "receive/take_numbers.h"
#include "script/json_document.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "ui/model.h"

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::receive {
namespace {

struct RegionState {
  std::mutex mu;
  // The last PagCity reply, as received; parsed again for every city lookup.
  std::string table;
  std::uint64_t latest = 0;
  // One city fill at a time per page, so two quick province picks cannot mix their cities.
  std::mutex cityMu[2];
};

std::mutex& CityLock(RegionState& s, const NumberPage& page) {
  return s.cityMu[page.list == NumberList::Receive ? 0 : 1];
}

// Reads the leading digits and clamps at INT_MAX; "12a" gives 12, and a text without a leading
// digit gives 0.
int LeadingInteger(std::string_view text) {
  long long value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') break;
    value = value * 10 + (ch - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

void LoadRegions(WorkflowContext& c, RegionState& state) {
  FormCatalogue& m = c.model;
  std::uint64_t mine = 0;
  {
    std::lock_guard<std::mutex> hold(state.mu);
    mine = ++state.latest;
    for (const NumberPage* page : {&kReceivePage, &kSendPage}) {
      ResetFilterBox(m, page->provinceBox);
      ResetFilterBox(m, page->cityBox);
    }
  }
  const std::string reply = ApiCall(SessionEnvelope("PagCity"), BodyMode::PlainBody);
  JsonDocument doc;
  doc.Parse(reply);
  const int elements = doc.Count("");

  // A load started later owns the boxes; this reply would only list the provinces twice.
  std::lock_guard<std::mutex> hold(state.mu);
  if (state.latest != mine) return;
  // The table is kept only from the load that owns the boxes, so city lookups match the provinces
  // shown.
  state.table = reply;
  for (int i = 0; i < elements; ++i) {
    const std::string at = "[" + std::to_string(i) + "]";
    // Entries with City_ParentID "0" are provinces; FillCities lists the others under the province
    // whose City_ID their parent equals.
    if (doc.GetText(at + "['City_ParentID']") != "0") continue;
    const std::string name = doc.GetText(at + "['City_Name']");
    const int id = LeadingInteger(doc.GetText(at + "['City_ID']"));
    m.AddItem(kMain, kReceivePage.provinceBox, name, id);
    m.AddItem(kMain, kSendPage.provinceBox, name, id);
  }
}

void FillCities(WorkflowContext& c, RegionState& state, const NumberPage& page) {
  FormCatalogue& m = c.model;
  std::lock_guard<std::mutex> fill(CityLock(state, page));
  ResetFilterBox(m, page.cityBox);
  const int province = m.Selected(kMain, page.provinceBox);
  // When the selected item carries no value, the city box keeps only the entry its reset gave it.
  if (!m.ItemHasValue(kMain, page.provinceBox, province)) return;
  const std::string parent = std::to_string(m.ItemValue(kMain, page.provinceBox, province));

  std::string table;
  {
    std::lock_guard<std::mutex> hold(state.mu);
    // Copied under mu, so a concurrent load may replace the table while this copy is parsed
    // outside the lock.
    table = state.table;
  }
  JsonDocument doc;
  doc.Parse(table);
  const int elements = doc.Count("");
  for (int i = 0; i < elements; ++i) {
    const std::string at = "[" + std::to_string(i) + "]";
    if (doc.GetText(at + "['City_ParentID']") != parent) continue;
    m.AddItem(kMain, page.cityBox, doc.GetText(at + "['City_Name']"));
  }
}

}  // namespace

void InstallRegionLists(WorkflowContext& c) {
  auto state = std::make_shared<RegionState>();
  FormCatalogue& m = c.model;
  // Runs at each login; a click on a refresh picture spawns its own worker for the same load.
  c.AddLoggedInAction([&c, state] { LoadRegions(c, *state); });
  for (const NumberPage* page : {&kReceivePage, &kSendPage}) {
    c.On(kMain, page->regionRefresh, EventKind::Click,
         [&c, state] { c.Spawn([&c, state] { LoadRegions(c, *state); }); });
    c.On(kMain, page->provinceBox, EventKind::SelectionChanged, [&c, &m, state, page] {
      // "不限" leaves the city box as it is, cities of an earlier province included.
      if (m.Text(kMain, page->provinceBox) == kAnyFilter) return;
      c.Spawn([&c, state, page] { FillCities(c, *state, *page); });
    });
  }
}

}  // namespace sms::receive
