#pragma once
// Rents a number as a take action would, for end-to-end tests that put rows on the lists
// themselves.
#include <string>

#include "protocol/api_call.h"
#include "session/requests.h"

using namespace sms::protocol;
using namespace sms::session;

// One PhoneGet of project `item` with no filter by the logged-in session; returns the
// platform's record ("1|Phone_ID|time|port|phone|operator") or its refusal.
inline std::string RentRecord(const std::string& item) {
  ApiEnvelope e = SessionEnvelope("PhoneGet");
  e.Set("Item_ID", item).Set("Operator_Name", "不限").Set("Provi_Name", "不限");
  e.Set("City_Name", "不限").Set("Phone_Num_Quy", "");
  return ApiCall(e, BodyMode::WholeTextEscape);
}
