// The built-in player buys every kind its plan names that the level offers, and only those, and
// sends engineers to sites behind its front, two at most.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "battle/auto_player.hpp"
#include "core/battle_flow.hpp"
#include "core/battle_parts.hpp"
#include "core/unit_types.hpp"
#include "shell/ironmire.hpp"
#include "support/battle_fixture.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"
#include "units/vehicles.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

TEST(AutoPlayer, BuysWhatTheLevelOffersAircraftAndVehiclesIncluded) {
  struct Case {
    const char* gates;
    std::set<std::string> bought;
  };
  const Case cases[] = {
      {"",
       {"PSoldier", "PSniper", "PTank", "PArtillary", "PBiplane", "PFlamethrower", "PGunTank",
        "PBomberPlane"}},
      {R"(, "allowElite": 0, "allowTank": 0, "allowArtillary": 0)", {"PSoldier", "PSniper"}},
  };
  for (const Case& c : cases) {
    BattleFixture::Options o;
    o.mapsJson = testing_support::mapsWith(
        std::string(R"([[{"name": "Q", "width": 100, "treeChance": 0.0001, "trenches": [])") +
        c.gates + "}]]");
    o.fieldArt = true;
    BattleFixture f(o);
    f.scene().create<AutoPlayer>(0, 0);
    std::set<std::string> bought;
    for (int i = 0; i < 14 * AutoPlayer::kThinkSteps + 30; ++i) {
      f.battle().player.gold = 1000;  // each purchase in its turn
      f.battle().computer.gold = 0;
      f.step();
      f.scene().each(kPTokenType,
                     [&](engine::Instance& u) { bought.insert(std::string(u.type().name())); });
    }
    EXPECT_EQ(bought, c.bought) << c.gates;
  }
}

TEST(AutoPlayer, BuysEngineersForSitesBehindItsFrontAndTwoAtMost) {
  // The neutral trench at block 30 is the front; sites left of it are behind it.
  struct Case {
    std::string sites;
    double gold;
    std::size_t engineers;
  };
  const Case cases[] = {
      {R"("brokentrenches": [10])", 700, 1},
      {R"("brokentrenches": [40])", 700, 0},  // beyond the front
      {R"("brokentrenches": [6, 12], "gunRoost": [20])", 5000, 2},
  };
  for (const Case& c : cases) {
    const std::string campaign =
        R"([{"name": "Q", "width": 60, "trenches": [30], )" + c.sites + "}]";
    BattleFixture::Options o;
    o.mapsJson = testing_support::mapsWith("[" + campaign + "," + campaign + "," + campaign + "," +
                                           campaign + "]");
    o.campaign = 3;  // engineers join on the fourth campaign
    o.fieldArt = true;
    BattleFixture f(o);
    f.step();
    f.battle().player.gold = c.gold;
    f.scene().create<AutoPlayer>(0, 0);
    f.step(10 * AutoPlayer::kThinkSteps);
    EXPECT_EQ(f.scene().count(Engineer::kPlayerType), c.engineers) << c.sites;
  }
}

TEST(AutoPlayer, SpendsSpareMoneySeveralUnitsARound) {
  // A soldier costs 50; a second and third in the same round want 600 to spare beyond it.
  struct Case {
    double gold;
    std::size_t bought;
  };
  const Case cases[] = {{40, 0}, {50, 1}, {699, 1}, {700, 2}, {5000, 3}};
  for (const Case& c : cases) {
    BattleFixture::Options o;
    o.mapsJson = testing_support::mapsWith(
        R"([[{"name": "Q", "width": 60, "trenches": [], "allowSniper": 0, "allowTank": 0,
              "allowArtillary": 0, "allowElite": 0}]])");
    o.fieldArt = true;
    BattleFixture f(o);
    f.battle().player.gold = c.gold;
    f.battle().computer.gold = 0;
    f.scene().create<AutoPlayer>(0, 0);
    f.step(2);  // its first round
    EXPECT_EQ(f.scene().count(Soldier::kPlayerType), c.bought) << c.gold;
  }
}

TEST(AutoPlayer, AnswersTheEnemysArmourWithATankWhenItCanPay) {
  // The plan's first purchase is a soldier; enemy armour puts a tank (200) before it.
  struct Case {
    int enemyTanks;
    double gold;
    std::size_t tanks, soldiers;
  };
  const Case cases[] = {{0, 200, 0, 1}, {2, 200, 1, 0}, {2, 100, 0, 1}};
  for (const Case& c : cases) {
    BattleFixture::Options o;
    o.mapsJson = testing_support::mapsWith(
        R"([[{"name": "Q", "width": 400, "trenches": [], "allowElite": 0}]])");
    o.fieldArt = true;
    BattleFixture f(o);
    for (int i = 0; i < c.enemyTanks; ++i)
      create_unit(f.scene(), 3, kComputer, f.scene().width - 200 - 100 * i, 448);
    f.battle().player.gold = c.gold;
    f.battle().computer.gold = 0;
    f.scene().create<AutoPlayer>(0, 0);
    f.step(2);  // its first round
    EXPECT_EQ(f.scene().count(Tank::kPlayerType), c.tanks) << c.enemyTanks << ", " << c.gold;
    EXPECT_EQ(f.scene().count(Soldier::kPlayerType), c.soldiers) << c.enemyTanks << ", " << c.gold;
  }
}

TEST(AutoPlayer, AnswersTheEnemysSnipersWithItsOwn) {
  // Three snipers at least, one for every two of the enemy's, a dozen at most. The field is
  // wide enough that no shot crosses it while the player buys.
  struct Case {
    int enemySnipers;
    std::size_t mine;
  };
  const Case cases[] = {{0, 3}, {10, 5}, {40, 12}};
  for (const Case& c : cases) {
    BattleFixture::Options o;
    o.mapsJson = testing_support::mapsWith(
        R"([[{"name": "Q", "width": 150, "trenches": [], "allowTank": 0, "allowArtillary": 0,
              "allowElite": 0}]])");
    o.fieldArt = true;
    BattleFixture f(o);
    for (int i = 0; i < c.enemySnipers; ++i)
      create_unit(f.scene(), 2, kComputer, f.scene().width - 200 + i, 448);
    f.scene().create<AutoPlayer>(0, 0);
    // On a level that offers only these the plan buys a sniper among eight, three units a
    // round with this money; the soldiers are taken off as they come, to keep the field small.
    for (int i = 0; i < 40 * AutoPlayer::kThinkSteps; ++i) {
      f.battle().player.gold = 5000;
      f.battle().computer.gold = 0;
      f.step();
      f.scene().each(Soldier::kPlayerType, [&](engine::Instance& u) { f.scene().destroy(u); });
    }
    EXPECT_EQ(f.scene().count(Sniper::kPlayerType), c.mine) << c.enemySnipers;
  }
}

TEST(AutoPlayer, SendsTheWholeGroupWhenStrongAndHoldsWhenWeak) {
  // Soldiers wait at the player's front trench (block 10); enemy tanks stand ahead of it. A
  // battle ten minutes old sends a wave of twenty whatever waits for it.
  struct Case {
    int soldiers;
    int enemyTanks;
    int ralliedBefore;
    int minutes;
    int ralliedAfter;
  };
  const Case cases[] = {
      {9, 0, 0, 0, 9},      // nothing ahead: all nine go, not three
      {9, 1, 0, 0, 9},      // nine soldiers outweigh one tank by half as much again
      {9, 5, 0, 0, 0},      // five tanks: they wait
      {9, 5, 3, 0, 0},      // and a march under way is held
      {21, 10, 0, 11, 21},  // an old battle: the large wave goes
      {9, 10, 0, 11, 0},    // but a small group still waits
  };
  for (const Case& c : cases) {
    BattleFixture::Options o;
    o.mapsJson = testing_support::mapsWith(
        R"([[{"name": "Q", "width": 80, "trenches": [10, 60], "allowSniper": 0,
              "allowElite": 0}]])");
    o.fieldArt = true;
    BattleFixture f(o);
    auto stepWithoutComputer = [&](int steps) {
      for (int i = 0; i < steps; ++i) {
        f.battle().computer.gold = 0;
        f.step();
      }
    };
    for (int i = 0; i < c.soldiers; ++i) {
      f.battle().player.gold = 50;
      ASSERT_TRUE(spawn_unit(f.scene(), 1));
      stepWithoutComputer(10);
    }
    stepWithoutComputer(400);
    battle_parts(f.scene())->flow->cntMinutes = c.minutes;
    int waiting = 0;
    f.scene().each(Soldier::kPlayerType, [&](engine::Instance& u) {
      waiting += static_cast<Token&>(u).inTrench == 1 && static_cast<Token&>(u).lastTrench == 1;
    });
    ASSERT_EQ(waiting, c.soldiers) << "the soldiers wait at the trench of block 10";
    for (int i = 0; i < c.enemyTanks; ++i) create_unit(f.scene(), 3, kComputer, 700 + 40 * i, 448);
    int n = 0;
    f.scene().each(Soldier::kPlayerType, [&](engine::Instance& u) {
      static_cast<Token&>(u).rally = n++ < c.ralliedBefore;
    });
    f.scene().create<AutoPlayer>(0, 0);
    f.step(2);
    int rallied = 0;
    f.scene().each(Soldier::kPlayerType,
                   [&](engine::Instance& u) { rallied += static_cast<Token&>(u).rally; });
    EXPECT_EQ(rallied, c.ralliedAfter)
        << c.soldiers << " soldiers, " << c.enemyTanks << " tanks, " << c.minutes << " min";
  }
}

}  // namespace
