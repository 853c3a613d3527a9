// Shells: the tank shell's aim by side and at point blank, its burst on units and ground and
// its unburst end; the artillery shell's aim and where it comes down; both through a pause.
#include <gtest/gtest.h>

#include <cmath>

#include "battlefield/field_pieces.hpp"
#include "support/battle_fixture.hpp"
#include "support/marker_unit.hpp"
#include "units/blast.hpp"
#include "units/orders.hpp"
#include "units/shells.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;
using testing_support::Marker;

constexpr double kGround = 600;  // the ground line of a 720 px high field

BattleFixture::Options opts(std::uint64_t seed = 1) {
  BattleFixture::Options o = testing_support::oneLevel(
      R"({"name": "S", "width": 100, "treeChance": 0.0001, "trenches": []})");
  o.seed = seed;
  return o;
}

Marker& marker(BattleFixture& f, int side, double x, double y, bool air = false) {
  return testing_support::marker(f.scene(), side, x, y, air);
}

// Units stay put while the battle is paused; shells fly on unless a pause has just begun.
BattleFixture& frozenField(BattleFixture& f) {
  f.step();
  f.battle().flow.paused = 1;
  return f;
}

const BlastRadius* onlyBlast(BattleFixture& f) {
  const BlastRadius* found = nullptr;
  int n = 0;
  f.scene().eachOf<BlastRadius>(BlastRadius::kType, [&](BlastRadius& b) {
    found = &b;
    ++n;
  });
  return n == 1 ? found : nullptr;
}

TEST(TankShell, AimsBySide) {
  struct Case {
    const char* what;
    int side;
    double enemyDx, shellY;  // the enemy stands on the ground
    double speed;
    double dirLo, dirHi;
  };
  const Case cases[] = {
      {"player, far", kPlayer, 300, kGround - 43, 20, -2, 2},
      // The enemy's feet 1 px from the shell's box: within one shell length.
      {"player, point blank", kPlayer, 0, kGround - 4, 2, -2, 2},
      {"computer, far: at most 20", kComputer, -300, kGround - 43, 20, 180, 183},
      // Box to feet: 22 px across, 7 px down; half of that.
      {"computer, near: half the distance", kComputer, -30, kGround - 10, std::hypot(22.0, 7.0) / 2,
       180, 183},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts());
    frozenField(f);
    const int enemy = c.side == kPlayer ? kComputer : kPlayer;
    marker(f, enemy, 1000 + c.enemyDx, kGround);
    TankShell* shell = TankShell::fire(f.scene(), c.side, 1000, c.shellY);
    ASSERT_NE(shell, nullptr) << c.what;
    EXPECT_NEAR(shell->speed(), c.speed, 1e-9) << c.what;
    const double dir =
        shell->direction() > 90 ? shell->direction() : std::remainder(shell->direction(), 360);
    EXPECT_GE(dir, c.dirLo - 1e-9) << c.what;
    EXPECT_LE(dir, c.dirHi + 1e-9) << c.what;
    EXPECT_NEAR(dir, std::round(dir), 1e-9) << c.what << ": whole degrees";
    EXPECT_EQ(shell->gravity, 1);
    EXPECT_DOUBLE_EQ(shell->imageAngle, shell->direction()) << c.what;
  }
}

TEST(TankShell, WithNoEnemyOnTheFieldItGoesAtOnce) {
  for (int side : {kPlayer, kComputer}) {
    BattleFixture f(opts());
    frozenField(f);
    marker(f, side, 900, kGround);  // its own side does not count
    EXPECT_EQ(TankShell::fire(f.scene(), side, 1000, 500), nullptr);
    EXPECT_EQ(ArtillaryShell::fire(f.scene(), side, 1000, 500), nullptr);
    f.step();
    EXPECT_FALSE(f.scene().exists(TankShell::kPlayerType));
    EXPECT_FALSE(f.scene().exists(TankShell::kComputerType));
    EXPECT_FALSE(f.scene().exists(BlastRadius::kType));
  }
}

TEST(TankShell, AtPointBlankItDropsOntoTheGroundCloseAhead) {
  BattleFixture f(opts());
  frozenField(f);
  // An enemy in the air just ahead of the muzzle: the shell is fired at 2 px per step.
  marker(f, kComputer, 1012, kGround - 43, true);
  TankShell* shell = TankShell::fire(f.scene(), kPlayer, 1000, kGround - 43);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->speed(), 2);
  for (int i = 0; i < 30 && !f.scene().exists(BlastRadius::kType); ++i) f.step();
  const BlastRadius* blast = onlyBlast(f);
  ASSERT_NE(blast, nullptr);
  EXPECT_EQ(blast->type, 1);
  EXPECT_EQ(blast->y, kGround);
  EXPECT_GT(blast->x, 1000);
  EXPECT_LT(blast->x, 1030);
}

TEST(TankShell, BurstsOnTheUnitItStrikesOrEndsUnburstAfterItsLife) {
  struct Case {
    const char* what;
    int side;
    double shellY;
    bool level;  // flown without gravity, so where it bursts is known
    bool blast;
  };
  const Case cases[] = {
      // Fired level at an enemy 150 px ahead, it strikes the enemy at its own height.
      {"player strikes a unit", kPlayer, kGround - 30, true, true},
      {"computer strikes a unit", kComputer, kGround - 30, true, true},
      // High above the field it falls for its whole life and never lands.
      {"unburst", kPlayer, 0, false, false},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts());
    f.step();
    const int enemy = c.side == kPlayer ? kComputer : kPlayer;
    const double dx = c.side == kPlayer ? 150 : -150;
    create_unit(f.scene(), 1, enemy, 1000 + dx, 448);
    TankShell* shell = TankShell::fire(f.scene(), c.side, 1000, c.shellY);
    ASSERT_NE(shell, nullptr);
    const engine::InstanceId id = shell->id();
    if (c.level) {
      shell->setMotion(c.side == kPlayer ? 0 : 180, 20);
      shell->gravity = 0;
    }
    int steps = 0;
    while (f.scene().find(id) && steps < 40) {
      f.step();
      ++steps;
    }
    const BlastRadius* blast = onlyBlast(f);
    EXPECT_EQ(blast != nullptr, c.blast) << c.what;
    if (blast) {
      EXPECT_EQ(blast->type, c.side == kPlayer ? 1 : 2) << c.what;
      EXPECT_EQ(blast->y, kGround - 30) << c.what << ": where it struck, not on the ground";
      EXPECT_NEAR(blast->x, 1000 + dx, 32 + 20) << c.what;
    } else {
      EXPECT_EQ(steps, TankShell::kLifeSteps) << c.what;
    }
  }
}

TEST(ArtillaryShell, TheSpeedBringsItDownAtLaunchHeightThatFarAhead) {
  // v = sqrt(|D| g / sin 54 degrees), g = 9.8 / 30.
  EXPECT_NEAR(ArtillaryShell::aimSpeed(100), 6.35441, 1e-4);
  EXPECT_NEAR(ArtillaryShell::aimSpeed(-400), 12.70882, 1e-4);
  // Thrown without gravity's stepping, it would come down at launch height exactly there.
  const double v = ArtillaryShell::aimSpeed(568), a = 27 * M_PI / 180;
  EXPECT_NEAR(v * v * std::sin(2 * a) / ArtillaryShell::kGravity, 568, 1e-9);
}

TEST(ArtillaryShell, AimsAtTheFrontUnitWithinTenPercentAndLandsNearIt) {
  struct Case {
    int side;
    double targetDx;
    bool air;  // the target side has units only in the air
  };
  for (const Case c : {Case{kPlayer, 600, false}, Case{kComputer, -600, false},
                       Case{kPlayer, 800, true}, Case{kComputer, -450, true}}) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
      BattleFixture f(opts(seed));
      frozenField(f);
      const int enemy = c.side == kPlayer ? kComputer : kPlayer;
      // The front unit, and one behind it nearer the gun, which the aim passes over.
      const double targetX = 1000 + c.targetDx;
      marker(f, enemy, targetX, c.air ? 300 : kGround, c.air);
      marker(f, enemy, targetX + (c.side == kPlayer ? 200 : -200), kGround);
      ArtillaryShell* shell = ArtillaryShell::fire(f.scene(), c.side, 1000, kGround - 37);
      ASSERT_NE(shell, nullptr);
      // Aimed to come down 32 px short of the target's x on the player's side, 32 px past it
      // on the computer's (both to the left of it).
      const double aimedAt = c.side == kPlayer ? -32 : 32;
      const double reach = std::abs(c.targetDx) + aimedAt;
      EXPECT_GE(shell->speed(), 0.9 * ArtillaryShell::aimSpeed(reach) - 1e-9);
      EXPECT_LE(shell->speed(), 1.1 * ArtillaryShell::aimSpeed(reach) + 1e-9);
      EXPECT_NEAR(shell->direction(), c.side == kPlayer ? 27 : 153, 1e-9);
      for (int i = 0; i < 300 && !f.scene().exists(BlastRadius::kType); ++i) f.step();
      const BlastRadius* blast = onlyBlast(f);
      ASSERT_NE(blast, nullptr) << seed;
      EXPECT_EQ(blast->type, c.side == kPlayer ? 1 : 2);
      EXPECT_EQ(blast->y, kGround) << "the markers have no shape: it bursts on the ground";
      // The speed's spread scatters the range by about a fifth either way.
      const double landed = (blast->x - targetX) * (c.side == kPlayer ? 1 : -1);
      EXPECT_GT(landed, aimedAt - 0.21 * reach) << seed;
      EXPECT_LT(landed, aimedAt + 0.21 * reach + 80) << seed;
    }
  }
}

TEST(ArtillaryShell, WithoutTheSpreadItLandsJustBeyondTheAimedPoint) {
  for (double targetDx : {300.0, 600.0, 900.0}) {
    BattleFixture f(opts());
    frozenField(f);
    marker(f, kComputer, 1000 + targetDx, kGround);
    ArtillaryShell* shell = ArtillaryShell::fire(f.scene(), kPlayer, 1000, kGround - 37);
    ASSERT_NE(shell, nullptr);
    shell->setSpeed(ArtillaryShell::aimSpeed(targetDx - 32));
    for (int i = 0; i < 300 && !f.scene().exists(BlastRadius::kType); ++i) f.step();
    const BlastRadius* blast = onlyBlast(f);
    ASSERT_NE(blast, nullptr);
    // It starts 37 px above the ground and so comes down a little past the aimed point.
    EXPECT_GT(blast->x, 1000 + targetDx - 32) << targetDx;
    EXPECT_LT(blast->x, 1000 + targetDx + 64) << targetDx;
  }
}

TEST(Shells, APauseFreezesArtilleryShellsWhileTankShellsStillFall) {
  struct Case {
    bool artillery;
  };
  for (const Case c : {Case{true}, Case{false}}) {
    BattleFixture f(opts());
    f.step();
    marker(f, kComputer, 2000, kGround);
    engine::Instance* shell =
        c.artillery
            ? static_cast<engine::Instance*>(ArtillaryShell::fire(f.scene(), kPlayer, 1000, 300))
            : static_cast<engine::Instance*>(TankShell::fire(f.scene(), kPlayer, 1000, 100));
    ASSERT_NE(shell, nullptr);
    f.step(3);
    const double hs = shell->hspeed, vs = shell->vspeed;
    f.battle().flow.paused = f.battle().flow.justPaused = 1;
    f.step();
    f.battle().flow.justPaused = 0;
    const double x = shell->x, y = shell->y;
    f.step(10);
    EXPECT_EQ(shell->x, x) << c.artillery;
    if (c.artillery) {
      EXPECT_EQ(shell->y, y) << "frozen, gravity too";
    } else {
      EXPECT_GT(shell->y, y + 40) << "gravity still pulls it";
      EXPECT_EQ(shell->timer(TankShell::kLife), TankShell::kLifeSteps - 3) << "its life held";
    }
    f.battle().flow.paused = 0;
    f.battle().flow.justPaused = 1;
    f.step();
    f.battle().flow.justPaused = 0;
    if (c.artillery) {
      EXPECT_DOUBLE_EQ(shell->hspeed, hs);
      EXPECT_NEAR(shell->vspeed, vs + ArtillaryShell::kGravity, 1e-12)
          << "the speed it had, then one step of gravity";
      EXPECT_EQ(shell->gravity, ArtillaryShell::kGravity);
    } else {
      EXPECT_DOUBLE_EQ(shell->hspeed, hs);
    }
  }
}

}  // namespace
