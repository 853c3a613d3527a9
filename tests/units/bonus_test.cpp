// What a destroyed unit earns the other side beside its money: bonus points and multiplier
// points, by the lost unit's family and side, paid by every destruction whatever its cause.
#include <gtest/gtest.h>

#include "battle/left_controller.hpp"
#include "support/battle_fixture.hpp"
#include "units/bonus.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

BattleFixture::Options opts(int campaign = 0) {
  BattleFixture::Options o;
  const std::string level = R"([{"name": "Q", "width": 80, "trenches": [40]}])";
  o.mapsJson =
      testing_support::mapsWith("[" + level + "," + level + "," + level + "," + level + "]");
  o.campaign = campaign;
  o.fieldArt = true;
  return o;
}

TEST(AwardBonus, PaysTheOtherSideByTheLostUnitsFamily) {
  struct Case {
    UnitKind kind;
    int lostSide;
    double pBonus, pPoints, eBonus, ePoints;
  };
  const Case cases[] = {
      {UnitKind::Soldier, kComputer, 25, 1, 0, 0},
      {UnitKind::Sniper, kComputer, 25, 1, 0, 0},
      {UnitKind::Tank, kComputer, 100, 2, 0, 0},
      {UnitKind::Artillery, kComputer, 100, 2, 0, 0},
      {UnitKind::Soldier, kPlayer, 0, 0, 25, 1},
      {UnitKind::Sniper, kPlayer, 0, 0, 25, 1},
      {UnitKind::Tank, kPlayer, 0, 0, 100, 2},
      {UnitKind::Artillery, kPlayer, 0, 0, 100, 2},
      // The one difference between the sides: only the player's biplane pays.
      {UnitKind::Biplane, kPlayer, 0, 0, 100, 2},
      {UnitKind::Biplane, kComputer, 0, 0, 0, 0},
      // Families that earn nothing, on either side.
      {UnitKind::Engineer, kComputer, 0, 0, 0, 0},
      {UnitKind::Flamethrower, kPlayer, 0, 0, 0, 0},
      {UnitKind::GunTank, kComputer, 0, 0, 0, 0},
      {UnitKind::GunTank, kPlayer, 0, 0, 0, 0},
      {UnitKind::BomberPlane, kComputer, 0, 0, 0, 0},
      {UnitKind::BomberPlane, kPlayer, 0, 0, 0, 0},
      {UnitKind::Roost, kComputer, 0, 0, 0, 0},
      {UnitKind::Roost, kPlayer, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Battle b;
    b.player.multiplier = b.computer.multiplier = 3;  // neither award is scaled by it
    award_bonus(b, c.kind, c.lostSide);
    const auto kind = static_cast<int>(c.kind);
    EXPECT_EQ(b.player.bonusPoints, c.pBonus) << kind << " lost by " << c.lostSide;
    EXPECT_EQ(b.player.multiplierPoints, c.pPoints) << kind << " lost by " << c.lostSide;
    EXPECT_EQ(b.computer.bonusPoints, c.eBonus) << kind << " lost by " << c.lostSide;
    EXPECT_EQ(b.computer.multiplierPoints, c.ePoints) << kind << " lost by " << c.lostSide;
  }
}

// Two enemy tanks bank 200 bonus and 4 multiplier points; the next enemy soldier to die, killed
// in the field, brings the points to 5, and the player's commander turns them into multiplier 2.
TEST(AwardBonus, TwoTanksAndASoldierRaiseThePlayersMultiplierToTwo) {
  BattleFixture f(opts());
  f.step();
  award_bonus(f.battle(), UnitKind::Tank, kComputer);
  award_bonus(f.battle(), UnitKind::Tank, kComputer);
  EXPECT_EQ(f.battle().player.bonusPoints, 200);
  EXPECT_EQ(f.battle().player.multiplierPoints, 4);
  f.step();
  EXPECT_EQ(f.battle().player.multiplier, 1) << "four points are not a step";

  Token* soldier = create_unit(f.scene(), 1, kComputer, 2000, 448);
  ASSERT_NE(soldier, nullptr);
  soldier->tokenHealth = 0;
  f.step(14);  // the death blow's step and 12 steps dying
  ASSERT_FALSE(f.scene().exists(Soldier::kComputerType));
  EXPECT_EQ(f.battle().player.bonusPoints, 225);
  EXPECT_EQ(f.battle().player.multiplier, 2);
  EXPECT_EQ(f.battle().player.multiplierPoints, 0);
  EXPECT_EQ(f.battle().computer.bonusPoints, 0);
}

// The units of the field pay through their destruction handler, whatever destroys them, and
// their money reward is paid beside the points.
TEST(AwardBonus, EveryFieldedFamilyPaysWhenDestroyedByAnyCause) {
  struct Case {
    int code;
    int side;
    double pBonus, eBonus;
  };
  const Case cases[] = {
      {1, kComputer, 25, 0}, {2, kComputer, 25, 0}, {6, kComputer, 0, 0}, {9, kComputer, 0, 0},
      {1, kPlayer, 0, 25},   {2, kPlayer, 0, 25},   {6, kPlayer, 0, 0},   {9, kPlayer, 0, 0},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts(3));  // engineers take the field from the fourth campaign
    f.step();
    Token* unit = create_unit(f.scene(), c.code, c.side, 1200, 448);
    ASSERT_NE(unit, nullptr) << c.code;
    const double gold = c.side == kPlayer ? f.battle().computer.gold : f.battle().player.gold;
    f.scene().destroy(*unit);
    EXPECT_EQ(f.battle().player.bonusPoints, c.pBonus) << c.code << " side " << c.side;
    EXPECT_EQ(f.battle().computer.bonusPoints, c.eBonus) << c.code << " side " << c.side;
    EXPECT_GT((c.side == kPlayer ? f.battle().computer.gold : f.battle().player.gold) - gold, 0)
        << c.code;
  }
}

}  // namespace
