// The reward systems as a battle runs them: power-ups bought one after another from points
// banked by kills, the multiplier's decay on both sides, the crate drop's timer, and the
// player's multiplier badge.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "battle/computer_controller.hpp"
#include "battle/left_controller.hpp"
#include "battle/multiplier_badge.hpp"
#include "battlefield/crate.hpp"
#include "engine/backend/headless/headless_platform.hpp"
#include "presentation/messages.hpp"
#include "support/battle_fixture.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

// Runs the reward rules for the player and the computer through the same code, reaching each
// side's points with sideOf, so that a difference between the sides has to be written out as an
// expectation. Tests plant state in the battle or wind a timer to 1, then step whole periods taken
// from stepsPerSecond. The badge tests change the player's multiplier and either draw a frame into
// a recording renderer and search its texts, or step the badge and watch its size.
BattleFixture::Options opts() {
  return testing_support::oneLevel(R"({"name": "Q", "width": 80, "trenches": [40]})");
}

// Twenty soldiers of one side destroyed bank 500 points for the other: two power-ups, the
// second starting as the first ends, each for its side's duration, and only the player's
// announced.
TEST(PowerUps, FiveHundredPointsFromKillsBuyTwoPowerUpsInTurn) {
  for (const int side : {kPlayer, kComputer}) {
    BattleFixture f(opts());
    f.step();
    const int lost = side == kPlayer ? kComputer : kPlayer;
    // Each soldier is worth 25, so twenty make 500. They are created and destroyed with no step
    // between, so no fighting can add to the sum.
    for (int i = 0; i < 20; ++i) {
      Token* unit = create_unit(f.scene(), 1, lost, 1200, 448);
      ASSERT_NE(unit, nullptr);
      f.scene().destroy(*unit);
    }
    Battle& b = f.battle();
    // References to the live fields, so each later read sees the current value.
    const double& bonus = b.sideOf(side).bonusPoints;
    const int& immunity = b.sideOf(side).immunity;
    const int& speed = b.sideOf(side).speedBoost;
    ASSERT_EQ(bonus, 500) << side;
    // Discards the sounds made so far, leaving the count at the end to the two purchases alone.
    f.audio().takePlayed();

    f.step();
    ASSERT_EQ(bonus, 250) << side;
    ASSERT_EQ(immunity + speed, 1) << side;
    const int second = f.scene().stepsPerSecond();
    // The computer's speed boost lasts 10 s, every other power-up 5 s. This has to be worked out
    // now, while speed still describes the first purchase; the second may be of the other kind.
    const int firstSteps = (side == kComputer && speed == 1 ? 10 : 5) * second;
    // Starts at 1 because the step that granted the power-up is part of its duration.
    int steps = 1;
    // The limit of 20 s is beyond the longest duration, so a second purchase that never comes ends
    // in a failed check and not in an endless loop.
    while (bonus == 250 && steps < 20 * second) {
      f.step();
      ++steps;
      ASSERT_EQ(immunity + speed, 1) << side << " step " << steps << ": one at a time";
    }
    EXPECT_EQ(bonus, 0) << side;
    EXPECT_EQ(steps, firstSteps + 1) << side << ": the second starts in the step after";
    const int secondSteps = (side == kComputer && speed == 1 ? 10 : 5) * second;
    f.step(secondSteps);
    EXPECT_EQ(immunity + speed, 0) << side << ": nothing left to buy";

    const auto played = f.audio().takePlayed();
    const auto fanfares = std::count(played.begin(), played.end(), "snd_power_up");
    EXPECT_EQ(fanfares, side == kPlayer ? 2 : 0) << side;
  }
}

TEST(Multiplier, DecaysAPointOrAStepEveryThreeSecondsOnBothSides) {
  struct Case {
    int multiplier;
    double points;
    int ticks;
    int multiplierAfter;
    double pointsAfter;
  };
  // In the last case four ticks take 4 points to 0, and the fifth lowers the multiplier from 5 to
  // 4 and refills the counter to 4.
  const Case cases[] = {
      {1, 2, 3, 1, 0},  // the points run out; multiplier 1 is the floor
      {3, 0, 1, 2, 4},  // an empty counter costs a step and refills to 4
      {2, 1, 7, 1, 0},  // 1 -> 0, then a step down to 1 with 4, then 4 ticks to 0, then nothing
      {5, 4, 5, 4, 4},
  };
  for (const int side : {kPlayer, kComputer})
    for (const Case& c : cases) {
      BattleFixture f(opts());
      f.step();
      Battle& b = f.battle();
      int& multiplier = b.sideOf(side).multiplier;
      double& points = b.sideOf(side).multiplierPoints;
      multiplier = c.multiplier;
      points = c.points;
      engine::Instance* commander = side == kPlayer ? f.scene().first(LeftController::kType)
                                                    : f.scene().first(ComputerController::kType);
      // int{} gives both arms of the conditional the same type, whichever class the constant comes
      // from.
      const int decayTimer =
          side == kPlayer ? int{LeftController::kDecay} : int{ComputerController::kDecay};
      ASSERT_NE(commander, nullptr);
      // Between ticks nothing decays: the period is three seconds.
      commander->setTimer(decayTimer, 1);
      f.step();
      // The tick must set its own timer again, here to 90 steps, or the decay would stop after
      // one.
      EXPECT_EQ(commander->timer(decayTimer), 3 * f.scene().stepsPerSecond()) << side;
      // Counts from 1 because the step above was already the first tick: 7 ticks need 6 more
      // periods.
      for (int t = 1; t < c.ticks; ++t) f.step(3 * f.scene().stepsPerSecond());
      EXPECT_EQ(multiplier, c.multiplierAfter)
          << side << " from " << c.multiplier << "/" << c.points;
      EXPECT_EQ(points, c.pointsAfter) << side << " from " << c.multiplier << "/" << c.points;
    }
}

TEST(CrateDrop, EveryTwentySecondsWhileTheBattleIsLiveAnywhereButTheEnds) {
  BattleFixture f(opts());
  // Longer than the 600 steps between drops, so the absence of a crate is due to the battle not
  // being live and not to the time.
  f.step(700);
  EXPECT_EQ(f.scene().count(Crate::kType), 0u) << "none before the battle is live";
  f.battle().CanSpawn = 1;
  f.battle().computer.gold = -1e9;  // the computer buys nothing, so nothing decides the battle
  std::vector<int> drops;
  std::set<double> xs;
  // 1300 steps leave room for two periods of 600; the bound ends the search if the drops do not
  // come.
  for (int step = 0; step < 1300 && drops.size() < 2; ++step) {
    const std::size_t before = f.scene().count(Crate::kType);
    f.step();
    if (f.scene().count(Crate::kType) > before) {
      drops.push_back(step);
      f.scene().eachOf<Crate>(Crate::kType, [&](Crate& c) {
        if (c.y < 0) xs.insert(c.x);  // the new one, still above the screen
      });
    }
  }
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[1] - drops[0], 600);
  for (const double x : xs) {
    EXPECT_GE(x, 100);
    EXPECT_LE(x, f.scene().width - 100);
    EXPECT_EQ(x, static_cast<double>(static_cast<long long>(x))) << "a whole x";
  }
  // Ends the live state by hand. The 700 steps that follow exceed a full period, so a drop timer
  // still at work would show up as one more crate.
  f.battle().CanSpawn = 0;
  const std::size_t now = f.scene().count(Crate::kType);
  f.step(700);
  EXPECT_LE(f.scene().count(Crate::kType), now) << "none once the battle is decided";
}

// Draws the whole game as it stands, without stepping it, so a caller sees exactly the values it
// has just set.
std::vector<engine::RecordingRenderer::TextRecord> drawn(BattleFixture& f) {
  engine::RecordingRenderer r;
  f.game().draw(r);
  return r.texts();
}

TEST(MultiplierBadge, ShowsTheMultiplierAndAMarkPerBankedPoint) {
  struct Case {
    int multiplier;
    double points;
    const char* text;
    std::size_t marks;
  };
  // 3.5 points give three marks: a part of a point is not shown.
  const Case cases[] = {{1, 0, "1x", 0}, {2, 1, "2x", 1}, {3, 3.5, "3x", 3}, {12, 4, "12x", 4}};
  BattleFixture f(opts());
  f.step();
  const double W = f.scene().view.width, H = f.scene().view.height;
  for (const Case& c : cases) {
    f.battle().player.multiplier = c.multiplier;
    f.battle().player.multiplierPoints = c.points;
    // A set, so text drawn more than once at the same height counts as one mark.
    std::set<double> markYs;
    bool number = false;
    for (const auto& t : drawn(f)) {
      if (t.text == "x" && t.x == W - 48 + 32 && t.color == Multiplier::colourOf(c.multiplier))
        markYs.insert(t.y);  // the ink, not its halo
      number |= t.text == c.text && t.x == W - 48 && t.y == H - 40;
    }
    EXPECT_TRUE(number) << c.text << " centred on the badge's point";
    EXPECT_EQ(markYs.size(), c.marks) << c.text;
    if (!markYs.empty()) {
      // The set is sorted, so its first entry is the highest mark on the screen. It stays at H -
      // 49 for one mark or four, which means further marks are added below it.
      EXPECT_EQ(*markYs.begin(), H - 40 - 9) << "the first mark 9 px up";
    }
  }
}

TEST(MultiplierBadge, PulsesBetweenOneAndAHalfAndTwoAndColoursByTheMultiplier) {
  BattleFixture f(opts());
  auto* badge = static_cast<Multiplier*>(f.scene().first(Multiplier::kType));
  ASSERT_NE(badge, nullptr);
  // The controller keeps the badge by id, and it must be this very instance.
  ASSERT_EQ(f.controller().mult, badge->id());
  double low = badge->size, high = badge->size;
  int turns = 0, was = badge->growing;
  for (int i = 0; i < 100; ++i) {
    f.step();
    low = std::min(low, badge->size);
    high = std::max(high, badge->size);
    turns += badge->growing != was ? 1 : 0;
    was = badge->growing;
  }
  // A swing of 0.5 in about ten steps is 0.05 a step, so the tolerance is one step and a little
  // for rounding.
  EXPECT_NEAR(low, 1.5, 0.051);
  EXPECT_NEAR(high, 2, 0.051);
  // 100 steps at about ten each way give some ten turns; 8 leaves slack for where the pulse
  // started.
  EXPECT_GE(turns, 8) << "about ten steps each way";

  struct Shade {
    int multiplier;
    std::uint32_t rgb;
  };
  // 5 and 40 share a colour: the last shade also serves multipliers beyond it.
  for (const Shade s : {Shade{1, 0xFFFF00}, Shade{2, 0x047500}, Shade{3, 0xFF0000},
                        Shade{4, 0xD66E13}, Shade{5, 0x800080}, Shade{40, 0x800080}}) {
    const engine::Color c = Multiplier::colourOf(s.multiplier);
    EXPECT_EQ(c, engine::Color::hex(s.rgb)) << s.multiplier;
  }
}

}  // namespace
