// Date-time values as the platform and the date pickers use them: a double counting days
// since 1899-12-30 00:00 local time, the fraction being the time of day. Negative values
// count days backwards, their fraction is still the time of day (-1.25 is 1899-12-29 06:00).
// Valid values run from the year 100 to the year 9999.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sms::util {

// The value of a local calendar date and time (no range check).
double MakeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// The current local date-time.
double CurrentDateTime();

// Formats a value by style (0 Chinese units, 1 "-" and ":", 2 "/", 3 no separators) and part
// (0 date and time, 1 date, 2 month and day, 3 time, 4 hour and minute, 5 minute and second).
// No value means now; a style outside 0-3 counts as 0, a part outside 1-5 as 0. Hours run
// 00-23 when the user's locale uses a 24-hour clock, else 01-12 without an AM/PM marker.
// A value outside the calendar gives the empty text.
std::string FormatDateTime(std::optional<double> value = std::nullopt, int style = 0, int part = 0);
// As FormatDateTime with the clock kind given instead of read from the locale.
std::string FormatDateTimeWithClock(double value, int style, int part, bool use24HourClock);

// True when the user's default locale writes times with a 24-hour clock.
bool LocaleUses24HourClock();
// The rule it applies to the locale's strftime time format: %I, %l and %r are 12-hour.
bool TimeFormatIs24Hour(std::string_view strftimeFormat);

// The date by the date picture followed by the time by the time picture.
// Date pictures: yyyy, yy, y, MMMM, MMM, MM, M, dddd, ddd, dd, d. Time pictures: HH, H,
// hh, h, mm, m, ss, s, tt, t. Text in single quotes, and every other character, stands for
// itself. A picture shorter than three GBK bytes is skipped. forceTwentyFourHours formats
// hours 00-23 and drops the AM/PM marker. Empty text when the value is outside the calendar.
std::string FormatWithPictures(double value, std::string_view datePicture,
                               std::string_view timePicture, bool forceTwentyFourHours = false);

}  // namespace sms::util
