// award_bonus: the table's row paid to the other side.
#include "units/bonus.hpp"

namespace ironmire {

// Finds the table's award for a lost unit and adds it to the opposite side's counters in the
// battle state.
BonusAward bonus_for(UnitKind kind, int lostSide) {
  // Direct indexing relies on the header's static_assert that rows follow UnitKind order.
  const BonusRow& row = kBonusTable[static_cast<std::size_t>(kind)];
  if (lostSide == kPlayer) return row.playerUnitLost;
  if (lostSide == kComputer) return row.computerUnitLost;
  return kNoBonus;
}

void award_bonus(BattleState& battle, UnitKind kind, int lostSide) {
  const BonusAward award = bonus_for(kind, lostSide);
  // For a side that is neither, the computer's counters are picked, but bonus_for returns zeros.
  const bool toPlayer = lostSide == kComputer;
  (toPlayer ? battle.PCntBonus : battle.ECntBonus) += award.bonusPoints;
  (toPlayer ? battle.PCntMultiplier : battle.ECntMultiplier) += award.multiplierPoints;
}

}  // namespace ironmire
