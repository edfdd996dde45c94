#pragma once
// Fixed tables of the simulated platform: operators with their number prefixes, the regions,
// the seeded projects and docking codes, the demo transaction numbers.

#include <array>
#include <cstdint>
#include <string_view>

namespace platform_sim {

struct OperatorInfo {
  std::string_view name;
  std::string_view prefixes;  // three-digit prefixes, comma-separated
};
extern const std::array<OperatorInfo, 4> kOperators;

struct RegionInfo {
  int id;
  int parent;  // 0 for a province
  std::string_view name;
};
extern const std::array<RegionInfo, 39> kRegions;

struct ProjectSeed {
  int id;
  std::string_view name;
  std::string_view type;  // 收码, 发码 or 收发结合
  int price_cents;
  std::string_view receivers;  // comma-separated, send projects only
  std::string_view key;
  std::string_view key1;
  int code_length;
};
extern const std::array<ProjectSeed, 30> kProjects;

struct DockingSeed {
  std::string_view code;
  int item_id;
  int price_cents;
  std::string_view create_type;
  bool deleted;
  int suppliers;
};
extern const std::array<DockingSeed, 6> kDockingCodes;

struct TradeSeed {
  std::string_view trade_no;
  int amount_cents;
};
extern const std::array<TradeSeed, 10> kTradeNumbers;

// The demo account's favourites and joined docking codes (the second one paused).
extern const std::array<int, 8> kDemoFavourites;
extern const std::array<std::string_view, 2> kDemoDocking;
constexpr std::int64_t kDemoBalanceCents = 10000;

// 收码, 发码, 收发结合: the three project types.
inline constexpr std::string_view kTypeReceive = "收码";
inline constexpr std::string_view kTypeSend = "发码";
inline constexpr std::string_view kTypeBoth = "收发结合";

}  // namespace platform_sim
