/*
 * Turns day-count date values into calendar fields and formats those fields through date and time
 * pictures. ToFields converts a value by way of days since 1970-01-01. FormatDate and FormatTime
 * then walk a picture and emit the fields, with TimeLocale supplying month, weekday and AM/PM
 * names. FormatDateTime picks a picture pair from kPictures by style and part, and each formatting
 * call opens its own TimeLocale.
 */
#include "util/date_time.h"

#include <langinfo.h>
#include <locale.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

namespace sms::util {

namespace {

// Automation dates count from 1899-12-30, which is 25569 days before 1970-01-01.
constexpr long long kEpochOffsetDays = 25569;
// 0100-01-01 and 10000-01-01 as automation days: the calendar's range.
constexpr double kFirstDay = -657434.0;
// This is an exclusive end: a value equal to it is rejected, so the last accepted day is
// 9999-12-31.
constexpr double kEndDay = 2958466.0;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counting from March puts each leap day at the end of its year, and era is the 400-year block,
  // floored for negative years.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct Fields {
  long long year;
  unsigned month, day, hour, minute, second, weekday;  // weekday 0 = Sunday
};

void CivilFromDays(long long z, Fields& f) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  f.day = doy - (153 * mp + 2) / 5 + 1;
  f.month = mp < 10 ? mp + 3 : mp - 9;
  f.year = static_cast<long long>(yoe) + era * 400 + (f.month <= 2);
}

// Calendar fields of an automation date, to the nearest second; false outside the calendar.
bool ToFields(double value, Fields& f) {
  if (!std::isfinite(value) || value < kFirstDay || value >= kEndDay) return false;
  const double whole = std::trunc(value);
  // For negative values the fraction is still the time of day, counted forwards.
  long long seconds = std::llround(std::fabs(value - whole) * 86400.0);
  // Rounding can reach a full day, and that carry moves to the next date. Example: 0.9999999
  // rounds to 86400 seconds, giving day 1 at 00:00:00, which is 1899-12-31.
  auto day = static_cast<long long>(whole);
  if (seconds >= 86400) {
    seconds -= 86400;
    ++day;
  }
  const long long unixDays = day - kEpochOffsetDays;
  CivilFromDays(unixDays, f);
  // A carry from the last second before kEndDay would land in the year 10000, so the year is
  // checked again after conversion.
  if (f.year < 100 || f.year > 9999) return false;
  // In C++ the % of a negative count is negative, and adding 7 lifts it back. Example: unixDays -1
  // gives (-1+7+4)%7 = 3, Wednesday 1969-12-31.
  f.weekday = static_cast<unsigned>(((unixDays % 7) + 7 + 4) % 7);  // 1970-01-01: Thursday
  f.hour = static_cast<unsigned>(seconds / 3600);
  f.minute = static_cast<unsigned>(seconds / 60 % 60);
  f.second = static_cast<unsigned>(seconds % 60);
  return true;
}

// The user's time locale, or the C locale when the environment names none that exists or
// one whose texts are not UTF-8 (month and AM/PM names go straight into our UTF-8 texts).
class TimeLocale {
 public:
  TimeLocale() : loc_(newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", locale_t(0))) {
    // An environment locale whose codeset is not UTF-8 is dropped for the C locale; if even that
    // fails, loc_ stays null and Info returns empty text.
    if (loc_ != locale_t(0) && std::strcmp(nl_langinfo_l(CODESET, loc_), "UTF-8") != 0) {
      freelocale(loc_);
      loc_ = locale_t(0);
    }
    if (loc_ == locale_t(0)) loc_ = newlocale(LC_TIME_MASK, "C", locale_t(0));
  }
  ~TimeLocale() {
    if (loc_ != locale_t(0)) freelocale(loc_);
  }
  TimeLocale(const TimeLocale&) = delete;
  TimeLocale& operator=(const TimeLocale&) = delete;

  std::string Info(nl_item item) const {
    if (loc_ == locale_t(0)) return {};
    const char* s = nl_langinfo_l(item, loc_);
    return s ? s : "";
  }

 private:
  locale_t loc_;
};

// Left-pads with zeros up to width but never truncates: Padded(7, 2) is "07" and Padded(2024, 2)
// is "2024".
std::string Padded(long long v, int width) {
  std::string digits = std::to_string(v);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  }
  return digits;
}

std::size_t RunLength(std::string_view s, std::size_t i) {
  std::size_t n = 1;
  while (i + n < s.size() && s[i + n] == s[i]) ++n;
  return n;
}

// Text between single quotes is literal; two quotes in a row give one quote.
std::size_t Quoted(std::string_view s, std::size_t i, std::string& out) {
  // Skips the opening quote. An unclosed quote copies the rest of the picture and returns its
  // size.
  ++i;
  while (i < s.size()) {
    if (s[i] == '\'') {
      if (i + 1 < s.size() && s[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      return i + 1;
    }
    out += s[i++];
  }
  return i;
}

std::string FormatDate(const Fields& f, std::string_view picture, const TimeLocale& loc) {
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '\'') {
      i = Quoted(picture, i, out);
      continue;
    }
    // Only y, M, d and g start a field here. Any other byte, including each byte of a multi-byte
    // UTF-8 character such as 年, is copied unchanged, so time letters are literal in a date
    // picture.
    const std::size_t n =
        (c == 'y' || c == 'M' || c == 'd' || c == 'g') ? RunLength(picture, i) : 0;
    if (n == 0) {
      out += c;
      ++i;
      continue;
    }
    i += n;
    switch (c) {
      case 'y':
        out += n == 1   ? std::to_string(f.year % 10)
               : n == 2 ? Padded(f.year % 100, 2)
                        : Padded(f.year, 4);
        break;
      case 'M':
        // Three letters give the abbreviated month name and four or more the full name, both
        // stepped from January's item by the month.
        out += n == 1   ? std::to_string(f.month)
               : n == 2 ? Padded(f.month, 2)
               : n == 3 ? loc.Info(static_cast<nl_item>(ABMON_1 + static_cast<int>(f.month) - 1))
                        : loc.Info(static_cast<nl_item>(MON_1 + static_cast<int>(f.month) - 1));
        break;
      case 'd':
        // Three or more d name the weekday rather than the day of month, indexed from Sunday.
        out += n == 1   ? std::to_string(f.day)
               : n == 2 ? Padded(f.day, 2)
               : n == 3 ? loc.Info(static_cast<nl_item>(ABDAY_1 + static_cast<int>(f.weekday)))
                        : loc.Info(static_cast<nl_item>(DAY_1 + static_cast<int>(f.weekday)));
        break;
      default:  // era: the Gregorian calendar needs none
        break;
    }
  }
  return out;
}

std::string FormatTime(const Fields& f, std::string_view picture, bool force24,
                       const TimeLocale& loc) {
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '\'') {
      i = Quoted(picture, i, out);
      continue;
    }
    const bool field = c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't';
    if (!field) {
      out += c;
      ++i;
      continue;
    }
    const std::size_t n = RunLength(picture, i);
    i += n;
    // Any run of two or more letters gives two digits, so mmm prints like mm.
    const int width = n >= 2 ? 2 : 1;
    switch (c) {
      case 'h':
        if (!force24) {
          // The twelve-hour form maps hour 0 to 12 and 13 to 1; with force24 it falls through to
          // the 24-hour case.
          const unsigned h12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
          out += Padded(h12, width);
          break;
        }
        [[fallthrough]];
      case 'H':
        out += Padded(f.hour, width);
        break;
      case 'm':
        out += Padded(f.minute, width);
        break;
      case 's':
        out += Padded(f.second, width);
        break;
      default: {  // 't': the AM/PM marker, or its first character for a single t
        if (force24) break;
        std::string marker = loc.Info(f.hour < 12 ? AM_STR : PM_STR);
        if (n == 1 && !marker.empty()) {
          std::size_t len = 1;
          // Keeps the first UTF-8 character by extending over continuation bytes (10xxxxxx): "PM"
          // becomes "P", while a three-byte character stays whole.
          while (len < marker.size() && (static_cast<unsigned char>(marker[len]) & 0xC0) == 0x80) {
            ++len;
          }
          marker.resize(len);
        }
        out += marker;
      }
    }
  }
  return out;
}

// Byte length of a picture in GBK terms: 1 per ASCII character, 2 per other character.
std::size_t PictureBytes(std::string_view picture) {
  std::size_t n = 0;
  for (char ch : picture) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      ++n;
    } else if ((b & 0xC0) != 0x80) {
      n += 2;
    }
  }
  return n;
}

struct Pictures {
  const char* date;
  const char* time;
};

// [part][style]
constexpr Pictures kPictures[6][4] = {
    {{"yyyy年MM月dd日 ", "hh时mm分ss秒"},
     {"yyyy-MM-dd ", "hh:mm:ss"},
     {"yyyy/MM/dd ", "hh/mm/ss"},
     {"yyyyMMdd", "hhmmss"}},
    {{"yyyy年MM月dd日", ""}, {"yyyy-MM-dd", ""}, {"yyyy/MM/dd", ""}, {"yyyyMMdd", ""}},
    {{"MM月dd日", ""}, {"MM-dd", ""}, {"MM/dd", ""}, {"MMdd", ""}},
    {{"", "hh时mm分ss秒"}, {"", "hh:mm:ss"}, {"", "hh/mm/ss"}, {"", "hhmmss"}},
    {{"", "hh时mm分"}, {"", "hh:mm"}, {"", "hh/mm"}, {"", "hhmm"}},
    {{"", "mm分ss秒"}, {"", "mm:ss"}, {"", "mm/ss"}, {"", "mmss"}},
};

}  // namespace

// Adds the epoch offset so 1899-12-30 is day 0. Example: 1899-12-29 06:00 gives days -1 and time
// 0.25, so the result is -1.25.
double MakeDateTime(int year, int month, int day, int hour, int minute, int second) {
  const long long days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
      kEpochOffsetDays;
  const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before 1899-12-30 the day counts backwards but the time of day still runs forwards.
  return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

double CurrentDateTime() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  return MakeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec);
}

// The loop stops one short of the end, so a trailing lone % is ignored. Example: "%I:%M:%S %p"
// gives false, "%H:%M:%S" true, and an empty format true.
bool TimeFormatIs24Hour(std::string_view format) {
  // %I, %l and %r are the 12-hour conversions; everything else (%H, %k, %T, %R) is 24-hour.
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    std::size_t k = i + 1;
    while (k < format.size() && (format[k] == 'E' || format[k] == 'O' || format[k] == '-' ||
                                 format[k] == '_' || format[k] == '0' || format[k] == '^')) {
      ++k;  // flags and modifiers
    }
    if (k < format.size() && (format[k] == 'I' || format[k] == 'l' || format[k] == 'r')) {
      return false;
    }
    // Jumping to k and then the loop's ++i steps past the conversion, so "%%I" reads as a literal
    // percent followed by I, not as %I.
    i = k;  // "%%" and the conversion itself are skipped as a whole
  }
  return true;
}

bool LocaleUses24HourClock() {
  return TimeFormatIs24Hour(TimeLocale().Info(T_FMT));
}

std::string FormatWithPictures(double value, std::string_view datePicture,
                               std::string_view timePicture, bool forceTwentyFourHours) {
  Fields f{};
  if (!ToFields(value, f)) return {};
  const TimeLocale loc;
  std::string out;
  // Each picture is checked on its own, so an empty date picture leaves only the time, as in parts
  // 3 to 5.
  if (PictureBytes(datePicture) >= 3) out += FormatDate(f, datePicture, loc);
  if (PictureBytes(timePicture) >= 3) out += FormatTime(f, timePicture, forceTwentyFourHours, loc);
  return out;
}

std::string FormatDateTimeWithClock(double value, int style, int part, bool use24HourClock) {
  if (style < 0 || style > 3) style = 0;
  // Parts 1 to 5 pick rows 1 to 5 of kPictures; anything else, including 0, picks row 0, date and
  // time.
  if (part < 1 || part > 5) part = 0;
  const Pictures& p = kPictures[part][style];
  std::string time = p.time;
  // Upper-casing every hh selects 24-hour digits while forceTwentyFourHours stays false. The
  // table's pictures hold no t, so the 12-hour form shows no marker either.
  if (use24HourClock) {
    for (std::size_t pos = time.find("hh"); pos != std::string::npos; pos = time.find("hh", pos)) {
      time.replace(pos, 2, "HH");
    }
  }
  return FormatWithPictures(value, p.date, time, false);
}

std::string FormatDateTime(std::optional<double> value, int style, int part) {
  // An absent value means the current local time, and the clock kind is read from the locale on
  // every call.
  return FormatDateTimeWithClock(value ? *value : CurrentDateTime(), style, part,
                                 LocaleUses24HourClock());
}

}  // namespace sms::util
