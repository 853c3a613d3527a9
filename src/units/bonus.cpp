// award_bonus: the table's row paid to the other side.
#include "units/bonus.hpp"

namespace ironmire {

// Looks up a lost unit's award by using its kind as the row index, then credits the opposing side;
// an unknown side yields zero points, credited to the computer.
BonusAward bonus_for(UnitKind kind, int lostSide) {
  const BonusRow& row = kBonusTable[static_cast<std::size_t>(kind)];
  if (lostSide == kPlayer) return row.playerUnitLost;
  if (lostSide == kComputer) return row.computerUnitLost;
  return kNoBonus;
}

void award_bonus(Battle& battle, UnitKind kind, int lostSide) {
  const BonusAward award = bonus_for(kind, lostSide);
  const bool toPlayer = lostSide == kComputer;
  battle.side(toPlayer).award(award.bonusPoints, award.multiplierPoints);
}

}  // namespace ironmire
