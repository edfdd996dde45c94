/*
 * Tests the date-time helpers: day-count values measured from 1899-12-30 with the fraction as time
 * of day, formatting by numbered style and part on a 24- or 12-hour clock, detecting a 24-hour
 * clock from a strftime-style time format, and picture-string formatting. Out-of-range and
 * non-finite values are expected to format as an empty string. Results that depend on the locale
 * or the current time are compared against the explicit-clock form rather than fixed text.
 */
#include "util/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace sms::util;

namespace {

TEST(DateTimeValue, AutomationDays) {
  EXPECT_EQ(MakeDateTime(1899, 12, 30), 0.0);
  EXPECT_EQ(MakeDateTime(1900, 1, 1), 2.0);
  EXPECT_EQ(MakeDateTime(2024, 1, 2), 45293.0);
  EXPECT_DOUBLE_EQ(MakeDateTime(2024, 1, 2, 12), 45293.5);
  // For negative values the whole part counts days backwards while the fraction still moves
  // forwards: -1.25 is one day before the origin, 1899-12-29, plus a quarter day, 06:00.
  EXPECT_DOUBLE_EQ(MakeDateTime(1899, 12, 29, 6), -1.25);  // days back, time forwards
}

// 2024-01-02 15:04:05 by every style and part, on both kinds of clock.
TEST(FormatDateTime, EveryStyleAndPart) {
  const double value = MakeDateTime(2024, 1, 2, 15, 4, 5);
  struct Case {
    int style, part;
    const char* h24;
    const char* h12;
  };
  // Styles 0 to 3 use Chinese unit characters, dashes and colons, slashes, or no separators; parts
  // 0 to 5 select date and time, date, month and day, time, hour and minute, and minute and
  // second.
  const Case cases[] = {
      {0, 0, "2024年01月02日 15时04分05秒", "2024年01月02日 03时04分05秒"},
      {1, 0, "2024-01-02 15:04:05", "2024-01-02 03:04:05"},
      {2, 0, "2024/01/02 15/04/05", "2024/01/02 03/04/05"},
      {3, 0, "20240102150405", "20240102030405"},
      {0, 1, "2024年01月02日", "2024年01月02日"},
      {1, 1, "2024-01-02", "2024-01-02"},
      {2, 1, "2024/01/02", "2024/01/02"},
      {3, 1, "20240102", "20240102"},
      {0, 2, "01月02日", "01月02日"},
      {1, 2, "01-02", "01-02"},
      {2, 2, "01/02", "01/02"},
      {3, 2, "0102", "0102"},
      {0, 3, "15时04分05秒", "03时04分05秒"},
      {1, 3, "15:04:05", "03:04:05"},
      {2, 3, "15/04/05", "03/04/05"},
      {3, 3, "150405", "030405"},
      {0, 4, "15时04分", "03时04分"},
      {1, 4, "15:04", "03:04"},
      {2, 4, "15/04", "03/04"},
      {3, 4, "1504", "0304"},
      {0, 5, "04分05秒", "04分05秒"},
      {1, 5, "04:05", "04:05"},
      {2, 5, "04/05", "04/05"},
      {3, 5, "0405", "0405"},
      {9, 1, "2024年01月02日", "2024年01月02日"},  // unknown style: style 0
      {-1, 4, "15时04分", "03时04分"},
      {1, 7, "2024-01-02 15:04:05", "2024-01-02 03:04:05"},  // unknown part: part 0
      {3, -2, "20240102150405", "20240102030405"},
  };
  for (const auto& c : cases) {
    // Each row is formatted on both clocks, and the streamed style and part name a failing row.
    EXPECT_EQ(FormatDateTimeWithClock(value, c.style, c.part, true), c.h24)
        << c.style << "/" << c.part;
    EXPECT_EQ(FormatDateTimeWithClock(value, c.style, c.part, false), c.h12)
        << c.style << "/" << c.part;
  }
}

TEST(FormatDateTime, HoursOnBothClocks) {
  struct Case {
    int hour;
    const char* h24;
    const char* h12;
  };
  // On the 12-hour clock hour 0 shows as 12 and hour 23 as 11, with no AM/PM marker added, while
  // 12 stays 12.
  const Case cases[] = {{0, "00:30:00", "12:30:00"},
                        {3, "03:30:00", "03:30:00"},
                        {12, "12:30:00", "12:30:00"},
                        {23, "23:30:00", "11:30:00"}};
  for (const auto& c : cases) {
    const double v = MakeDateTime(2024, 5, 6, c.hour, 30, 0);
    EXPECT_EQ(FormatDateTimeWithClock(v, 1, 3, true), c.h24);
    EXPECT_EQ(FormatDateTimeWithClock(v, 1, 3, false), c.h12);
  }
}

TEST(FormatDateTime, CalendarEdges) {
  struct Case {
    double value;
    const char* expected;  // style 1, part 0, 24-hour clock
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Seconds are rounded to the nearest one before the date is split, so 86399.7 seconds into a day
  // carries into the next day. Only years 100 through 9999 format, and NaN, infinity and huge
  // values give an empty string.
  const Case cases[] = {
      {MakeDateTime(2024, 2, 29, 23, 59, 59), "2024-02-29 23:59:59"},
      {MakeDateTime(1900, 3, 1), "1900-03-01 00:00:00"},  // 1900 was no leap year
      {MakeDateTime(100, 1, 1), "0100-01-01 00:00:00"},
      {MakeDateTime(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
      {-1.25, "1899-12-29 06:00:00"},
      {-0.5, "1899-12-30 12:00:00"},
      {MakeDateTime(2024, 1, 2) + 0.4 / 86400, "2024-01-02 00:00:00"},  // nearest second
      {MakeDateTime(2024, 1, 2) + 86399.7 / 86400, "2024-01-03 00:00:00"},
      {MakeDateTime(99, 12, 31), ""},  // outside the calendar
      {MakeDateTime(10000, 1, 1), ""},
      {MakeDateTime(9999, 12, 31) + 86399.9 / 86400, ""},  // rounds into the year 10000
      {1e300, ""},
      {nan, ""},
      {std::numeric_limits<double>::infinity(), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDateTimeWithClock(c.value, 1, 0, true), c.expected) << c.value;
  }
  // The locale-clock form also returns empty for NaN.
  EXPECT_EQ(FormatDateTime(nan, 1, 0), "");
}

TEST(FormatDateTime, FollowsTheLocaleClock) {
  const double value = MakeDateTime(2024, 1, 2, 15, 4, 5);
  // FormatDateTime takes its clock from LocaleUses24HourClock, and with no style or part given
  // uses style 0, part 0.
  EXPECT_EQ(FormatDateTime(value, 1, 0),
            FormatDateTimeWithClock(value, 1, 0, LocaleUses24HourClock()));
  EXPECT_EQ(FormatDateTime(value), FormatDateTimeWithClock(value, 0, 0, LocaleUses24HourClock()));
}

TEST(FormatDateTime, NoValueMeansNow) {
  const bool clock24 = LocaleUses24HourClock();
  const double before = CurrentDateTime();
  // An empty optional formats the current time.
  const std::string formatted = FormatDateTime(std::nullopt, 3, 0);
  const double after = CurrentDateTime();
  // The clock may tick between the readings: the result must match one of them.
  EXPECT_TRUE(formatted == FormatDateTimeWithClock(before, 3, 0, clock24) ||
              formatted == FormatDateTimeWithClock(after, 3, 0, clock24))
      << formatted;
  // Style 3, part 0 gives fourteen digits: four for the year and two for each other field.
  EXPECT_EQ(formatted.size(), 14u);
}

TEST(LocaleClock, TimeFormats) {
  const std::pair<const char*, bool> cases[] = {
      {"%H:%M:%S", true},  {"%T", true},         {"%R", true},
      {"%k:%M", true},     {"%r", false},        {"%I:%M:%S %p", false},
      {"%l:%M %p", false}, {"%OI时%M分", false}, {"%%I %H", true},
      {"", true},
  };
  for (const auto& [format, is24] : cases) EXPECT_EQ(TimeFormatIs24Hour(format), is24) << format;
}

TEST(FormatWithPictures, Pictures) {
  const double v = MakeDateTime(2024, 1, 2, 15, 4, 5);
  struct Case {
    const char* date;
    const char* time;
    bool force24;
    const char* expected;
  };
  // The date picture is formatted before the time picture and the two are joined. Single letters
  // such as M, d, h, m and s print without padding, while doubled letters pad to two digits.
  const Case cases[] = {
      {"yyyy-MM-dd ", "HH:mm:ss", false, "2024-01-02 15:04:05"},
      {"M/d/yyyy", "", false, "1/2/2024"},
      {"yy.MM.dd", "", false, "24.01.02"},
      {"yy", "HH:mm", false, "15:04"},  // a picture under three bytes is skipped
      {"年", "HH:mm", false, "15:04"},  // one Chinese character is two bytes
      {"年月", "", false, "年月"},
      {"", "hh:mm", false, "03:04"},
      {"", "hh:mm", true, "15:04"},  // forced 24-hour clock
      {"", "h:m:s", true, "15:4:5"},
      {"", "hh:mm tt", true, "15:04 "},         // forcing drops the AM/PM marker
      {"'yyyy' yyyy", "", false, "yyyy 2024"},  // quoted text is literal
      {"'it''s' d", "", false, "it's 2"},
      {"dd hh", "", false, "02 hh"},  // time letters are literal in a date
      {"", "MM mm", false, "MM 04"},  // and date letters in a time
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatWithPictures(v, c.date, c.time, c.force24), c.expected)
        << c.date << "|" << c.time;
  }
  // 1e9 days lies far past the year 9999, so the picture form also yields an empty string.
  EXPECT_EQ(FormatWithPictures(1e9, "yyyy-MM-dd", "HH:mm"), "");
}

}  // namespace
