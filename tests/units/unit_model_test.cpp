// The shared unit rules: rewards, contact, immunity, speeds, orders, cover and the sniper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "battle/computer_controller.hpp"
#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "core/field_ids.hpp"
#include "presentation/messages.hpp"
#include "presentation/weather_controller.hpp"
#include "support/battle_fixture.hpp"
#include "ui/battle_controls.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"
#include "units/unit_catalogue.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;
using testing_support::mapsWith;

// The same level in all five campaigns, so snowy campaigns can be asked for too.
std::string field(const std::string& extra = "") {
  // The level is left without its closing brace so that extra can add members; extra must
  // therefore be empty or begin with a comma. It may also repeat a key: the tests that pass their
  // own "trenches" count on the later value replacing the empty list.
  const std::string level =
      R"([{"name": "Field", "width": 100, "treeChance": 0.0001, "trenches": [])" + extra + "}]";
  return mapsWith("[" + level + "," + level + "," + level + "," + level + "," + level + "]");
}

BattleFixture::Options opts(const std::string& maps, int campaign = 0) {
  BattleFixture::Options o;
  o.mapsJson = maps;
  o.campaign = campaign;
  o.fieldArt = true;
  return o;
}

// Takes the catalogue's code, such as 1 for the soldier, 2 for the sniper and 9 for the engineer,
// and makes the unit directly, past the money and admission checks that spawn_unit applies.
Token& unit(BattleFixture& f, int code, int side, double x) {
  Token* t = create_unit(f.scene(), code, side, x, 448);
  EXPECT_NE(t, nullptr);
  return *t;
}

TEST(KillReward, HalfTheRewardTimesTheKillersMultiplierWithItsPop) {
  struct Case {
    int multiplier;
    double health;
    double paid;
    const char* pop;
  };
  // A soldier is worth 5, so half of it is 2.5, and a multiplier of 2 makes it 5. The pop shows
  // cents only when there are some. The third case shows that damage far beyond zero health pays
  // no more than a plain death.
  for (const Case c :
       {Case{1, 0, 2.5, "+$2.50"}, Case{2, 0, 5, "+$5"}, Case{1, -80, 2.5, "+$2.50"}}) {
    BattleFixture f(opts(field()));
    f.step();
    f.battle().flow.paused = 1;  // keeps everyone in place; death still runs
    f.battle().player.multiplier = c.multiplier;
    Token& enemy = unit(f, 1, kComputer, 1500);
    const double gold = f.battle().player.gold;
    // Health is set by hand, with no shot fired, so the reward depends on the death alone and not
    // on who dealt the damage.
    enemy.tokenHealth = c.health;
    f.step(12);
    EXPECT_TRUE(enemy.alive())
        << "infantry spend 12 steps dying after the step that finds them dead";
    f.step(1);
    EXPECT_FALSE(f.scene().exists(Soldier::kComputerType));
    EXPECT_DOUBLE_EQ(f.battle().player.gold - gold, c.paid);
    EXPECT_EQ(f.battle().kills, 1);
    std::vector<std::string> money;
    // Other pops may be on the field, so only the money ones are kept; comparing the whole list
    // then also demands that there is exactly one.
    for (const auto& t : pops(f))
      if (t.rfind("+$", 0) == 0) money.push_back(t);
    EXPECT_EQ(money, std::vector<std::string>{c.pop});
    EXPECT_EQ(f.battle().computer.units.size(), 0u);
  }
}

TEST(KillReward, ALossLightsTheSoldierButtonOnlyBelowThreeUnitsTheDeadOneIncluded) {
  struct Case {
    int units;
    int glow;
  };
  // The dying soldier is still counted: with three the count reads 3 and the button stays dark
  // though two remain, while with two it reads 2 and the button lights.
  for (const Case c : {Case{3, 0}, Case{2, 1}, Case{1, 1}}) {
    BattleFixture f(opts(field()));
    f.step();
    std::vector<Token*> mine;
    for (int i = 0; i < c.units; ++i) mine.push_back(&unit(f, 1, kPlayer, 300 + 40 * i));
    auto* soldier = static_cast<BtnSpawnUnit*>(f.scene().find(f.controller().controls.soldSpawn));
    ASSERT_NE(soldier, nullptr);
    // Cleared just before the loss, so any glow seen afterwards comes from destroy itself; no step
    // runs in between.
    f.controller().controls.soldierGlow = 0;
    f.scene().destroy(*mine.front());
    EXPECT_EQ(soldier->glow(), c.glow) << c.units;
  }
}

TEST(Contact, EnemiesTouchingWearEachOtherDownEvenWhilePaused) {
  BattleFixture f(opts(field()));
  f.step();
  f.battle().flow.paused = 1;
  Token& mine = unit(f, 1, kPlayer, 1000);
  Token& theirs = unit(f, 1, kComputer, 1010);
  // Far more health than the contact can take, so both live through the run: 3000 steps at about
  // 1.2 each cost some 3600.
  mine.startHealth = mine.tokenHealth = theirs.startHealth = theirs.tokenHealth = 1e6;
  constexpr int kSteps = 3000;
  f.step(kSteps);
  // The loss is judged as an average over the whole run, to within a tenth, and not step by step.
  for (const Token* t : {&mine, &theirs}) EXPECT_NEAR((1e6 - t->tokenHealth) / kSteps, 1.2, 0.12);
}

// The rifle, gun tank and artillery checks: whether the nearest enemy lies less than the range
// ahead (or anywhere behind), told without finding it where an enemy nearer than the range
// settles it, and exactly as the nearest one itself tells.
TEST(Range, TheNearestEnemyAheadAsTheNearestOneTellsIt) {
  struct Case {
    const char* name;
    // Positive x is ahead of the player's unit, and negative y is above it.
    std::vector<std::pair<double, double>> enemies;  // offsets from the player's unit
    double rangePx;
    bool shortOf;
  };
  const Case cases[] = {
      {"no enemy", {}, 200, false},
      {"ahead within range", {{150, 0}}, 200, true},
      {"ahead beyond range", {{250, 0}}, 200, false},
      {"exactly at the range", {{200, 0}}, 200, false},
      {"far behind", {{-900, 0}}, 200, true},
      {"high above, farther than the range but not in x", {{100, -300}}, 200, true},
      {"the nearest behind, beyond the range", {{-250, 0}, {260, 0}}, 200, true},
      {"the nearest ahead, beyond the range", {{210, 0}, {-600, 0}}, 200, false},
      {"no range", {{0.5, 0}}, 0, false},
      {"a range below zero, the enemy behind it", {{-50, 0}}, -10, true},
      {"a range below zero, the enemy just ahead", {{5, 0}}, -10, false},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts(field()));
    f.step();
    // The pause keeps the units at the offsets given, so the answer after the extra step must be
    // the same as before it.
    f.battle().flow.paused = 1;
    Token& mine = unit(f, 1, kPlayer, 1500);
    for (const auto& [dx, dy] : c.enemies) {
      Token& theirs = unit(f, 1, kComputer, mine.x + dx);
      theirs.y = mine.y + dy;
    }
    // This is the rule spelled out: the nearest enemy is chosen by distance in both axes, but only
    // its x is held against the range. The enemy at (100, -300) is about 316 px away, yet 100 px
    // ahead, so it counts as short of 200. With enemies at -250 and 260 the one behind is nearest
    // and -250 is below 200, so the answer is true; with 210 and -600 the one ahead decides and it
    // is false. No enemy gives false.
    const engine::Instance* nearest = f.scene().nearest(mine.x, mine.y, kETokenType);
    EXPECT_EQ(nearest && mine.aheadOf(nearest->x) < c.rangePx, c.shortOf) << c.name;
    EXPECT_EQ(mine.nearestEnemyShortOf(c.rangePx), c.shortOf) << c.name;
    f.step();  // the same through the indexes built for a step
    EXPECT_EQ(mine.nearestEnemyShortOf(c.rangePx), c.shortOf) << c.name << ", a step on";
  }
}

// What the units' index takes on trust, held to a battle of every kind over a river and
// trenches: no unit changes its height before its end step, nor moves sideways within it.
// One watcher runs before the units in each phase, the other after them.
class HeightWatch : public engine::Instance {
 public:
  // Takes each unit's height at the begin step and compares it at the end step, then notes each
  // unit's x for SideWatch. It has to be created before the units, so that its end step comes
  // ahead of theirs.
  static constexpr engine::ObjectType kType{"HeightWatch"};
  void onBeginStep() override {
    heights.clear();
    scene().each(kTokenType, [&](engine::Instance& u) { heights[u.id().number()] = u.y; });
  }
  void onEndStep() override {
    sides.clear();
    scene().each(kTokenType, [&](engine::Instance& u) {
      const auto held = heights.find(u.id().number());
      // A unit made during the step has no height on record and is left out until the next one.
      if (held == heights.end()) return;
      ++checked;
      EXPECT_EQ(u.y, held->second) << u.type().name() << " at step " << scene().stepCount();
      sides[u.id().number()] = u.x;
    });
  }
  // Both maps are keyed by instance number and refilled every step, so a unit that has gone leaves
  // no stale entry behind.
  std::map<std::uint64_t, double> heights, sides;
  int checked = 0;
};

// Compares each unit's x after the units' end steps with the x that HeightWatch noted before them.
// It has to be created after the units, and it reads the other watcher's map by reference, so that
// watcher must stay in the scene as long as this one.
class SideWatch : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"SideWatch"};
  explicit SideWatch(const HeightWatch& before) : before_(before) {}
  void onEndStep() override {
    scene().each(kTokenType, [&](engine::Instance& u) {
      const auto held = before_.sides.find(u.id().number());
      if (held == before_.sides.end()) return;
      ++checked;
      EXPECT_EQ(u.x, held->second) << u.type().name() << " at step " << scene().stepCount();
    });
  }
  int checked = 0;

 private:
  const HeightWatch& before_;
};

TEST(UnitIndex, NoUnitChangesHeightBeforeItsEndStepNorMovesSidewaysInIt) {
  BattleFixture f(opts(field(R"(, "water": [44, 45, 46], "trenches": [30, 60])")));
  f.step();
  auto& before = f.scene().create<HeightWatch>(0, 0);
  std::vector<int> codes;
  for (const UnitRow& row : kUnitCatalogue)
    if (row.factory) codes.push_back(row.code);
  // The codes are below 40, so adding the code to steps of 40 px gives each unit of a side its own
  // x. The player's units start around 900 to 1030 and the computer's around 1970 to 2100, with
  // the river at 1408 to 1503 between them, so the ground units meet the water and trenches on
  // their way.
  for (int i = 0; i < 4; ++i) {
    for (const int code : codes) {
      unit(f, code, kPlayer, 900 + 40 * i + code);
      unit(f, code, kComputer, 2100 - 40 * i - code);
    }
  }
  auto& after = f.scene().create<SideWatch>(0, 0, before);
  f.step(900);
  // Guards against a run that checks next to nothing: over 900 steps, 10000 comparisons mean more
  // than eleven units watched per step on average.
  EXPECT_GT(before.checked, 10000);
  EXPECT_GT(after.checked, 10000);
}

TEST(Immunity, HealthIsBackAtFullEveryStepAndNoBarShows) {
  BattleFixture f(opts(field()));
  f.step();
  f.battle().player.immunity = 1;
  Token& mine = unit(f, 1, kPlayer, 1000);
  f.step();
  mine.tokenHealth = 3;
  f.step();
  EXPECT_EQ(mine.tokenHealth, 10);
  EXPECT_EQ(mine.showHealthbar, 0);
  // The same wound without immunity must show the bar, which proves that the 0 above was not
  // simply a bar that never appears.
  f.battle().player.immunity = 0;
  mine.tokenHealth = 3;
  f.step();
  EXPECT_EQ(mine.showHealthbar, 1);
}

TEST(Speed, RiversWeatherAndThePowerUp) {
  struct Case {
    int campaign;
    bool raining, bridge, boost;
    double factor;
  };
  // In campaign 0 a river slows to 0.75, or to 0.33 in rain, and a bridge lifts that altogether.
  // In campaign 4 the toggle works the other way: 0.33 without it and full speed with it. The
  // power-up doubles what is left, so 0.33 becomes 0.66 and 0.75 becomes 1.5.
  const Case cases[] = {
      {0, false, false, false, 0.75}, {0, true, false, false, 0.33},  {0, true, false, true, 0.66},
      {0, true, true, false, 1},      {4, false, false, false, 0.33}, {4, true, false, false, 1},
      {0, false, false, true, 1.5},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts(
        field(c.bridge ? R"(, "water": [30], "bridge": [30])" : R"(, "water": [30])"), c.campaign));
    f.step();
    // The pause keeps the soldier on its cell, while its speed is still worked out each step.
    f.battle().flow.paused = 1;
    if (c.raining) f.scene().get<WeatherController>(f.parts().field->weather)->toggle_rain(true);
    f.battle().player.speedBoost = c.boost;
    // The middle of cell 30: cells are 32 px wide, so x is 976.
    Token& mine = unit(f, 1, kPlayer, 30 * 32 + 16);
    f.step();
    // Compared as a share of the unit's own starting speed, so the soldier's base speed does not
    // enter into it.
    EXPECT_NEAR(mine.moveSpeed / mine.startSpeed, c.factor, 1e-9)
        << "campaign " << c.campaign << " rain " << c.raining << " bridge " << c.bridge;
  }
}

TEST(Orders, AdvanceRalliesTheThreeFrontMostInfantryThenTheNext) {
  BattleFixture f(opts(field()));
  f.step(31);  // the edge trenches' pops are gone
  f.battle().flow.paused = 1;
  std::vector<Token*> soldiers;
  // Created out of order, so that picking by order of creation would give the wrong three. The
  // player's front is the largest x: 700, 600 and 500 go first, and 400 waits for the next order.
  for (double x : {400.0, 700.0, 500.0, 600.0}) soldiers.push_back(&unit(f, 1, kPlayer, x));
  advance_troops(f.scene());
  std::vector<double> rallied;
  for (Token* s : soldiers)
    if (s->rally) rallied.push_back(s->x);
  std::sort(rallied.begin(), rallied.end());
  EXPECT_EQ(rallied, (std::vector<double>{500, 600, 700}));
  // One pop for each unit rallied. No step runs between the orders, so the pops stay and add up: 3
  // now, 4 after the second order, and still 4 after the third.
  EXPECT_EQ(pops(f).size(), 3u);
  advance_troops(f.scene());
  EXPECT_EQ(soldiers[0]->rally, 1);
  advance_troops(f.scene());
  EXPECT_EQ(pops(f).size(), 4u) << "nothing left to rally";

  // The pops of the advance orders are still on the field, so the hold pops are counted by their
  // text.
  auto holding = [&] {
    const auto texts = pops(f);
    return std::count(texts.begin(), texts.end(), "Holding!");
  };
  hold_troops(f.scene());
  for (Token* s : soldiers) EXPECT_EQ(s->rally, 0);
  EXPECT_EQ(holding(), 4);
  hold_troops(f.scene());
  EXPECT_EQ(holding(), 4) << "no pop without rally";
}

TEST(Orders, SpawnChecksMoneyAndTheLevelsGates) {
  BattleFixture f(opts(field(R"(, "allowElite": 0)")));
  f.step();
  // Exactly the price of one soldier, so the first order leaves 0 and the second is refused for
  // lack of money.
  f.battle().player.gold = 50;
  // Drops the sounds played so far. The six refusals counted below are then one for the empty
  // purse and five for codes 5 to 9.
  f.audio().takePlayed();
  EXPECT_TRUE(spawn_unit(f.scene(), 1));
  EXPECT_EQ(f.battle().player.gold, 0);
  EXPECT_FALSE(spawn_unit(f.scene(), 1));
  f.battle().player.gold = 1000;
  for (int code : {5, 6, 7, 8, 9}) EXPECT_FALSE(spawn_unit(f.scene(), code));
  EXPECT_EQ(f.battle().player.gold, 1000);
  const auto played = f.audio().takePlayed();
  EXPECT_EQ(std::count(played.begin(), played.end(), "refusal"), 6);
  EXPECT_EQ(f.battle().CanSpawn, 1) << "the first unit starts the battle";
}

TEST(Riflemen, CornAndGroundCoverStopTheShotWithoutAReload) {
  // A soldier at 1000 facing an enemy 150 px ahead; corn between them in one case, a trench
  // pit holding the enemy low behind its wall in the other.
  struct Case {
    const char* extra;
    double enemyX;
    bool fires;
  };
  // Cell 33 covers x 1056 to 1087, between the soldier at 1000 and the enemy at 1150, so the corn
  // stands in the line of fire. Everything else is the same in both cases.
  const Case cases[] = {{"", 1150, true}, {R"(, "tallGrass": [33])", 1150, false}};
  for (const Case& c : cases) {
    BattleFixture f(opts(field(c.extra)));
    f.step();
    Token& mine = unit(f, 1, kPlayer, 1000);
    Token& theirs = unit(f, 1, kComputer, c.enemyX);
    theirs.startHealth = theirs.tokenHealth = 1e6;
    f.battle().flow.paused = 1;
    f.step(2);
    f.battle().flow.paused = 0;
    // With both speeds at 0 once the pause ends, the gap stays at 150 px and neither unit can walk
    // past the corn.
    mine.startSpeed = theirs.startSpeed = 0;
    f.step(12);
    // canFire at 0 means that a shot was fired and the reload has begun. Behind corn it must not
    // be 0: a blocked shot costs no reload.
    EXPECT_EQ(mine.canFire == 0, c.fires) << c.extra;
  }
}

TEST(BattleStart, OnlyAUnitMadeWhileTheBattleIsUndecidedStartsIt) {
  BattleFixture f(opts(field()));
  f.step();
  ASSERT_TRUE(spawn_unit(f.scene(), 1));
  EXPECT_EQ(f.battle().CanSpawn, 1);
  // The player's control point falls: the battle is decided.
  auto* mine = f.scene().get<ControlPoint>(f.controller().field.playerControlPoint);
  ASSERT_NE(mine, nullptr);
  // Leaves the countdown at its last tick, so the single step below is enough to decide the
  // battle.
  mine->countdown = 1;
  for (double x : {100.0, 140.0}) unit(f, 1, kComputer, x);  // two against the player's one
  f.step();
  ASSERT_EQ(f.battle().flow.gameOver, 1);
  ASSERT_EQ(f.battle().CanSpawn, 0);
  // Both purses are filled so that the figures below mean something: the player's falls by the 50
  // for one soldier and then stays at 950, and the computer keeps its 1000 although it has money
  // to spend.
  f.battle().player.gold = f.battle().computer.gold = 1000;
  const std::size_t computers = f.scene().count(kETokenType);
  // Buying still works after the decision; what it must not do is set CanSpawn again, which would
  // restart income and the computer's purchases.
  ASSERT_TRUE(spawn_unit(f.scene(), 1));
  f.step(600);
  EXPECT_EQ(f.battle().CanSpawn, 0);
  EXPECT_EQ(f.battle().player.gold, 950) << "no income after the decision";
  EXPECT_EQ(f.battle().computer.gold, 1000);
  EXPECT_EQ(f.scene().count(kETokenType), computers) << "and no purchases";
}

TEST(Sniper, TakesOneStridePerShotTowardAnEnemyInRange) {
  BattleFixture f(opts(field()));
  f.step();
  Token& sniper = unit(f, 2, kPlayer, 600);
  Token& target = unit(f, 1, kComputer, 1400);
  // The target can neither die nor move, so it stays in range for all the shots.
  target.startHealth = target.tokenHealth = 1e6;
  target.startSpeed = 0;
  f.step(2);
  std::vector<double> xs;
  for (int shot = 0; shot < 4; ++shot) {
    xs.push_back(sniper.x);
    // Long enough for one shot and too short for two, so each pair of readings must differ by
    // exactly one moveSpeed. A sniper that kept walking, or did not step at all, would fail.
    f.step(250);
  }
  for (std::size_t i = 1; i < xs.size(); ++i)
    EXPECT_NEAR(xs[i] - xs[i - 1], sniper.moveSpeed, 1e-9) << "shot " << i;
  EXPECT_LT(target.tokenHealth, 1e6);
}

TEST(Sniper, EachSideWaitsByItsTrenchRuleOnTheShippedArt) {
  // Player's sniper: on the ground just behind the trench at 960. Computer's: inside the trench
  // at 2560 against its front wall, with the player's trench ahead and no player unit near.
  for (int campaign : {0, 4}) {  // the swamp's trench art and the snow's
    // Cells 30 and 80 put the trenches at x 960 and 2560, and the field is widened to 120 cells so
    // that the second has room behind it.
    BattleFixture::Options o = opts(field(R"(, "width": 120, "trenches": [30, 80])"), campaign);
    // The shipped art takes the place of the fixture's field art here, since where a sniper stops
    // and stands is to be judged on the real trench pictures.
    o.fieldArt = false;
    o.shippedArt = true;
    BattleFixture f(o);
    ASSERT_TRUE(f.artErrors().empty()) << f.artErrors().front();
    f.step();
    f.scene().destroy(*f.scene().first(ComputerController::kType));  // no one else joins
    // The level's own trenches sit at positions 1 and 2 of the list, not 0; the two asserts on x
    // below fail at once if that order changes.
    Trench& mine = *f.scene().get<Trench>(f.battle().TrenchList.at(1));
    Trench& theirs = *f.scene().get<Trench>(f.battle().TrenchList.at(2));
    ASSERT_EQ(mine.x, 960);
    ASSERT_EQ(theirs.x, 2560);
    mine.owner = kPlayer;
    Token& player = unit(f, 2, kPlayer, 700);
    Token& computer = unit(f, 2, kComputer, 2900);
    f.step(400);
    const double groundY = f.controller().groundY();
    EXPECT_GE(player.x, mine.x - 16) << campaign;
    EXPECT_LT(player.x, mine.x) << campaign << ": waits before the trench's edge";
    // y grows downward, so a smaller y than the ground's is higher up, and the larger one expected
    // of the computer's sniper is down in the pit.
    EXPECT_LT(player.y, groundY) << campaign << ": on the ground, not in the pit";
    EXPECT_GT(computer.x, theirs.x) << campaign;
    EXPECT_LT(computer.x, theirs.x + Trench::kWidthPx / 2) << campaign << ": at the front wall";
    EXPECT_GT(computer.y, groundY) << campaign << ": down in the pit";
    // Both must stand at exactly the same x after 300 more steps, which tells a sniper that waits
    // from one still creeping forward.
    const double px = player.x, cx = computer.x;
    f.step(300);
    EXPECT_EQ(player.x, px) << campaign;
    EXPECT_EQ(computer.x, cx) << campaign;
    EXPECT_EQ(player.tokenHealth, player.startHealth) << "no one was in range";
  }
}

TEST(Engineer, BuildsABridgeThenWalksOn) {
  BattleFixture f(opts(field(R"(, "water": [20])")));
  f.step();
  f.battle().allowElite = 1;
  // The middle of the water cell, x 656, so the engineer starts on the spot that needs the bridge.
  Token& eng = unit(f, 9, kPlayer, 20 * 32 + 16);
  f.step(151);
  EXPECT_EQ(f.scene().count(Bridge::kType), 1u);
  // Read once the bridge stands, so the advance checked below is walking done after the building.
  const double at = eng.x;
  f.step(30);
  EXPECT_GT(eng.x, at);
}

}  // namespace
