// The ground probe's memo against the scene's own precise point tests, and the audit that
// catches a ground change made without ground_changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "battle/battlefield_builder.hpp"
#include "battlefield/field_pieces.hpp"
#include "battlefield/ground_probe.hpp"
#include "support/battle_fixture.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;
using Kind = GroundProbe::Kind;

BattleFixture::Options field() {
  return testing_support::oneLevel(
      R"({"name": "Front", "width": 40, "treeChance": 0.0001, "trenches": [10, 20],
          "water": [14, 15, 16], "brokentrenches": [26]})");
}

const engine::ObjectType& typeOf(Kind kind) {
  return kind == Kind::Trench    ? Trench::kType
         : kind == Kind::Barrier ? Barrier::kType
                                 : Ground::kType;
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

// The ground block whose left edge is at `x`; null where there is none.
Barrier* blockAt(BattleFixture& f, double x) {
  Barrier* block = nullptr;
  f.scene().eachOf<Barrier>(Barrier::kType, [&](Barrier& b) {
    if (!block && b.x == x) block = &b;
  });
  return block;
}

TEST(GroundProbe, ForgetsWhatAChangedPieceCovered) {
  BattleFixture f(field());
  f.step();
  const double groundY = ground_line_y(f.scene().height);
  Barrier* block = blockAt(f, 5 * kBlockPx);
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

// A column first asked far above the ground (an aircraft's probe) keeps its second window for
// the ground line: answers there come from the memo as in the first, and a changed piece is
// forgotten in both.
TEST(GroundProbe, TheSecondWindowAnswersAndForgetsAsTheFirst) {
  BattleFixture f(field());
  f.step();
  const double groundY = ground_line_y(f.scene().height);
  Barrier* block = blockAt(f, 5 * kBlockPx);
  ASSERT_NE(block, nullptr);
  GroundProbe& probe = *f.parts().groundProbe;
  const double x0 = 3 * kBlockPx, x1 = 8 * kBlockPx;
  for (double x = x0; x < x1; x += 0.37)
    for (Kind kind : {Kind::Ground, Kind::Barrier, Kind::Trench})
      EXPECT_FALSE(probe.solid(f.scene(), kind, x, groundY - 150)) << x;
  EXPECT_EQ(disagreements(f, x0, x1), 0);
  const double x = block->x + 10, y = groundY + 5;
  ASSERT_TRUE(probe.solid(f.scene(), Kind::Barrier, x, y));
  f.scene().destroy(*block);
  EXPECT_FALSE(probe.solid(f.scene(), Kind::Barrier, x, y)) << "the memo still had the block";
  EXPECT_EQ(disagreements(f, x0, x1), 0);
  // Beyond both windows the scene answers.
  for (double far : {groundY - 300, groundY + 300})
    EXPECT_EQ(probe.solid(f.scene(), Kind::Ground, x, far),
              f.scene().collisionPoint(x, far, Ground::kType, true) != nullptr);
}

TEST(GroundProbe, APieceOffThePixelGridSendsEveryTestToTheScene) {
  BattleFixture f(field());
  f.step();
  const double groundY = ground_line_y(f.scene().height);
  f.scene().create<Barrier>(45 * kBlockPx + 0.5, groundY - 20);
  EXPECT_FALSE(f.parts().groundProbe->memoising());
  EXPECT_EQ(disagreements(f, 44 * kBlockPx, 47 * kBlockPx), 0);
}

// A piece changed behind the probe's back, the point where that shows, and what the audit
// must name.
struct SilentChange {
  const char* what;
  const engine::ObjectType* type;
  double pieceX;                        // which piece of `type`
  std::function<void(Ground&)> change;  // made without ground_changed
  double x, dy;                         // the point: x, and y from the ground line
  Kind kind;
  const char* named;  // the start of the piece's description
};

const SilentChange kSilentChanges[] = {
    // The memo learnt the air above the block.
    {"a block lifted", &Barrier::kType, 5 * kBlockPx, [](Ground& g) { g.y -= 8; },
     5 * kBlockPx + 10, -4, Kind::Barrier, "Barrier at (160, "},
    // The column index still files the block at its old place.
    {"a block carried past the field's end", &Barrier::kType, 5 * kBlockPx,
     [](Ground& g) { g.x = 45 * kBlockPx; }, 45 * kBlockPx + 10, 5, Kind::Ground,
     "Barrier at (1440, "},
    // The memo learnt the open pit.
    {"a trench given a solid mask", &Trench::kType, 10 * kBlockPx,
     [](Ground& g) { g.mask = g.game().sprite("spr_ground_swamp"); }, 10 * kBlockPx + 30, 5,
     Kind::Trench, "Trench at (320, "},
};

Ground* pieceAt(BattleFixture& f, const engine::ObjectType& type, double x) {
  Ground* found = nullptr;
  f.scene().eachOf<Ground>(type, [&](Ground& g) {
    if (!found && g.x == x) found = &g;
  });
  return found;
}

// The first fault the audit finds over the columns, for every kind, or empty.
std::string firstFault(BattleFixture& f, double x0, double x1) {
  GroundProbe& probe = f.controller().groundProbe;
  const double groundY = ground_line_y(f.scene().height);
  for (Kind kind : {Kind::Ground, Kind::Barrier, Kind::Trench})
    for (double x = x0; x < x1; x += 1.5)
      for (double y = groundY - 30; y < groundY + 40; y += 1.5)
        if (std::string fault = probe.audit(f.scene(), kind, x, y); !fault.empty()) return fault;
  return "";
}

TEST(GroundProbe, AuditNamesTheColumnAndPieceOfAChangeThatSkippedTheCall) {
  for (const SilentChange& c : kSilentChanges) {
    SCOPED_TRACE(c.what);
    BattleFixture f(field());
    f.step();
    GroundProbe& probe = f.controller().groundProbe;
    const double y = ground_line_y(f.scene().height) + c.dy;
    Ground* piece = pieceAt(f, *c.type, c.pieceX);
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(probe.audit(f.scene(), c.kind, c.x, y), "");  // learnt, and right
    ASSERT_EQ(firstFault(f, c.pieceX - kBlockPx, c.pieceX + 3 * kBlockPx), "");

    c.change(*piece);
    const std::string fault = probe.audit(f.scene(), c.kind, c.x, y);
    EXPECT_NE(fault.find("pixel column " + std::to_string(static_cast<int>(std::floor(c.x))) + " "),
              std::string::npos)
        << fault;
    EXPECT_NE(fault.find(c.named), std::string::npos) << fault;

    ground_changed(*piece);  // the same change, announced: the index and the memo agree again
    EXPECT_EQ(probe.audit(f.scene(), c.kind, c.x, y), "");
    EXPECT_EQ(firstFault(f, c.pieceX - kBlockPx, c.pieceX + 3 * kBlockPx), "");
    EXPECT_EQ(firstFault(f, c.x - kBlockPx, c.x + kBlockPx), "");
  }
}

// The game's own changes to the ground each announce themselves: a piece carried off behind
// the probe's back, then changed by the game, is right again at both places.
struct GameChange {
  const char* what;
  const engine::ObjectType* type;
  double pieceX;
  std::function<void(BattleFixture&, Ground&)> change;
};

const GameChange kGameChanges[] = {
    {"levelling a trench", &Trench::kType, 20 * kBlockPx,
     [](BattleFixture&, Ground& g) {
       auto& t = static_cast<Trench&>(g);
       t.owner = kPlayer;
       t.level_trench();
     }},
    {"resetting a trench", &Trench::kType, 20 * kBlockPx,
     [](BattleFixture&, Ground& g) { static_cast<Trench&>(g).reset_trench(); }},
    {"shaping the river banks", &River::kType, 15 * kBlockPx,
     [](BattleFixture& f, Ground&) { river_set_sprites(f.scene()); }},
    {"the biome's art", &Barrier::kType, 5 * kBlockPx,
     [](BattleFixture&, Ground& g) { g.applyBiome(true); }},
};

TEST(GroundProbe, TheGamesOwnChangesToTheGroundAnnounceThemselves) {
  constexpr double kAwayX = 45 * kBlockPx;  // past the field's end, where no piece is
  for (const GameChange& c : kGameChanges) {
    SCOPED_TRACE(c.what);
    BattleFixture f(field());
    f.step();
    Ground* piece = pieceAt(f, *c.type, c.pieceX);
    ASSERT_NE(piece, nullptr);
    auto faults = [&] {
      return firstFault(f, c.pieceX - kBlockPx, c.pieceX + 3 * kBlockPx) +
             firstFault(f, kAwayX - kBlockPx, kAwayX + 3 * kBlockPx);
    };
    ASSERT_EQ(faults(), "");
    piece->x = kAwayX;
    ASSERT_NE(faults(), "") << "the audit missed a piece moved without a word";
    c.change(f, *piece);
    EXPECT_EQ(faults(), "");
  }
}

#if IRONMIRE_GROUND_CHECKS
TEST(GroundProbeDeathTest, CheckedBuildsStopAtAProbeAnswerThatDisagreesWithTheScene) {
  EXPECT_DEATH(
      {
        BattleFixture f(field());
        f.step();
        GroundProbe& probe = f.controller().groundProbe;
        const double groundY = ground_line_y(f.scene().height);
        Ground* block = pieceAt(f, Barrier::kType, 5 * kBlockPx);
        if (!block || probe.solid(f.scene(), Kind::Barrier, 170, groundY - 4)) return;
        block->y -= 8;
        probe.solid(f.scene(), Kind::Barrier, 170, groundY - 4);
      },
      "pixel column 170 .*Barrier at \\(160, .*changed since its last ground_changed");
}
#endif

}  // namespace
