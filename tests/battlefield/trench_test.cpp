// Trenches changing hands, their pay and improvement, wire, and the control points.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/computer_controller.hpp"
#include "battlefield/barbwire.hpp"
#include "battlefield/field_pieces.hpp"
#include "presentation/messages.hpp"
#include "support/battle_fixture.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"
#include "units/unit_catalogue.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

// The positions count blocks of 32 px, so block 40 lies at x 1280 on a field 3200 px wide. Each
// battle also has a trench at either edge: the default three become indices 1 to 3 of the list,
// between edge trenches 0 and 4.
BattleFixture::Options opts(const std::string& trenches = "[20, 40, 60]") {
  BattleFixture::Options o;
  o.mapsJson = testing_support::mapsWith(
      R"([[{"name": "Front", "width": 100, "treeChance": 0.0001, "trenches": )" + trenches + "}]]");
  o.fieldArt = true;
  return o;
}

// Indices follow the trenches from left to right, edge trenches included. The result is
// dereferenced unchecked, so the index must name a trench that still exists.
Trench& trenchAt(BattleFixture& f, std::size_t index) {
  return *f.scene().get<Trench>(f.battle().TrenchList.at(index));
}

// Places a unit of code 1 for either side. The reference holds only while the unit lives, so tests
// that keep it pause the battle or raise its health.
Token& unit(BattleFixture& f, int side, double x) {
  return *create_unit(f.scene(), 1, side, x, 448);
}

TEST(TrenchStart, BothEdgeTrenchesPayTheirSideOnTheFirstStepWithBothStings) {
  BattleFixture f(opts());
  f.step();
  EXPECT_EQ(f.battle().player.gold, 700);
  EXPECT_EQ(f.battle().computer.gold, 700);
  const auto played = f.audio().takePlayed();
  EXPECT_EQ(std::count(played.begin(), played.end(), "snd_trench_won"), 1);
  EXPECT_EQ(std::count(played.begin(), played.end(), "snd_trench_lost"), 1);
}

TEST(TrenchCapture, BothSidesInsideKeepTheOwner) {
  for (int owner : {kNobody, kPlayer, kComputer}) {
    BattleFixture f(opts());
    f.step();
    f.battle().flow.paused = 1;
    Trench& t = trenchAt(f, 1);
    // Both fields are set together, so the step starts with no difference between them that could
    // count as a change of hands.
    t.owner = t.lastOwner = owner;
    unit(f, kPlayer, t.x + 20);
    unit(f, kComputer, t.x + 44);
    f.step(5);
    EXPECT_EQ(t.owner, owner);
  }
}

TEST(TrenchCapture, ALonePlayerSoldierTakesATrenchPaysAndHoldsTheAdvance) {
  BattleFixture f(opts());
  f.step(31);
  f.battle().flow.paused = 1;
  // The runner stands at x 300, well left of the trench at 640. Its order can therefore be cleared
  // only by the capture itself, not by its being in the trench.
  Token& runner = unit(f, kPlayer, 300);
  runner.rally = 1;
  Trench& t = trenchAt(f, 1);
  const double gold = f.battle().player.gold;
  unit(f, kPlayer, t.x + 30);
  f.step();
  EXPECT_EQ(t.owner, kPlayer);
  EXPECT_EQ(f.battle().player.gold, gold + 200);
  const auto texts = pops(f);
  for (const char* want : {"Trench won!", "+200", "Holding!"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
  EXPECT_EQ(runner.rally, 0);
}

TEST(TrenchCapture, TheComputerHoldsOnlyWhenThePlayersTrenchLies446PxBehind) {
  // The computer takes the trench at block 40; the trench nearest 446 px left of it is the one
  // at block 20, whose owner decides. One computer unit of every code, rallied by the
  // commander's own rally: whatever it sends forward, that capture stops.
  for (int behind : {kComputer, kPlayer}) {
    SCOPED_TRACE(behind == kPlayer ? "the player's trench behind" : "its own trench behind");
    BattleFixture f(opts("[20, 40]"));
    f.step();
    f.battle().flow.paused = 1;
    // From the target at x 1280, 446 px left is x 834. Block 20 at 640 is 194 px from there and
    // the target itself 446 px, so index 1 is the nearest.
    Trench& rear = trenchAt(f, 1);
    Trench& target = trenchAt(f, 2);
    rear.owner = rear.lastOwner = behind;
    target.owner = target.lastOwner = kPlayer;
    // Ids are kept rather than pointers, so that a unit lost during the step shows up as a failed
    // lookup instead of a dangling pointer.
    std::vector<engine::InstanceId> units;
    for (const UnitRow& row : kUnitCatalogue)
      if (Token* u = create_unit(f.scene(), row.code, kComputer, 2000 + 100.0 * row.code, 448))
        units.push_back(u->id());
    auto* cc = static_cast<ComputerController*>(f.scene().first(ComputerController::kType));
    ASSERT_NE(cc, nullptr);
    // The timer handler is called directly, so the rally happens at once and before the capturing
    // unit exists.
    cc->onTimer(ComputerController::kRally);
    std::vector<std::string> rallied;
    for (const auto& id : units)
      if (const Token* u = token_at(f.scene(), id); u && u->rally == 1)
        rallied.push_back(std::string(u->type().name()));
    // Without this check a rally that reached nobody would leave every order at 0, and the case
    // with the player's trench behind would pass without proving anything.
    for (const char* kind : {"ESoldier", "ETank", "EGunTank", "EFlamethrower"})
      EXPECT_NE(std::find(rallied.begin(), rallied.end(), kind), rallied.end()) << kind;
    const double gold = f.battle().computer.gold;
    unit(f, kComputer, target.x + 30);
    f.step();
    EXPECT_EQ(target.owner, kComputer);
    EXPECT_EQ(f.battle().computer.gold, gold + 200);
    for (const auto& id : units) {
      const Token* u = token_at(f.scene(), id);
      ASSERT_NE(u, nullptr);
      const bool wasRallied =
          std::find(rallied.begin(), rallied.end(), std::string(u->type().name())) != rallied.end();
      // Only a unit that was rallied can still be advancing, and only with the computer's own
      // trench behind. Units the rally never touched are expected at 0 in both rounds.
      EXPECT_EQ(u->rally, wasRallied && behind == kComputer ? 1 : 0)
          << std::string(u->type().name());
    }
    const auto texts = pops(f);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Trench lost!"), texts.end());
  }
}

TEST(TrenchImprovement, WireAt90SecondsOnTheEnemysSideAndRetakingClearsIt) {
  BattleFixture f(opts());
  f.step();
  Trench& left = trenchAt(f, 0);
  Trench& right = trenchAt(f, 4);
  f.step(89 * 30);  // the edge trenches were taken on step 1: 89 s of holding
  EXPECT_FALSE(f.scene().exists(Barbwire::kType));
  EXPECT_EQ(right.level, 2);
  // This completes 1 + 2670 + 30 = 2701 steps: the capture on the first, then 90 seconds at 30
  // steps each. Only the two edge trenches have wire by now.
  f.step(30);
  ASSERT_EQ(f.scene().count(Barbwire::kType), 2u);
  auto* rightWire = f.scene().get<Barbwire>(right.barbwire);
  auto* leftWire = f.scene().get<Barbwire>(left.barbwire);
  ASSERT_TRUE(rightWire && leftWire);
  EXPECT_EQ(rightWire->x, right.x - 32) << "inside the field's right edge";
  EXPECT_EQ(leftWire->x, left.x + 64) << "just right of the player's edge trench, off the field";
  EXPECT_LT(leftWire->x, 0);

  f.battle().flow.paused = 1;
  unit(f, kPlayer, right.x + 30);
  f.step();
  EXPECT_EQ(right.owner, kPlayer);
  EXPECT_EQ(right.level, 0);
  EXPECT_FALSE(f.scene().find(right.barbwire));
  // The wire that remains belongs to the left edge trench, which did not change hands.
  EXPECT_EQ(f.scene().count(Barbwire::kType), 1u);
}

TEST(TrenchImprovement, AFortifiedTrenchBitesOnlyTheEnemiesTouchingItOnTheShippedArt) {
  BattleFixture::Options o = opts("[30]");
  o.fieldArt = false;
  o.shippedArt = true;
  BattleFixture f(o);
  ASSERT_TRUE(f.artErrors().empty()) << f.artErrors().front();
  f.step();
  // With no commander, the computer sends nobody to contest the trench during the minute it needs
  // to improve.
  f.scene().destroy(*f.scene().first(ComputerController::kType));
  Trench& t = trenchAt(f, 1);
  t.owner = kPlayer;
  f.step(60 * 30 + 1);
  ASSERT_EQ(t.level, 2);
  f.battle().flow.paused = 1;  // nobody moves or shoots; the bite goes on
  // A keeper on the ground right of the trench holds it for the player; enemies in its pit
  // and on the ground left of it. All stand more than contact range apart.
  Token& keeper = unit(f, kPlayer, t.x + 84);
  Token& inPit = unit(f, kComputer, t.x + 24);
  Token& beside = unit(f, kComputer, t.x - 20);
  // Health this high keeps all three alive through 300 steps, so the references stay valid and any
  // bite shows as a drop below 1e6.
  for (Token* u : {&keeper, &inPit, &beside}) u->startHealth = u->tokenHealth = 1e6;
  f.step(300);
  // The keeper matters here: with both sides inside the owner stays, whereas the two enemies alone
  // would take the trench and end its bite on them.
  EXPECT_EQ(t.owner, kPlayer);
  // y grows downwards, so a larger y than the ground's means lower.
  EXPECT_GT(inPit.y, f.controller().groundY()) << "down in the pit";
  EXPECT_LT(inPit.tokenHealth, 1e6) << "bitten";
  EXPECT_EQ(beside.tokenHealth, 1e6) << "inside the capture area, but not touching the trench";
  EXPECT_EQ(keeper.tokenHealth, 1e6);
}

TEST(Barbwire, TanksCrushItIn50StepsAndTheTrenchForgetsIt) {
  BattleFixture f(opts());
  // One step for the edge trenches to be taken, then 90 seconds of holding until the wire appears.
  f.step(90 * 30 + 1);
  Trench& right = trenchAt(f, 4);
  auto* wire = f.scene().get<Barbwire>(right.barbwire);
  ASSERT_NE(wire, nullptr);
  for (int i = 0; i < 49; ++i) wire->crush();
  EXPECT_TRUE(wire->alive());
  wire->crush();
  EXPECT_FALSE(f.scene().find(right.barbwire));
  // The trench's own id is emptied too, so it keeps no reference to the removed wire.
  EXPECT_EQ(right.barbwire, engine::InstanceId{});
}

// A unit stores its trench as an index into the ordered list, so a trench created in the middle
// must shift the stored indices or units would point at the wrong one.
TEST(TrenchList, InsertingMovesTheUnitsThatPointedAtOrPastIt) {
  BattleFixture f(opts());
  f.step();
  f.battle().flow.paused = 1;
  std::vector<Token*> units;
  for (int index = 0; index < 5; ++index) {
    units.push_back(&unit(f, kPlayer, 100));
    units.back()->lastTrench = index;
  }
  // Between index 2 (x 1280) and 3 (x 1920).
  f.scene().create<Trench>(50 * 32, f.controller().groundY());
  std::vector<int> now;
  for (Token* u : units) now.push_back(u->lastTrench);
  // The new trench takes index 3. Units at 0, 1 and 2 keep their index, while 3 becomes 4 and 4
  // becomes 5.
  EXPECT_EQ(now, (std::vector<int>{0, 1, 2, 4, 5}));
  EXPECT_EQ(trenchAt(f, 3).x, 1600);
}

TEST(ControlPoint, ThreeEnemiesTakeItIn150StepsAFriendSlowsThemAndPauseChangesNothing) {
  BattleFixture f(opts());
  f.step();
  f.battle().flow.paused = 1;  // the units stand still; the point keeps counting
  auto* point = f.scene().get<ControlPoint>(f.controller().field.playerControlPoint);
  for (double x : {100.0, 140.0, 180.0}) unit(f, kComputer, x);
  f.step(149);
  // The countdown starts at 450 and three enemies take 3 off per step: 450 - 149 * 3 = 3, so one
  // more step ends the battle.
  EXPECT_EQ(point->countdown, 3);
  EXPECT_EQ(f.battle().flow.gameOver, 0);
  f.step();
  EXPECT_EQ(f.battle().flow.gameOver, 1);
  EXPECT_EQ(f.battle().flow.winner, kComputer);
  EXPECT_EQ(f.battle().CanSpawn, 0);
  EXPECT_EQ(f.battle().Time, "0:00") << "the clock stands while paused";
  const auto played = f.audio().takePlayed();
  EXPECT_NE(std::find(played.begin(), played.end(), "snd_defeat"), played.end());

  BattleFixture g(opts());
  g.step();
  g.battle().flow.paused = 1;
  auto* theirs = g.scene().get<ControlPoint>(g.controller().field.playerControlPoint);
  for (double x : {100.0, 140.0, 180.0}) unit(g, kComputer, x);
  unit(g, kPlayer, 220);
  g.step(10);
  // The friend cancels one of the three enemies, leaving 2 off per step and 430 after ten.
  EXPECT_EQ(theirs->countdown, 450 - 2 * 10);
}

}  // namespace
