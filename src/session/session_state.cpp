#include "session/session_state.h"

SessionState& Session() {
  static SessionState session;
  return session;
}
