// Vehicles: artillery stopping for enemies in range, tanks riding level over trenches and
// dipping into rivers, the advance orders of both sides reaching tanks, wire crushed by enemy
// tanks, the gun tank's hits and sound by side, and a vehicle's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle/computer_controller.hpp"
#include "battlefield/barbwire.hpp"
#include "battlefield/field_pieces.hpp"
#include "engine/gfx/light_map.hpp"
#include "presentation/battle_effects.hpp"
#include "presentation/messages.hpp"
#include "support/battle_fixture.hpp"
#include "support/marker_unit.hpp"
#include "units/blast.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"
#include "units/shells.hpp"
#include "units/unit_stats.hpp"
#include "units/vehicles.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;
using testing_support::marker;

constexpr double kGround = 600;
constexpr int kTank = 3, kArtillery = 4, kGunTank = 7;

// A 100-block field; `extra` adds level keys, e.g. trenches or water by block.
BattleFixture::Options opts(const std::string& extra = R"("trenches": [])",
                            std::uint64_t seed = 1) {
  BattleFixture::Options o;
  o.mapsJson = testing_support::mapsWith(R"([[{"name": "V", "width": 100, "treeChance": 0.0001, )" +
                                         extra + "}]]");
  o.fieldArt = true;
  o.seed = seed;
  return o;
}

// A unit of a code and side, with its speed fixed so distances are known.
Token& vehicle(BattleFixture& f, int code, int side, double x, double speed = 1.2) {
  Token* t = create_unit(f.scene(), code, side, x, kGroundSpawnY);
  EXPECT_NE(t, nullptr) << code;
  t->startSpeed = t->moveSpeed = speed;
  return *t;
}

// The battle started with the computer's purse emptied, so only the test's units fight.
void quietStart(BattleFixture& f) {
  f.step();
  f.battle().computer.gold = 0;
}

// Every trench between the bunkers becomes the player's, without a flip.
void ownMiddleTrenches(BattleFixture& f) {
  f.scene().eachOf<Trench>(Trench::kType, [&](Trench& t) {
    if (t.x > 300 && t.x < f.scene().width - 300) t.owner = t.lastOwner = kPlayer;
  });
}

TEST(Vehicles, ArtilleryStandsWhileAnEnemyIsInRangeAheadATankDoesNot) {
  struct Case {
    int code;
    double enemyDx;
    bool moves;
    const engine::ObjectType* shell;
  };
  const Case cases[] = {
      {kArtillery, 900, false, &ArtillaryShell::kPlayerType},
      {kArtillery, -300, false, &ArtillaryShell::kPlayerType},  // behind it counts as in range
      {kArtillery, 1100, true, nullptr},
      {kTank, 250, true, &TankShell::kPlayerType},
      {kGunTank, 200, true, nullptr},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts());
    quietStart(f);
    Token& mine = vehicle(f, c.code, kPlayer, 1000);
    marker(f.scene(), kComputer, 1000 + c.enemyDx, kGround);
    f.step();
    EXPECT_TRUE(!c.shell || f.scene().exists(*c.shell)) << c.code << " fires at once";
    f.step(99);
    EXPECT_EQ(mine.x > 1000, c.moves) << c.code << " enemy at " << c.enemyDx;
  }
}

// A gun's flash lights its muzzle, the point its shell leaves from: the muzzle its statistics
// row names, on either side.
TEST(Vehicles, TheFlashAndTheShellLeaveTheSameMuzzle) {
  struct Case {
    int code;
    UnitKind kind;
    const engine::ObjectType* shell;  // none: the gun tank's shots leave no shell
  };
  const Case cases[] = {{kTank, UnitKind::Tank, &TankShell::kPlayerType},
                        {kArtillery, UnitKind::Artillery, &ArtillaryShell::kPlayerType},
                        {kGunTank, UnitKind::GunTank, nullptr}};
  for (const Case& c : cases)
    for (const int side : {kPlayer, kComputer}) {
      SCOPED_TRACE("code " + std::to_string(c.code) + (side == kPlayer ? " player" : " computer"));
      BattleFixture::Options o = opts();
      o.lighting = 1;
      BattleFixture f(o);
      quietStart(f);
      const double at = side == kPlayer ? 1000 : 2000, ahead = side == kPlayer ? 1 : -1;
      Token& gun = vehicle(f, c.code, side, at, 0);
      // A little above the ground, so the computer's gun tank (which aims at the feet) has a
      // clear line to it.
      marker(f.scene(), side == kPlayer ? kComputer : kPlayer, at + 200 * ahead, kGround - 10);
      const MuzzleOffset m = statsOf(c.kind).muzzle;
      const double mx = at + m.aheadPx * ahead, my = gun.y - m.upPx;
      f.step();
      if (c.shell) {
        const engine::ObjectType& shellType = side == kPlayer ? *c.shell
                                              : c.shell == &TankShell::kPlayerType
                                                  ? TankShell::kComputerType
                                                  : ArtillaryShell::kComputerType;
        const engine::Instance* shell = f.scene().first(shellType);
        ASSERT_NE(shell, nullptr) << "it fires at once";
        EXPECT_DOUBLE_EQ(shell->xprevious, mx) << "the shell leaves the muzzle";
        EXPECT_DOUBLE_EQ(shell->yprevious, my);
      }
      int flashes = 0;
      ASSERT_NE(f.parts().lights, nullptr);
      f.parts().lights->each([&](const engine::Light& l) {
        flashes += std::abs(l.x - mx) < 1e-9 && std::abs(l.y - my) < 1e-9;
      });
      EXPECT_EQ(flashes, 1) << "one flash at the muzzle (" << mx << ", " << my << ")";
    }
}

TEST(Vehicles, ComputerArtilleryStandsForThePlayersFrontUnitInRange) {
  struct Case {
    double frontDx;  // the player's front unit, toward smaller x
    bool moves;
  };
  for (const Case c : {Case{-900, false}, Case{-1100, true}}) {
    BattleFixture f(opts());
    quietStart(f);
    Token& theirs = vehicle(f, kArtillery, kComputer, 2000);
    marker(f.scene(), kPlayer, 2000 + c.frontDx, kGround);
    marker(f.scene(), kPlayer, 2000 + c.frontDx - 300, kGround);
    f.step(100);
    EXPECT_EQ(theirs.x < 2000, c.moves) << c.frontDx;
  }
}

TEST(Vehicles, TanksRideLevelOverTrenchesAndDipIntoRiversArtilleryFollowsTheGround) {
  struct Case {
    const char* what;
    int code;
    const char* field;
    bool dips;
  };
  const Case cases[] = {
      {"tank over a trench", kTank, R"("trenches": [33, 50])", false},
      {"gun tank over a trench", kGunTank, R"("trenches": [33, 50])", false},
      {"tank through a river", kTank, R"("trenches": [], "water": [33, 34])", true},
      {"artillery through a trench", kArtillery, R"("trenches": [33, 50])", true},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts(c.field));
    quietStart(f);
    ownMiddleTrenches(f);  // the next trench ahead is the player's: nothing stands at the first
    Token& mine = vehicle(f, c.code, kPlayer, 1000);
    double lowest = 0;
    bool crossed = false;
    for (int i = 0; i < 250; ++i) {
      f.step();
      lowest = std::max(lowest, mine.y);
      if (c.code != kArtillery) {
        EXPECT_TRUE(mine.y == kGround || c.dips) << c.what << " " << i;
      }
      crossed = crossed || mine.x > 33 * 32 + 64 + 40;
    }
    EXPECT_TRUE(crossed) << c.what << " passed the feature";
    EXPECT_EQ(lowest > kGround + 5, c.dips) << c.what << " lowest " << lowest << " x " << mine.x;
  }
}

TEST(Orders, AnAdvanceSendsEveryWaitingTankAndGunTankOnEachWithItsPop) {
  BattleFixture f(opts(R"("trenches": [33, 50])"));
  quietStart(f);
  f.scene().eachOf<Trench>(Trench::kType, [&](Trench& t) {
    if (t.x == 33 * 32) t.owner = t.lastOwner = kPlayer;
  });
  std::vector<Token*> armour = {&vehicle(f, kTank, kPlayer, 900), &vehicle(f, kTank, kPlayer, 960),
                                &vehicle(f, kGunTank, kPlayer, 1000)};
  f.step(200);
  const double trenchX = 33 * 32;
  for (const Token* t : armour) {
    EXPECT_GE(t->x, trenchX + 32) << "waits over its trench";
    EXPECT_LT(t->x, trenchX + 64);
  }
  const std::size_t before = pops(f).size();
  advance_troops(f.scene());
  const auto after = pops(f);
  EXPECT_EQ(std::count(after.begin(), after.end(), "Advancing!"), 3);
  EXPECT_EQ(after.size(), before + 3);
  advance_troops(f.scene());
  EXPECT_EQ(pops(f).size(), before + 3) << "already rallied: no second pop";
  f.step(60);
  for (const Token* t : armour) {
    EXPECT_EQ(t->rally, 1);
    EXPECT_GT(t->x, trenchX + 64) << "left its trench";
  }
}

TEST(ComputerCommander, ThePeriodicRallyReachesTanksAndGunTanksButNotArtillery) {
  BattleFixture f(opts());
  quietStart(f);
  f.battle().flow.paused = 1;
  struct Case {
    int code;
    int rallied;
  };
  const Case cases[] = {{kTank, 1}, {kGunTank, 1}, {kArtillery, 0}, {1, 1}};
  std::vector<Token*> units;
  for (const Case& c : cases) units.push_back(&vehicle(f, c.code, kComputer, 2500));
  auto* cc = static_cast<ComputerController*>(f.scene().first(ComputerController::kType));
  ASSERT_NE(cc, nullptr);
  cc->setTimer(ComputerController::kRally, 1);
  f.step();
  for (std::size_t i = 0; i < units.size(); ++i)
    EXPECT_EQ(units[i]->rally, cases[i].rallied) << "code " << cases[i].code;
}

TEST(Barbwire, EnemyTanksCrushItOneHealthEachPerStep) {
  struct Case {
    const char* what;
    int wireOwner;
    std::vector<std::pair<int, int>> units;  // code and side, all on the wire
    int steps;                               // 0: it stands
  };
  const Case cases[] = {
      {"one computer tank", kPlayer, {{kTank, kComputer}}, 50},
      {"two computer tanks", kPlayer, {{kTank, kComputer}, {kTank, kComputer}}, 25},
      {"one player tank", kComputer, {{kTank, kPlayer}}, 50},
      {"a gun tank", kPlayer, {{kGunTank, kComputer}}, 0},
      {"a tank of its own side", kPlayer, {{kTank, kPlayer}}, 0},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts());
    quietStart(f);
    f.battle().flow.paused = 1;  // the units stay on it
    f.battle().player.immunity = f.battle().computer.immunity = 1;
    const engine::InstanceId wire =
        f.scene().create<Barbwire>(1000, kGround, c.wireOwner, engine::InstanceId{}).id();
    for (const auto& [code, side] : c.units) vehicle(f, code, side, 1016);
    const int last = c.steps > 0 ? c.steps : 60;
    f.step(last - 1);
    EXPECT_TRUE(f.scene().find(wire)) << c.what;
    f.step();
    EXPECT_EQ(f.scene().find(wire) == nullptr, c.steps > 0) << c.what;
  }
}

TEST(GunTank, HitsBySideAndTheComputersGunIsHeardEvenBehindCover) {
  struct Case {
    int side;
    bool covered;  // the target lies below the ground line
    double lo, hi;
    bool heard;
  };
  const Case cases[] = {
      {kPlayer, false, 2, 4, true},
      {kComputer, false, 7, 13, true},
      {kPlayer, true, 0, 0, false},
      {kComputer, true, 0, 0, true},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts());
    quietStart(f);
    const double a = c.side == kPlayer ? 1 : -1;
    Token& gun = vehicle(f, kGunTank, c.side, 1500, 0);
    Token& target = marker(f.scene(), c.side == kPlayer ? kComputer : kPlayer, 1500 + 150 * a,
                           c.covered ? kGround + 40 : kGround - 1);  // where units rest
    f.audio().takePlayed();
    std::vector<double> hits;
    double health = target.tokenHealth;
    for (int i = 0; i < 200; ++i) {
      f.step();
      if (target.tokenHealth != health) hits.push_back(health - target.tokenHealth);
      health = target.tokenHealth;
    }
    const auto played = f.audio().takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_machine_gun") > 0, c.heard)
        << c.side << " covered " << c.covered;
    if (c.covered) {
      EXPECT_TRUE(hits.empty());
      EXPECT_EQ(gun.canFire, 1) << "no shot, no reload";
      continue;
    }
    // Three bursts a second for 200 steps, six in seven striking.
    EXPECT_GT(hits.size(), 12u);
    EXPECT_LE(hits.size(), 20u);
    for (double h : hits) {
      EXPECT_GE(h, c.lo);
      EXPECT_LE(h, c.hi);
    }
  }
}

TEST(Vehicles, TheDamagedLookBelowHalfHealth) {
  struct Case {
    int code;
    double health;
    int frame;
  };
  for (const Case c : {Case{kTank, 176, 0}, Case{kTank, 175, 0}, Case{kTank, 174, 1},
                       Case{kGunTank, 124, 1}, Case{kGunTank, 125, 0}}) {
    BattleFixture f(opts());
    quietStart(f);
    Token& mine = vehicle(f, c.code, kPlayer, 1000);
    mine.tokenHealth = c.health;
    f.step();
    EXPECT_EQ(static_cast<int>(mine.imageIndex), c.frame) << c.code << " at " << c.health;
  }
}

TEST(Vehicles, GoAtOnceAtNoHealthInFlamesWithoutABlastTheWreckHeardOnlyForThePlayer) {
  struct Case {
    int code;
    int side;
  };
  for (int code : {kTank, kGunTank, kArtillery}) {
    for (int side : {kPlayer, kComputer}) {
      BattleFixture f(opts());
      quietStart(f);
      f.battle().flow.paused = 1;
      Token& unit = vehicle(f, code, side, 1500);
      const engine::InstanceId id = unit.id();
      f.audio().takePlayed();
      const double gold = side == kPlayer ? f.battle().computer.gold : f.battle().player.gold;
      unit.tokenHealth = -5;
      const std::size_t particles = f.parts().effects->P_System.size();
      f.step();
      EXPECT_GE(f.parts().effects->P_System.size(), particles + (code == kArtillery ? 5 : 10))
          << "flames where it stood";
      EXPECT_FALSE(f.scene().find(id)) << code << " side " << side;
      EXPECT_FALSE(f.scene().exists(BlastRadius::kType));
      EXPECT_TRUE(f.scene().exists(VehicleExplosion::kType));
      const auto played = f.audio().takePlayed();
      EXPECT_EQ(std::count(played.begin(), played.end(), "snd_wreck"), side == kPlayer ? 1 : 0);
      EXPECT_DOUBLE_EQ((side == kPlayer ? f.battle().computer.gold : f.battle().player.gold) - gold,
                       25);
      f.step(VehicleExplosion::kLifeSteps);
      EXPECT_FALSE(f.scene().exists(VehicleExplosion::kType));
    }
  }
}

}  // namespace

namespace {

TEST(Vehicles, EachSideWaitsAtItsTrenchOnTheShippedArt) {
  // The player's trench at 960 with a neutral one ahead, the computer's at 2560 with the
  // player's ahead of it: every vehicle comes to a stop by its trench and stays.
  struct Case {
    int code;
    int side;
    double from, to;  // where it stands, from the trench's left edge
  };
  // A tank stands over the trench with its probe ahead still on a plain block; an artillery
  // piece on the plain block before the lip, its probe ahead in the trench's wall.
  const Case cases[] = {
      {kTank, kPlayer, 32, 64},  {kGunTank, kPlayer, 32, 64},  {kArtillery, kPlayer, -8, 0},
      {kTank, kComputer, 0, 64}, {kGunTank, kComputer, 0, 64}, {kArtillery, kComputer, 64, 72},
  };
  for (int campaign : {0, 4}) {  // the swamp's trench art and the snow's
    for (const Case& c : cases) {
      BattleFixture::Options o = opts();
      const std::string level =
          R"([{"name": "V", "width": 120, "treeChance": 0.0001, "trenches": [30, 80]}])";
      o.mapsJson = testing_support::mapsWith("[" + level + "," + level + "," + level + "," + level +
                                             "," + level + "]");
      o.campaign = campaign;
      o.fieldArt = false;
      o.shippedArt = true;
      BattleFixture f(o);
      ASSERT_TRUE(f.artErrors().empty()) << f.artErrors().front();
      f.step();
      f.scene().destroy(*f.scene().first(ComputerController::kType));  // no one else joins
      Trench& mine = *f.scene().get<Trench>(f.battle().TrenchList.at(1));
      Trench& theirs = *f.scene().get<Trench>(f.battle().TrenchList.at(2));
      ASSERT_EQ(mine.x, 960);
      ASSERT_EQ(theirs.x, 2560);
      mine.owner = mine.lastOwner = kPlayer;
      theirs.owner = theirs.lastOwner = kComputer;
      const bool player = c.side == kPlayer;
      // Ahead of each: the other side's trench, the player's for the computer's vehicle.
      Trench& at = player ? mine : theirs;
      if (!player) mine.owner = mine.lastOwner = kPlayer;
      // A player unit far behind: the computer's artillery waits only while there is one.
      marker(f.scene(), kPlayer, 300, kGround);
      Token& v = vehicle(f, c.code, c.side, player ? 700 : 2900, 1.2);
      f.step(400);
      const double x = v.x;
      f.step(200);
      EXPECT_EQ(v.x, x) << "code " << c.code << " side " << c.side << " campaign " << campaign
                        << " stands";
      EXPECT_GE(v.x, at.x + c.from) << c.code << " side " << c.side << " by its trench";
      EXPECT_LT(v.x, at.x + c.to) << c.code << " side " << c.side << " by its trench";
    }
  }
}

}  // namespace
