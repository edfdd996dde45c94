/*
 * Runs one daily statistics query, for numbers or for funds, and lists its groups in a grid under
 * a totals row. RunStatistics reads the two date pickers and the name and ID boxes and calls the
 * platform on the calling thread. It then parses the reply as a JSON array, writes element i to
 * grid row i + 2 and writes row 1, the totals, last. The `superseded` callback is checked after
 * the call, before each row and before the totals, so a newer press can take the grid over
 * mid-fill. The helpers below parse leading numbers from cell texts and write amounts with four
 * decimals.
 */
#include "records/statistics.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "records/paged_view.h"
#include "records/views.h"
#include "script/json_document.h"
#include "session/requests.h"
#include "ui/grid_setup.h"
#include "ui/hints.h"
#include "ui/model.h"

using namespace sms::script;

using namespace sms::ui;

using namespace sms::session;

namespace sms::records {

std::string FourDecimals(double value) {
  if (!std::isfinite(value)) value = 0;
  char buffer[64];
  // Rounding in ten-thousandths first makes the half-way cases go away from zero and lets a
  // value that rounds to nothing read "0.0000", never "-0.0000".
  const double scaled = std::round(value * 10000.0);
  // Below 9e15 the scaled value is a whole number a double holds exactly and a long long holds
  // without overflow, so integer division and remainder split it into exact units and
  // ten-thousandths: 12.5 gives 125000 and prints "12" "." "5000".
  if (std::fabs(scaled) < 9.0e15) {
    const long long units = static_cast<long long>(scaled);
    // Negating in unsigned arithmetic cannot overflow. A value such as -0.00004 scales to -0, so
    // units is 0 and no "-" is written.
    const unsigned long long magnitude = units < 0 ? 0ULL - static_cast<unsigned long long>(units)
                                                   : static_cast<unsigned long long>(units);
    std::snprintf(buffer, sizeof buffer, "%s%llu.%04llu", units < 0 ? "-" : "", magnitude / 10000,
                  magnitude % 10000);
  } else {
    // Past that bound printf's own rounding is used.
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
  }
  return buffer;
}

double LeadingNumber(std::string_view text) {
  // Written out rather than strtod, which would also take "inf", "nan", hex and the locale's
  // decimal comma.
  std::size_t i = 0;
  bool negative = false;
  // Only one sign is taken. "-" or "+" with no digits after it still returns 0, because `any`
  // stays false.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double value = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    any = true;
  }
  // Digits after a point count even with none before it: ".5" gives 0.5, and "12.5元" gives 12 and
  // then 0.5, stopping at the first non-digit.
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      value += (text[i] - '0') * scale;
      scale /= 10;
      any = true;
    }
  }
  if (!any) return 0;
  return negative ? -value : value;
}

std::int64_t LeadingInteger(std::string_view text) {
  // While value stays at or below kMax, value * 10 + 9 cannot overflow. A longer digit run stops
  // there and keeps the digits read so far.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 10 - 9;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || value > kMax) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string DatePart(std::string_view dateTime) {
  const std::size_t blank = dateTime.find(' ');
  // A text with no blank gives an empty date, and that empty text is what the envelope field then
  // carries.
  if (blank == std::string_view::npos) return {};
  return std::string(dateTime.substr(0, blank));
}

void RunStatistics(FormCatalogue& model, const StatisticsLayout& layout,
                   const std::function<bool()>& superseded) {
  ApiEnvelope envelope = SessionEnvelope(layout.act);
  envelope.Set(layout.startField, DatePart(PickerDateTime(model, layout.window, layout.startPicker)));
  envelope.Set(layout.endField, DatePart(PickerDateTime(model, layout.window, layout.endPicker)));
  envelope.Set("Item_Name", TextWithoutHint(model, layout.window, layout.nameBox));
  envelope.Set("Item_ID", TextWithoutHint(model, layout.window, layout.idBox));
  // The call blocks the calling thread until the platform answers.
  const std::string reply = CallPlatform(model, envelope, BodyMode::WholeTextEscape);
  if (superseded && superseded()) return;

  JsonDocument rows;
  // A reply that does not parse gives zero rows, yet the grid is still refilled and the totals row
  // still written with zeros.
  const int n = rows.Parse(reply) ? rows.Count("") : 0;
  std::int64_t counts[3] = {0, 0, 0};
  double amounts[3] = {0, 0, 0};
  {
    GridFiller fill(model, layout.window, layout.grid, n, 1);
    for (int i = 0; i < n; ++i) {
      if (superseded && superseded()) return;
      std::vector<std::string> texts{
          DatePart(ElementField(rows, i, layout.dateField)),
          ProjectCellText(ElementField(rows, i, "Item_ID"), ElementField(rows, i, "Item_Name"))};
      if (layout.funds) {
        const std::string income = ElementField(rows, i, "UFunds_Price0");
        const std::string spending = ElementField(rows, i, "UFunds_Price1");
        // The total difference is the sum of the differences as the rows show them.
        const std::string difference =
            FourDecimals(LeadingNumber(income) - LeadingNumber(spending));
        // Each total is the sum of the per-row values as parsed from the cell texts, not of exact
        // amounts.
        amounts[0] += LeadingNumber(income);
        amounts[1] += LeadingNumber(spending);
        // The difference is summed from its four-decimal text, so the total difference equals the
        // sum of the differences the rows show, which may differ from total income minus total
        // spending.
        amounts[2] += LeadingNumber(difference);
        texts.insert(texts.end(), {income, spending, difference});
      } else {
        const char* fields[3] = {"Phone_RetCount", "Phone_UnRetCount", "Phone_AllCount"};
        for (int k = 0; k < 3; ++k) {
          std::string count = ElementField(rows, i, fields[k]);
          counts[k] += LeadingInteger(count);
          texts.push_back(std::move(count));
        }
      }
      // Row 1 is left for the totals, so element i lands in row i + 2.
      fill.WriteRow(i + 2, texts);
    }
  }
  if (superseded && superseded()) return;

  // The first cell, under the row-number column, stays empty and the caption fills the second.
  std::vector<std::string> totals{"", kTotalsCaption};
  for (int k = 0; k < 3; ++k)
    totals.push_back(layout.funds ? FourDecimals(amounts[k]) : std::to_string(counts[k]));
  model.SetRowTexts(layout.window, layout.grid, 1, totals, kTotalsBack);
  // The totals text colour is painted across every column of row 1.
  model.PaintTextColor(layout.window, layout.grid, 1, 0, 1, model.ColumnCount(layout.window, layout.grid),
                       kTotalsText);
}

}  // namespace sms::records
