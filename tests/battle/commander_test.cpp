// The player's commander: hotkeys on release, power-ups from banked bonus points, the
// multiplier's step and decay.
#include <gtest/gtest.h>

#include "battle/left_controller.hpp"
#include "support/battle_fixture.hpp"
#include "ui/messages.hpp"
#include "units/infantry.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

BattleFixture::Options opts() {
  BattleFixture::Options o;
  o.mapsJson = testing_support::mapsWith(R"([[{"name": "Q", "width": 60, "trenches": [30]}]])");
  o.fieldArt = true;
  return o;
}

TEST(PlayerCommander, HoldingOneAndReleasingItBuysExactlyOneSoldier) {
  BattleFixture f(opts());
  f.step();
  f.game().input().keyDown(engine::Key::Num1);
  f.step(20);
  EXPECT_EQ(f.scene().count(Soldier::kPlayerType), 0u);
  f.game().input().keyUp(engine::Key::Num1);
  f.step(20);
  EXPECT_EQ(f.scene().count(Soldier::kPlayerType), 1u);
  f.game().input().keyDown(engine::Key::Num8);
  f.game().input().keyUp(engine::Key::Num8);
  f.step();
  EXPECT_EQ(f.scene().count(Flamethrower::kPlayerType), 0u) << "no flamethrower button, no key";
}

TEST(PlayerCommander, BankedPointsBuyOnePowerUpAtATimeAndTheSurplusWaits) {
  BattleFixture f(opts());
  f.step();
  f.battle().PCntBonus = 520;
  f.step();
  EXPECT_EQ(f.battle().PCntBonus, 270);
  EXPECT_EQ(f.battle().PImmunity + f.battle().PSpeed, 1);
  EXPECT_TRUE(f.scene().exists(TextGrow::kType));
  f.step(148);  // 5 s in all, less the step that granted it
  EXPECT_EQ(f.battle().PCntBonus, 270);
  f.step(2);
  EXPECT_EQ(f.battle().PCntBonus, 20) << "the next one starts in the step after the first ends";
}

TEST(PlayerCommander, TheMultiplierStepsUpAtFivePointsAndDecaysEveryThreeSeconds) {
  BattleFixture f(opts());
  f.step();
  f.battle().PCntMultiplier = 7;
  f.step();
  EXPECT_EQ(f.battle().PMultiplier, 2);
  EXPECT_EQ(f.battle().PCntMultiplier, 2);
  f.battle().PMultiplier = 3;
  f.battle().PCntMultiplier = 0;
  auto* left = static_cast<LeftController*>(f.scene().first(LeftController::kType));
  left->setTimer(LeftController::kDecay, 1);
  f.step();
  EXPECT_EQ(f.battle().PMultiplier, 2);
  EXPECT_EQ(f.battle().PCntMultiplier, 4);
  f.step(4 * 90);
  EXPECT_EQ(f.battle().PMultiplier, 2);
  f.step(90);
  EXPECT_EQ(f.battle().PMultiplier, 1) << "15 s after the counter ran out";
}

}  // namespace
