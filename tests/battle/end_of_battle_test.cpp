// Ending a battle: a win's progress is saved whichever button is used, a loss saves nothing,
// "Continue" opens the next level, and the last level of a campaign leads to the menu.
#include <gtest/gtest.h>

#include "shell/settings.hpp"
#include "support/battle_fixture.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

BattleFixture::Options opts(int level) {
  const std::string l = R"({"name": "L", "width": 60, "trenches": [30]})";
  BattleFixture::Options o;
  o.mapsJson = testing_support::mapsWith("[[" + l + "," + l + "," + l + "]]");
  o.level = level;
  return o;
}

TEST(EndOfBattle, AWinSavesProgressWithEitherButtonALossNever) {
  struct Case {
    int winner;
    bool toMenu;
    int level;
    int stored;
    const char* scene;
  };
  const Case cases[] = {
      {kPlayer, false, 0, 1, kSceneBattle},
      {kPlayer, true, 0, 1, kSceneMainMenu},
      {kComputer, true, 0, 0, kSceneMainMenu},
      {kPlayer, false, 2, 3, kSceneMainMenu},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts(c.level));
    f.step();
    BattleController& ctl = f.controller();
    f.battle().flow.winner = c.winner;
    f.battle().flow.gameOver = 1;
    ctl.finish_level(c.toMenu);
    f.step();
    EXPECT_EQ(load_progress(f.game().folders().save)[0], c.stored) << c.level;
    EXPECT_EQ(f.scene().name(), c.scene);
    if (c.scene == std::string(kSceneBattle)) {
      EXPECT_EQ(f.game().state().Map, c.level + 1);
    }
  }
}

TEST(EndOfBattle, RestartKeepsTheLevelAndSavesNothing) {
  BattleFixture f(opts(1));
  f.step();
  f.battle().flow.winner = kComputer;
  f.controller().restart_level();
  f.step();
  EXPECT_EQ(f.game().state().Map, 1);
  EXPECT_EQ(f.scene().name(), kSceneBattle);
  EXPECT_EQ(load_progress(f.game().folders().save)[0], 0);
}

}  // namespace
