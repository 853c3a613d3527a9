// The HUD as drawn: money, clock and level line always; the pause panel's title while paused;
// the end panel's result and figures once the battle is decided.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/backend/headless/headless_platform.hpp"
#include "support/battle_fixture.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

std::vector<std::string> drawnTexts(BattleFixture& f) {
  engine::RecordingRenderer r;
  f.game().draw(r);
  std::vector<std::string> texts;
  for (const auto& t : r.texts()) texts.push_back(t.text);
  return texts;
}

bool has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(BattleHud, MoneyClockAndLevelLineThenPauseAndEndPanels) {
  BattleFixture f(
      {testing_support::mapsWith(R"([[{"name": "Ypres Road", "width": 60, "trenches": [30]}]])")});
  f.step(61);
  f.game().state().DifName = "Normal";
  auto texts = drawnTexts(f);
  EXPECT_TRUE(has(texts, "$700"));
  EXPECT_TRUE(has(texts, "0:02"));
  EXPECT_TRUE(has(texts, "Ypres Road  Normal"));
  EXPECT_FALSE(has(texts, "PAUSED"));

  f.controller().flow.paused = 1;
  texts = drawnTexts(f);
  EXPECT_TRUE(has(texts, "PAUSED"));
  EXPECT_TRUE(has(texts, "$700")) << "the money stays visible over the pause panel";

  BattleController& ctl = f.controller();
  ctl.flow.paused = 0;
  ctl.flow.gameOver = 1;
  ctl.flow.winner = kPlayer;
  f.battle().kills = 7;
  f.battle().Time = "0:59";
  texts = drawnTexts(f);
  for (const char* want : {"You win!!", "Kills: 7", "Deaths: 0", "Time: 0:59"})
    EXPECT_TRUE(has(texts, want)) << want;
  ctl.flow.winner = kComputer;
  EXPECT_TRUE(has(drawnTexts(f), "You lose!!"));
}

TEST(BattleHud, MoneyFarOutOfRangeShowsAtItsBound) {
  BattleFixture f(
      {testing_support::mapsWith(R"([[{"name": "Q", "width": 60, "trenches": [30]}]])")});
  f.step();
  struct Case {
    double money;
    const char* shown;
  };
  const Case cases[] = {
      {1e300, "$999999999999"},
      {-1e300, "$-999999999999"},
      {9.2233720368547758e18, "$999999999999"},
      {1234.99, "$1234"},
      {-0.5, "$-1"},
  };
  for (const Case& c : cases) {
    f.battle().PGold = c.money;
    EXPECT_TRUE(has(drawnTexts(f), c.shown)) << c.money;
  }
}

}  // namespace
