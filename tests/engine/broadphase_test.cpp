// The broad phase: an indexed scene answers every query and raises every collision event as
// the same scene scanned, through motion, creation, destruction and (de)activation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/column_index.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "support/test_game.hpp"

namespace {

using engine::Instance;
using engine::InstanceId;
using engine::ObjectType;
using engine::Rect;
using engine::Scene;
using engine::Sprite;
using engine::Vec2;

constexpr ObjectType kThing{"Thing"};
constexpr ObjectType kGround{"Ground", &kThing};
constexpr ObjectType kRock{"Rock", &kGround};  // first created after the index is set up
constexpr ObjectType kUnit{"Unit", &kThing};
constexpr ObjectType kUnitA{"UnitA", &kUnit};
constexpr ObjectType kUnitB{"UnitB", &kUnit};
constexpr ObjectType kUnitC{"UnitC", &kUnit};     // its first instance comes late
constexpr ObjectType kMarker{"Marker", &kThing};  // never indexed
constexpr ObjectType kProber{"Prober"};

constexpr double kUnitSlackPx = 3;  // per step: 1.5 by speed, 0.5 nudged, 1 of frame growth

struct Art {
  const Sprite* box;
  const Sprite* hill;
  const Sprite* soldier;  // two frames, the second one pixel wider and one taller
};

Art makeArt(engine::SpriteBank& bank) {
  using testing_support::makeImage;
  Art art;
  art.box = &bank.add("bp_box", {makeImage(32, 32, [](int, int) { return true; })}, 16, 16,
                      engine::MaskKind::Box);
  art.hill =
      &bank.add("bp_hill", {makeImage(48, 24, [](int x, int y) { return y >= std::abs(x - 24); })},
                24, 12, engine::MaskKind::Alpha);
  art.soldier =
      &bank.add("bp_soldier",
                {makeImage(14, 20, [](int x, int y) { return x >= 1 && x < 13 && y > 2; }),
                 makeImage(14, 20, [](int x, int y) { return x >= 1 && y > 1; })},
                7, 20, engine::MaskKind::Alpha);
  return art;
}

std::string idOf(const Instance* i) {
  std::string s = "#";
  s += i ? std::to_string(i->id().number()) : "none";
  return s;
}

// One scene with its own random source and transcript; two built alike step alike.
struct World {
  // family: both kinds of unit indexed alike, so nearest-unit questions walk one index over
  // both, and a third of the units fly high above the rest.
  // scanBelow: the units' buckets (and family) are scanned while they hold fewer.
  World(engine::Game& game, const Art& a, bool indexed, bool family = false,
        std::size_t scanBelow = 0)
      : family_(family), scanBelow_(scanBelow), scene(game, "world", 30), art(a), rng(7) {
    build(indexed);
  }

  void build(bool indexed);
  bool family_;
  std::size_t scanBelow_;
  Instance& addGround(const ObjectType& type, double x, double y);
  void addUnit(const ObjectType& type, double x, double y);
  void probe(int queries);
  void mutate();
  Instance* pick(const std::vector<Instance*>& from) {
    if (from.empty()) return nullptr;
    return from[static_cast<std::size_t>(
        rng.wholeUpTo(static_cast<std::int64_t>(from.size()) - 1))];
  }
  Instance* pick(const ObjectType& type) { return pick(scene.all(type)); }

  Scene scene;
  const Art& art;
  engine::Random rng;
  std::vector<std::string> log;
  std::vector<InstanceId> asleep;
};

// kEndStepMovePx: with one index over both kinds, the most a soldier moves in x in its end
// step; kEndStepRisePx, up or down.
constexpr double kEndStepMovePx = 0, kEndStepRisePx = 2;

class Soldier : public Instance {
 public:
  // fragile: destroyed or put to sleep by its own first collision, so the pairs after it are
  // never raised.
  Soldier(World& w, bool fragile) : world_(w), fragile_(fragile) {}
  void onBeginStep() override {
    hspeed = world_.rng.range(-1.5, 1.5);
    vspeed = world_.rng.range(-0.5, 0.5);
  }
  void onStep() override { x += world_.rng.range(-0.5, 0.5); }
  // With one index over both kinds: a question between the end steps' moves, which the index
  // rebuilt at the first of them must answer allowing for the moves in height alone.
  void onEndStep() override {
    if (!world_.family_) return;
    world_.log.push_back("end " + idOf(this) + " " + idOf(scene().nearest(x, y, kUnit, this)));
    x += world_.rng.range(-kEndStepMovePx, kEndStepMovePx);
    y += world_.rng.range(-kEndStepRisePx, kEndStepRisePx);
  }
  void onCollision(const ObjectType& with, Instance& other) override {
    std::string& entry = world_.log.emplace_back("hit ");
    entry += idOf(this);
    entry += ' ';
    entry += with.name();
    entry += ' ';
    entry += idOf(&other);
    if (!fragile_) return;
    if (world_.rng.wholeUpTo(1) == 0) {
      scene().destroy(*this);
    } else {
      scene().deactivate(*this);
      world_.asleep.push_back(id());
    }
  }

 private:
  World& world_;
  bool fragile_;
};

// Queries at the start of the step (building the mobile index before anything moved) and at
// its end (after the motion, the changes and the collision events).
class Prober : public Instance {
 public:
  explicit Prober(World& w) : world_(w) {}
  void onBeginStep() override { world_.probe(30); }
  void onStep() override { world_.mutate(); }
  void onEndStep() override { world_.probe(100); }

 private:
  World& world_;
};

Instance& World::addGround(const ObjectType& type, double x, double y) {
  Instance& g = scene.create<Instance>(type, x, y);
  g.sprite = rng.wholeUpTo(2) == 0 ? art.hill : art.box;
  g.imageSpeed = 0;
  g.imageAngle = rng.choose({0.0, 0.0, 0.0, 30.0, 90.0, 180.0, 270.0, 45.5});
  g.imageXScale = rng.choose({1.0, 1.0, -1.0, 1.5, 0.75});
  g.imageYScale = rng.choose({1.0, 1.0, -1.0, 0.5});
  return g;
}

void World::addUnit(const ObjectType& type, double x, double y) {
  Soldier& u = scene.create<Soldier>(type, x, y, *this, rng.wholeUpTo(3) == 0);
  u.sprite = art.soldier;
  if (rng.wholeUpTo(3) == 0) u.imageAngle = 20;
  // A few register collisions, so the scanned scene stays quick.
  if (rng.wholeUpTo(7) != 0) return;
  if (&type == &kUnitA) {
    u.collideWith(kGround);
    u.collideWith(kUnitB);
  } else {
    u.collideWith(kThing);
  }
}

void World::build(bool indexed) {
  if (indexed) scene.indexColumns(kGround, 32, 0, false);
  for (int i = 0; i < 2500; ++i) addGround(kGround, i * 3.2 + rng.range(0, 3), rng.range(520, 680));
  for (int i = 0; i < 400; ++i) {
    const bool high = family_ && i % 3 == 0;
    addUnit(i % 2 ? kUnitB : kUnitA, rng.range(0, 8000),
            high ? rng.range(280, 320) : rng.range(480, 620));
  }
  for (int i = 0; i < 30; ++i) {
    Instance& m = scene.create<Instance>(kMarker, rng.range(0, 8000), rng.range(450, 700));
    m.sprite = art.box;
  }
  if (indexed) {
    engine::ColumnConfig units;
    units.cellPx = 24;
    units.slackPx = kUnitSlackPx;
    units.mobile = true;
    units.slackYPx = kUnitSlackPx;
    units.scanBelow = scanBelow_;
    if (family_) {
      // Only heights change in the end step: no slack there for positions in x.
      units.endStepSlackPx = kUnitSlackPx;
      units.endStepMoveSlackPx = kEndStepMovePx;
      units.endStepSlackYPx = kEndStepRisePx;
    }
    scene.indexColumns(kUnit, units);
    if (!family_) scene.indexColumns(kUnitB, 16, kUnitSlackPx, true);  // the most derived wins
  }
  scene.create<Prober>(kProber, 0, 0, *this);
  scene.start();
}

void World::mutate() {
  const std::uint64_t step = scene.stepCount();
  for (int i = 0; i < 3; ++i)
    if (Instance* g = pick(kGround)) scene.destroy(*g);
  // Soldiers come and go only every third step: the other steps rebuild for the motion alone.
  const bool unitChanges = step % 3 == 0;
  for (int i = 0; unitChanges && i < 2; ++i)
    if (Instance* u = pick(kUnit)) scene.destroy(*u);
  // Now and then more creations than the index leaves to a scan within the step.
  const int newGround = step % 7 == 3 ? 400 : 4;
  for (int i = 0; i < newGround; ++i) addGround(kGround, rng.range(0, 8000), rng.range(520, 680));
  if (step >= 3)
    for (int i = 0; i < 5; ++i) addGround(kRock, rng.range(0, 8000), rng.range(520, 680));
  for (int i = 0; unitChanges && i < 2; ++i)
    addUnit(rng.wholeUpTo(1) ? kUnitA : kUnitB, rng.range(0, 8000), rng.range(480, 620));
  // With one index over both kinds: more new units each step, high and low, for the questions
  // of the end step to find among the ones the index has not taken yet.
  for (int i = 0; family_ && i < 12; ++i)
    addUnit(rng.wholeUpTo(1) ? kUnitA : kUnitB, rng.range(0, 8000),
            rng.wholeUpTo(2) == 0 ? rng.range(280, 320) : rng.range(480, 620));

  for (int i = 0; unitChanges && i < 2; ++i) {
    if (Instance* u = pick(kUnit)) {
      scene.deactivate(*u);
      asleep.push_back(u->id());
    }
  }
  if (Instance* g = pick(kGround)) {
    scene.deactivate(*g);
    asleep.push_back(g->id());
  }
  // Wake one, after moving it far while it took no part in queries.
  if (asleep.size() > 4) {
    const std::size_t k = static_cast<std::size_t>(rng.wholeUpTo(3));
    if (Instance* i = scene.findEvenInactive(asleep[k])) {
      i->x += rng.range(-300, 300);
      scene.activate(i->id());
    }
    asleep.erase(asleep.begin() + static_cast<std::ptrdiff_t>(k));
  }
  if (step % 2 == 0) {
    if (Instance* g = pick(kGround)) {
      g->x += rng.range(-300, 300);
      scene.invalidateIndex(kGround);
    }
  }
}

void World::probe(int queries) {
  static constexpr const ObjectType* kTypes[] = {&kThing, &kGround, &kRock,  &kUnit,
                                                 &kUnitA, &kUnitB,  &kMarker};
  // Whole pixels now and then, so edges are probed exactly.
  auto coord = [&](double lo, double hi) {
    const double v = rng.range(lo, hi);
    return rng.wholeUpTo(3) == 0 ? std::floor(v) : v;
  };
  const std::vector<Instance*> things = scene.all(kThing), units = scene.all(kUnit);
  // With one index over both kinds: nearest units from the sky to the ground, and whether any
  // lies within a few pixels.
  for (int q = 0; family_ && q < queries / 2; ++q) {
    const double px = rng.range(-100, 8100), py = rng.range(250, 720);
    log.push_back("nearest unit " + idOf(scene.nearest(px, py, kUnit)));
    const double within = rng.range(0, 40);
    log.push_back(scene.anyWithin(px, py, kUnit, within) ? "a unit within" : "no unit within");
  }
  for (int q = 0; q < queries; ++q) {
    const ObjectType& type = *rng.choose(std::span(kTypes));
    const double px = coord(-100, 8100), py = coord(440, 720);
    const bool precise = rng.wholeUpTo(1) == 0;
    const Instance* notMe = rng.wholeUpTo(3) == 0 ? pick(things) : nullptr;
    std::string& entry = log.emplace_back(type.name());
    auto answer = [&](const char* kind, const Instance* hit) {
      entry += kind;
      entry += idOf(hit);
    };
    switch (rng.wholeUpTo(7)) {
      case 0:
        answer(" point ", scene.collisionPoint(px, py, type, precise, notMe));
        answer(" scanned ", scene.collisionPointScanned(px, py, type, precise, notMe));
        break;
      case 1: {
        const Rect r{px, py, px + coord(0, 120), py + coord(0, 80)};
        answer(" rect ", scene.collisionRectangle(r, type, precise, notMe));
        entry += " all";
        for (Instance* i : scene.collisionRectangleAll(r, type, precise, notMe)) answer(" ", i);
        break;
      }
      case 2: {
        const double spanPx = rng.wholeUpTo(9) == 0 ? 6000 : 300;
        const Vec2 a{px, py}, b{px + rng.range(-spanPx, spanPx), py + rng.range(-100, 100)};
        answer(" line ", scene.collisionLine(a, b, type, precise, notMe));
        break;
      }
      case 3:
        answer(" at ", scene.instanceAt(px, py, type));
        break;
      case 4:
        answer(" nearest ", scene.nearest(px, py, type, notMe));
        break;
      case 5: {
        // Now and then exactly as far as the nearest: strictly nearer is asked.
        const Instance* nearest = scene.nearest(px, py, type, notMe);
        const double within = nearest && rng.wholeUpTo(2) == 0
                                  ? std::hypot(nearest->x - px, nearest->y - py)
                                  : coord(0, 150);
        const bool any = scene.anyWithin(px, py, type, within, notMe);
        entry += any ? " any within" : " none within";
        bool nearer = false;  // by its definition
        for (const Instance* i : scene.all(type)) {
          const double dx = i->x - px, dy = i->y - py;
          nearer = nearer || (i != notMe && dx * dx + dy * dy < within * within);
        }
        EXPECT_EQ(any, nearer) << entry << " within " << within;
        break;
      }
      default:
        if (Instance* self = pick(units)) {
          const double atX = self->x + rng.range(-40, 40), atY = self->y + rng.range(-40, 40);
          answer(" meet ", scene.placeMeeting(*self, atX, atY, type));
        }
        break;
    }
  }
}

// Empty when the transcripts agree, else where they part.
std::string difference(const std::vector<std::string>& indexed,
                       const std::vector<std::string>& scanned) {
  const std::size_t n = std::min(indexed.size(), scanned.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (indexed[i] != scanned[i])
      return "entry " + std::to_string(i) + ": indexed '" + indexed[i] + "', scanned '" +
             scanned[i] + "'";
  }
  if (indexed.size() != scanned.size())
    return "lengths " + std::to_string(indexed.size()) + " and " + std::to_string(scanned.size());
  return "";
}

class BroadphaseTest : public ::testing::Test {
 protected:
  testing_support::Platform platform;
  testing_support::TestGame game{platform};
  engine::Input input;
};

TEST_F(BroadphaseTest, IndexedSceneAnswersAsTheScannedOne) {
  const Art art = makeArt(platform.sprites);
  World indexed(game, art, true), scanned(game, art, false);
  for (int step = 0; step < 16; ++step) {
    indexed.scene.step(input);
    scanned.scene.step(input);
    indexed.probe(40);  // between steps, after the frames advanced
    scanned.probe(40);
    ASSERT_EQ(difference(indexed.log, scanned.log), "") << "step " << step;
    ASSERT_GT(indexed.log.size(), 170u);
    indexed.log.clear();
    scanned.log.clear();
  }
}

// Buckets, then the family over them, grow past the size below which they are scanned: the
// answers stay those of the scanned scene, before, across and after the change.
TEST_F(BroadphaseTest, BucketsGrowingPastTheirScanSizeAnswerAsTheScannedScene) {
  const Art art = makeArt(platform.sprites);
  for (const std::size_t scanBelow : {240u, 480u}) {
    World indexed(game, art, true, true, scanBelow), scanned(game, art, false, true);
    bool below = false, above = false;
    for (int step = 0; step < 16; ++step) {
      const std::size_t size = indexed.scene.count(scanBelow < 400 ? kUnitA : kUnit);
      (size < scanBelow ? below : above) = true;
      indexed.scene.step(input);
      scanned.scene.step(input);
      indexed.probe(40);
      scanned.probe(40);
      ASSERT_EQ(difference(indexed.log, scanned.log), "") << scanBelow << ", step " << step;
      indexed.log.clear();
      scanned.log.clear();
    }
    EXPECT_TRUE(below && above) << scanBelow;
  }
}

TEST_F(BroadphaseTest, OneIndexOverKindsAndHeightsAnswersAsTheScannedScene) {
  const Art art = makeArt(platform.sprites);
  World indexed(game, art, true, true), scanned(game, art, false, true);
  for (int step = 0; step < 16; ++step) {
    indexed.scene.step(input);
    scanned.scene.step(input);
    indexed.probe(40);
    scanned.probe(40);
    ASSERT_EQ(difference(indexed.log, scanned.log), "") << "step " << step;
    indexed.log.clear();
    scanned.log.clear();
  }
}

// A row of 32 px boxes at x = 0, 32, 64, ... (centred), indexed as static ground, and a few
// soldiers indexed as mobile with kUnitSlackPx.
class BroadphaseCaseTest : public BroadphaseTest {
 protected:
  void SetUp() override {
    art = makeArt(platform.sprites);
    scene.indexColumns(kGround, 32, 0, false);
    scene.indexColumns(kUnit, 8, kUnitSlackPx, true);
    for (int i = 0; i < 20; ++i) ground.push_back(&box(kGround, i * 32.0, 600));
    scene.start();
  }
  Instance& box(const ObjectType& type, double x, double y) {
    Instance& i = scene.create<Instance>(type, x, y);
    i.sprite = art.box;
    return i;
  }

  Art art{};
  Scene scene{game, "cases", 30};
  std::vector<Instance*> ground;
};

TEST_F(BroadphaseCaseTest, InstanceCreatedAfterTheBuildIsFound) {
  Instance& first = box(kUnitA, 2500, 600);
  scene.step(input);
  ASSERT_EQ(scene.collisionPoint(0, 600, kGround, false), ground[0]);  // builds the indexes
  ASSERT_EQ(scene.nearest(2900, 600, kUnit), &first);
  Instance& late = box(kGround, 2000, 600);
  Instance& unit = box(kUnitA, 3000, 600);
  EXPECT_EQ(scene.collisionPoint(2000, 600, kGround, true), &late);
  EXPECT_EQ(scene.nearest(2100, 0, kGround), &late);
  EXPECT_EQ(scene.collisionRectangleAll({0, 590, 2100, 610}, kGround, false).back(), &late);
  EXPECT_EQ(scene.collisionPoint(3000, 600, kThing, false), &unit);
  EXPECT_EQ(scene.nearest(2900, 600, kUnit), &unit);
}

TEST_F(BroadphaseCaseTest, DestroyedAndInactiveInstancesAreNeverReturned) {
  ASSERT_EQ(scene.nearest(64, 600, kGround), ground[2]);
  scene.destroy(*ground[2]);
  EXPECT_EQ(scene.collisionPoint(64, 600, kGround, false), nullptr);
  EXPECT_EQ(scene.nearest(64, 600, kGround), ground[1]);  // a tie at 32 px: the earlier one
  scene.step(input);                                      // reclaims the destroyed one
  EXPECT_EQ(scene.nearest(64, 600, kGround), ground[1]);

  scene.deactivate(*ground[5]);
  EXPECT_EQ(scene.collisionPoint(160, 600, kGround, false), nullptr);
  EXPECT_EQ(scene.nearest(160, 600, kGround), ground[4]);
  // Moved while inactive, then woken: found where it is now.
  ground[5]->x = 5000;
  scene.activate(ground[5]->id());
  EXPECT_EQ(scene.collisionPoint(5000, 600, kGround, false), ground[5]);
  EXPECT_EQ(scene.collisionPoint(160, 600, kGround, false), nullptr);
}

TEST_F(BroadphaseCaseTest, StaticIndexSeesAMovedInstanceAfterInvalidate) {
  ASSERT_EQ(scene.collisionPoint(96, 600, kGround, false), ground[3]);
  ground[3]->x = 4000;
  scene.step(input);
  // Motion alone does not rebuild a static index: it is what answers here.
  EXPECT_EQ(scene.collisionPoint(4000, 600, kGround, false), nullptr);
  scene.invalidateIndex(kThing);  // through an ancestor of the indexed type
  EXPECT_EQ(scene.collisionPoint(4000, 600, kGround, false), ground[3]);
  EXPECT_EQ(scene.collisionPoint(96, 600, kGround, false), nullptr);
  EXPECT_EQ(scene.nearest(3000, 600, kGround), ground[3]);
}

TEST_F(BroadphaseCaseTest, OneInstanceMarksOnlyTheIndexHoldingItStale) {
  ASSERT_EQ(scene.collisionPoint(96, 600, kGround, false), ground[3]);  // builds the index
  ground[3]->x = 4000;
  scene.step(input);
  ASSERT_EQ(scene.collisionPoint(4000, 600, kGround, true), nullptr);  // stale
  // The scan looks past the stale index.
  EXPECT_EQ(scene.collisionPointScanned(4000, 600, kGround, true), ground[3]);
  EXPECT_EQ(scene.collisionPointScanned(4000, 600, kThing, false), ground[3]);
  EXPECT_EQ(scene.collisionPointScanned(4000, 600, kGround, true, ground[3]), nullptr);
  EXPECT_EQ(scene.collisionPointScanned(96, 600, kGround, true), nullptr);

  scene.invalidateIndex(*ground[3]);
  EXPECT_EQ(scene.collisionPoint(4000, 600, kGround, true), ground[3]);
  EXPECT_EQ(scene.collisionPoint(96, 600, kGround, true), nullptr);

  // One created since the build, moved and named: still found, by the scan of new ones.
  Instance& late = box(kGround, 5000, 600);
  late.x = 6000;
  scene.invalidateIndex(late);
  EXPECT_EQ(scene.collisionPoint(6000, 600, kGround, true), &late);
  // A destroyed one has nothing to mark.
  scene.destroy(*ground[4]);
  scene.invalidateIndex(*ground[4]);
  EXPECT_EQ(scene.collisionPoint(128, 600, kGround, true), nullptr);
  EXPECT_EQ(scene.collisionPointScanned(128, 600, kGround, true), nullptr);
}

TEST_F(BroadphaseCaseTest, MobileInstanceMovingUpToTheSlackIsStillFound) {
  // The UnitB bucket's 8 px columns start at 484; b's box [1092.5, 1124.5) starts in the
  // column from 1092.
  Instance& a = box(kUnitA, 1000, 300);
  Instance& b = box(kUnitB, 1108.5, 300);
  box(kUnitA, 1500, 300);
  box(kUnitB, 500, 300);
  box(kUnitB, 1500, 300);
  scene.step(input);
  ASSERT_EQ(scene.nearest(1052, 300, kUnit), &a);  // builds the indexes for this step
  // Within the step both move left by the slack: b's box now starts in the column before.
  a.x -= kUnitSlackPx;
  b.x -= kUnitSlackPx;
  EXPECT_EQ(scene.nearest(1052, 300, kUnit), &b);  // 53.5 px against a's 55
  EXPECT_EQ(scene.collisionPoint(1090, 300, kUnit, false), &b);
  EXPECT_EQ(scene.collisionPoint(1090, 300, kUnit, true), &b);
  EXPECT_EQ(scene.collisionLine({1090, 250}, {1090, 350}, kUnit, false), &b);
  EXPECT_EQ(scene.collisionRectangleAll({1089.6, 290, 1090.4, 310}, kUnit, false),
            std::vector<Instance*>{&b});
  // Step after step at the slack: each step's first query rebuilds.
  b.hspeed = kUnitSlackPx;
  for (int step = 0; step < 20; ++step) {
    scene.step(input);
    ASSERT_EQ(scene.collisionPoint(b.x, 300, kUnitB, false), &b) << "step " << step;
  }
}

TEST_F(BroadphaseCaseTest, ABoxGrowingWithinTheSlackIsFoundAtItsNewEdgesWhereHeightsHold) {
  // Heights held: the index keeps away questions above and below a unit's box as it stood,
  // but a box may still grow by the slack through its picture, in height as in width.
  engine::ColumnConfig held;
  held.cellPx = 8;
  held.slackPx = kUnitSlackPx;
  held.mobile = true;
  held.slackYPx = 0;
  scene.indexColumns(kUnitB, held);
  Instance& b = box(kUnitB, 1000, 300);  // [984, 1016) x [284, 316)
  Instance& high = box(kUnitB, 1000, 200);
  scene.step(input);
  ASSERT_EQ(scene.collisionPoint(1000, 300, kUnitB, false), &b);  // builds the index
  EXPECT_EQ(scene.collisionPoint(1000, 200, kUnitB, false), &high);
  EXPECT_EQ(scene.collisionPoint(1000, 250, kUnitB, false), nullptr);
  b.imageXScale = b.imageYScale = 1.15;  // 2.4 px more on every side
  for (const Vec2 p : {Vec2{1000, 282}, Vec2{1000, 317.5}, Vec2{982, 300}, Vec2{1017.5, 300}}) {
    EXPECT_EQ(scene.collisionPoint(p.x, p.y, kUnitB, true), &b) << p.x << ", " << p.y;
    EXPECT_TRUE(scene.collisionRectangleAny({p.x, p.y, p.x + 0.25, p.y + 0.25}, kUnitB, false))
        << p.x << ", " << p.y;
  }
  EXPECT_EQ(scene.collisionLine({1000, 250}, {1000, 283}, kUnitB, true), &b);
}

// An index of positions alone walks the same instances as a full one, nearest in x first,
// and offers nothing to box queries.
TEST_F(BroadphaseCaseTest, AnIndexOfPositionsWalksAsAFullOneAndOffersNoBoxes) {
  std::vector<Instance*> units;
  for (int i = 0; i < 12; ++i)
    units.push_back(&box(kUnitA, 90.0 * i + 7 * (i % 3), 300 - 40 * (i % 4)));
  engine::ColumnConfig config;
  config.cellPx = 8;
  config.slackPx = kUnitSlackPx;
  config.mobile = true;
  config.slackYPx = 1;
  engine::ColumnIndex full(config), positions(config);
  full.build(units, 1, kUnitSlackPx, 0.5);
  positions.buildPositions(units, 1, kUnitSlackPx, 0.5);
  for (double py : {290.0, 100.0}) {
    for (double px : {-50.0, 0.0, 333.0, 512.5, 1200.0}) {
      for (double bound : {40.0, 200.0, 1e9}) {
        auto walk = [&](const engine::ColumnIndex& index) {
          std::vector<Instance*> seen;
          double best = bound * bound;
          index.visitNear(px, py, best, [&](Instance& i) {
            seen.push_back(&i);
            const double dx = i.x - px, dy = i.y - py;
            best = std::min(best, dx * dx + dy * dy);
            return best;
          });
          return seen;
        };
        EXPECT_EQ(walk(positions), walk(full)) << px << ", " << py << " within " << bound;
      }
    }
  }
  std::vector<Instance*> found;
  positions.collect({-1e6, -1e6, 1e6, 1e6}, found);
  EXPECT_TRUE(found.empty());
  EXPECT_FALSE(positions.visitIn({-1e6, -1e6, 1e6, 1e6}, [](Instance&) { return true; }));
  full.collect({-1e6, -1e6, 1e6, 1e6}, found);
  EXPECT_EQ(found.size(), units.size());
}

// The nearest walk over a family of buckets follows the family's changes within a step: a
// bucket that joins it, and a bucket whose index is set up anew, unlike the others' (the walk
// then goes bucket by bucket), and again like them.
TEST_F(BroadphaseCaseTest, TheNearestOverAFamilyFollowsBucketsJoiningAndIndexesChanging) {
  Instance& a = box(kUnitA, 1000, 300);
  Instance& b = box(kUnitB, 1200, 300);
  scene.step(input);
  ASSERT_EQ(scene.nearest(1110, 300, kUnit), &b);  // the family is built
  Instance& c = box(kUnitC, 1120, 300);
  EXPECT_EQ(scene.nearest(1110, 300, kUnit), &c);
  scene.indexColumns(kUnitB, 64, kUnitSlackPx, false);
  b.x = 1112;
  scene.invalidateIndex(b);
  EXPECT_EQ(scene.nearest(1110, 300, kUnit), &b);
  scene.indexColumns(kUnitB, 8, kUnitSlackPx, true);
  b.x = 1300;
  EXPECT_EQ(scene.nearest(1110, 300, kUnit), &c);
  c.x = 2000;
  scene.step(input);
  EXPECT_EQ(scene.nearest(1110, 300, kUnit), &a);
}

}  // namespace
