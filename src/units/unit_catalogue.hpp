// The unit catalogue: one row per unit code, and everything the code means: its family, price
// and kill reward, the level flag and first campaign that admit it, where a side places it,
// its spawn button (picture, hotkey, tooltip, compact slot, the fields holding it), its key in
// the computer's profiles and the factory that makes it. The one rule of admission, admitted(),
// is here too. A family that has not joined the game keeps its row, without a factory.
#pragma once

#include <array>
#include <string_view>

#include "core/battle.hpp"
#include "core/control_ids.hpp"
#include "units/unit_stats.hpp"

namespace engine {
class Scene;
}

namespace ironmire {

class Token;

// Where a side places a new unit.
enum class SpawnPoint {
  kBarracks,      // barracksX
  kHomeBarracks,  // the player's startBarracksX (never a captured one); the computer's barracksX
  kFactory,       // factoryX
  kSky,           // beyond the side's own edge, at flying altitude
};

// Makes the unit for a side (kPlayer or kComputer) at (x, y).
using UnitFactory = Token* (*)(engine::Scene& scene, int side, double x, double y);

struct UnitRow {
  int code;
  UnitKind kind;
  std::string_view unit;
  double price;        // what unitCosts holds for the code
  double scoreReward;  // the kill reward before the multiplier
  int Battle::*gate;   // the level flag that admits it; null: always admitted
  int firstCampaign;   // the first Campaign on which it may be fielded
  SpawnPoint spawnAt;
  std::string_view picture;  // on its spawn button
  char hotkey;               // the digit key that buys it, and the wide row's label; by row order
  std::string_view tooltip;  // the wide row's
  int compactSlot;           // 0 to 3, left to right; a slot's first row is its front button
  engine::InstanceId ControlIds::*button;         // holds its button in the wide row
  engine::InstanceId ControlIds::*compactButton;  // and in the compact row
  std::string_view profileKey;                    // its weight's key in ai_types.json
  UnitFactory factory;                            // null: the family has not joined the game
};

inline constexpr std::size_t kUnitCodes = 9;
// Rows stand in the order the computer's weight list is built: by code, but the bomber plane
// before the gun tank.
extern const std::array<UnitRow, kUnitCodes> kUnitCatalogue;

// The row of a code, or null for a code that names no unit.
const UnitRow* unitRow(int code);
// The row whose hotkey is this digit, or null.
const UnitRow* unitRowByHotkey(char digit);
// The row of a family, or null for one that cannot be bought (the roost crews).
const UnitRow* unitRowOf(UnitKind kind);
// A family's base kill reward; the roost crews, which have no row, are worth kRoostScoreReward.
double kill_reward(UnitKind kind);
inline constexpr double kRoostScoreReward = 5;

enum class Admission {
  kBarred,  // the level's flag bars it
  kLater,   // the level admits it, but not before its first campaign
  kAdmitted,
};

// The one rule of which units a level admits, asked by the spawn row, spawn_unit, the computer
// commander and the built-in player. Whether the family exists at all is the row's factory.
Admission admitted(const UnitRow& row, const Battle& battle, int campaign);

// Admitted now and built: what the player can buy on this level.
inline bool on_offer(const UnitRow& row, const Battle& battle, int campaign) {
  return row.factory && admitted(row, battle, campaign) == Admission::kAdmitted;
}

}  // namespace ironmire
