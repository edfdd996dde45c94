#include "projects/catalogue.h"

#include <string>
#include <vector>

#include "net/gbk.h"
#include "net/text.h"
#include "projects/units.h"
#include "script/json_document.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "ui/hints.h"
#include "ui/model.h"

using namespace sms::text;

using namespace sms::net;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::projects {
namespace {

constexpr int kTickColumn = 1;
constexpr int kIdColumn = 2;

// A filter box's text as the platform gets it: its hint taken out, blanks trimmed.
std::string Filter(const FormCatalogue& m, const char* box) {
  return Trim(TextWithoutHint(m, kMain, box));
}

std::string Member(const JsonDocument& doc, int k, const char* name) {
  return doc.GetText("[" + std::to_string(k) + "]['" + name + "']");
}

// Gives the grid one row per element plus the header and writes each row. The whole grid is
// painted once the first row is in (the later rows are painted as they are written), and the
// window gets to process waiting input after every row, since this runs on the window thread.
template <typename RowTexts>
void FillGrid(FormCatalogue& m, const char* grid, int elements, RowTexts rowTexts) {
  m.SetRowCount(kMain, grid, elements + 1);
  for (int k = 0; k < elements; ++k) {
    const int row = k + 1;
    m.SetRowTexts(kMain, grid, row, rowTexts(k, row), kRecordGridBackground);
    if (row == 1) {
      m.PaintBackground(kMain, grid, 0, 0, elements, m.ColumnCount(kMain, grid) - 1,
                        kRecordGridBackground);
    }
    m.YieldIfInputPending();
  }
}

}  // namespace

void SearchProjects(FormCatalogue& m) {
  ApiEnvelope envelope = SessionEnvelope("PagItem");
  envelope.Set("IsSelected", std::to_string(m.Selected(kMain, kFavouriteFilter)))
      .Set("Item_ID", Filter(m, kProjectIdBox))
      .Set("Item_Name", Filter(m, kProjectNameBox))
      .Set("Item_Type", m.Text(kMain, kProjectTypeBox));
  const std::string reply = CallPlatform(m, envelope, BodyMode::WholeTextEscape);

  JsonDocument doc;
  doc.Parse(reply);
  FillGrid(m, kProjectGrid, doc.Count(""), [&](int k, int row) {
    // The tick goes in separately: a row write keeps the ticks of a tick column.
    m.SetCell(kMain, kProjectGrid, row, kTickColumn, CellKind::TickBox, "",
              Member(doc, k, "Item_Selected") == "1");
    return std::vector<std::string>{std::to_string(row),           "",
                                    Member(doc, k, "Item_ID"),     Member(doc, k, "Item_Name"),
                                    Member(doc, k, "Item_UPrice"), Member(doc, k, "Item_Type")};
  });
}

void ToggleFavourite(FormCatalogue& m) {
  const int row = m.CurrentRow(kMain, kProjectGrid);
  // Only data rows carry a tick: the header row's "收藏" is a title, never a tick box.
  if (m.RowCount(kMain, kProjectGrid) < 2 || row < 1) return;
  if (m.CurrentColumn(kMain, kProjectGrid) != kTickColumn) return;
  m.SetCellTick(kMain, kProjectGrid, row, kTickColumn,
                !m.CellTick(kMain, kProjectGrid, row, kTickColumn));
}

void SaveFavourites(FormCatalogue& m) {
  std::string selected, unselected;
  const int rows = m.RowCount(kMain, kProjectGrid);
  for (int row = 1; row < rows; ++row) {
    std::string& list = m.CellTick(kMain, kProjectGrid, row, kTickColumn) ? selected : unselected;
    list += m.CellText(kMain, kProjectGrid, row, kIdColumn) + ",";
  }
  ApiEnvelope envelope = SessionEnvelope("UserItemAdd");
  envelope.Set("SelectList", selected).Set("UnSelectList", unselected);
  const std::string reply = CallPlatform(m, envelope, BodyMode::WholeTextEscape);
  if (reply == "1|") {
    Tell(m, "保存成功!");
  } else {
    TellReply(m, reply);
  }
}

std::string MaskDockingCode(std::string_view code) {
  if (code.empty()) return {};
  return GbkLeft(code, static_cast<long long>(GbkLength(code)) - 2) + "**";
}

void SearchCardCounts(FormCatalogue& m) {
  ApiEnvelope envelope = SessionEnvelope("PagCardCount");
  envelope.Set("Item_ID", Filter(m, kSupplyIdBox)).Set("Item_Name", Filter(m, kSupplyNameBox));
  const std::string reply = CallPlatform(m, envelope, BodyMode::WholeTextEscape);

  JsonDocument doc;
  doc.Parse(reply);
  FillGrid(m, kSupplyGrid, doc.Count(""), [&](int k, int) {
    const std::string count = "[" + std::to_string(k) + "].Count";
    return std::vector<std::string>{
        "[" + Member(doc, k, "Item_ID") + "]" + Member(doc, k, "Item_Name"),
        MaskDockingCode(Member(doc, k, "Docking_Code")),
        "在线：" + doc.GetText(count + "1"),
        "/可用：" + doc.GetText(count + "2"),
        "/在用：" + doc.GetText(count + "3"),
        "/已用：" + doc.GetText(count + "4")};
  });
}

void InstallCatalogue(WorkflowContext& c) {
  FormCatalogue& m = c.model;
  c.On(kMain, kSearchButton, EventKind::Click, [&m] { SearchProjects(m); });
  c.On(kMain, kProjectGrid, EventKind::CellClick, [&m] { ToggleFavourite(m); });
  c.On(kMain, kSaveButton, EventKind::Click, [&m] { SaveFavourites(m); });
  c.On(kMain, kSupplySearchButton, EventKind::Click, [&m] { SearchCardCounts(m); });
}

}  // namespace sms::projects
