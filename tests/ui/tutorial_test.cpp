// The tutorial banner: the guided steps and what completes each, the tip banner's life, which
// banner a level gets, and the texts for desktop and phone.
#include <gtest/gtest.h>

#include "battle/commander_rules.hpp"
#include "core/battle_flow.hpp"
#include "core/control_ids.hpp"
#include "engine/backend/headless/headless_platform.hpp"
#include "presentation/messages.hpp"
#include "support/battle_fixture.hpp"
#include "support/shipped_banners.hpp"
#include "ui/battle_controls.hpp"
#include "ui/tutorial.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"
#include "units/token.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

BattleFixture::Options level(const std::string& extra, bool phone = false) {
  BattleFixture::Options o;
  o.mapsJson = testing_support::mapsWith(
      R"([[{"name": "Drill", "width": 80, "treeChance": 0.0001, "trenches": [20, 40])" + extra +
      "}]]");
  o.fieldArt = true;
  o.phone = phone;
  return o;
}

const Tutorial* banner(BattleFixture& f) {
  return tutorial_banner(f.scene());
}

// The player's bonus meter pays out, as after enough kills.
void earnPowerUp(BattleFixture& f) {
  f.battle().player.bonusPoints = kPowerUpCost;
  power_up_check(f.scene(), kPlayer);
}

void addSoldiers(BattleFixture& f, int n) {
  for (int i = 0; i < n; ++i) create_unit(f.scene(), 1, kPlayer, 100 + 10 * i, 448);
}

TEST(Tutorial, GuidedStepsFollowEachOtherAndCountOnlyWhatHappensWhileShown) {
  BattleFixture f(level(R"(, "tutorial": true, "tip": "never shown")"));
  f.step();
  ASSERT_NE(banner(f), nullptr);
  EXPECT_EQ(banner(f)->type, Tutorial::kGuided) << "the tutorial wins over the tip";
  EXPECT_EQ(f.scene().count(Tutorial::kType), 1u);

  // An advance and a power-up before their steps are shown do not count.
  advance_troops(f.scene());
  earnPowerUp(f);

  // Eight soldiers, but one dies before the eighth arrives: seven alive is not enough.
  addSoldiers(f, 7);
  f.step();
  f.scene().destroy(*f.scene().first(Soldier::kPlayerType));
  addSoldiers(f, 1);
  f.step(2);
  EXPECT_EQ(banner(f)->type, Tutorial::kGuided);
  addSoldiers(f, 1);
  f.step();
  ASSERT_EQ(banner(f)->type, Tutorial::kAdvance);
  EXPECT_EQ(f.scene().count(Tutorial::kType), 1u) << "a step replaces its banner";
  f.step(30);
  EXPECT_EQ(banner(f)->type, Tutorial::kAdvance) << "the early advance did not count";

  advance_troops(f.scene());
  f.step();
  ASSERT_EQ(banner(f)->type, Tutorial::kHold);
  f.step(30);
  EXPECT_EQ(banner(f)->type, Tutorial::kHold) << "the early power-up did not count";

  f.step(300);  // the first power-up has run out
  earnPowerUp(f);
  f.step();
  ASSERT_EQ(banner(f)->type, Tutorial::kWin);
  EXPECT_EQ(banner(f)->text(), "Advance into the enemy base to win");
  f.step(3000);
  ASSERT_NE(banner(f), nullptr) << "the last step stays";
  EXPECT_EQ(banner(f)->type, Tutorial::kWin);
}

TEST(Tutorial, TipBannerKeepsItsLineBreaksForFifteenSeconds) {
  BattleFixture f(level(R"(, "tip": "Press 1 to send a soldier.#Hold the trenches.")"));
  f.step();
  ASSERT_NE(banner(f), nullptr);
  EXPECT_EQ(banner(f)->type, Tutorial::kTipBanner);
  EXPECT_EQ(banner(f)->text(), "Press 1 to send a soldier.#Hold the trenches.");
  const int fifteenSeconds = 15 * f.scene().stepsPerSecond();
  f.step(fifteenSeconds - 2);
  EXPECT_NE(banner(f), nullptr);
  f.step(2);
  EXPECT_EQ(banner(f), nullptr);
}

// The pause panel and the end panel lie where the banner stands: while the battle is paused, and
// once it is decided, won or lost, the banner stays but draws nothing.
TEST(Tutorial, BannerIsNotDrawnOverThePauseOrEndPanel) {
  struct Case {
    const char* what;
    int paused, gameOver, winner;
  };
  const Case cases[] = {{"paused", 1, 0, 0}, {"won", 0, 1, kPlayer}, {"lost", 0, 1, kComputer}};
  for (const char* extra : {R"(, "tutorial": true)", R"(, "tip": "Hold the trenches.")"}) {
    for (const Case& c : cases) {
      BattleFixture f(level(extra));
      f.step();
      ASSERT_NE(banner(f), nullptr) << extra;
      const std::string text = banner(f)->text();
      auto drawnTexts = [&] {
        engine::RecordingRenderer r;
        f.game().draw(r);
        int n = 0;
        for (const auto& t : r.texts()) n += t.text == text;
        return n;
      };
      EXPECT_EQ(drawnTexts(), 1) << extra;
      BattleFlow& flow = f.battle().flow;
      flow.paused = c.paused;
      flow.gameOver = c.gameOver;
      flow.winner = c.winner;
      f.step();
      ASSERT_NE(banner(f), nullptr) << extra << " " << c.what;
      EXPECT_FALSE(banner(f)->shown()) << extra << " " << c.what;
      EXPECT_EQ(drawnTexts(), 0) << extra << " " << c.what;
      if (c.paused == 1) {
        flow.paused = 0;
        f.step();
        EXPECT_EQ(drawnTexts(), 1) << extra << " after the pause";
      }
    }
  }
}

// Every banner the game ships, the guided steps and the levels' tips, stays inside its 64-px box
// on the small, middle and large views: a text that would take three lines is drawn smaller.
TEST(Tutorial, ShippedTextsFitTheBoxOnEveryView) {
  const auto banners = testing_support::shippedBanners();
  const std::pair<int, int> views[] = {{800, 600}, {1280, 720}, {1920, 1080}};
  for (const auto& [w, h] : views) {
    BattleFixture::Options o = level("");
    o.viewW = w, o.viewH = h;
    BattleFixture f(o);
    f.step();
    for (const auto& [kind, tip] : banners) {
      if (engine::Instance* old = f.scene().first(Tutorial::kType)) f.scene().destroy(*old);
      const std::string text = f.scene().create<Tutorial>(0, 0, kind, tip).text();
      engine::RecordingRenderer r;
      f.game().draw(r);
      const auto drawn = std::find_if(r.texts().begin(), r.texts().end(),
                                      [&](const auto& t) { return t.text == text; });
      ASSERT_NE(drawn, r.texts().end()) << text;
      const engine::Vec2 size = r.measureText(text, drawn->style);
      EXPECT_LE(size.y, 64 - 2 * 4) << w << "x" << h << " " << text;
      EXPECT_LE(size.x, drawn->style.wrapWidthPx) << w << "x" << h << " " << text;
      EXPECT_GE(drawn->style.sizePx, 12) << w << "x" << h << " " << text;
    }
  }
}

// The mission title is drawn at the screen's centre, which on a short view lies in the banner:
// there it sits just below the banner instead; on a taller view, or with no banner, it keeps the
// centre.
TEST(Tutorial, MissionTitleStaysClearOfTheBanner) {
  struct Case {
    int w, h;
    const char* extra;
    bool moved;
  };
  const Case cases[] = {{800, 600, R"(, "tutorial": true)", true},
                        {800, 600, R"(, "tip": "Hold the trenches.")", true},
                        {800, 600, "", false},
                        {1280, 720, R"(, "tutorial": true)", false}};
  for (const Case& c : cases) {
    BattleFixture::Options o = level(c.extra);
    o.viewW = c.w, o.viewH = c.h;
    o.shippedArt = true;  // the banner's top is the shipped title logo's height
    BattleFixture f(o);
    engine::RecordingRenderer r;
    f.game().draw(r);
    const engine::RecordingRenderer::TextRecord* title = nullptr;
    for (const auto& t : r.texts())
      if (t.text == "Drill") title = &t;  // the last: the title itself, after its halo
    ASSERT_NE(title, nullptr) << c.w << " " << c.extra;
    const double halfH = r.measureText("Drill", title->style).y * title->style.yscale / 2;
    if (c.moved) {
      EXPECT_GE(title->y - halfH, tutorial_box_bottom(f.game())) << c.w << " " << c.extra;
    } else {
      EXPECT_EQ(title->y, c.h / 2.0) << c.w << " " << c.extra;
      if (banner(f)) {
        EXPECT_GE(title->y - halfH, tutorial_box_bottom(f.game())) << c.w;
      }
    }
  }
}

// The banner's "glowing button" is the soldier button while it asks for eight soldiers, though
// three or more stand on the field; from the next step the advance button glows as in any battle.
TEST(Tutorial, TheSoldierButtonGlowsUntilTheEighthSoldier) {
  BattleFixture f(level(R"(, "tutorial": true)"));
  f.step();
  const ControlIds& c = f.controller().controls;
  auto glows = [&](engine::InstanceId id) {
    return static_cast<const BtnSpawnUnit*>(f.scene().findEvenInactive(id))->glow();
  };
  f.battle().flow.paused = 1;  // the soldiers stay where they are put
  addSoldiers(f, 5);
  f.step();
  f.battle().flow.paused = 0;
  ASSERT_EQ(banner(f)->type, Tutorial::kGuided);
  f.step(31);
  EXPECT_EQ(glows(c.soldSpawn), 1);
  EXPECT_EQ(glows(c.advanceButton), 0);
  addSoldiers(f, 3);
  f.step();
  ASSERT_EQ(banner(f)->type, Tutorial::kAdvance);
  f.step(31);
  EXPECT_EQ(glows(c.soldSpawn), 0);
  EXPECT_EQ(glows(c.advanceButton), 1);
}

// A pause hides the tip without using up its time: it is shown for fifteen seconds of battle.
TEST(Tutorial, TheTipsFifteenSecondsWaitThroughAPause) {
  BattleFixture f(level(R"(, "tip": "Hold the trenches.")"));
  f.step();
  const int fifteenSeconds = 15 * f.scene().stepsPerSecond();
  f.step(100);
  f.battle().flow.paused = 1;
  f.step(600);
  f.battle().flow.paused = 0;
  ASSERT_NE(banner(f), nullptr) << "the pause did not use up the tip's time";
  f.step(fifteenSeconds - 100 - 2);
  EXPECT_NE(banner(f), nullptr);
  f.step(2);
  EXPECT_EQ(banner(f), nullptr);
}

TEST(Tutorial, NoBannerWithoutTutorialOrTip) {
  BattleFixture f(level(""));
  f.step();
  EXPECT_EQ(banner(f), nullptr);
}

TEST(Tutorial, TextsSayClickOnTheDesktopAndTapOnPhones) {
  struct Case {
    bool phone;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {false, "Spawn 8 units by clicking the glowing button 8 times",
       "Click an unoccupied trench (or the glowing button)#to tell 3 soldiers to advance"},
      {true, "Spawn 8 units by tapping the glowing button 8 times",
       "Tap an unoccupied trench (or the glowing button)#to tell 3 soldiers to advance"},
  };
  for (const Case& c : cases) {
    BattleFixture f(level(R"(, "tutorial": true)", c.phone));
    f.step();
    EXPECT_EQ(banner(f)->text(), c.first);
    addSoldiers(f, 8);
    f.step();
    EXPECT_EQ(banner(f)->text(), c.second);
    advance_troops(f.scene());
    f.step();
    EXPECT_EQ(banner(f)->text(),
              "Keep training soldiers.  Use the red stop button to prevent troops from advancing.");
  }
}

}  // namespace
