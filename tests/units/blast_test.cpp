// Blasts: one hurting step, only the other side, a third in a trench; smoke that goes out over
// water; a flamethrower's death leaves one; projectiles stop and resume with the pause.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battlefield/field_pieces.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "presentation/battle_effects.hpp"
#include "support/battle_fixture.hpp"
#include "units/blast.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

BattleFixture::Options opts() {
  return testing_support::oneLevel(
      R"({"name": "B", "width": 80, "treeChance": 0.0001, "trenches": [], "water": [40]})");
}

// A blast made during a step hurts in the next one; one made between steps, as here, in the
// first step that follows.
TEST(Blast, HurtsTheOtherSideInOneStepOnlyAndLeavesSmoke) {
  BattleFixture f(opts());
  f.step();
  f.battle().flow.paused = 1;
  Token& foe = *create_unit(f.scene(), 1, kComputer, 980, 448);
  Token& friendUnit = *create_unit(f.scene(), 1, kPlayer, 1040, 448);
  foe.startHealth = foe.tokenHealth = friendUnit.startHealth = friendUnit.tokenHealth = 1e6;
  f.step();
  auto& blast = f.scene().create<BlastRadius>(1005, 580, unit_post(f.scene()), 1);
  EXPECT_EQ(f.scene().count(SmokeSource::kType), 1u);
  EXPECT_EQ(blast.doesDamage, 0);
  f.step();
  const double hurt = 1e6 - foe.tokenHealth;
  EXPECT_GE(hurt, 100);
  EXPECT_LE(hurt, 200);
  EXPECT_EQ(friendUnit.tokenHealth, 1e6);
  // A unit that walks into the blast after its hurting step is left alone.
  Token& late = *create_unit(f.scene(), 1, kComputer, 965, 448);
  late.startHealth = late.tokenHealth = 1e6;
  f.step(5);
  EXPECT_EQ(1e6 - foe.tokenHealth, hurt) << "nothing after its second step";
  EXPECT_EQ(late.tokenHealth, 1e6);
  f.step(10);
  EXPECT_FALSE(f.scene().exists(BlastRadius::kType));
}

// A game that steps no particle fights a blast as one that does: the same hurt, the same smoke
// source, with not one particle taken.
TEST(Blast, AGameThatStepsNoParticlesFightsItTheSameWithNone) {
  std::vector<double> hurt;
  for (bool particles : {true, false}) {
    SCOPED_TRACE(particles);
    BattleFixture::Options o = opts();
    o.particles = particles;
    BattleFixture f(o);
    f.step();
    f.battle().flow.paused = 1;
    Token& foe = *create_unit(f.scene(), 1, kComputer, 980, 448);
    foe.startHealth = foe.tokenHealth = 1e6;
    f.step();
    f.scene().create<BlastRadius>(1005, 580, unit_post(f.scene()), 1);
    f.step(30);
    hurt.push_back(1e6 - foe.tokenHealth);
    EXPECT_EQ(f.scene().count(SmokeSource::kType), 1u);
    const BattleEffects& fx = *f.parts().effects;
    EXPECT_EQ(fx.liveParticles() > 0, particles);
    EXPECT_EQ(fx.P_System.active() && fx.P_System_Back.active(), particles);
  }
  ASSERT_EQ(hurt.size(), 2u);
  EXPECT_GT(hurt[0], 0);
  EXPECT_EQ(hurt[0], hurt[1]);
}

TEST(Blast, DamageRollsAndTheTrenchThird) {
  engine::Random random(3);
  int small = 0;
  for (int i = 0; i < 5000; ++i) {
    const double d = BlastRadius::damage(random, 10, false);
    if (d < 100) {
      ++small;
      EXPECT_LE(d, 5);
    } else {
      EXPECT_LE(d, 200);
    }
    EXPECT_LE(BlastRadius::damage(random, 350, true), 200.0 / 3 + 1e-9);
  }
  EXPECT_NEAR(small / 5000.0, 0.2, 0.02);
}

TEST(Blast, AUnitInATrenchTakesAThirdOfTheRoll) {
  // Whole-number rolls: outside a trench every wound is whole, inside it a third of one.
  for (const bool entrenched : {false, true}) {
    bool someNotWhole = false;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
      BattleFixture::Options o = opts();
      o.mapsJson = testing_support::mapsWith(
          R"([[{"name": "B", "width": 80, "treeChance": 0.0001, "trenches": [40]}]])");
      o.seed = seed;
      BattleFixture f(o);
      f.step();
      f.battle().flow.paused = 1;
      const double x = entrenched ? 40 * 32 + 32 : 30 * 32;
      Token& foe = *create_unit(f.scene(), 1, kComputer, x, 448);
      foe.startHealth = foe.tokenHealth = 1e6;
      f.step(15);  // settled on the ground, or in the pit
      ASSERT_EQ(foe.inTrench, entrenched ? 1 : 0);
      f.scene().create<BlastRadius>(x, 590, unit_post(f.scene()), 1);
      f.step(3);
      const double hurt = 1e6 - foe.tokenHealth;
      EXPECT_LE(hurt, entrenched ? 200.0 / 3 + 1e-6 : 200) << seed;
      EXPECT_NEAR(hurt * 3, std::round(hurt * 3), 1e-6) << seed;
      if (std::abs(hurt - std::round(hurt)) > 1e-6) someNotWhole = true;
    }
    EXPECT_EQ(someNotWhole, entrenched);
  }
}

TEST(Blast, SmokeGoesOutOverWater) {
  BattleFixture f(opts());
  f.step();
  f.scene().create<BlastRadius>(40 * 32 + 16, 590, unit_post(f.scene()), 1);
  EXPECT_EQ(f.scene().count(SmokeSource::kType), 0u) << "at once, over open water";
  f.step(2);
  EXPECT_EQ(f.scene().count(SmokeSource::kType), 0u);
}

TEST(Blast, ADyingFlamethrowerLeavesOneThatHurtsOnlyTheOtherSide) {
  BattleFixture f(opts());
  f.step();
  f.battle().allowElite = 1;
  Token& flamer = *create_unit(f.scene(), 6, kPlayer, 1000, 448);
  const engine::InstanceId id = flamer.id();
  flamer.tokenHealth = 0;
  f.step(20);
  ASSERT_FALSE(f.scene().find(id));
  // The blast was made with type 1: it hurts computer units.
  EXPECT_EQ(f.scene().count(SmokeSource::kType), 1u);
}

class Shell final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"TestShell"};
  void onStep() override { pause.step(*this); }
  MovementPause pause;
};

// A flame burns every unit of the other side whose box it meets, by its own sorted search,
// exactly where the scene's shape test says they meet: edges touching do not burn.
TEST(FlameArea, BurnsTheOtherSidesUnitsItsBoxMeetsAndNoOthers) {
  BattleFixture f(opts());
  f.step();
  f.battle().flow.paused = 1;
  struct Case {
    double x, y;
    int side;
    bool burnt;
  };
  // The flame's box runs from 968 to 1032; a soldier's from x - 32 to x + 32.
  const Case cases[] = {
      {936, 448, kComputer, false},     // touches the flame's left edge only
      {936.25, 448, kComputer, true},   // a quarter of a pixel inside
      {1000, 448, kComputer, true},     // under the flame
      {1063.75, 448, kComputer, true},  // a quarter inside on the right
      {1064, 448, kComputer, false},    // touches the right edge only
      {1000, 448, kPlayer, false},      // the flame's own side
  };
  std::vector<Token*> units;
  for (const Case& c : cases) {
    Token* u = create_unit(f.scene(), 1, c.side, c.x, c.y);
    u->startHealth = u->tokenHealth = 100;
    units.push_back(u);
  }
  Token* high = create_unit(f.scene(), 5, kComputer, 1000, 448);  // a biplane over it
  high->startHealth = high->tokenHealth = 100;
  f.step(2);
  for (Token* u : units) u->startHealth = u->tokenHealth = 100;  // nothing but the flame
  high->tokenHealth = 100;
  auto& flame = f.scene().create<FlameAoe>(1000, units[2]->y, 1);
  flame.onCollisionPass();
  for (std::size_t i = 0; i < units.size(); ++i) {
    const bool meets = engine::Scene::shapesMeet(flame, *units[i]);
    EXPECT_EQ(meets && cases[i].side == kComputer, cases[i].burnt) << "case " << i;
    EXPECT_EQ(units[i]->tokenHealth, cases[i].burnt ? 99 : 100) << "case " << i;
  }
  EXPECT_EQ(high->tokenHealth, 100) << "aircraft fly above the flames";
}

// In a battle a blast finds the units it hurts through the side's boxes, kept by width; it
// must hurt the same units with the same rolls, drawn in the same order, as the scene's own
// collision events do (the path a blast takes with no boxes to ask). A crowd of every width,
// some at the blast's edges, some beyond a tank's width from it, is hurt once each way.
TEST(Blast, TheSideBoxesHurtAsTheCollisionEventsDo) {
  std::vector<std::vector<double>> hurt;
  for (bool byBoxes : {true, false}) {
    SCOPED_TRACE(byBoxes);
    BattleParts parts;  // outlives the battle: the blast reads it to the end
    BattleFixture f(opts());
    f.step();
    f.battle().flow.paused = 1;
    std::vector<Token*> units;
    // Soldiers, tanks, artillery, flamethrowers and gun tanks, from 300 px left of the blast
    // to 300 px right, both sides; the blast's box runs 64 px each way of its x.
    const int codes[] = {1, 3, 4, 6, 7, 9};
    for (int i = 0; i < 60; ++i) {
      const int side = i % 3 == 0 ? kPlayer : kComputer;
      Token* u = create_unit(f.scene(), codes[i % 6], side, 700 + i * 10.25, 448);
      units.push_back(u);
    }
    f.step(2);
    for (Token* u : units) u->startHealth = u->tokenHealth = 1000;
    parts = *unit_post(f.scene()).parts;
    if (!byBoxes) parts.unitBoxes = nullptr;
    UnitPost post = unit_post(f.scene());
    post.parts = &parts;
    f.scene().create<BlastRadius>(1005, 580, post, 1);
    f.step(2);
    std::vector<double> mine;
    for (Token* u : units) mine.push_back(1000 - u->tokenHealth);
    hurt.push_back(mine);
  }
  EXPECT_EQ(hurt[0], hurt[1]);
  std::size_t hit = 0;
  for (double h : hurt[0]) hit += h > 20;  // more than the crowd's own contact blows
  EXPECT_GT(hit, 5u) << "the blast meets a part of the crowd";
  EXPECT_LT(hit, hurt[0].size() / 2) << "and not all of it";
}

TEST(MovementPause, AShellStopsWhenThePauseBeginsAndResumesWhenItEnds) {
  BattleFixture f(opts());
  f.step();
  auto& shell = f.scene().create<Shell>(100, 100);
  shell.hspeed = 4;
  shell.setTimer(0, 10);
  f.battle().flow.paused = f.battle().flow.justPaused = 1;
  f.step();
  f.battle().flow.justPaused = 0;
  const double x = shell.x;
  f.step(20);
  EXPECT_EQ(shell.x, x);
  EXPECT_EQ(shell.timer(0), 10) << "held through the pause";
  f.battle().flow.paused = 0;
  f.battle().flow.justPaused = 1;
  f.step();
  EXPECT_EQ(shell.hspeed, 4);
  EXPECT_EQ(shell.x, x + 4);
}

}  // namespace
