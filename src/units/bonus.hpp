// What a destroyed unit earns the other side beside its kill reward: bonus points toward a
// power-up and multiplier points toward a higher reward multiplier. One row per unit family,
// keyed by the family, so a family joins the table before its class exists. The commanders
// spend the points (battle/commander_rules.*).
#pragma once

#include <array>

#include "core/battle.hpp"
#include "units/unit_stats.hpp"

namespace ironmire {

struct BonusAward {
  double bonusPoints = 0;
  double multiplierPoints = 0;
};

struct BonusRow {
  UnitKind kind;
  BonusAward playerUnitLost;    // paid to the computer
  BonusAward computerUnitLost;  // paid to the player
};

inline constexpr BonusAward kNoBonus{};
inline constexpr BonusAward kFootBonus{25, 1};    // a rifleman or a sniper
inline constexpr BonusAward kHeavyBonus{100, 2};  // a tank, an artillery piece, a biplane

// Every family, in UnitKind order. The sides differ in one place: a player's biplane pays the
// computer, the computer's pays the player nothing.
inline constexpr std::array<BonusRow, 10> kBonusTable = {{
    {UnitKind::Soldier, kFootBonus, kFootBonus},
    {UnitKind::Engineer, kNoBonus, kNoBonus},
    {UnitKind::Sniper, kFootBonus, kFootBonus},
    {UnitKind::Flamethrower, kNoBonus, kNoBonus},
    {UnitKind::Tank, kHeavyBonus, kHeavyBonus},
    {UnitKind::GunTank, kNoBonus, kNoBonus},
    {UnitKind::Artillery, kHeavyBonus, kHeavyBonus},
    {UnitKind::Biplane, kHeavyBonus, kNoBonus},
    {UnitKind::BomberPlane, kNoBonus, kNoBonus},
    {UnitKind::Roost, kNoBonus, kNoBonus},
}};

constexpr bool bonusTableInKindOrder() {
  for (std::size_t i = 0; i < kBonusTable.size(); ++i)
    if (static_cast<std::size_t>(kBonusTable[i].kind) != i) return false;
  return kBonusTable.size() == kUnitStats.size();
}
static_assert(bonusTableInKindOrder(), "one bonus row per unit family, in UnitKind order");

// What the loss of a unit of this family on `lostSide` (kPlayer or kComputer) earns the other
// side; nothing for any other side.
BonusAward bonus_for(UnitKind kind, int lostSide);

// `award_bonus`: adds that award to the other side's PCntBonus / ECntBonus and PCntMultiplier /
// ECntMultiplier. Neither is scaled by the multiplier.
void award_bonus(Battle& battle, UnitKind kind, int lostSide);

}  // namespace ironmire
