// The supply crate: its fall onto the ground and into a trench's pit, the grant three seconds
// after the drop to the owner of the nearest trench at the difficulty's worth, the wait at a
// neutral trench, and the pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "battlefield/crate.hpp"
#include "battlefield/field_pieces.hpp"
#include "presentation/messages.hpp"
#include "support/battle_fixture.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

// A field 60 blocks wide with one neutral trench at blocks 30 and 31 (x 960 to 1024).
BattleFixture::Options opts(int difficulty = 1) {
  BattleFixture::Options o =
      testing_support::oneLevel(R"({"name": "Q", "width": 60, "trenches": [30]})");
  o.difficulty = difficulty;
  return o;
}
constexpr double kTrenchMiddleX = 992;

Trench& middleTrench(BattleFixture& f) {
  Trench* found = nullptr;
  f.scene().eachOf<Trench>(Trench::kType, [&](Trench& t) {
    if (t.x == 960) found = &t;
  });
  EXPECT_NE(found, nullptr);
  return *found;
}

std::vector<const TextPop*> moneyPops(BattleFixture& f) {
  std::vector<const TextPop*> out;
  f.scene().eachOf<TextPop>(TextPop::kType, [&](TextPop& p) {
    if (p.text.rfind("+$", 0) == 0) out.push_back(&p);
  });
  return out;
}

TEST(Crate, FallsStopsWithAThudAndSettlesOnTheSurfaceBelowIt) {
  struct Case {
    double x;
    double restsAtBelowGround;  // where the crate's bottom comes to rest
    const char* where;
  };
  // The stand-in trench's pit floor lies 18 px below the ground line, as the art's does.
  const Case cases[] = {{500, 0, "flat ground"}, {kTrenchMiddleX, 18, "a trench's pit"}};
  for (const Case& c : cases) {
    BattleFixture f(opts());
    f.step();
    f.audio().takePlayed();
    Crate& crate = f.scene().create<Crate>(c.x, -48);
    EXPECT_EQ(crate.imageIndex, Crate::kFalling);
    f.step(20);
    EXPECT_EQ(crate.landed, 0) << c.where;
    EXPECT_GT(crate.vspeed, 5) << c.where << ": it gathers speed as it falls";
    f.step(60);  // down by then, and settled, well before the grant (a neutral trench is nearest)
    ASSERT_TRUE(crate.alive()) << c.where;
    EXPECT_EQ(crate.landed, 1) << c.where;
    EXPECT_EQ(crate.imageIndex, Crate::kLanded) << c.where;
    EXPECT_EQ(crate.vspeed, 0) << c.where;
    const double ground = f.controller().groundY() + c.restsAtBelowGround;
    EXPECT_NEAR(crate.bounds().bottom, ground, 1) << c.where;
    const auto played = f.audio().takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_box_thud"), 1) << c.where;
  }
}

TEST(Crate, GoesThreeSecondsAfterTheDropToTheNearestTrenchsOwnerAtTheDifficultysWorth) {
  struct Case {
    int difficulty;
    int owner;
    double dropY;  // far above: the grant does not wait for the landing
    double player, computer;
    const char* pop;
    engine::Color colour;
  };
  const engine::Color yellow = message_colors::kYellow, darkRed = message_colors::kDarkRed;
  const Case cases[] = {
      {0, kComputer, -48, 0, 50, "+$50", darkRed},   {1, kComputer, -48, 0, 75, "+$75", darkRed},
      {2, kComputer, -48, 0, 150, "+$150", darkRed}, {3, kComputer, -48, 0, 215, "+$215", darkRed},
      {0, kPlayer, -48, 150, 0, "+$150", yellow},    {3, kPlayer, -48, 150, 0, "+$150", yellow},
      {1, kPlayer, -4000, 150, 0, "+$150", yellow},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts(c.difficulty));
    f.step();
    middleTrench(f).owner = c.owner;
    f.step();  // the trench's new owner is paid for it
    const double player = f.battle().player.gold, computer = f.battle().computer.gold;
    Crate& crate = f.scene().create<Crate>(kTrenchMiddleX, c.dropY);
    const engine::InstanceId id = crate.id();
    f.audio().takePlayed();
    f.step(3 * f.scene().stepsPerSecond() - 1);
    ASSERT_NE(f.scene().find(id), nullptr) << c.pop << ": not before three seconds";
    f.step();
    EXPECT_EQ(f.scene().find(id), nullptr) << c.pop;
    EXPECT_EQ(f.battle().player.gold - player, c.player) << c.difficulty << " " << c.owner;
    EXPECT_EQ(f.battle().computer.gold - computer, c.computer) << c.difficulty << " " << c.owner;
    const auto pops = moneyPops(f);
    ASSERT_EQ(pops.size(), 1u) << c.pop;
    EXPECT_EQ(pops[0]->text, c.pop);
    EXPECT_EQ(pops[0]->color, c.colour) << c.pop;
    const auto played = f.audio().takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_crate_caught"), 1) << c.pop;
  }
}

TEST(Crate, AtANeutralTrenchWaitsUntilASideTakesItThenPaysWithinFifteenSteps) {
  for (const int taker : {kPlayer, kComputer}) {
    BattleFixture f(opts());
    f.step();
    const double player = f.battle().player.gold, computer = f.battle().computer.gold;
    const engine::InstanceId id = f.scene().create<Crate>(kTrenchMiddleX, -48).id();
    f.step(40 * f.scene().stepsPerSecond());
    ASSERT_NE(f.scene().find(id), nullptr) << "a neutral trench keeps it on the field";
    EXPECT_EQ(f.battle().player.gold, player);
    EXPECT_EQ(f.battle().computer.gold, computer);
    middleTrench(f).owner = taker;
    int waited = 0;
    while (f.scene().find(id) && waited < 30) {
      f.step();
      ++waited;
    }
    EXPECT_EQ(f.scene().find(id), nullptr) << taker;
    EXPECT_LE(waited, Crate::kRetrySteps) << taker;
    // 200 for the trench taken, and the crate's worth on Normal.
    EXPECT_EQ(f.battle().player.gold - player, taker == kPlayer ? 200 + 150 : 0) << taker;
    EXPECT_EQ(f.battle().computer.gold - computer, taker == kComputer ? 200 + 75 : 0) << taker;
  }
}

TEST(Crate, HangsStillAndHoldsItsGrantWhileTheBattleIsPaused) {
  BattleFixture f(opts());
  f.step();
  middleTrench(f).owner = kPlayer;
  Crate& crate = f.scene().create<Crate>(kTrenchMiddleX, -48);
  const engine::InstanceId id = crate.id();
  f.step(10);
  f.battle().flow.paused = 1;
  f.step();
  const double y = crate.y;
  f.step(300);
  ASSERT_NE(f.scene().find(id), nullptr) << "no grant while paused";
  EXPECT_EQ(crate.y, y);
  f.battle().flow.paused = 0;
  f.step(3);
  EXPECT_GT(crate.y, y + 3) << "it falls on at the speed it had";
  f.step(3 * f.scene().stepsPerSecond());
  EXPECT_EQ(f.scene().find(id), nullptr);
}

TEST(Crate, ItsSoundsAreShipped) {
  std::ifstream file(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "assets" / "sounds.json");
  ASSERT_TRUE(file);
  const nlohmann::json sounds = nlohmann::json::parse(file).at("sounds");
  for (const char* name : {"snd_box_thud", "snd_crate_caught", "snd_power_up"})
    EXPECT_TRUE(sounds.contains(name)) << name;
}

}  // namespace
