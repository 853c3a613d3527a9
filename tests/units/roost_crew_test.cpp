// Roost crews and the roosts' guns: who mans a finished roost, what its crew's death undoes, and
// when the gun roost fires.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battlefield/field_pieces.hpp"
#include "support/building_fixture.hpp"
#include "units/roost_crew.hpp"
#include "units/shells.hpp"

namespace {

using namespace ironmire;
using namespace testing_support::buildings;
using testing_support::BattleFixture;

// --- the gun roost ------------------------------------------------------------------------------
TEST(GunRoost, CornBetweenItAndItsTargetHoldsItsFireWithoutReloading) {
  // A player roost at block 30; the computer's front unit 500 px right of it (clear of the
  // trench at 40, which it would take); corn at 36 or none.
  for (bool corn : {false, true}) {
    BattleFixture f(field(corn ? R"("gunRoost": [30], "tallGrass": [36])" : R"("gunRoost": [30])"));
    f.step();
    GunRoost& roost = only<GunRoost>(f);
    roost.owner = kPlayer;
    roost.built = 1;
    Token& target = standing(f, kSoldier, kComputer, roost.left() + 500);
    target.startHealth = target.tokenHealth = 1e6;
    int reloads = 0;
    for (int i = 0; i < 100; ++i) {
      f.step();
      reloads += roost.canFire == 0 ? 1 : 0;
    }
    EXPECT_EQ(target.tokenHealth < 1e6, !corn) << corn;
    EXPECT_EQ(reloads > 0, !corn) << "a hidden target costs no reload";
  }
}

TEST(GunRoost, FiresThreeTimesASecondAtTheFrontUnitWithinReach) {
  struct Case {
    double ahead;  // the target's distance right of the roost
    bool hit;
  };
  for (const Case& c : {Case{799, true}, Case{801, false}, Case{-200, true}}) {
    BattleFixture f(field(R"("gunRoost": [30])"));
    f.step();
    GunRoost& roost = only<GunRoost>(f);
    roost.owner = kPlayer;
    roost.built = 1;
    Token& target = standing(f, kSoldier, kComputer, roost.left() + c.ahead);
    target.startHealth = target.tokenHealth = 1e6;
    const auto before = f.audio().takePlayed();
    f.step(30);
    const auto played = f.audio().takePlayed();
    const double lost = 1e6 - target.tokenHealth;
    SCOPED_TRACE(c.ahead);
    if (c.hit) {
      // Three shots a second, each of 2 to 4 at odds 6 in 7.
      EXPECT_GT(lost, 0);
      EXPECT_LE(lost, 3 * 4);
      EXPECT_NE(std::find(played.begin(), played.end(), "snd_machine_gun"), played.end());
    } else {
      EXPECT_EQ(lost, 0);
    }
  }
}

// --- the crew ----------------------------------------------------------------------------------
TEST(RoostCrew, AFinishedRoostIsMannedAndItsCrewsDeathUnbuildsIt) {
  struct Case {
    int side;
    double health;
    std::size_t trench;  // the trench nearest the roost, taken by the side
  };
  for (const Case& c : {Case{kPlayer, 300, 1}, Case{kComputer, 100, 1}}) {
    BattleFixture f(field(R"("gunRoost": [21])"));
    f.step();
    take(f, trenchAt(f, c.trench), c.side);
    GunRoost& roost = only<GunRoost>(f);
    roost.constructed = Buildable::kConstMax;
    f.step();
    ASSERT_EQ(roost.built, 1);
    const auto& crewType = c.side == kPlayer ? RoostCrew::kPlayerType : RoostCrew::kComputerType;
    ASSERT_EQ(f.scene().count(crewType), 1u);
    auto& crew = static_cast<RoostCrew&>(*f.scene().first(crewType));
    EXPECT_TRUE(popped(f, "Roost built!"));
    EXPECT_EQ(crew.master, roost.id());
    EXPECT_EQ(crew.startHealth, c.health);
    EXPECT_EQ(crew.bounds().left, roost.left()) << "over the roost's blocks";
    EXPECT_EQ(crew.bounds().right, roost.left() + roost.width());
    const double enemyGold = c.side == kPlayer ? f.battle().computer.gold : f.battle().player.gold;
    crew.tokenHealth = 0;
    f.step();
    EXPECT_FALSE(f.scene().exists(crewType));
    EXPECT_EQ(roost.built, 0);
    EXPECT_EQ(roost.constructed, 0);
    EXPECT_TRUE(popped(f, "Roost destroyed!"));
    EXPECT_EQ((c.side == kPlayer ? f.battle().computer.gold : f.battle().player.gold) - enemyGold,
              2.5);
    // Built again from nothing, it is manned again.
    roost.constructed = Buildable::kConstMax;
    f.step();
    EXPECT_EQ(f.scene().count(crewType), 1u);
  }
}

// --- the mortar roost -----------------------------------------------------------------------
TEST(MortarRoost, AComputerMortarLobsAShellAtMostEvery500StepsAtGroundUnitsInReach) {
  struct Case {
    double behind;  // the player's front ground unit, this far left of the roost
    int shells;     // in 999 steps
  };
  for (const Case& c : {Case{850, 2}, Case{1100, 0}}) {
    BattleFixture f(field(R"("mortarRoost": [70])"));
    f.step();
    take(f, trenchAt(f, 3), kComputer);  // the trench nearest the roost
    MortarRoost& roost = only<MortarRoost>(f);
    ASSERT_EQ(roost.owner, kComputer);
    roost.built = 1;
    Token& target = standing(f, kSoldier, kPlayer, roost.left() - c.behind);
    target.startHealth = target.tokenHealth = 1e9;
    f.audio().takePlayed();
    f.step(999);
    const auto played = f.audio().takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_artillery_fire"), c.shells) << c.behind;
  }
}

}  // namespace
