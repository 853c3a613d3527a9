// Camps, roosts and broken trenches: who holds them, the spawn points, a farm's pay, building
// by engineers, a roost's crew and gun, and a broken trench dug out into a trench.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battlefield/barbwire.hpp"
#include "battlefield/buildings.hpp"
#include "battlefield/field_pieces.hpp"
#include "core/spawn_points.hpp"
#include "support/building_fixture.hpp"
#include "ui/battle_controls.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"
#include "units/roost_crew.hpp"

namespace {

using namespace ironmire;
using namespace testing_support::buildings;
using testing_support::BattleFixture;

// --- spawn points -----------------------------------------------------------------------------
TEST(SpawnChain, EachSideCountsItsUnbrokenChainFromItsOwnEnd) {
  // Barracks at blocks 25, 45 and 65, between the level trenches; each side's chain stops at
  // the first barracks from its end that is not its own.
  struct Case {
    // One entry for each barracks, in BarracksList order from left to right, written to the camps
    // below.
    std::vector<int> owners;
    // Both are indices into that same left-to-right list, though the computer's chain is counted
    // from the right. With owners player, player, computer the player's chain runs 0, 1 and stops
    // at 2, giving 1, while the computer's starts at 2 and stops at 1, giving 2.
    int playerFront, computerFront;  // index of the spawn barracks; -1: the side's start
  };
  const std::vector<Case> cases = {
      {{kNobody, kNobody, kNobody}, -1, -1},
      {{kPlayer, kNobody, kComputer}, 0, 2},
      {{kPlayer, kPlayer, kComputer}, 1, 2},
      {{kNobody, kPlayer, kNobody}, -1, -1},  // a held barracks beyond a neutral one does not count
      {{kPlayer, kNobody, kPlayer}, 0, -1},
      {{kComputer, kComputer, kComputer}, -1, 0},
      {{kPlayer, kComputer, kComputer}, 0, 1},
  };
  for (const Case& c : cases) {
    BattleFixture f(field(R"("barracks": [25, 45, 65], "factory": [28])"));
    f.step();
    const auto& list = f.battle().BarracksList;
    ASSERT_EQ(list.size(), 3u);
    // The owner is written straight into the camp, with no trench changing hands, so the test has
    // to call find_spawn_x itself before it reads the spawn points.
    for (std::size_t i = 0; i < list.size(); ++i) f.scene().get<Camp>(list[i])->owner = c.owners[i];
    find_spawn_x(f.scene(), SpawnChain::kBarracks);
    const SpawnPoints& mine = f.battle().player.spawn;
    const SpawnPoints& theirs = f.battle().computer.spawn;
    // Turns an expected index into a position: a negative index gives the side's start, 96 in from
    // its own edge, and another index gives the spawnX of that barracks.
    auto spawnOf = [&](int index, double start) {
      return index < 0 ? start : f.scene().get<Camp>(list[static_cast<std::size_t>(index)])->spawnX;
    };
    SCOPED_TRACE(::testing::Message() << c.owners[0] << c.owners[1] << c.owners[2]);
    EXPECT_EQ(mine.barracksX, spawnOf(c.playerFront, 96));
    EXPECT_EQ(theirs.barracksX, spawnOf(c.computerFront, f.scene().width - 96));
    // The call above names the barracks chain alone, so the player's factory spawn stays at its
    // start of 96 even in the cases where a barracks moves the infantry forward.
    EXPECT_EQ(mine.factoryX, 96) << "the factories keep their own chain";
  }
}

// The mirror of the barracks cases, seen from the computer's side. The factory at block 65 is the
// first one from the right edge, so holding it alone is enough for a chain, and the spawn moves to
// 65 * 32 + 45 = 2125. The barracks spawn must stay at width - 96.
TEST(SpawnChain, AFactoryHeldByTheComputerMovesWhereItsTanksAppear) {
  BattleFixture f(field(R"("factory": [25, 65])"));
  f.step();
  // Index 1 is the factory at block 65. The one at block 25 is left as it is, beyond the
  // computer's first link.
  Camp& rear = only<Factory>(f, 1);
  rear.owner = kComputer;
  find_spawn_x(f.scene(), SpawnChain::kFactories);
  EXPECT_EQ(f.battle().computer.spawn.factoryX, 65 * 32 + 45);
  EXPECT_EQ(f.battle().computer.spawn.barracksX, f.scene().width - 96);
}

// --- camps changing hands ---------------------------------------------------------------------
TEST(CampOwnership, TheFirstBarracksIsTakenWithItsSecondTrenchAndInfantryAppearThere) {
  // The barracks at block 10 stands between the player's edge trench and the trench at 20.
  BattleFixture f(field(R"("barracks": [10])"));
  f.step();
  Camp& barracks = only<Barracks>(f);
  EXPECT_EQ(barracks.owner, kNobody);
  EXPECT_EQ(f.scene().get<Trench>(barracks.leftTrench), &trenchAt(f, 0));
  EXPECT_EQ(f.scene().get<Trench>(barracks.rightTrench), &trenchAt(f, 1));
  // A camp belongs to a side that holds the trenches on both sides of it. The edge trench is the
  // player's from the start, so taking the trench at block 20 completes the pair and the barracks
  // changes hands with it.
  take(f, trenchAt(f, 1), kPlayer);
  EXPECT_EQ(barracks.owner, kPlayer);
  EXPECT_TRUE(popped(f, "Camp captured!"));
  // Here find_spawn_x is not called by the test: the capture itself has to move the spawn point,
  // to 10 * 32 + 45 = 365.
  EXPECT_EQ(f.battle().player.spawn.barracksX, 10 * 32 + 45);
  // Enough gold that the purchase below cannot fail for want of money.
  f.battle().player.gold = 1000;
  ASSERT_TRUE(spawn_unit(f.scene(), kSoldier));
  EXPECT_EQ(f.scene().all(Soldier::kPlayerType).back()->x, 10 * 32 + 45);
}

// Runs the same field twice, losing a different trench each time. With falls = 1 the trench at
// index 2 (block 40) goes, which both barracks depend on; with falls = 2 it is index 3 (block 60),
// which borders the second barracks alone.
TEST(CampOwnership, LosingEitherTrenchMakesAHeldCampContestedAndTheSpawnFallsBack) {
  // Barracks at 25 (between trenches 20 and 40) and 45 (between 40 and 60), both the player's.
  for (std::size_t falls : {std::size_t{1}, std::size_t{2}}) {
    BattleFixture f(field(R"("barracks": [25, 45])"));
    f.step();
    // Indices 1 to 3 are the trenches at blocks 20, 40 and 60. The first barracks needs 1 and 2,
    // the second needs 2 and 3.
    for (std::size_t i : {1, 2, 3}) take(f, trenchAt(f, i), kPlayer);
    Camp& first = only<Barracks>(f, 0);
    Camp& second = only<Barracks>(f, 1);
    ASSERT_EQ(first.owner, kPlayer);
    ASSERT_EQ(second.owner, kPlayer);
    // With both barracks held, the spawn is at the one furthest along the chain, not at the one
    // nearest the player's edge.
    ASSERT_EQ(f.battle().player.spawn.barracksX, second.spawnX);
    // The trench at 40 lies between both barracks; the one at 60 right of the second only.
    take(f, trenchAt(f, falls + 1), kComputer);
    EXPECT_TRUE(popped(f, "Camp contested"));
    EXPECT_EQ(second.owner, kNobody);
    EXPECT_EQ(first.owner, falls == 1 ? kNobody : kPlayer);
    // When the shared trench falls, no barracks is left in the chain and infantry start at 96
    // again. When the far one falls, the chain still holds its first link, so the spawn drops back
    // by one barracks and no further.
    EXPECT_EQ(f.battle().player.spawn.barracksX, falls == 1 ? 96 : first.spawnX);
  }
}

// --- farms --------------------------------------------------------------------------------------
TEST(Farm, PaysItsHolder25EveryFiveSecondsAndNothingWhenNeutral) {
  for (int owner : {kNobody, kPlayer, kComputer}) {
    BattleFixture f(field(R"("farm": [25])"));
    f.step();
    only<Farm>(f).owner = owner;
    const double p = f.battle().player.gold, e = f.battle().computer.gold;
    // The game runs 30 steps a second, so this is 20 seconds, or four payments of 25, which gives
    // the 100 expected below.
    f.step(20 * 30);
    EXPECT_EQ(f.battle().player.gold - p, owner == kPlayer ? 100 : 0) << owner;
    EXPECT_EQ(f.battle().computer.gold - e, owner == kComputer ? 100 : 0) << owner;
    // The notice is expected for a payment to the computer as well as to the player.
    EXPECT_EQ(popped(f, "+$25"), owner != kNobody);
  }
}

// The pause is set before the gold is read, so all 300 steps, 10 seconds, run paused and must
// still bring two payments of 25.
TEST(Farm, KeepsPayingThroughAPause) {
  BattleFixture f(field(R"("farm": [25])"));
  f.step();
  only<Farm>(f).owner = kPlayer;
  f.battle().flow.paused = 1;
  const double p = f.battle().player.gold;
  f.step(10 * 30);
  EXPECT_EQ(f.battle().player.gold - p, 50);
}

// --- building by engineers ----------------------------------------------------------------------
TEST(Construction, EngineersAddTheirWorkAndNeverWorkOnASiteTheEnemyClaimed) {
  struct Case {
    int engineers;
    int claimedBy;
    int steps;
    // Each engineer at work adds 1 a step, so two of them reach 200 in 100 steps. A site claimed
    // by the computer stays at 0 under a player's engineer.
    int progress;  // after `steps`
  };
  const std::vector<Case> cases = {
      {1, kNobody, 100, 100},
      {2, kNobody, 100, 200},
      {1, kPlayer, 100, 100},
      {1, kComputer, 100, 0},
  };
  for (const Case& c : cases) {
    BattleFixture f(field(R"("gunRoost": [30])"));
    f.step();
    GunRoost& roost = only<GunRoost>(f);
    // The claim is set before the engineers arrive, so they meet a site that is already taken in
    // the last two cases.
    roost.owner = c.claimedBy;
    std::vector<Token*> crew;
    for (int i = 0; i < c.engineers; ++i)
      crew.push_back(
          create_unit(f.scene(), kEngineer, kPlayer, roost.left() + 20 + 10 * i, kGroundSpawnY));
    f.step(c.steps);
    SCOPED_TRACE(::testing::Message() << c.engineers << " engineers, claimed by " << c.claimedBy);
    EXPECT_EQ(roost.constructed, c.progress);
    // Work on an unclaimed site claims it for the engineer's side; an enemy claim is left
    // standing.
    EXPECT_EQ(roost.owner, c.claimedBy == kComputer ? kComputer : kPlayer);
    // The position is checked in the enemy-claimed case too: an engineer with nothing to do there
    // still stays on the site instead of walking on.
    for (std::size_t i = 0; i < crew.size(); ++i)
      EXPECT_EQ(crew[i]->x, roost.left() + 20 + 10 * static_cast<double>(i)) << "stands at work";
  }
}

TEST(Construction, TwoEngineersFinishARoostInHalfTheTime) {
  for (int engineers : {1, 2}) {
    BattleFixture f(field(R"("gunRoost": [21])"));
    f.step();
    // Without this the finished roost would turn neutral and stay unmanned, as the next test
    // shows, and no crew could be counted.
    take(f, trenchAt(f, 1), kPlayer);  // the trench nearest the roost
    GunRoost& roost = only<GunRoost>(f);
    for (int i = 0; i < engineers; ++i)
      create_unit(f.scene(), kEngineer, kPlayer, roost.left() + 10 + 20 * i, kGroundSpawnY);
    // The sums below need kConstMax to divide evenly by the number of engineers. After needed - 1
    // steps exactly one step of work is then left, which is kConstMax - engineers.
    const int needed = Buildable::kConstMax / engineers;
    f.step(needed - 1);
    EXPECT_EQ(roost.constructed, Buildable::kConstMax - engineers) << engineers;
    f.step(2);  // the last work, then the roost sees it finished
    EXPECT_EQ(roost.built, 1) << engineers;
    EXPECT_EQ(roost.constructed, 0);
    // The crew is one, however many engineers built the roost.
    EXPECT_EQ(f.scene().count(RoostCrew::kPlayerType), 1u);
  }
}

TEST(Construction, ARoostFinishedByANeutralTrenchWaitsUnmannedAndFiresForTheTaker) {
  // The roost at block 37 is nearest the neutral trench at 40.
  BattleFixture f(field(R"("gunRoost": [37])"));
  f.step();
  GunRoost& roost = only<GunRoost>(f);
  roost.owner = kPlayer;  // claimed by a player engineer at work
  // Progress is put at its end by hand, so that one step finishes the roost with no engineer on
  // the field.
  roost.constructed = Buildable::kConstMax;
  f.step();
  EXPECT_EQ(roost.built, 1);
  // Finishing drops the builder's claim: from then on the roost follows its nearest trench, which
  // nobody holds yet.
  EXPECT_EQ(roost.owner, kNobody);
  EXPECT_TRUE(popped(f, "Roost contested"));
  EXPECT_FALSE(f.scene().exists(RoostCrew::kPlayerType));
  EXPECT_FALSE(f.scene().exists(RoostCrew::kComputerType));
  Token& target = standing(f, kSoldier, kPlayer, roost.left() - 300);
  // Health this large keeps the target alive through the firing, and a single hit still shows as a
  // drop below 1e6.
  target.startHealth = target.tokenHealth = 1e6;
  f.step(60);
  EXPECT_EQ(target.tokenHealth, 1e6) << "an unowned roost does not fire";
  take(f, trenchAt(f, 2), kComputer);
  EXPECT_EQ(roost.owner, kComputer);
  EXPECT_FALSE(roost.facingRight());
  // Turning the roost to face left must not shift it off its site, so the left bound has to match
  // the unmirrored position.
  EXPECT_EQ(roost.bounds().left, roost.left()) << "mirrored over its own blocks";
  f.step(60);
  EXPECT_LT(target.tokenHealth, 1e6) << "it fires for the side that took the trench";
  EXPECT_FALSE(f.scene().exists(RoostCrew::kComputerType)) << "still without a crew";
}

// --- broken trenches ----------------------------------------------------------------------------
TEST(BrokenTrench, RepairedItBecomesANeutralTrenchInItsPlaceInTheList) {
  // Trenches at 20, 40 and 60; the broken one at 50; barracks at 52, between 40 and 60.
  BattleFixture f(field(R"("brokentrenches": [50], "barracks": [53])"));
  f.step();
  f.battle().flow.paused = 1;  // the units stand; construction goes on
  BrokenTrench& broken = only<BrokenTrench>(f);
  Camp& barracks = only<Barracks>(f);
  // Until it is repaired, the broken trench at block 50 does not count as a neighbour, so the
  // barracks looks past it to the trench at 40.
  ASSERT_EQ(f.scene().get<Trench>(barracks.leftTrench)->x, 40 * 32);
  std::vector<Token*> units;
  for (int index = 0; index < 5; ++index) {
    units.push_back(&standing(f, kSoldier, kPlayer, 100 + 10 * index));
    // One soldier for each of the five trenches on the field, so that every stored index is
    // checked when the list grows.
    units.back()->lastTrench = index;
  }
  // Counted before the repair, since the new trench has to bring a button of its own.
  const std::size_t buttons = f.scene().count(TrenchButton::kType);
  broken.owner = kPlayer;
  broken.constructed = Buildable::kConstMax;
  f.step(2);  // finished on one step, turned into a trench on the next
  EXPECT_FALSE(f.scene().exists(BrokenTrench::kType));
  EXPECT_FALSE(f.scene().exists(BrokenTrenchMask::kType));
  std::vector<double> xs;
  for (const auto& id : f.battle().TrenchList) xs.push_back(f.scene().get<Trench>(id)->x);
  // The new trench stands at 50 * 32 = 1600 and goes in at index 3, between 1280 and 1920, which
  // keeps the list in order from left to right.
  EXPECT_EQ(xs, (std::vector<double>{-132, 640, 1280, 1600, 1920, 3200}));
  // The player's claim on the site does not carry over to the trench.
  EXPECT_EQ(trenchAt(f, 3).owner, kNobody);
  std::vector<int> now;
  for (Token* u : units) now.push_back(u->lastTrench);
  // Indices 0 to 2 lie before the insertion and stay; 3 and 4 must each go up by one, or those
  // units would point at the trench left of the one they mean.
  EXPECT_EQ(now, (std::vector<int>{0, 1, 2, 4, 5}));
  EXPECT_EQ(f.scene().count(TrenchButton::kType), buttons + 1);
  // The barracks now has the new trench as its left neighbour, so its links have to be worked out
  // again after the insertion.
  EXPECT_EQ(f.scene().get<Trench>(barracks.leftTrench), &trenchAt(f, 3));
  EXPECT_EQ(f.scene().get<Trench>(barracks.rightTrench), &trenchAt(f, 4));

  // The first side to stand in it alone takes it and is paid.
  f.battle().flow.paused = 0;
  const double gold = f.battle().computer.gold;
  take(f, trenchAt(f, 3), kComputer);
  EXPECT_EQ(f.battle().computer.gold - gold, 200);
}

TEST(BrokenTrench, AnEngineerClaimsItAndOnlyItsSideDigsOn) {
  BattleFixture f(field(R"("brokentrenches": [30])"));
  f.step();
  BrokenTrench& broken = only<BrokenTrench>(f);
  Token& theirs = *create_unit(f.scene(), kEngineer, kComputer, broken.left() + 40, kGroundSpawnY);
  theirs.startHealth = theirs.tokenHealth = 1e6;  // the two engineers exchange shots
  f.step(20);
  EXPECT_EQ(broken.owner, kComputer);
  EXPECT_EQ(broken.constructed, 20);
  take(f, trenchAt(f, 1), kPlayer);  // a flip re-derives roosts, never a broken trench's claim
  EXPECT_EQ(broken.owner, kComputer);
  Token& mine = *create_unit(f.scene(), kEngineer, kPlayer, broken.left() + 10, kGroundSpawnY);
  // Measured from here, because the computer's engineer kept working while the trench was taken.
  const int before = broken.constructed;
  f.step(10);
  // Ten steps of one engineer give 10; if both worked, it would be 20.
  EXPECT_EQ(broken.constructed - before, 10) << "only the computer's engineer works";
  EXPECT_EQ(mine.x, broken.left() + 10) << "the player's stands idle";
}

TEST(BrokenTrench, UnitsWalkOverItsMaskAndEngineersStandOverIt) {
  BattleFixture f(field(R"("brokentrenches": [30])"));
  f.step();
  const BrokenTrench& broken = only<BrokenTrench>(f);
  // The site is 64 wide, two blocks, and its right end is exclusive: left + 63 is still on it,
  // left + 64 is not.
  EXPECT_EQ(site_under(f.scene(), broken.left() + 1), &broken);
  EXPECT_EQ(site_under(f.scene(), broken.left() + 63), &broken);
  EXPECT_EQ(site_under(f.scene(), broken.left() + 64), nullptr);
  Token& walker = *create_unit(f.scene(), kSoldier, kPlayer, broken.left() + 32, kGroundSpawnY);
  // With no speed the soldier stays above the middle of the site for all 30 steps, so the mask is
  // what has to carry it.
  walker.startSpeed = 0;
  f.step(30);
  // y grows downwards, so a unit that fell through would end with a larger y than this.
  EXPECT_LT(walker.y, f.controller().groundY() + 10) << "held up by the mask, not fallen through";
}

// --- wire ---------------------------------------------------------------------------------------
TEST(Barbwire, EnemyInfantryOnItAreHurtButNeverCrushIt) {
  BattleFixture f(field(""));
  // Ninety seconds of play and one step more, by which time the computer's edge trench has its
  // wire.
  f.step(90 * 30 + 1);
  // The id is kept as well as the pointer, so that the wire can be looked up again at the end to
  // show it was not removed or replaced.
  const engine::InstanceId id = trenchAt(f, 4).barbwire;
  auto* wire = f.scene().get<Barbwire>(id);
  ASSERT_NE(wire, nullptr);
  // The soldiers hold their places on the wire while paused, yet the wire goes on hurting them.
  f.battle().flow.paused = 1;
  // Left of the wire, touching it but clear of the computer's trench, which they would take.
  std::vector<Token*> onIt;
  for (double dx : {-28.0, -16.0, -4.0}) {
    onIt.push_back(&standing(f, kSoldier, kPlayer, wire->x + dx));
    onIt.back()->startHealth = onIt.back()->tokenHealth = 1e6;
  }
  f.step(100);
  ASSERT_EQ(f.scene().get<Barbwire>(id), wire);
  EXPECT_EQ(wire->tokenHealth, Barbwire::kStartHealth);
  EXPECT_EQ(trenchAt(f, 4).owner, kComputer);
  double hurt = 0;
  // The loss is summed over the three, so the test does not depend on which of them the wire hurts
  // or how often.
  for (const Token* u : onIt) hurt += 1e6 - u->tokenHealth;
  EXPECT_GT(hurt, 0);
}

}  // namespace
