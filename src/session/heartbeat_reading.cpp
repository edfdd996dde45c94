/*
 * Reads the platform's heartbeat reply into a reading, sizes text for the status strip, and
 * advances and prints a run clock of hours, minutes and seconds.
 */
#include "net/gbk.h"
#include "net/text.h"
#include "session/heartbeat.h"

using namespace sms::text;

using namespace sms::net;

namespace sms::session {

HeartbeatReading ReadHeartbeat(const std::string& reply) {
  HeartbeatReading reading;
  // A leading status of "0" is a refusal, returned before the fields are counted.
  if (TextLeftOf(reply, "|") == "0") {
    reading.refused = true;
    return reading;
  }
  std::vector<std::string> fields = Split(reply, "|");
  // Only exactly four "|"-separated fields set show; any other count returns the default reading.
  if (fields.size() != 4) return reading;
  reading.show = true;
  reading.balance = NumberToText(TextToNumber(fields[1]));
  reading.level = fields[2];
  reading.points = fields[3];
  return reading;
}

int StripTextWidth(const std::string& text) {
  return 7 * static_cast<int>(GbkLength(text));
}

void RunClock::Tick() {
  if (++seconds > 59) {
    seconds = 0;
    ++minutes;
  }
  if (minutes > 59) {
    minutes = 0;
    ++hours;
  }
}

std::string RunClock::Text() const {
  std::string text = "运行:";
  text += std::to_string(hours);
  text += "小时";
  text += std::to_string(minutes);
  text += "分";
  text += std::to_string(seconds);
  text += "秒";
  return text;
}

}  // namespace sms::session
