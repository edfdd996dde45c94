#pragma once
// The API help page the platform parameters point the client's "显示API帮助" at.

#include <string>
#include <string_view>

namespace platform_sim {

inline constexpr std::string_view kApiHelpPath = "/api-help";

// A short HTML page that describes every operation the simulator serves.
std::string ApiHelpPage();

}  // namespace platform_sim
