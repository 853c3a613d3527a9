// BattleState: the battle-wide variables every object of a battle reads and writes by name,
// and the side codes. Owned by the game object; the battle controller resets it on creation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/instance_id.hpp"
#include "engine/core/priority_queue.hpp"

namespace ironmire {

// `owner` of units, trenches, buildings and control points.
enum Owner : int { kNobody = 0, kPlayer = 1, kComputer = 2 };

// Battle geometry.
inline constexpr double kBlockPx = 32;
inline constexpr double kGroundFromBottomPx = 120;  // ground line = scene height - this
// The ground line, where every ground object stands, of a scene this high.
constexpr double ground_line_y(double sceneHeightPx) {
  return sceneHeightPx - kGroundFromBottomPx;
}
inline constexpr double kControlBarPx = 84;
inline constexpr double kEdgeTrenchLeftX = -132;  // one block plus 100 px left of the field
inline constexpr double kControlPointWidthPx = 320;
inline constexpr double kStartingGold = 500;

using UnitQueue = engine::PriorityQueue<engine::InstanceId>;

struct BattleState {
  double PGold = kStartingGold, EGold = kStartingGold;
  int CanSpawn = 0;
  int PImmunity = 0, EImmunity = 0;
  int PSpeed = 0, ESpeed = 0;
  double PCntBonus = 0, ECntBonus = 0;
  double PCntMultiplier = 0, ECntMultiplier = 0;
  int PMultiplier = 1, EMultiplier = 1;
  int kills = 0, deaths = 0;
  std::string Time = "0";

  // Every trench, sorted by x: the player's edge trench first, the computer's last.
  std::vector<engine::InstanceId> TrenchList;
  std::vector<engine::InstanceId> BarracksList, FactoryList, FarmList;  // creation order
  // The player's infantry that answer the advance order, keyed by x; exists from scene start.
  std::optional<UnitQueue> PSoldierList;

  std::string biome = "swamp";
  std::string aiType = "default";
  int allowSniper = 1, allowTank = 1, allowArt = 1, allowElite = 1;
};

}  // namespace ironmire
