// The unit catalogue: one row per purchasable unit type, with its code, object-type names,
// price, base kill reward and the level gate that admits it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace ironmire {

enum class Gate { Always, Sniper, Tank, Art, Elite };

struct UnitRow {
  int code;
  std::string_view unit;
  std::string_view playerType, computerType;
  double price;
  double scoreReward;
  Gate gate;
};

inline constexpr std::array<UnitRow, 9> kUnitCatalogue = {{
    {1, "soldier", "PSoldier", "ESoldier", 50, 5, Gate::Always},
    {2, "sniper", "PSniper", "ESniper", 75, 20, Gate::Sniper},
    {3, "tank", "PTank", "ETank", 200, 50, Gate::Tank},
    {4, "artillery", "PArtillary", "EArtillary", 200, 50, Gate::Art},
    {5, "biplane", "PBiplane", "EBiplane", 300, 50, Gate::Elite},
    {6, "flamethrower", "PFlamethrower", "EFlamethrower", 300, 50, Gate::Elite},
    {7, "gun tank", "PGunTank", "EGunTank", 300, 50, Gate::Elite},
    {8, "bomber plane", "PBomberPlane", "EBomberPlane", 300, 50, Gate::Elite},
    {9, "engineer", "PEngineer", "EEngineer", 300, 5, Gate::Elite},  // also needs Campaign >= 3
}};

inline constexpr int kEngineerCode = 9;
inline constexpr int kEngineerMinCampaign = 3;
// The roost crews cannot be bought; a kill is worth this base reward.
inline constexpr double kRoostScoreReward = 5;

inline const UnitRow* unitRow(int code) {
  for (const auto& r : kUnitCatalogue)
    if (r.code == code) return &r;
  return nullptr;
}

}  // namespace ironmire
