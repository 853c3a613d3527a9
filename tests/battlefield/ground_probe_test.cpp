// The ground probe's memo against the scene's own precise point tests.
#include <gtest/gtest.h>

#include "battlefield/field_pieces.hpp"
#include "battlefield/ground_probe.hpp"
#include "support/battle_fixture.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;
using Kind = GroundProbe::Kind;

BattleFixture::Options field() {
  BattleFixture::Options o;
  o.mapsJson = testing_support::mapsWith(
      R"([[{"name": "Front", "width": 40, "treeChance": 0.0001, "trenches": [10, 20],
            "water": [14, 15, 16], "brokentrenches": [26]}]])");
  o.fieldArt = true;
  return o;
}

const engine::ObjectType& typeOf(Kind kind) {
  return kind == Kind::Trench ? Trench::kType : kind == Kind::Barrier ? Barrier::kType : Ground::kType;
}

// Every kind over a band around the ground line, at fractional points, asked twice: the second
// answer comes from the memo. Each column is first asked at the ground line, where a unit's feet
// are, so its memo window spans the pits and river beds. Returns the number of disagreements.
int disagreements(BattleFixture& f, double x0, double x1) {
  GroundProbe& probe = *f.parts().groundProbe;
  const double groundY = ground_line_y(f.scene().height);
  std::vector<double> ys{groundY};
  for (double y = groundY - 30; y < groundY + 40; y += 0.61) ys.push_back(y);
  int wrong = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (Kind kind : {Kind::Ground, Kind::Barrier, Kind::Trench}) {
      for (double x = x0; x < x1; x += 0.37) {
        for (double y : ys) {
          const bool scene = f.scene().collisionPoint(x, y, typeOf(kind), true) != nullptr;
          if (probe.solid(f.scene(), kind, x, y) != scene) ++wrong;
        }
      }
    }
  }
  return wrong;
}

TEST(GroundProbe, AnswersAsTheSceneDoesOverTrenchesRiversAndBrokenGround) {
  BattleFixture f(field());
  f.step();
  EXPECT_TRUE(f.parts().groundProbe->memoising());
  EXPECT_EQ(disagreements(f, -140, 41 * kBlockPx), 0);
}

TEST(GroundProbe, ForgetsWhatAChangedPieceCovered) {
  BattleFixture f(field());
  f.step();
  const double groundY = ground_line_y(f.scene().height);
  Barrier* block = nullptr;
  f.scene().eachOf<Barrier>(Barrier::kType, [&](Barrier& b) {
    if (!block && b.x == 5 * kBlockPx) block = &b;
  });
  ASSERT_NE(block, nullptr);
  GroundProbe& probe = *f.parts().groundProbe;
  const double x = block->x + 10, y = groundY + 5;
  ASSERT_TRUE(probe.solid(f.scene(), Kind::Barrier, x, y));
  f.scene().destroy(*block);
  EXPECT_FALSE(probe.solid(f.scene(), Kind::Barrier, x, y)) << "the memo still had the block";
  f.scene().create<Barrier>(block->x, groundY);  // the same place, new again
  EXPECT_TRUE(probe.solid(f.scene(), Kind::Barrier, x, y));
  EXPECT_EQ(disagreements(f, 3 * kBlockPx, 8 * kBlockPx), 0);
}

TEST(GroundProbe, APieceOffThePixelGridSendsEveryTestToTheScene) {
  BattleFixture f(field());
  f.step();
  const double groundY = ground_line_y(f.scene().height);
  f.scene().create<Barrier>(45 * kBlockPx + 0.5, groundY - 20);
  EXPECT_FALSE(f.parts().groundProbe->memoising());
  EXPECT_EQ(disagreements(f, 44 * kBlockPx, 47 * kBlockPx), 0);
}

}  // namespace
