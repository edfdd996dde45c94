/*
 * Table-driven checks of heartbeat reply parsing, of the width the strip gives to text, and of the
 * run-time clock's text.
 */
#include <gtest/gtest.h>

#include "session/heartbeat.h"

using namespace sms::session;

namespace {

// One reply with its expected reading. The three shown fields stay empty whenever show is false.
struct Case {
  const char* reply;
  bool refused;
  bool show;
  const char* balance;
  const char* level;
  const char* points;
};

TEST(HeartbeatReading, FourFieldsShowStatusZeroStopsAnythingElseWaits) {
  // Only status 1 with exactly four fields shows. Status 0 refuses whatever follows, and status 2
  // neither shows nor refuses. The balance is its leading number with trailing zeros dropped, so
  // 12.50 gives 12.5.
  const Case cases[] = {
      {"1|12.50|VIP|100", false, true, "12.5", "VIP", "100"},
      {"1|100.00|普通|0", false, true, "100", "普通", "0"},
      {"1|abc|L|P", false, true, "0", "L", "P"},         // no number in front shows 0
      {"2| 3.25元|L|", false, false, "", "", ""},        // trailing bar adds no field
      {"1| 3.25元|L|x", false, true, "3.25", "L", "x"},  // leading blanks skipped
      {"1|12.5|VIP", false, false, "", "", ""},
      {"1|1|2|3|4", false, false, "", "", ""},
      {"0|登录已过期", true, false, "", "", ""},
      {"0|1|2|3", true, false, "", "", ""},
      {"", false, false, "", "", ""},
      {"0", false, false, "", "", ""},  // no bar: the status is empty, not "0"
  };
  for (const Case& c : cases) {
    HeartbeatReading r = ReadHeartbeat(c.reply);
    EXPECT_EQ(r.refused, c.refused) << c.reply;
    EXPECT_EQ(r.show, c.show) << c.reply;
    EXPECT_EQ(r.balance, c.balance) << c.reply;
    EXPECT_EQ(r.level, c.level) << c.reply;
    EXPECT_EQ(r.points, c.points) << c.reply;
  }
}

TEST(HeartbeatReading, WidthIsSevenPixelsPerGbkByte) {
  // "12.5" is 4 bytes, and each of the two characters in "普通" takes 2 GBK bytes, so both give 4 ×
  // 7 = 28.
  EXPECT_EQ(StripTextWidth("12.5"), 28);
  EXPECT_EQ(StripTextWidth("普通"), 28);
  EXPECT_EQ(StripTextWidth(""), 0);
}

TEST(RunClock, CarriesSecondsIntoMinutesAndMinutesIntoHours) {
  RunClock clock;
  EXPECT_EQ(clock.Text(), "运行:0小时0分0秒");
  const struct {
    int ticks;
    const char* text;
  } marks[] = {{1, "运行:0小时0分1秒"},    {59, "运行:0小时0分59秒"},
               {60, "运行:0小时1分0秒"},   {3599, "运行:0小时59分59秒"},
               {3600, "运行:1小时0分0秒"}, {90061, "运行:25小时1分1秒"}};
  int done = 0;
  for (const auto& m : marks) {
    // The done count carries over between marks, so each mark adds only its difference. 90061 =
    // 25×3600 + 60 + 1, and the hours do not wrap at 24.
    for (; done < m.ticks; ++done) clock.Tick();
    EXPECT_EQ(clock.Text(), m.text) << m.ticks;
  }
}

}  // namespace
