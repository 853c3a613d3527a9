// Scenery: the chance rolls, where trees may stand, what blasts do to trees, corn and bridges,
// engineers' bridges, and the clouds' drift and parallax.
#include <gtest/gtest.h>

#include <cmath>

#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "engine/core/random.hpp"
#include "support/battle_fixture.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;
using testing_support::mapsWith;

// The odds are 1 in (1 + 1/chance), so a chance of 1 succeeds in half of the rolls, not in all of
// them, and 0.1 succeeds once in 11. A chance of 0 has no inverse, which makes it a case of its
// own.
TEST(ChanceRoll, SucceedsOnceInOnePlusTheWholeInverse) {
  struct Case {
    double chance, odds;
  };
  for (const Case c : {Case{1, 1.0 / 2}, Case{0.5, 1.0 / 3}, Case{0.1, 1.0 / 11}, Case{0, 0}}) {
    // A fresh generator with a fixed seed for each case keeps the result repeatable and
    // independent of the order of the cases.
    engine::Random random(7);
    constexpr int kRolls = 60000;
    int hits = 0;
    for (int i = 0; i < kRolls; ++i) hits += chance_roll(random, c.chance) ? 1 : 0;
    // At even odds the share over 60000 rolls spreads by about 0.002, so 0.01 leaves roughly five
    // spreads of room and still tells 1/11 from 1/10 only loosely.
    EXPECT_NEAR(static_cast<double>(hits) / kRolls, c.odds, 0.01) << "chance " << c.chance;
  }
}

// A field crowded with trees, over trenches, a river, a camp and both bunkers.
std::string crowdedField() {
  return mapsWith(R"([[{"name": "Wood", "width": 90, "treeChance": 1, "trenches": [20, 50],
      "water": [30, 31, 32, 60], "barracks": [40], "gunRoost": [70]}]])");
}

TEST(Trees, NoneStandsOverATrenchRiverCampRoostOrBunkerAfterTheFirstStep) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    BattleFixture f({crowdedField(), 0, 0, 1, 1280, 720, seed, true});
    // Proves that the field starts with trees to clear; without it the position checks could pass
    // on a bare field.
    ASSERT_GT(f.scene().count(Tree::kType), 20u);
    f.step(2);
    std::vector<engine::Rect> blocked;
    for (const engine::ObjectType* t : {&Trench::kType, &River::kType})
      f.scene().each(*t, [&](engine::Instance& i) { blocked.push_back(i.bounds()); });
    // These two are given as x ranges rather than read from instances, each 64 px wide. Only left
    // and right matter to the check below; the height merely fills the rectangle.
    for (double campX : {40 * kBlockPx, 70 * kBlockPx})  // the camp and the roost's blocks
      blocked.push_back({campX, 0, campX + 64, 720});
    const double w = f.scene().width;
    int trees = 0;
    f.scene().each(Tree::kType, [&](engine::Instance& tree) {
      ++trees;
      // The 192 px margins at both ends cover the bunkers, which are not in the blocked list.
      EXPECT_GE(tree.x, 192);
      EXPECT_LE(tree.x, w - 192);
      // The range is half-open: a tree exactly at the right edge already stands on free ground.
      for (const engine::Rect& r : blocked)
        EXPECT_FALSE(tree.x >= r.left && tree.x < r.right)
            << "tree at " << tree.x << " seed " << seed;
    });
    EXPECT_GT(trees, 10);
  }
}

TEST(Trees, FrameFollowsHealthAndNeverShowsAShotTreeWhole) {
  struct Case {
    double share;
    int frame;
  };
  // Frame 0 is the whole tree, and damage counts down from 5 to 1, so a share of 0.9 must give 5,
  // not 0. Trees stay on the field with negative health, so shares of 0 and below must hold at
  // frame 1 instead of running back to the whole tree.
  for (const Case c :
       {Case{1, 0}, Case{0.9, 5}, Case{0.5, 3}, Case{0.1, 1}, Case{0, 1}, Case{-0.4, 1}})
    EXPECT_EQ(Tree::damageFrame(c.share, Tree::kFrames), c.frame) << c.share;
}

// Stands in for a blast: a box that hits every piece of scenery it overlaps, every step.
class BlastProbe final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"BlastProbe"};
  void onCreate() override {
    setSprite(game().sprite("spr_bridge_swamp"));  // any box: stretched below
    imageXScale = 6;
    imageYScale = 20;
    visible = false;
    // Registering the shared base type is enough to meet trees, corn and bridges alike.
    collideWith(Scenery::kType);
  }
  // The cast relies on Scenery being the only type registered in onCreate.
  void onCollision(const engine::ObjectType&, engine::Instance& other) override {
    static_cast<Scenery&>(other).hitByBlast();
  }
};

// The extra text lands straight after the trenches entry, so it must be empty or begin with a
// comma, as in ', "water": [20]'. The tiny tree chance, about 1 in 10001 a roll, leaves the field
// to the trees that a test creates itself.
std::string openField(const std::string& extra) {
  return mapsWith(R"([[{"name": "Open", "width": 80, "treeChance": 0.0001, "trenches": [])" +
                  extra + "}]]");
}

TEST(Blasts, ATreeTakesOneHitInThreeSecondsAndIsNeverRemoved) {
  BattleFixture f({openField(""), 0, 0, 1, 1280, 720, 1, true});
  auto& tree = f.scene().create<Tree>(600, f.controller().groundY());
  const int start = tree.currentHealth;
  tree.hitByBlast();
  const int afterOne = tree.currentHealth;
  EXPECT_GE(start - afterOne, 30);
  EXPECT_LE(start - afterOne, 45);
  // A step is 1/30 s, so the cool-down ends after 90 steps. The second hit comes at 89 and must do
  // nothing; the single step further down completes the wait.
  f.step(89);
  tree.hitByBlast();
  EXPECT_EQ(tree.currentHealth, afterOne);
  f.step(1);
  for (int i = 0; i < 12; ++i) {
    tree.hitByBlast();
    f.step(90);
  }
  // Health may fall below zero, yet the tree stays alive and shows its most damaged frame.
  EXPECT_LE(tree.currentHealth, 0);
  EXPECT_TRUE(tree.alive());
  EXPECT_EQ(tree.imageIndex, 1);
}

TEST(Blasts, CornSinksBurnsAndGoesOnTheHitAfterItsHealthIsSpent) {
  BattleFixture f({openField(R"(, "tallGrass": [20])"), 0, 0, 1, 1280, 720, 1, true});
  auto* corn = static_cast<Cornfield*>(f.scene().first(Cornfield::kType));
  ASSERT_NE(corn, nullptr);
  // The id outlives the corn. Once a hit removes it the pointer may no longer be used, so the loop
  // and the last check look the corn up by id first.
  const engine::InstanceId id = corn->id();
  double lastY = corn->drawY;
  // The corn's y lies 64 px above the ground, so the 32 px limit on sinking below is half its
  // height.
  EXPECT_EQ(corn->y, f.controller().groundY() - 64);
  int hits = 0;
  while (f.scene().find(id) && corn->currentHealth > 0) {
    corn->hitByBlast();
    ++hits;
    // It sinks with every hit, down to half its height once its health is spent.
    if (lastY < corn->y + 32) {
      EXPECT_GT(corn->drawY, lastY);
    }
    EXPECT_LE(corn->drawY, corn->y + 32);
    EXPECT_EQ(corn->drawY, std::round(corn->drawY));
    lastY = corn->drawY;
    const double share = static_cast<double>(corn->currentHealth) / corn->maxHealth;
    EXPECT_EQ(corn->burning, share < 0.5);
    corn->hitByBlast();  // inside the cool-down: nothing
    // Waiting out the cool-down makes the next hit count, including the final one after the loop,
    // which must remove the corn.
    f.step(90);
  }
  EXPECT_GE(hits, 2);
  ASSERT_TRUE(f.scene().find(id));
  corn->hitByBlast();
  EXPECT_FALSE(f.scene().find(id));
}

TEST(Blasts, AProbeBlowsAwayTheBridgeAndHitsTreeAndCorn) {
  BattleFixture f({openField(R"(, "water": [20], "bridge": [20], "tallGrass": [21])"), 0, 0, 1,
                   1280, 720, 1, true});
  const double ground = f.controller().groundY();
  auto& tree = f.scene().create<Tree>(680, ground);
  const int treeHealth = tree.currentHealth;
  auto* corn = static_cast<Cornfield*>(f.scene().first(Cornfield::kType));
  const int cornHealth = corn->currentHealth;
  // The river and bridge are at block 20 (x 640), the corn at block 21 and the tree at 680; the
  // stretched box has to overlap them all within a single step.
  auto& probe = f.scene().create<BlastProbe>(630, ground - 200);
  f.step();
  EXPECT_EQ(f.scene().count(Bridge::kType), 0u);
  EXPECT_LT(tree.currentHealth, treeHealth);
  EXPECT_LT(corn->currentHealth, cornHealth);
  f.scene().destroy(probe);
}

TEST(Bridges, EngineersBuildOneIn150StepsOfWorkAndOnlyWhereNoneStands) {
  BattleFixture f({openField(R"(, "water": [20])"), 0, 0, 1, 1280, 720, 1, true});
  auto* river = static_cast<River*>(f.scene().first(River::kType));
  // The second round reuses the same river, so it also shows that work starts again from nothing
  // after a bridge is lost. One engineer needs 150 steps, two need 75.
  for (int engineers : {1, 2}) {
    int steps = 0;
    while (!river->hasBridge()) {
      for (int e = 0; e < engineers; ++e) river->work();
      ++steps;
    }
    EXPECT_EQ(steps, 150 / engineers);
    EXPECT_EQ(river->bridgeCount, 0);
    river->work();
    EXPECT_EQ(river->bridgeCount, 0) << "no work on a bridged river";
    auto* bridge = f.scene().first(Bridge::kType);
    EXPECT_EQ(bridge->x, river->x);
    EXPECT_EQ(bridge->y, river->y);
    // The river must be without a bridge when the next round begins; otherwise its loop would end
    // at once with 0 steps.
    static_cast<Bridge*>(bridge)->hitByBlast();
    f.step();
  }
}

TEST(Clouds, WrapToTheLeftWithANewSpeedAndShiftWithTheView) {
  BattleFixture f({openField(""), 0, 0, 1, 1280, 720, 1, true});
  engine::Scene& s = f.scene();
  ASSERT_EQ(s.count(Cloud::kType), 30u);
  s.view.x = 0;
  s.eachOf<Cloud>(Cloud::kType, [](Cloud& c) { EXPECT_EQ(c.drawX(), c.x); });

  auto* cloud = static_cast<Cloud*>(s.first(Cloud::kType));
  const double scaled = 256 * cloud->widthFactor;
  // Puts the cloud a hair short of the wrap point, so one step of drift carries it over. It must
  // restart at exactly one scaled width left of the field, with no overshoot carried along.
  cloud->x = s.width + scaled - 0.01;
  const double oldSpeed = cloud->moveSpeed;
  f.step();
  EXPECT_EQ(cloud->x, -scaled);
  EXPECT_NE(cloud->moveSpeed, oldSpeed);
  EXPECT_LE(cloud->moveSpeed, cloud->front ? 0.375 : 0.75);

  s.view.x = s.width - s.view.width;
  // The shift is zero with the view at the left end and largest here at the right end, where front
  // clouds and the others follow different formulas.
  const double shift = cloud->front ? s.width / 6 : s.width - 2500;
  EXPECT_DOUBLE_EQ(cloud->drawX(), cloud->x + shift);
}

TEST(Ground, RocksAndFlowersFollowTheirChances) {
  BattleFixture f({mapsWith(R"([[{"name": "Stony", "width": 600, "trenches": [],
                     "rockChance": 1, "flowersChance": 0.5, "treeChance": 0.0001}]])")});
  int blocks = 0, rocks = 0, flowers = 0;
  f.scene().eachOf<Barrier>(Barrier::kType, [&](Barrier& b) {
    ++blocks;
    rocks += b.hasRock;
    flowers += b.hasFlowers;
  });
  // Rocks at chance 1 and flowers at 0.5 follow the same rule as chance_roll, hence 1/2 and 1/3.
  // Over some 600 blocks the rocks' share spreads by about 0.02, well inside 0.07.
  EXPECT_NEAR(static_cast<double>(rocks) / blocks, 0.5, 0.07);
  EXPECT_NEAR(static_cast<double>(flowers) / blocks, 1.0 / 3, 0.07);
  EXPECT_NEAR(static_cast<double>(f.scene().count(Bones::kType)) / (blocks + 2), 1.0 / 7, 0.05);
}

}  // namespace
