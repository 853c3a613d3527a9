// Aircraft: the biplane's gun, turning at the field's ends, altitude, the blocking queue, contact
// between planes, and the wreck of a plane shot down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "battlefield/field_pieces.hpp"
#include "engine/gfx/renderer.hpp"
#include "support/battle_fixture.hpp"
#include "units/aircraft.hpp"
#include "units/blast.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"
#include "units/shells.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

constexpr int kBiplane = 5, kBomber = 8;

BattleFixture::Options opts() {
  return testing_support::oneLevel(
      R"({"name": "Sky", "width": 100, "treeChance": 0.0001, "trenches": []})");
}

// A battle already under way, so a player's unit starts nothing, and a computer without money.
struct Sky {
  BattleFixture f{opts()};
  Sky() {
    f.step();
    f.battle().CanSpawn = 1;
    f.battle().computer.gold = 0;
  }
  double altitude() { return ground_line_y(f.scene().height) - 200; }
  Aircraft& plane(int code, int side, double x) {
    Token* t = create_unit(f.scene(), code, side, x, altitude());
    EXPECT_NE(t, nullptr);
    return static_cast<Aircraft&>(*t);
  }
  // A standing, silent, all but deathless soldier.
  Token& target(int side, double x) {
    Token& t = *create_unit(f.scene(), 1, side, x, kGroundSpawnY);
    t.startSpeed = 0;
    t.canFire = 0;
    t.startHealth = t.tokenHealth = 1e6;
    return t;
  }
};

void head(Aircraft& p, bool right) {
  p.startSpeed = std::abs(p.startSpeed) * (right ? 1 : -1) * p.ahead();
}

const engine::ObjectType& shellOf(int side) {
  return side == kPlayer ? TankShell::kPlayerType : TankShell::kComputerType;
}

TEST(Biplane, FiresAtTheNearestEnemyWithinRangeAheadOrAnywhereBehindAndFliesOn) {
  struct Case {
    int side;
    bool headingRight;
    double enemyDx;  // from the plane, on the screen
    bool fires;
  };
  const Case cases[] = {
      {kPlayer, true, -300, true},      // behind, in the way it flies too
      {kPlayer, false, -300, true},     // flying home, the enemy ahead of the flight
      {kPlayer, true, -1200, true},     // far behind: every enemy behind counts
      {kComputer, true, 1200, true},    // and for the computer, far behind at larger x
      {kPlayer, false, 1200, false},    // flying home, an enemy far behind the flight: out of range
      {kPlayer, true, 400, true},       // ahead within 450
      {kPlayer, true, 800, false},      // ahead beyond 450 all the while it closes in
      {kComputer, false, 300, true},    // the computer's behind is larger x
      {kComputer, true, 300, true},     // flying home, over the enemy behind
      {kComputer, false, -400, true},   // its ahead within 450
      {kComputer, false, -800, false},  // its ahead beyond 450
  };
  for (const Case& c : cases) {
    Sky sky;
    Aircraft& p = sky.plane(kBiplane, c.side, 1500);
    p.startHealth = p.tokenHealth = 1e6;
    head(p, c.headingRight);
    Token& enemy = sky.target(c.side == kPlayer ? kComputer : kPlayer, 1500 + c.enemyDx);
    sky.f.audio().takePlayed();
    const double speed = std::abs(p.startSpeed);
    std::vector<double> xs;
    for (int i = 0; i < 40; ++i) {
      sky.f.step();
      xs.push_back(p.x);
    }
    const auto played = sky.f.audio().takePlayed();
    const bool gun = std::count(played.begin(), played.end(), "snd_aircraft_gun") > 0;
    EXPECT_EQ(gun, c.fires) << c.side << " " << c.enemyDx << " " << c.headingRight;
    EXPECT_EQ(p.canFire == 0, c.fires);
    if (c.fires) {
      EXPECT_LT(enemy.tokenHealth, 1e6) << "one shot in seven goes wide; seeded";
    }
    // Every step the plane moved its own speed the way it flies, firing or not.
    for (std::size_t i = 1; i < xs.size(); ++i)
      EXPECT_NEAR(xs[i] - xs[i - 1], c.headingRight ? speed : -speed, 1e-9);
  }
}

TEST(Biplane, TheGroundBetweenHidesTheTarget) {
  // A raised bank of earth: the plane far behind and low over it, the enemy beyond.
  Sky sky;
  Aircraft& p = sky.plane(kBiplane, kPlayer, 1500);
  p.startY = p.y = ground_line_y(sky.f.scene().height) + 16;  // inside the ground
  Token& enemy = sky.target(kComputer, 1300);
  sky.f.step(20);
  EXPECT_EQ(p.canFire, 1);
  EXPECT_EQ(enemy.tokenHealth, 1e6);
}

TEST(Aircraft, TurnHalfAWidthBeyondTheEnemysEdgeAndHalfInsideTheirOwn) {
  struct Case {
    int code;
    int side;
    bool headingRight;
    double turnBeyond;  // the x that, once passed, turns the plane; w/2 from an edge
  };
  Sky probe;
  const double width = probe.f.scene().width;
  const Case cases[] = {
      {kBiplane, kPlayer, true, width + 48}, {kBiplane, kPlayer, false, 48},
      {kBiplane, kComputer, false, -48},     {kBiplane, kComputer, true, width - 48},
      {kBomber, kPlayer, true, width + 64},  {kBomber, kPlayer, false, 64},
      {kBomber, kComputer, false, -64},      {kBomber, kComputer, true, width - 64},
  };
  for (const Case& c : cases) {
    Sky sky;
    Aircraft& p = sky.plane(c.code, c.side, c.turnBeyond + (c.headingRight ? -100 : 100));
    p.startHealth = p.tokenHealth = 1e6;
    head(p, c.headingRight);
    const double speed = std::abs(p.startSpeed);
    double extreme = p.x;
    for (int i = 0; i < 200 && p.headingRight() == c.headingRight; ++i) {
      sky.f.step();
      extreme = c.headingRight ? std::max(extreme, p.x) : std::min(extreme, p.x);
    }
    ASSERT_NE(p.headingRight(), c.headingRight) << c.code << " side " << c.side;
    const double past = (extreme - c.turnBeyond) * (c.headingRight ? 1 : -1);
    EXPECT_GT(past, 0) << c.code << " side " << c.side;
    EXPECT_LE(past, speed) << c.code << " side " << c.side;
    EXPECT_EQ(p.imageXScale, c.headingRight ? -1 : 1) << "the art faces the way it flies";
  }
}

TEST(Aircraft, KeepTheirAltitudeAgainstGroundFollowing) {
  for (int code : {kBiplane, kBomber}) {
    for (int side : {kPlayer, kComputer}) {
      Sky sky;
      Aircraft& p = sky.plane(code, side, 1500);
      const double altitude = sky.altitude();
      EXPECT_EQ(p.y, altitude) << "made at its altitude, not on the ground line";
      EXPECT_EQ(p.startY, altitude);
      for (int i = 0; i < 60; ++i) {
        sky.f.step();
        ASSERT_EQ(p.y, altitude) << code << " side " << side << " step " << i;
      }
      EXPECT_EQ(p.flying, 1);
    }
  }
}

TEST(Aircraft, FlyInTheirSidesQueueButHoldNoGroundUnitBack) {
  Sky sky;
  // Two computer planes behind a player soldier in the open: were they ground units, the
  // soldier would stand, the enemy's front ground unit being behind it.
  for (int code : {kBiplane, kBomber}) {
    Aircraft& p = sky.plane(code, kComputer, 900);
    p.startHealth = p.tokenHealth = 1e6;
  }
  Token& soldier = *create_unit(sky.f.scene(), 1, kPlayer, 1200, kGroundSpawnY);
  soldier.canFire = 0;
  soldier.startHealth = soldier.tokenHealth = 1e6;  // the biplane guns it from behind
  const Side& q = sky.f.battle().computer;
  EXPECT_EQ(q.units.size(), 2u);
  EXPECT_EQ(q.groundUnits.size(), 0u);
  const double from = soldier.x;
  sky.f.step(30);
  EXPECT_GT(soldier.x, from + 30);
  sky.f.scene().each(kETokenType, [&](engine::Instance& i) { sky.f.scene().destroy(i); });
  EXPECT_EQ(q.units.size(), 0u);
}

TEST(Aircraft, EnemyPlanesTouchingWearEachOtherDown) {
  struct Case {
    int playerCode, computerCode;
  };
  for (const Case c :
       {Case{kBiplane, kBiplane}, Case{kBomber, kBiplane}, Case{kBiplane, kBomber}}) {
    Sky sky;
    sky.f.battle().flow.paused = 1;  // the planes hold still, the guns hold fire
    Aircraft& mine = sky.plane(c.playerCode, kPlayer, 1500);
    Aircraft& theirs = sky.plane(c.computerCode, kComputer, 1510);
    for (Aircraft* p : {&mine, &theirs}) p->startHealth = p->tokenHealth = 1e6;
    constexpr int kSteps = 3000;
    sky.f.step(kSteps);
    for (const Aircraft* p : {&mine, &theirs}) {
      EXPECT_NEAR((1e6 - p->tokenHealth) / kSteps, 1.2, 0.12) << c.playerCode << c.computerCode;
      EXPECT_EQ(p->x, p == &mine ? 1500 : 1510) << "no flight while paused";
    }
  }
}

TEST(Aircraft, APauseHoldsTheFlightTheGunAndThePropellerAndTheyGoOnAfter) {
  for (int side : {kPlayer, kComputer}) {
    Sky sky;
    Aircraft& p = sky.plane(kBiplane, side, 1500);
    p.startHealth = p.tokenHealth = 1e6;
    sky.target(side == kPlayer ? kComputer : kPlayer, 1500);
    sky.f.step();
    const double propeller = p.imageSpeed;
    ASSERT_GT(propeller, 0);
    sky.f.battle().flow.paused = 1;
    sky.f.audio().takePlayed();
    const double x = p.x;
    sky.f.step(100);
    EXPECT_EQ(p.x, x) << side;
    EXPECT_EQ(p.imageSpeed, 0) << side;
    EXPECT_EQ(p.canFire, 1) << "the shot check waits out the pause";
    const auto played = sky.f.audio().takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_aircraft_gun"), 0);
    sky.f.battle().flow.paused = 0;
    sky.f.step(10);
    EXPECT_NE(p.x, x) << side;
    EXPECT_EQ(p.imageSpeed, propeller) << side;
    EXPECT_EQ(p.canFire, 0) << "it fires again at the enemy below";
  }
}

TEST(Aircraft, TheEngineSoundsForThePlayersPlaneOnlyAndNotTwice) {
  Sky sky;
  sky.f.audio().takePlayed();
  sky.plane(kBiplane, kComputer, 1500);
  sky.plane(kBomber, kComputer, 1500);
  EXPECT_TRUE(sky.f.audio().takePlayed().empty());
  sky.plane(kBiplane, kPlayer, 1500);
  sky.plane(kBomber, kPlayer, 1500);
  EXPECT_EQ(sky.f.audio().takePlayed(), std::vector<std::string>{"snd_aircraft_engine"});
}

// Every blast seen: its id, type and where it was made.
struct BlastLog {
  struct Seen {
    int type;
    double x, y;
    int step;
  };
  std::map<std::uint64_t, Seen> seen;
  void look(engine::Scene& s, int step) {
    s.eachOf<BlastRadius>(BlastRadius::kType, [&](BlastRadius& b) {
      seen.try_emplace(b.id().number(), Seen{b.type, b.x, b.y, step});
    });
  }
};

TEST(BomberPlane, OneBombPer210StepsAndOnlyOnAnEnemyRightBelow) {
  struct Case {
    int side;
    double enemyDx;  // the enemy's x from the bomber's
    int bombs;       // in 700 steps: at the first shot check, then every 210 steps
  };
  const Case cases[] = {
      {kPlayer, -10, 4},
      {kPlayer, 10, 0},  // below, but the computer's front unit must lie at smaller x
      {kPlayer, -200, 0},
      {kComputer, 10, 4},
      {kComputer, -10, 4},  // any live player unit below will do
      {kComputer, 200, 0},
  };
  for (const Case& c : cases) {
    Sky sky;
    Aircraft& bomber = sky.plane(kBomber, c.side, 1500);
    bomber.startSpeed = 1e-9;  // hovers over the spot
    sky.target(c.side == kPlayer ? kComputer : kPlayer, 1500 + c.enemyDx);
    std::set<std::uint64_t> bombs;
    for (int i = 0; i < 700; ++i) {
      sky.f.step();
      sky.f.scene().each(shellOf(c.side),
                         [&](engine::Instance& b) { bombs.insert(b.id().number()); });
    }
    EXPECT_EQ(static_cast<int>(bombs.size()), c.bombs) << c.side << " " << c.enemyDx;
  }
}

TEST(BomberPlane, TheBombDropsStraightDownAndBurstsAboutTwentyStepsLater) {
  struct Case {
    int side;
    bool enemyStays;  // else it leaves the spot at once and the bomb meets the ground
    int fromSteps, toSteps;
  };
  const Case cases[] = {
      {kPlayer, true, 15, 19},
      {kPlayer, false, 19, 22},
      {kComputer, true, 15, 19},
      {kComputer, false, 19, 22},
  };
  for (const Case& c : cases) {
    Sky sky;
    Aircraft& bomber = sky.plane(kBomber, c.side, 1500);
    Token& enemy = sky.target(c.side == kPlayer ? kComputer : kPlayer, 1500);
    engine::Instance* bomb = nullptr;
    for (int i = 0; i < 20 && !bomb; ++i) {
      sky.f.step();
      bomb = sky.f.scene().first(shellOf(c.side));
    }
    ASSERT_NE(bomb, nullptr);
    const double dropX = bomb->x;
    EXPECT_NEAR(dropX, bomber.x, std::abs(bomber.startSpeed) + 1e-9) << "dropped where it flew";
    if (!c.enemyStays) enemy.x += 300;
    const engine::InstanceId id = bomb->id();
    BlastLog log;
    int steps = 0;
    while (sky.f.scene().find(id) && steps < 40) {
      EXPECT_EQ(sky.f.scene().find(id)->x, dropX) << "straight down";
      sky.f.step();
      ++steps;
      log.look(sky.f.scene(), steps);
    }
    EXPECT_GE(steps, c.fromSteps) << c.side << " " << c.enemyStays;
    EXPECT_LE(steps, c.toSteps) << c.side << " " << c.enemyStays;
    ASSERT_EQ(log.seen.size(), 1u);
    const auto& blast = log.seen.begin()->second;
    EXPECT_EQ(blast.type, c.side);
    EXPECT_EQ(blast.x, dropX);
    if (!c.enemyStays) {
      EXPECT_EQ(blast.y, ground_line_y(sky.f.scene().height));
    }
  }
}

// The angle each sprite is drawn at, and nothing else.
class AngleRecorder final : public engine::Renderer {
 public:
  std::vector<double> angles;
  void beginFrame(engine::Color) override {}
  void endFrame() override {}
  void setLayer(const engine::LayerTransform&) override {}
  void setBlend(engine::BlendMode) override {}
  void drawSprite(const engine::Sprite&, double, double, const engine::SpriteDraw& how) override {
    angles.push_back(how.angleDeg);
  }
  void drawSpritePart(const engine::Sprite&, int, const engine::Rect&, double, double, double,
                      double, engine::Color, double) override {}
  void drawRect(const engine::Rect&, engine::Color, double, bool) override {}
  void drawTriangles(const engine::Sprite*, int, std::span<const engine::Vertex>) override {}
  void drawText(double, double, std::string_view, const engine::TextStyle&) override {}
  engine::Vec2 measureText(std::string_view, const engine::TextStyle&) override { return {}; }
  bool beginLightMap(int, int, engine::Color) override { return false; }
  void endLightMap() override {}
  void compositeLightMap(const engine::Rect&) override {}
  void releaseLightMap() override {}
};

// The shell art points its nose along the way it goes: a bomb falls nose down, whichever side
// dropped it, and not flat as the shell it is made from was aimed.
TEST(BomberPlane, TheBombFallsNoseDown) {
  for (const int side : {kPlayer, kComputer}) {
    Sky sky;
    sky.plane(kBomber, side, 1500);
    sky.target(side == kPlayer ? kComputer : kPlayer, 1500);
    engine::Instance* bomb = nullptr;
    for (int i = 0; i < 20 && !bomb; ++i) {
      sky.f.step();
      bomb = sky.f.scene().first(shellOf(side));
    }
    ASSERT_NE(bomb, nullptr);
    sky.f.step(3);
    AngleRecorder r;
    bomb->onDraw(r);
    ASSERT_EQ(r.angles.size(), 1u) << side;
    EXPECT_NEAR(std::fmod(r.angles[0] + 360, 360), 270, 1e-6) << side;
  }
}

TEST(CrashingPlane, FallsOnByItsSpeedAndBurstsIntoThreeBlastsOfItsSide) {
  struct Case {
    int code;
    int side;
    bool headingRight;
    bool paused;  // the wreck falls on through a pause
  };
  const Case cases[] = {
      {kBiplane, kPlayer, true, false},   {kBiplane, kPlayer, false, false},
      {kBomber, kComputer, false, false}, {kBomber, kComputer, true, false},
      {kBiplane, kComputer, false, true}, {kBomber, kPlayer, true, true},
  };
  for (const Case& c : cases) {
    Sky sky;
    Aircraft& p = sky.plane(c.code, c.side, 1500);
    head(p, c.headingRight);
    sky.f.step();
    sky.f.battle().flow.paused = c.paused ? 1 : 0;
    const double speed = std::abs(p.startSpeed) * (c.headingRight ? 1 : -1);
    const double gold =
        c.side == kPlayer ? sky.f.battle().computer.gold : sky.f.battle().player.gold;
    const double shotAtX = p.x;
    const engine::Sprite* plane = p.sprite;
    sky.f.audio().takePlayed();
    p.tokenHealth = 0;
    sky.f.step();
    EXPECT_EQ(sky.f.scene().count(kTokenType), 0u) << "the plane goes at once";
    const double paid =
        (c.side == kPlayer ? sky.f.battle().computer.gold : sky.f.battle().player.gold) - gold;
    EXPECT_EQ(paid, 25) << "half its reward of 50 at multiplier 1";
    const auto played = sky.f.audio().takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_crash"), 1);
    auto* wreck = static_cast<CrashingPlane*>(sky.f.scene().first(CrashingPlane::kType));
    ASSERT_NE(wreck, nullptr);
    EXPECT_NE(wreck->sprite, plane) << "the wreck wears the dying image";
    EXPECT_DOUBLE_EQ(wreck->startSpeed, speed);
    EXPECT_EQ(wreck->owner, c.side);
    EXPECT_EQ(wreck->imageXScale, c.headingRight ? 1 : -1);

    BlastLog log;
    int steps = 0;
    double angle = 0;
    double frame = wreck->imageIndex;
    while (sky.f.scene().exists(CrashingPlane::kType) && steps < 200) {
      angle = wreck->imageAngle;
      ASSERT_GE(wreck->imageIndex, frame) << "the dying art runs once, never over again";
      frame = wreck->imageIndex;
      sky.f.step();
      ++steps;
      log.look(sky.f.scene(), steps);
    }
    EXPECT_GE(steps, 45);
    EXPECT_LE(steps, 80);
    EXPECT_GE(std::abs(angle), steps - 2) << "it spins a degree a step";
    ASSERT_EQ(log.seen.size(), 3u);
    std::vector<double> xs;
    for (const auto& [id, b] : log.seen) {
      EXPECT_EQ(b.type, c.side) << "a player's wreck hurts the computer's units";
      EXPECT_EQ(b.step, steps);
      xs.push_back(b.x);
    }
    std::sort(xs.begin(), xs.end());
    const double w = plane->width;
    EXPECT_NEAR(xs[1] - xs[0], w / 4, 1e-9);
    EXPECT_NEAR(xs[2] - xs[1], w / 4, 1e-9);
    // Carried on by its speed, a step of it for every step it fell.
    EXPECT_NEAR(xs[1], shotAtX + speed * (steps + 1), std::abs(speed) + 1e-9);
  }
}

}  // namespace
