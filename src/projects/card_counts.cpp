/*
 * Fetches the card counts of one docking-grid row. The row's "[ID]name" project is sent as
 * PagCardCount, and the reply's array is scanned for the element whose Docking_Code equals the
 * row's code. That element's online and available counts go into the supply column; without a
 * match the column gets kNoCardCount. StartDockingCardCount runs one such refresh on a spawned
 * worker.
 */
#include "projects/card_counts.h"

#include "net/text.h"
#include "projects/units.h"
#include "script/json_document.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "ui/model.h"
#include "util/row_lock.h"

using namespace sms::util;

using namespace sms::text;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::projects {

void RefreshDockingCardCount(FormCatalogue& m, int row) {
  const std::string code = m.CellText(kMain, kDockingGrid, row, kDockingCodeColumn);
  const std::string project = m.CellText(kMain, kDockingGrid, row, kDockingProjectColumn);
  ApiEnvelope envelope = SessionEnvelope("PagCardCount");
  // For "[12] Foo", Item_ID is "12" and Item_Name is "Foo".
  envelope.SetEscaped("Item_ID", Trim(TextBetween(project, "[", "]")))
      .SetEscaped("Item_Name", Trim(TextRightOf(project, "]")));
  const std::string reply = ApiCall(envelope, BodyMode::FieldEscape);

  JsonDocument doc;
  doc.Parse(reply);
  const int elements = doc.Count("");
  for (int k = 0; k < elements; ++k) {
    const std::string at = "[" + std::to_string(k) + "]";
    // Codes are compared exactly, and the first matching element wins.
    if (doc.GetText(at + "['Docking_Code']") != code) continue;
    const std::string counts =
        "在线：" + doc.GetText(at + ".Count1") + "/可用：" + doc.GetText(at + ".Count2");
    // The code pollers hold the same lock around their row work.
    RowLockGuard hold;
    m.SetCellText(kMain, kDockingGrid, row, kDockingSupplyColumn, counts);
    return;
  }
  m.SetCellText(kMain, kDockingGrid, row, kDockingSupplyColumn, kNoCardCount);
}

bool StartDockingCardCount(WorkflowContext& c, int row) {
  FormCatalogue& m = c.model;
  // The model is captured by reference, so it must outlive the worker. The row is copied.
  return c.Spawn([&m, row] { RefreshDockingCardCount(m, row); });
}

}  // namespace sms::projects
