#pragma once
// The daily statistics of numbers and of funds: the platform groups by day and project, the
// client lists the groups under a totals row.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/catalogue_decl.h"

namespace sms::ui {
class FormCatalogue;
}  // namespace sms::ui

namespace sms::records {

using sms::ui::Color;
using sms::ui::FormCatalogue;

// Colours of the totals row (row 1).
inline constexpr Color kTotalsBack = 0xE4A869;
inline constexpr Color kTotalsText = 0xFFFFFF;
inline constexpr const char* kTotalsCaption = "本页合计：";

struct StatisticsLayout {
  std::string window;
  std::string grid;
  std::string button;
  std::string act;
  std::string startPicker, endPicker;
  std::string startField, endField;
  std::string nameBox, idBox;
  // The member holding the day of a row.
  std::string dateField;
  // Funds: two amounts and their difference summed as real numbers; numbers: three counts.
  bool funds = false;
};

// Runs one statistics query on the calling thread and fills the grid with its reply. The fill
// stops as soon as `superseded` says a newer query of the same view has taken over the grid
// (a press handled while this fill yielded to input).
void RunStatistics(FormCatalogue& model, const StatisticsLayout& layout,
                   const std::function<bool()>& superseded = {});

// Value rounded to four decimals, written with exactly four, "-" only for values that stay
// negative after rounding, no thousands separators: 12.5 -> "12.5000", -3 -> "-3.0000".
std::string FourDecimals(double value);
// The decimal number a text starts with ("12.5元" -> 12.5), 0 when it starts with none.
double LeadingNumber(std::string_view text);
// The leading decimal digits of a text as an integer, 0 when there are none.
std::int64_t LeadingInteger(std::string_view text);
// The text before the first blank; empty when there is no blank.
std::string DatePart(std::string_view dateTime);

}  // namespace sms::records
