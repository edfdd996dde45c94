/*
 * A function-local static gives one session, built on the first call.
 */
#include "session/session_state.h"

namespace sms::session {

SessionState& Session() {
  static SessionState session;
  return session;
}

}  // namespace sms::session
